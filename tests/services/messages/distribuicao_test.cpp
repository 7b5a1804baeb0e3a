// The distribution request writer and answer reader: which query group goes
// out and how NSUs are written, and how each packed document of an answer
// (gzip and zlib, built here) is unpacked and classified.

#include "services/events/events_test_support.h"
#include "services/messages/dist_dfe_int.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_dist_dfe_int.h"

#include "platform/exceptions.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

using events_test::Schema;

// The second key differs only in its last digit, which makes it invalid.
const std::string kChave = "35240511222333000181550010000005011123456780";
const std::string kChaveDigitoErrado = "35240511222333000181550010000005011123456781";

// ---- distDFeInt

struct CasoPedido {
    const char *nome;
    std::string ultNSU, NSU, Chave;
    std::string grupo; // the query group as written
    bool semAlertas;
};

// Only one group is written, chosen in this order: NSU, then the key, then ultNSU. NSU values are
// padded to 15 digits. A non-numeric ultNSU becomes zero, and values beyond 32 bits are kept. An
// invalid key is still written, but GerarXML returns false with a single A12 alert.
TEST(DistDFeInt, UmGrupoDeConsultaNaOrdemNSUChaveUltimoNSU) {
    const CasoPedido casos[] = {
        {"NSU vence os outros", "77", "123", kChave,
         "<consNSU><NSU>000000000000123</NSU></consNSU>", true},
        {"chave sem NSU", "77", "", kChave, "<consChNFe><chNFe>" + kChave + "</chNFe></consChNFe>",
         true},
        {"último NSU vazio", "", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>",
         true},
        {"último NSU além de 32 bits", "3000000000", "", "",
         "<distNSU><ultNSU>000003000000000</ultNSU></distNSU>", true},
        {"NSU de quinze dígitos", "", "999999999999999", "",
         "<consNSU><NSU>999999999999999</NSU></consNSU>", true},
        {"texto que não é número", "12a", "", "",
         "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>", true},
        {"chave com dígito errado", "", "", kChaveDigitoErrado,
         "<consChNFe><chNFe>" + kChaveDigitoErrado + "</chNFe></consChNFe>", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // With an empty third argument no wrapper is written. The next test passes "nfeDadosMsg"
        // and gets the request wrapped in it.
        TDistDFeInt pedido("1.01", mensagens::AtributoNamespaceNFe(), "", "consChNFe", "chNFe",
                           true);
        pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
        pedido.cUFAutor = 35;
        // The punctuated CNPJ is written as its 14 digits in a CNPJ element.
        pedido.CNPJCPF = "11.222.333/0001-81";
        pedido.ultNSU = c.ultNSU;
        pedido.NSU = c.NSU;
        pedido.Chave = c.Chave;
        EXPECT_EQ(pedido.GerarXML(), c.semAlertas);
        const std::string xml = pedido.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(xml, "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                       "<tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>" +
                           c.grupo + "</distDFeInt>");
        // Outputs without alerts are also validated against the distDFeInt_v1.01.xsd schema
        // through the signing facade.
        if (c.semAlertas) {
            auto ssl = events_test::FacadeDeTeste();
            std::string erro;
            EXPECT_TRUE(ssl->Validar(xml, Schema("distDFeInt_v1.01.xsd"), erro)) << erro;
        } else {
            ASSERT_EQ(pedido.Gerador.ListaDeAlertas.size(), 1u);
            EXPECT_NE(pedido.Gerador.ListaDeAlertas[0].find("Chave do DFe inválida"),
                      std::string::npos);
            EXPECT_NE(pedido.Gerador.ListaDeAlertas[0].find("A12"), std::string::npos);
        }
    }
}

// An 11-digit document is written as CPF. With cUFAutor left unset, no cUFAutor element is
// written, and production is written as tpAmb 1.
TEST(DistDFeInt, GrupoDaMensagemCPFEUFDoAutorAusente) {
    TDistDFeInt pedido("1.01", mensagens::AtributoNamespaceNFe(), "nfeDadosMsg", "consChNFe",
                       "chNFe", true);
    pedido.tpAmb = TpcnTipoAmbiente::taProducao;
    pedido.CNPJCPF = "111.444.777-35";
    EXPECT_TRUE(pedido.GerarXML());
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML,
              "<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
              "versao=\"1.01\"><tpAmb>1</tpAmb><CPF>11144477735</CPF><distNSU>"
              "<ultNSU>000000000000000</ultNSU></distNSU></distDFeInt></nfeDadosMsg>");
    // A second request on the same writer starts afresh.
    pedido.NSU = "5";
    // The text is rebuilt from the fields, so with NSU set the earlier distNSU group is gone.
    EXPECT_TRUE(pedido.GerarXML());
    EXPECT_EQ(pedido.Gerador.ArquivoFormatoXML.find("distNSU"), std::string::npos);
}

