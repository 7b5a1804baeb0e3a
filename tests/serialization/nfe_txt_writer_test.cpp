// The TXT form as the NF-e writer produces it alongside the XML.

#include "serialization/nfe_txt.h"
#include "serialization/nfe_writer.h"
#include "serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs one writer over the model with the simultaneous-TXT option as given and returns only the
// TXT text kept by the generator; the XML of the same run is dropped.
std::string gerarTXT(TNFe &nfe, bool ligado = true) {
    TNFeW w(nfe);
    w.Opcoes.GerarTXTSimultaneamente = ligado;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoTXT;
}

TEST(NFeTXTWriter, OptionOffLeavesTheTextEmpty) {
    TNFe nfe;
    teste::PreencherNFe(nfe);
    EXPECT_EQ(gerarTXT(nfe, false), "");

    // Turned off after a run with it on, the next run has no TXT either.
    TNFeW w(nfe);
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    EXPECT_NE(w.Gerador.ArquivoFormatoTXT, "");
    // The same writer runs again with the option off, so that run has to clear both the TXT text
    // and its layout left by the first run.
    w.Opcoes.GerarTXTSimultaneamente = false;
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
    EXPECT_TRUE(w.Gerador.LayoutArquivoTXT.empty());
}

TEST(NFeTXTWriter, StartsWithTheARecordAndTheKey) {
    TNFe nfe;
    teste::PreencherNFe(nfe);
    const std::string txt = gerarTXT(nfe);
    // rfind at position 0 is a prefix test: the text must open with the A record, layout 4.00 and
    // the NFe-prefixed access key, ended by CRLF.
    EXPECT_EQ(txt.rfind("A|4.00|NFe35240311222333000181550010000012341123456781\r\n", 0), 0u);
    EXPECT_THAT(txt, Not(HasSubstr("NOTA FISCAL")));
    EXPECT_EQ(txt.substr(txt.size() - 2), "\r\n");
}

TEST(NFeTXTWriter, OlderLayoutsGiveNoText) {
    for (double versao : {2.00, 1.10}) {
        TNFe nfe;
        teste::PreencherNFe(nfe);
        nfe.infNFe.Versao = versao;
        EXPECT_EQ(gerarTXT(nfe), "") << versao;
    }
}

TEST(NFeTXTWriter, TheXmlIsTheSameWithOrWithoutTheTxt) {
    TNFe a;
    teste::PreencherNFe(a);
    TNFe b;
    // Both models start equal and only wb asks for TXT, so any difference in XML or alerts would
    // come from producing the TXT.
    b.Assign(a);
    TNFeW wa(a);
    TNFeW wb(b);
    wb.Opcoes.GerarTXTSimultaneamente = true;
    wa.GerarXml();
    wb.GerarXml();
    EXPECT_EQ(wa.Gerador.ArquivoFormatoXML, wb.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(wa.Gerador.ListaDeAlertas, wb.Gerador.ListaDeAlertas);
}

} // namespace
} // namespace orvo
