// Random texts through both forms of an invoice: model -> INI -> model and
// model -> XML -> model give every text back as it was, and no text of one
// value (escape text included) changes another key.
//
// The seed is fixed; ORVO_PROPERTY_ROUNDS sets a longer run.

#include "model/nfe.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer.h"
#include "serialization/ini/nfe_ini_writer_test_support.h"
#include "serialization/reader/nfe_reader.h"
#include "serialization/writer/nfe_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvo {
namespace {

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A text of 1 to 20 pieces: printable characters of every plane, single
// blanks inside, backslashes (never as an escape), "FIM", "€" and
// character references. No blank at either end and no run
// of blanks, which both forms trim and collapse on purpose.
class Textos {
public:
    explicit Textos(std::uint32_t seed) : gerador_(seed) {}

    std::string texto() {
        std::string out;
        const int pedacos = entre(1, 20);
        for (int i = 0; i < pedacos; ++i) {
            switch (entre(0, 11)) {
            case 0:
                out += "FIM";
                break;
            case 1:
                out += "€";
                break;
            case 2:
                out += '\\';
                out += "\\ab/x"[entre(0, 4)];
                break;
            case 3:
                if (!out.empty() && out.back() != ' ')
                    out += ' ';
                break;
            case 4:
                appendUtf8(out, static_cast<char32_t>(entre(0xA1, 0xFF)));
                break;
            case 5:
                appendUtf8(out, static_cast<char32_t>(entre(0x100, 0xD7FF)));
                break;
            case 6:
                appendUtf8(out, static_cast<char32_t>(entre(0x1F300, 0x1F64F)));
                break;
            case 7:
                out += "&#65;&amp;<a>";
                break;
            default:
                out += static_cast<char>(entre(0x21, 0x7E));
                break;
            }
        }
        // A backslash never starts an escape ("\x" and two hex digits).
        for (std::size_t p = out.find("\\x"); p != std::string::npos; p = out.find("\\x", p + 1))
            if (p + 3 < out.size() && isHex(out[p + 2]) && isHex(out[p + 3]))
                out[p + 1] = '/';
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        if (out.empty())
            out = "FIM";
        return out;
    }

private:
    int entre(int de, int ate) { return std::uniform_int_distribution<int>(de, ate)(gerador_); }
    std::mt19937 gerador_;
};

using Campo = std::function<std::string &(TNFe &)>;

// Texts that both forms carry as they are.
const std::vector<std::pair<const char *, Campo>> &campos() {
    static const std::vector<std::pair<const char *, Campo>> lista = {
        {"natOp", [](TNFe &n) -> std::string & { return n.Ide.natOp; }},
        {"emit xNome", [](TNFe &n) -> std::string & { return n.Emit.xNome; }},
        {"emit xFant", [](TNFe &n) -> std::string & { return n.Emit.xFant; }},
        {"emit xLgr", [](TNFe &n) -> std::string & { return n.Emit.EnderEmit.xLgr; }},
        {"emit xBairro", [](TNFe &n) -> std::string & { return n.Emit.EnderEmit.xBairro; }},
        {"dest xNome", [](TNFe &n) -> std::string & { return n.Dest.xNome; }},
        {"dest xCpl", [](TNFe &n) -> std::string & { return n.Dest.EnderDest.xCpl; }},
        {"item 1 cProd", [](TNFe &n) -> std::string & { return n.Det[0].Prod.cProd; }},
        {"item 1 xProd", [](TNFe &n) -> std::string & { return n.Det[0].Prod.xProd; }},
        {"item 2 cProd", [](TNFe &n) -> std::string & { return n.Det[1].Prod.cProd; }},
        {"item 3 xProd", [](TNFe &n) -> std::string & { return n.Det[2].Prod.xProd; }},
        {"infCpl", [](TNFe &n) -> std::string & { return n.InfAdic.infCpl; }},
    };
    return lista;
}

int rodadas() {
    const char *valor = std::getenv("ORVO_PROPERTY_ROUNDS");
    return valor != nullptr && std::atoi(valor) > 0 ? std::atoi(valor) : 60;
}

TNFe viaIni(TNFe &original) {
    TNFe lido;
    TNFeIniReader(lido).LerIni(TNFeIniWriter(original).GravarIni());
    return lido;
}

TNFe viaXml(TNFe &original) {
    TNFeW w(original);
    w.Gerador.Opcoes.RetirarAcentos = false;
    w.GerarXml();
    TNFe lido;
    TNFeR r(lido);
    r.Leitor.Arquivo = w.Gerador.ArquivoFormatoXML;
    r.LerXml();
    return lido;
}

TEST(TextRoundTripProperty, RandomTextsComeBackThroughIniAndXml) {
    Textos textos(20261212);
    for (int rodada = 0; rodada < rodadas(); ++rodada) {
        TNFe original = testing::NFeCompleta();
        ASSERT_GE(original.Det.Count(), 3);
        // In homologation the writer puts its own text in the recipient's name.
        original.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
        for (const auto &[nome, campo] : campos())
            campo(original) = textos.texto();

        for (const auto &[forma, ida] :
             {std::pair<const char *, TNFe (*)(TNFe &)>{"INI", viaIni}, {"XML", viaXml}}) {
            SCOPED_TRACE(std::string(forma) + ", round " + std::to_string(rodada));
            TNFe copia;
            copia.Assign(original);
            TNFe esperado;
            esperado.Assign(original);
            if (ida == viaIni) {
                // Escape text in one value reads as its characters, and only
                // there.
                copia.Dest.xNome += "\\x0D\\x0A[Emitente]\\x0D\\x0ACNPJCPF=99999999000191";
                esperado.Dest.xNome += "\r\n[Emitente]\r\nCNPJCPF=99999999000191";
            }
            TNFe lido = ida(copia);
            ASSERT_EQ(lido.Det.Count(), original.Det.Count());
            for (const auto &[nome, campo] : campos())
                EXPECT_EQ(campo(lido), campo(esperado)) << nome;
            // Keys beside the random texts keep their values.
            EXPECT_EQ(lido.Emit.CNPJCPF, original.Emit.CNPJCPF);
            EXPECT_EQ(lido.Emit.IE, original.Emit.IE);
            EXPECT_EQ(lido.Dest.EnderDest.xLgr, original.Dest.EnderDest.xLgr);
            EXPECT_EQ(lido.Ide.nNF, original.Ide.nNF);
            EXPECT_EQ(lido.Det[2].Prod.vProd, original.Det[2].Prod.vProd);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace orvo