TEST(DistDFeInt, NSUParaNumero) {
    // Surrounding spaces are ignored. More than 15 digits, a negative sign or an empty text all
    // give 0; the 16-digit case gives 0.
    EXPECT_EQ(NSUParaNumero(" 000003000000000 "), 3000000000LL);
    EXPECT_EQ(NSUParaNumero("1234567890123456"), 0);
    EXPECT_EQ(NSUParaNumero("-5"), 0);
    EXPECT_EQ(NSUParaNumero(""), 0);
}

// ---- retDistDFeInt

std::string Empacotado(const std::string &xml, CompressFormat formato = CompressFormat::Gzip) {
    // Compresses the text, gzip by default, and then encodes it in Base64, the form a docZip
    // carries.
    return base64Encode(compress(xml, formato));
}

std::string DocZip(const std::string &nsu, const std::string &esquema, const std::string &dados) {
    return "<docZip NSU=\"" + nsu + "\" schema=\"" + esquema + "\">" + dados + "</docZip>";
}

// ultNSU and maxNSU are fixed. loteDistDFeInt is written only when documents are given, so an
// empty argument gives an answer with no documents.
std::string Resposta(int cStat, const std::string &xMotivo, const std::string &documentos) {
    return "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<tpAmb>2</tpAmb><verAplic>AN_1.0</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><dhResp>2024-05-20T10:11:12-03:00</dhResp><ultNSU>000003000000002"
           "</ultNSU><maxNSU>000003000000009</maxNSU>" +
           (documentos.empty() ? "" : "<loteDistDFeInt>" + documentos + "</loteDistDFeInt>") +
           "</retDistDFeInt>";
}

// The character references in xNome are decoded on reading, as the expected "ACOUGUE SÃO JOÃO"
// below shows. tpNF 1 is read as tnSaida and cSitNFe 3 as snCancelado.
const std::string kResNFe = "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                            "<chNFe>" +
                            kChave +
                            "</chNFe><CNPJ>11222333000181</CNPJ><xNome>ACOUGUE S&#195;O JO&#195;O"
                            "</xNome><IE>110042490114</IE><dhEmi>2024-05-10T08:00:00-03:00</dhEmi>"
                            "<tpNF>1</tpNF><vNF>1234.56</vNF><digVal>abc=</digVal>"
                            "<dhRecbto>2024-05-10T08:01:02-03:00</dhRecbto><nProt>135240000000501"
                            "</nProt><cSitNFe>3</cSitNFe></resNFe>";

const std::string kResEvento =
    "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
    "<CPF>11144477735</CPF><chNFe>" +
    kChave +
    "</chNFe><dhEvento>2024-05-11T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
    "<nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
    "<dhRecbto>2024-05-11T09:00:05-03:00</dhRecbto><nProt>135240000000777</nProt></resEvento>";

// The summary of a full NF-e takes the document, name and IE from emit, dhEmi and tpNF from ide,
// vNF from the totals, and digVal and nProt from protNFe. With cStat 100 it is read as
// snAutorizado.
const std::string kProcNFe =
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
    "Id=\"NFe" +
    kChave +
    "\" versao=\"4.00\"><ide><tpNF>0</tpNF><dhEmi>2024-05-09T10:00:00-03:00</dhEmi></ide>"
    "<emit><CPF>11144477735</CPF><xNome>JOSÉ</xNome><IE>ISENTO</IE></emit><dest><CNPJ>"
    "11222333000181</CNPJ><xNome>OUTRO</xNome></dest><total><ICMSTot><vNF>10.50</vNF>"
    "</ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
    "<chNFe>" +
    kChave +
    "</chNFe><dhRecbto>2024-05-09T10:00:30-03:00</dhRecbto><nProt>135240000000900</nProt>"
    "<digVal>dig=</digVal><cStat>100</cStat></infProt></protNFe></nfeProc>";

