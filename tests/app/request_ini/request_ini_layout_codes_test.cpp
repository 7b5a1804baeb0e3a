// Each code key of a request takes the codes of its field in the official
// NF-e 4.00 schema, no more and no fewer: every code the schema lists is
// read, and every other code of the table stored XML is read with (codes of
// earlier layouts and of other documents) refuses the request before an
// invoice the schema check would turn down is signed.

#include "app/request_ini/request_ini_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste::PedidoLido;

namespace fs = std::filesystem;

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

Documento lerEsquema(const char *nome) {
    const fs::path arquivo = fs::path(ORVO_SCHEMAS_DIR) / nome;
    return Documento(xmlReadFile(arquivo.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
}

// The values of the nodes `expressao` selects in the schema.
std::vector<std::string> valores(xmlDoc *esquema, const std::string &expressao) {
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> contexto(
        xmlXPathNewContext(esquema), xmlXPathFreeContext);
    xmlXPathRegisterNs(contexto.get(), BAD_CAST "xs", BAD_CAST "http://www.w3.org/2001/XMLSchema");
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> resultado(
        xmlXPathEvalExpression(BAD_CAST expressao.c_str(), contexto.get()), xmlXPathFreeObject);
    std::vector<std::string> lidos;
    if (!resultado || !resultado->nodesetval)
        return lidos;
    for (int i = 0; i < resultado->nodesetval->nodeNr; ++i) {
        xmlChar *texto = xmlNodeGetContent(resultado->nodesetval->nodeTab[i]);
        lidos.emplace_back(reinterpret_cast<const char *>(texto));
        xmlFree(texto);
    }
    return lidos;
}

// The codes of the field: the enumerations of every element `campo` selects
// in the layout, or of the simple type such an element names (declared in
// the layout or among the basic types).
std::set<std::string> codigosDoEsquema(const std::string &campo) {
    const Documento leiaute = lerEsquema("leiauteNFe_v4.00.xsd");
    const Documento basicos = lerEsquema("tiposBasico_v4.00.xsd");
    EXPECT_TRUE(leiaute && basicos) << ORVO_SCHEMAS_DIR;
    if (!leiaute || !basicos)
        return {};
    std::set<std::string> codigos;
    for (const std::string &v : valores(leiaute.get(), campo + "//xs:enumeration/@value"))
        codigos.insert(v);
    for (const std::string &tipo : valores(leiaute.get(), campo + "/@type"))
        for (xmlDoc *esquema : {leiaute.get(), basicos.get()})
            for (const std::string &v :
                 valores(esquema, "//xs:simpleType[@name='" + tipo.substr(tipo.find(':') + 1) +
                                      "']//xs:enumeration/@value"))
                codigos.insert(v);
    return codigos;
}

std::string noGrupo(const std::string &grupo, const std::string &campo) {
    return "//xs:element[@name='" + grupo + "']/xs:complexType/xs:sequence/xs:element[@name='" +
           campo + "']";
}

std::string noImposto(const std::string &imposto, const std::string &campo) {
    return "//xs:element[@name='imposto']//xs:element[@name='" + imposto +
           "']//xs:element[@name='" + campo + "']";
}

// A sale of one item of the normal regime: `ide` goes into [ide], `item`
// into the item (CST 00 unless it writes ICMS_CST), `resto` after it.
std::string Pedido(const std::string &ide, const std::string &item = "",
                   const std::string &resto = "", const std::string &crt = "3") {
    const std::string cst = item.find("ICMS_CST=") == std::string::npos ? "ICMS_CST=00\n" : "";
    return "[ide]\ndEmi=2024-03-15\n" + ide + "[emit]\nCRT=" + crt +
           "\n[DadosNota]\nnum_itens_na_nota=1\n[det nItem=1]\n" + cst + item + resto;
}

template <typename E> std::vector<std::string> codigosDaTabela() {
    std::vector<std::string> codigos;
    for (std::string_view c : hostCodes<E>(readCodes(E{})))
        codigos.emplace_back(c);
    return codigos;
}

struct ChaveDeCodigo {
    std::string chave;                                      // "[secao] chave", as refusals name it
    std::function<std::string(const std::string &)> pedido; // the request with the code
    std::vector<std::string> tabela;                        // the codes stored XML is read with
    std::string campo;                                      // the field in the layout
    std::set<std::string> proprios = {};                    // the request's own spellings
};

TEST(CodigosDoLeiaute, CadaChaveLeOsCodigosDoSeuCampoERecusaOsOutros) {
    const auto ide = [](const std::string &chave) {
        return [chave](const std::string &c) { return Pedido(chave + "=" + c + "\n"); };
    };
    const auto item = [](const std::string &chave) {
        return [chave](const std::string &c) { return Pedido("", chave + "=" + c + "\n"); };
    };
    const ChaveDeCodigo chaves[] = {
        {"[ide] tpAmb", ide("tpAmb"), codigosDaTabela<TpcnTipoAmbiente>(), noGrupo("ide", "tpAmb")},
        {"[ide] finNFe", ide("finNFe"), codigosDaTabela<TpcnFinalidadeNFe>(),
         noGrupo("ide", "finNFe")},
        {"[ide] mod", ide("mod"), codigosDaTabela<TpcnModeloDF>(), noGrupo("ide", "mod")},
        {"[ide] tpNF", ide("tpNF"), codigosDaTabela<TpcnTipoNFe>(), noGrupo("ide", "tpNF")},
        {"[ide] tpEmis", ide("tpEmis"), codigosDaTabela<TpcnTipoEmissao>(),
         noGrupo("ide", "tpEmis")},
        {"[ide] tpImp", ide("tpImp"), codigosDaTabela<TpcnTipoImpressao>(),
         noGrupo("ide", "tpImp")},
        {"[ide] procEmi", ide("procEmi"), codigosDaTabela<TpcnProcessoEmissao>(),
         noGrupo("ide", "procEmi")},
        {"[ide] indFinal", ide("indFinal"), codigosDaTabela<TpcnConsumidorFinal>(),
         noGrupo("ide", "indFinal")},
        {"[ide] indPres", ide("indPres"), codigosDaTabela<TpcnPresencaComprador>(),
         noGrupo("ide", "indPres")},
        {"[ide] indIntermed",
         [](const std::string &c) { return Pedido("indPres=2\nindIntermed=" + c + "\n"); },
         codigosDaTabela<TindIntermed>(), noGrupo("ide", "indIntermed")},
        {"[ide] idDest", ide("idDest"), codigosDaTabela<TpcnDestinoOperacao>(),
         noGrupo("ide", "idDest")},
        // Without an ICMS code every regime reads the item.
        {"[emit] CRT", [](const std::string &c) { return Pedido("", "ICMS_CST=\n", "", c); },
         codigosDaTabela<TpcnCRT>(), noGrupo("emit", "CRT")},
        {"[dest] indIEDest",
         [](const std::string &c) { return Pedido("", "", "[dest]\nindIEDest=" + c + "\n"); },
         codigosDaTabela<TpcnindIEDest>(), noGrupo("dest", "indIEDest")},
        {"[transp] modFrete",
         [](const std::string &c) { return Pedido("", "", "[transp]\nmodFrete=" + c + "\n"); },
         codigosDaTabela<TpcnModalidadeFrete>(), noGrupo("transp", "modFrete")},
        {"[det nItem=1] indTot", item("indTot"), codigosDaTabela<TpcnIndicadorTotal>(),
         noGrupo("prod", "indTot")},
        {"[det nItem=1] ICMS_CST",
         item("ICMS_CST"),
         codigosDaTabela<TpcnCSTIcms>(),
         noImposto("ICMS", "CST"),
         {"10part", "90part", "41rep", "60rep"}},
        {"[det nItem=1] ICMS_CST",
         [](const std::string &c) { return Pedido("", "ICMS_CST=" + c + "\n", "", "1"); },
         codigosDaTabela<TpcnCSOSNIcms>(), noImposto("ICMS", "CSOSN")},
        {"[det nItem=1] ICMS_orig", item("ICMS_orig"), codigosDaTabela<TpcnOrigemMercadoria>(),
         noImposto("ICMS", "orig")},
        {"[det nItem=1] ICMS_modBC", item("ICMS_modBC"),
         codigosDaTabela<TpcnDeterminacaoBaseIcms>(), noImposto("ICMS", "modBC")},
        {"[det nItem=1] ICMS_modBCST", item("ICMS_modBCST"),
         codigosDaTabela<TpcnDeterminacaoBaseIcmsST>(), noImposto("ICMS", "modBCST")},
        {"[det nItem=1] IPI_CST", item("IPI_CST"), codigosDaTabela<TpcnCstIpi>(),
         "//xs:complexType[@name='TIpi']//xs:element[@name='CST']"},
        {"[det nItem=1] PIS_CST", item("PIS_CST"), codigosDaTabela<TpcnCstPis>(),
         noImposto("PIS", "CST")},
        {"[det nItem=1] COFINS_CST", item("COFINS_CST"), codigosDaTabela<TpcnCstCofins>(),
         noImposto("COFINS", "CST")},
    };
    for (const ChaveDeCodigo &c : chaves) {
        SCOPED_TRACE(c.chave + " (" + c.campo + ")");
        std::set<std::string> validos = codigosDoEsquema(c.campo);
        ASSERT_FALSE(validos.empty());
        validos.insert(c.proprios.begin(), c.proprios.end());
        std::set<std::string> todos(c.tabela.begin(), c.tabela.end());
        todos.insert(validos.begin(), validos.end());
        for (const std::string &codigo : todos) {
            PedidoLido p(c.pedido(codigo));
            if (validos.count(codigo) != 0) {
                EXPECT_NO_THROW(p.LerTudo()) << codigo;
                continue;
            }
            try {
                p.LerTudo();
                ADD_FAILURE() << codigo << ": lido, mas o leiaute não tem esse código";
            } catch (const EConvertError &e) {
                EXPECT_TRUE(std::string(e.what()).starts_with(c.chave + ": '" + codigo +
                                                              "' não é um código válido"))
                    << e.what();
            }
        }
    }
}

} // namespace
} // namespace orvo
