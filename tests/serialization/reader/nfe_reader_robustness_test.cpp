// The reader never crashes on truncated or damaged text: it gives a model or
// one of its documented errors.

#include "serialization/reader/nfe_reader_test_support.h"

#include "platform/exceptions.h"

#include <random>

namespace orvo {
namespace {

using namespace testing;

// Reads the text; fails the test on anything but success or a documented
// error.
void lerSemFalhar(const std::string &xml, const std::string &contexto) {
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    try {
        EXPECT_TRUE(leitor.LerXml()) << contexto;
    } catch (const EOrvoDFeException &e) {
        const std::string m = e.what();
        // A flip may write a markup declaration ("<!x") or a "--" into a
        // comment: the look before the parser refuses it with its reason.
        EXPECT_TRUE(
            m == "Não encontrei o atributo: Id" || m == "Não encontrei o atributo: versao" ||
            m.starts_with("Documento XML recusado: ") || m == "Documento XML com DTD não é aceito")
            << m << " / " << contexto;
    } catch (const EOrvoException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Valor string inválido para TtpGuia: ", 0), 0u)
            << e.what() << " / " << contexto;
    } catch (const EConvertError &) {
        // dates, item numbers, integer attributes and values that no number holds
    } catch (const std::exception &e) {
        ADD_FAILURE() << "erro inesperado: " << e.what() << " / " << contexto;
    }
}

TEST(TNFeRRobustez, PrefixesOfADocumentReadOrFailCleanly) {
    const std::string xml = readFixture("reader/nfce65_ns_nfe_linha.xml");
    for (std::size_t n = 0; n <= xml.size(); n += 3)
        lerSemFalhar(xml.substr(0, n), "prefixo " + std::to_string(n));
}

TEST(TNFeRRobustez, PrefixesOfALargeDocumentReadOrFailCleanly) {
    const std::string xml = readFixture("reader/nfe55_proc_ns.xml");
    for (std::size_t n = 0; n <= xml.size(); n += 89)
        lerSemFalhar(xml.substr(0, n), "prefixo " + std::to_string(n));
}

TEST(TNFeRRobustez, RandomByteFlipsReadOrFailCleanly) {
    const std::string base[] = {readFixture("reader/nfce65_ns_nfe_linha.xml"),
                                readFixture("reader/nfe55_proc_sem_ns_crlf.xml")};
    std::mt19937 aleatorio(20240510);
    // Bytes that matter to the scanner, plus any byte at all.
    const std::string especiais = "<>/=\"' &;#x.,-:T0123456789\r\n";
    for (const std::string &original : base) {
        for (int rodada = 0; rodada < 250; ++rodada) {
            std::string xml = original;
            const int trocas = 1 + static_cast<int>(aleatorio() % 8);
            for (int t = 0; t < trocas; ++t) {
                const std::size_t pos = aleatorio() % xml.size();
                xml[pos] = (aleatorio() % 2) ? especiais[aleatorio() % especiais.size()]
                                             : static_cast<char>(aleatorio() % 256);
            }
            lerSemFalhar(xml, "rodada " + std::to_string(rodada));
        }
    }
}

TEST(TNFeRRobustez, DegenerateTexts) {
    const char *textos[] = {
        "",
        "<",
        "<infNFe",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\"></det><total>",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><total></total><det nItem=\"1\"></det>",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\"><prod></det></prod><total>",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\"><det nItem=\"2\"></det></det><total>",
        "<infNFe Id=\"NFe1\" versao=\"1e400\">",
        ("<infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\"><prod><vProd>1e300</vProd></prod>"
         "</det><total>"),
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><ide><cNF>99999999999999999999</cNF></ide>",
        "<infNFe Id=\"NFe1\" versao=\"4.00\"><cana><forDia dia='99999999999'></forDia></cana>",
    };
    for (const char *t : textos)
        lerSemFalhar(t, t);
}

} // namespace
} // namespace orvo