// xCorrecao holds a character reference and a double-escaped "&amp;lt;" that must be decoded only
// once. xEvento holds raw 8-bit bytes, which the reader converts to UTF-8.
const std::string kProcEvento =
    "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento "
    "versao=\"1.00\"><infEvento Id=\"ID1101103524051122233300018155001000000501112345678001\">"
    "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
    kChave +
    "</chNFe><dhEvento>2024-05-12T11:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
    "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
    "<descEvento>Carta de Correcao</descEvento><xCorrecao>Endere&#231;o &amp;lt;novo&amp;gt;"
    "</xCorrecao></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento "
    "Id=\"ID135240000000901\"><tpAmb>2</tpAmb><verAplic>SP_1</verAplic><cOrgao>35</cOrgao>"
    "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" +
    kChave +
    "</chNFe><tpEvento>110110</tpEvento><xEvento>Carta de Corre\xE7\xE3o</xEvento>"
    "<nSeqEvento>1</nSeqEvento><CNPJDest>99888777000109</CNPJDest>"
    "<dhRegEvento>2024-05-12T11:00:09-03:00</dhRegEvento><nProt>135240000000901</nProt>"
    "</infEvento></retEvento></procEventoNFe>";

// Status 137 has no lote, so docZip is empty. dhResp is read as its clock time, 10:11:12, with no
// shift for the -03:00 offset. ultNSU and maxNSU stay text with their leading zeros.
TEST(RetDistDFeInt, Sem137NenhumDocumento) {
    TRetDistDFeInt ret;
    ret.Leitor.Arquivo = Resposta(137, "Nenhum documento localizado", "");
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "1.01");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.verAplic, "AN_1.0");
    EXPECT_EQ(ret.cStat, 137);
    EXPECT_EQ(ret.xMotivo, "Nenhum documento localizado");
    EXPECT_EQ(ret.dhResp, EncodeDateTime(2024, 5, 20, 10, 11, 12, 0));
    EXPECT_EQ(ret.ultNSU, "000003000000002");
    EXPECT_EQ(ret.maxNSU, "000003000000009");
    EXPECT_EQ(ret.docZip().Count(), 0);
}

// Any root other than retDistDFeInt returns false and leaves cStat at 0.
TEST(RetDistDFeInt, SemRetDistDFeIntDaFalso) {
    TRetDistDFeInt ret;
    ret.Leitor.Arquivo = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
    EXPECT_FALSE(ret.LerXml());
    EXPECT_EQ(ret.cStat, 0);
}

// Gzip and zlib payloads are mixed in one answer, and each is unpacked and classified by its
// schema attribute. Each stored XML starts with the UTF-8 declaration. The last document's own
// shorter declaration is dropped, because proc.XML equals declaracao plus the bare text.
TEST(RetDistDFeInt, QuatroEspeciesDeDocumentoEmGzipEZlib) {
    TRetDistDFeInt ret;
    ret.Leitor.Arquivo = Resposta(
        138, "Documento localizado",
        DocZip("000003000000001", "resNFe_v1.01.xsd", Empacotado(kResNFe)) +
            DocZip("000003000000002", "resEvento_v1.01.xsd",
                   Empacotado(kResEvento, CompressFormat::Zlib)) +
            DocZip("000003000000003", "procNFe_v4.00.xsd", Empacotado(kProcNFe)) +
            DocZip("000003000000004", "procEventoNFe_v1.00.xsd",
                   Empacotado("<?xml version=\"1.0\"?>" + kProcEvento, CompressFormat::Zlib)));
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.docZip().Count(), 4);
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    const TdocZipCollectionItem &resumo = ret.docZip().Items(0);
    EXPECT_EQ(resumo.NSU, "000003000000001");
    EXPECT_EQ(resumo.schema, TSchemaDFe::schresNFe);
    EXPECT_EQ(resumo.XML, declaracao + kResNFe);
    EXPECT_EQ(resumo.resDFe.chDFe, kChave);
    EXPECT_EQ(resumo.resDFe.CNPJCPF, "11222333000181");
    EXPECT_EQ(resumo.resDFe.xNome, "ACOUGUE SÃO JOÃO");
    EXPECT_EQ(resumo.resDFe.IE, "110042490114");
    EXPECT_EQ(resumo.resDFe.dhEmi, EncodeDateTime(2024, 5, 10, 8, 0, 0, 0));
    EXPECT_EQ(resumo.resDFe.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(resumo.resDFe.vNF, Currency::FromDouble(1234.56));
    EXPECT_EQ(resumo.resDFe.digVal, "abc=");
    EXPECT_EQ(resumo.resDFe.nProt, "135240000000501");
    EXPECT_EQ(resumo.resDFe.cSitDFe, TSituacaoDFe::snCancelado);

    const TdocZipCollectionItem &evento = ret.docZip().Items(1);
    EXPECT_EQ(evento.schema, TSchemaDFe::schresEvento);
    EXPECT_EQ(evento.XML, declaracao + kResEvento);
    EXPECT_EQ(evento.resEvento.cOrgao, 35);
    EXPECT_EQ(evento.resEvento.CNPJCPF, "11144477735");
    EXPECT_EQ(evento.resEvento.chDFe, kChave);
    EXPECT_EQ(evento.resEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(evento.resEvento.nSeqEvento, 1);
    EXPECT_EQ(evento.resEvento.xEvento, "Cancelamento");
    EXPECT_EQ(evento.resEvento.nProt, "135240000000777");

    const TdocZipCollectionItem &nota = ret.docZip().Items(2);
    EXPECT_EQ(nota.schema, TSchemaDFe::schprocNFe);
    EXPECT_EQ(nota.XML, declaracao + kProcNFe);
    EXPECT_EQ(nota.resDFe.chDFe, kChave);
    EXPECT_EQ(nota.resDFe.CNPJCPF, "11144477735");
    EXPECT_EQ(nota.resDFe.xNome, "JOSÉ");
    EXPECT_EQ(nota.resDFe.IE, "ISENTO");
    EXPECT_EQ(nota.resDFe.dhEmi, EncodeDateTime(2024, 5, 9, 10, 0, 0, 0));
    EXPECT_EQ(nota.resDFe.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(nota.resDFe.vNF, Currency::FromDouble(10.5));
    EXPECT_EQ(nota.resDFe.digVal, "dig=");
    EXPECT_EQ(nota.resDFe.nProt, "135240000000900");
    EXPECT_EQ(nota.resDFe.cSitDFe, TSituacaoDFe::snAutorizado);

    const TdocZipCollectionItem &proc = ret.docZip().Items(3);
    EXPECT_EQ(proc.schema, TSchemaDFe::schprocEventoNFe);
    EXPECT_EQ(proc.XML, declaracao + kProcEvento);
    const TprocEvento &p = proc.procEvento;
    EXPECT_EQ(p.Id, "ID1101103524051122233300018155001000000501112345678001");
    EXPECT_EQ(p.cOrgao, 35);
    EXPECT_EQ(p.CNPJ, "11222333000181");
    EXPECT_EQ(p.chDFe, kChave);
    EXPECT_EQ(p.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(p.nSeqEvento, 1);
    EXPECT_EQ(p.verEvento, "1.00");
    EXPECT_EQ(p.detEvento.versao, "1.00");
    EXPECT_EQ(p.detEvento.descEvento, "Carta de Correcao");
    // Decoded once: the escaped text stays escaped text.
    EXPECT_EQ(p.detEvento.xCorrecao, "Endereço &lt;novo&gt;");
    EXPECT_EQ(p.RetinfEvento.Id, "ID135240000000901");
    EXPECT_EQ(p.RetinfEvento.cStat, 135);
    EXPECT_EQ(p.RetinfEvento.verAplic, "SP_1");
    // Windows-1252 bytes in a name come out as UTF-8.
    EXPECT_EQ(p.RetinfEvento.xEvento, "Carta de Correção");
    EXPECT_EQ(p.RetinfEvento.CNPJDest, "99888777000109");
    EXPECT_EQ(p.RetinfEvento.nProt, "135240000000901");
    EXPECT_EQ(p.RetinfEvento.dhRegEvento, EncodeDateTime(2024, 5, 12, 11, 0, 9, 0));
}

TEST(RetDistDFeInt, MotivoEscapadoSaiDecodificadoUmaVez) {
    TRetDistDFeInt ret;
    // The double-escaped text loses one level of escaping, so "&amp;lt;" comes out as "&lt;".
    ret.Leitor.Arquivo = Resposta(137, "Nada &amp;lt;b&amp;gt; aqui", "");
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.xMotivo, "Nada &lt;b&gt; aqui");
}

// The schema of a document from another family is still recognised, but its XML text is left
// empty.
TEST(RetDistDFeInt, DocumentoDeOutraFamiliaSemTextoDeNFe) {
    const std::string cte =
        "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte "
        "Id=\"CTe43240599888777000109570010000000011123456789\"/></CTe></cteProc>";
    TRetDistDFeInt ret;
    ret.Leitor.Arquivo = Resposta(138, "Documento localizado",
                                  DocZip("000000000000001", "procCTe_v4.00.xsd", Empacotado(cte)));
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.docZip().Count(), 1);
    EXPECT_EQ(ret.docZip().Items(0).schema, TSchemaDFe::schprocCTe);
    EXPECT_TRUE(ret.docZip().Items(0).XML.empty());
}

struct CasoFalha {
    const char *nome;
    // mensagem is a substring expected in the text of the exception.
    std::string segundo; // the docZip after a good one
    const char *mensagem;
};

// Each bad second docZip makes LerXml throw an Exception whose message names the fault. The good
// first item has already been read and stays in the collection.
TEST(RetDistDFeInt, FalhaLevantaEGuardaOsItensAnteriores) {
    // Eight raw bytes that the case labels a zip file. The reader refuses them as an unsupported
    // format.
    const std::string zip = base64Encode(std::string("PK\x03\x04\x14\x00\x00\x00", 8));
    // Unpacked, this text is one byte longer than the maximum allowed size.
    const std::string grande = Empacotado(std::string(kTamanhoMaximoDocumentoDistribuido + 1, ' '));
    const CasoFalha casos[] = {
        {"esquema desconhecido", DocZip("000000000000002", "abc_v1.00.xsd", Empacotado(kResNFe)),
         "\"schabc\" não é um valor TSchemaDFe válido."},
        {"arquivo zip", DocZip("000000000000002", "resNFe_v1.01.xsd", zip), "não suportado"},
        {"acima do limite", DocZip("000000000000002", "resNFe_v1.01.xsd", grande),
         "excedem o tamanho máximo"},
        {"Base64 inválido", DocZip("000000000000002", "resNFe_v1.01.xsd", "@@@@"),
         "Base64 inválido"},
        {"gzip truncado",
         DocZip("000000000000002", "resNFe_v1.01.xsd",
                base64Encode(compress(kResNFe).substr(0, 20))),
         "inválidos ou incompletos"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TRetDistDFeInt ret;
        ret.Leitor.Arquivo = Resposta(
            138, "Documento localizado",
            DocZip("000000000000001", "resNFe_v1.01.xsd", Empacotado(kResNFe)) + c.segundo);
        try {
            ret.LerXml();
            // Reached only if LerXml returned instead of throwing.
            ADD_FAILURE() << "sem exceção";
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
        }
        ASSERT_GE(ret.docZip().Count(), 1);
        EXPECT_EQ(ret.docZip().Items(0).resDFe.chDFe, kChave);
    }
}

// LerXMLFromFile takes a path and reads the answer from that file. The file is written in binary
// mode with stdio and removed after the check.
TEST(RetDistDFeInt, LerDoArquivo) {
    const std::string caminho = ::testing::TempDir() + "ret_dist_dfe_int.xml";
    {
        std::FILE *f = std::fopen(caminho.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string texto = Resposta(137, "Nenhum documento localizado", "");
        std::fwrite(texto.data(), 1, texto.size(), f);
        std::fclose(f);
    }
    TRetDistDFeInt ret;
    EXPECT_TRUE(ret.LerXMLFromFile(caminho));
    EXPECT_EQ(ret.cStat, 137);
    std::remove(caminho.c_str());
}

} // namespace
} // namespace orvo
