/*
 * Builds sample invoices in the model, writes them with TNFeW, checks the result against the NF-e
 * 4.00 schema, and picks elements out of the XML by plain text search. PreencherNFe fills a
 * two-item model 55 invoice whose totals add up, and PreencherNFCe a one-item model 65 one with
 * two payments. EscreverUmItem starts from PreencherNFe and keeps its first item. It lets a
 * callback adjust the item and returns the written XML with the writer's alerts and schema errors.
 * The schema is parsed once per process and shared by every validation.
 */
#include "support/serialization/nfe_writer_support.h"

#include "serialization/writer/nfe_writer.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace orvo::testing {

TDateTime DataHora(int ano, int mes, int dia, int hora, int minuto, int segundo) {
    // Milliseconds are always 0.
    return EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
}

namespace {

// Used by both invoice fills. Each caller sets CRT afterwards, since the two differ.
void PreencherEmitente(TNFe &nfe) {
    TEmit &e = nfe.Emit;
    e.CNPJCPF = "11.222.333/0001-81";
    e.xNome = "EMPRESA EMITENTE LTDA";
    e.xFant = "EMITENTE";
    e.EnderEmit.xLgr = "RUA DAS FLORES";
    e.EnderEmit.nro = "100";
    e.EnderEmit.xBairro = "CENTRO";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1001000;
    e.EnderEmit.fone = "(11) 3333-4444";
    e.IE = "123.456.789.110";
}

} // namespace

void PreencherNFe(TNFe &nfe) {
    nfe.infNFe.Versao = 4.0;
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.dEmi = DataHora(2024, 3, 15, 10, 30, 0);
    ide.dSaiEnt = DataHora(2024, 3, 15, 11, 0, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiRetrato;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.tpAmb = TpcnTipoAmbiente::taProducao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = TpcnConsumidorFinal::cfNao;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "OrvoNFe 1.0";

    PreencherEmitente(nfe);
    nfe.Emit.CRT = TpcnCRT::crtRegimeNormal;

    TDest &d = nfe.Dest;
    d.CNPJCPF = "111.444.777-35";
    d.xNome = "CLIENTE DE TESTE";
    d.EnderDest.xLgr = "AV PAULISTA";
    d.EnderDest.nro = "1000";
    d.EnderDest.xBairro = "BELA VISTA";
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = "SAO PAULO";
    d.EnderDest.UF = "SP";
    d.EnderDest.CEP = 1310100;
    d.indIEDest = TpcnindIEDest::inNaoContribuinte;
    d.Email = "cliente@exemplo.com.br";

    {
        // Item 1: 2 units at 50 give vProd 100, taxed in full at 18% for vICMS 18.
        auto &det = nfe.Det.Add();
        TProd &p = det.Prod;
        p.nItem = 1;
        p.cProd = "001";
        p.cEAN = "7891000315507";
        p.xProd = "PRODUTO UM";
        p.NCM = "84713012";
        // CFOP is written with a dot here and without one in item 2.
        p.CFOP = "5.102";
        p.uCom = "UN";
        p.qCom = Currency(2);
        p.vUnCom = 50.0;
        p.vProd = Currency(100);
        p.uTrib = "UN";
        p.qTrib = Currency(2);
        p.vUnTrib = 50.0;
        p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
        TICMS &icms = det.Imposto.ICMS;
        icms.orig = TpcnOrigemMercadoria::oeNacional;
        icms.CST = TpcnCSTIcms::cst00;
        icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        icms.vBC = Currency(100);
        icms.pICMS = Currency(18);
        icms.vICMS = Currency(18);
    }
    {
        auto &det = nfe.Det.Add();
        TProd &p = det.Prod;
        p.nItem = 2;
        p.cProd = "002";
        // The ampersand has to come out escaped in the XML.
        p.xProd = "PRODUTO DOIS & CIA";
        p.NCM = "84713012";
        p.CEST = "21.064.00";
        p.indEscala = TpcnIndEscala::ieRelevante;
        p.CFOP = "5102";
        p.uCom = "KG";
        p.qCom = Currency(1.5);
        p.vUnCom = 60.0;
        p.vProd = Currency(90);
        p.uTrib = "KG";
        p.qTrib = Currency(1.5);
        p.vUnTrib = 60.0;
        p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
        // The lot quantity of 1.5 equals qCom, so the single lot covers the whole item.
        auto &lote = p.rastro.Add();
        lote.nLote = "L2024";
        lote.qLote = Currency(1.5);
        lote.dFab = DataHora(2024, 1, 10);
        lote.dVal = DataHora(2025, 1, 10);
        TICMS &icms = det.Imposto.ICMS;
        icms.orig = TpcnOrigemMercadoria::oeNacional;
        icms.CST = TpcnCSTIcms::cst20;
        icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        // CST 20 reduces the base: 90 less 10% gives vBC 81, and 12% of that is vICMS 9.72. 12% of
        // the unreduced 90 would be 10.80, and the gap of 1.08 is vICMSDeson.
        icms.pRedBC = Currency(10);
        icms.vBC = Currency(81);
        icms.pICMS = Currency(12);
        icms.vICMS = Currency(9.72);
        icms.vICMSDeson = Currency(1.08);
        icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
        icms.indDeduzDeson = TIndicadorEx::tieSim;
        det.infAdProd = "LOTE UNICO";
    }

    TICMSTot &t = nfe.Total.ICMSTot;
    // The totals add the two items: vBC 100 + 81 = 181, vICMS 18 + 9.72 = 27.72, vProd 100 + 90 =
    // 190.
    t.vBC = Currency(181);
    t.vICMS = Currency(27.72);
    t.vICMSDeson = Currency(1.08);
    t.vProd = Currency(190);
    t.vNF = Currency(190);

    TTransp &tr = nfe.Transp;
    tr.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    tr.Transporta.CNPJCPF = "11.222.333/0001-81";
    tr.Transporta.xNome = "TRANSPORTADORA X";
    tr.Transporta.IE = "ISENTO";
    tr.Transporta.xEnder = "RUA DO PORTO, 1";
    tr.Transporta.xMun = "SANTOS";
    tr.Transporta.UF = "SP";
    tr.veicTransp.placa = "ABC1D23";
    tr.veicTransp.UF = "SP";
    auto &vol = tr.Vol.Add();
    vol.qVol = 2;
    vol.esp = "CAIXA";
    vol.pesoL = Currency(10.5);
    vol.pesoB = Currency(11);
    // Two seals on the one volume, so the nested Lacres list holds more than one entry.
    vol.Lacres.Add().nLacre = "L-001";
    vol.Lacres.Add().nLacre = "L-002";

    nfe.Cobr.Fat.nFat = "1234";
    nfe.Cobr.Fat.vOrig = Currency(190);
    nfe.Cobr.Fat.vLiq = Currency(190);
    // Two instalments of 95 add up to the invoice's 190, matching vOrig, vLiq and the single
    // payment.
    auto &dup1 = nfe.Cobr.Dup.Add();
    dup1.nDup = "001";
    dup1.dVenc = DataHora(2024, 4, 15);
    dup1.vDup = Currency(95);
    auto &dup2 = nfe.Cobr.Dup.Add();
    dup2.nDup = "002";
    dup2.dVenc = DataHora(2024, 5, 15);
    dup2.vDup = Currency(95);

    auto &pag = nfe.pag.Add();
    pag.indPag = TpcnIndicadorPagamento::ipPrazo;
    pag.tPag = TpcnFormaPagamento::fpBoletoBancario;
    pag.vPag = Currency(190);

    nfe.InfAdic.infCpl = "PEDIDO 55";
    auto &obs = nfe.InfAdic.obsCont.Add();
    obs.xCampo = "Pedido";
    obs.xTexto = "55";

    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "FULANO DE TAL";
    nfe.infRespTec.email = "fulano@exemplo.com.br";
    nfe.infRespTec.fone = "11999998888";
}

ResultadoItem EscreverUmItem(const std::function<void(TNFe &, TDetCollectionItem &)> &preencher,
                             double versao) {
    TNFe nfe;
    PreencherNFe(nfe);
    // Delete(1) and Det[0] count from zero: the second item goes and the first is handed to the
    // callback.
    nfe.Det.Delete(1);
    // The version is set after PreencherNFe has set 4.0, and the signature values before the
    // callback, so the callback can still change either.
    nfe.infNFe.Versao = versao;
    PreencherAssinaturaFicticia(nfe);
    preencher(nfe, nfe.Det[0]);
    TNFeW w(nfe);
    TTimeZoneConf conf;
    // PCN time zone detection and an always-generated signature tag set the same writer options
    // for every item test.
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = conf;
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    w.GerarXml();
    ResultadoItem r;
    r.xml = w.Gerador.ArquivoFormatoXML;
    r.alertas = w.Gerador.ListaDeAlertas;
    // Only the 4.00 schema is loaded, so earlier versions get no schema check and errosEsquema
    // stays empty.
    if (versao >= 4.0)
        r.errosEsquema = ErrosDeEsquema(r.xml);
    return r;
}

void PreencherNFCe(TNFe &nfe) {
    nfe.infNFe.Versao = 4.0;
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 87654321;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 77;
    ide.dEmi = DataHora(2024, 3, 20, 18, 5, 9);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.tpAmb = TpcnTipoAmbiente::taProducao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "OrvoNFe 1.0";

    PreencherEmitente(nfe);
    // The item below therefore carries a CSOSN code instead of a CST, and no ICMS values.
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;

    auto &det = nfe.Det.Add();
    TProd &p = det.Prod;
    p.nItem = 1;
    p.cProd = "A1";
    p.cEAN = "SEM GTIN";
    p.xProd = "CAFE EXPRESSO";
    p.NCM = "09012100";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Currency(3);
    p.vUnCom = 5.0;
    p.vProd = Currency(15);
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = Currency(3);
    p.vUnTrib = 5.0;
    p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    det.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;

    nfe.Total.ICMSTot.vProd = Currency(15);
    nfe.Total.ICMSTot.vNF = Currency(15);
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

    // Cash 10 plus card 10 pays 20 against vNF 15, hence vTroco 5.
    auto &dinheiro = nfe.pag.Add();
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = Currency(10);
    auto &cartao = nfe.pag.Add();
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.vPag = Currency(10);
    cartao.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    cartao.tBand = TpcnBandeiraCartao::bcVisa;
    nfe.pag.vTroco = Currency(5);

    // The QR code and the consultation URL are fixed texts, copied into infNFeSupl as they are.
    nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p="
                            "35240311222333000181650010000000771876543210|2|1|1|"
                            "0123456789abcdef0123456789abcdef01234567";
    nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}

// Fills the three signature values with fixed base64 text, so a writer asked to always generate
// the signature tag has content for it.
void PreencherAssinaturaFicticia(TNFe &nfe) {
    nfe.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    nfe.signature.SignatureValue = "AAAA";
    nfe.signature.X509Certificate = "AAAA";
}

namespace {

// These deleters let unique_ptr release each libxml object with its matching free function.
struct SchemaDeleter {
    void operator()(xmlSchema *s) const noexcept { xmlSchemaFree(s); }
};
struct SchemaParserDeleter {
    void operator()(xmlSchemaParserCtxt *c) const noexcept { xmlSchemaFreeParserCtxt(c); }
};
struct SchemaValidDeleter {
    void operator()(xmlSchemaValidCtxt *c) const noexcept { xmlSchemaFreeValidCtxt(c); }
};
struct DocDeleter {
    void operator()(xmlDoc *d) const noexcept { xmlFreeDoc(d); }
};

xmlSchema *SchemaNFe() {
    // Loaded once per process under call_once, which also makes concurrent first calls wait for a
    // single load.
    static std::unique_ptr<xmlSchema, SchemaDeleter> schema;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string caminho = std::string(ORVO_SCHEMAS_DIR) + "/nfe_v4.00.xsd";
        std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter> parser(
            xmlSchemaNewParserCtxt(caminho.c_str()));
        // If the schema does not parse, schema stays null. call_once does not run again, so every
        // later call throws.
        if (parser)
            schema.reset(xmlSchemaParse(parser.get()));
    });
    if (!schema)
        throw std::runtime_error("schema nfe_v4.00.xsd não carregado");
    return schema.get();
}

// Structured error callback. A libxml message ends in a line feed, which is trimmed here along
// with trailing spaces. A missing error or message is recorded as erro.
void ColetarErro(void *contexto, xmlErrorPtr erro) {
    auto *lista = static_cast<std::vector<std::string> *>(contexto);
    std::string texto = erro && erro->message ? erro->message : "erro";
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == ' '))
        texto.pop_back();
    lista->push_back(texto);
}

} // namespace

std::vector<std::string> ErrosDeEsquema(const std::string &xml) {
    std::vector<std::string> erros;
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A document that does not parse yields one message and is not validated.
    if (!doc)
        return {"documento mal formado"};
    std::unique_ptr<xmlSchemaValidCtxt, SchemaValidDeleter> valid(
        xmlSchemaNewValidCtxt(SchemaNFe()));
    xmlSchemaSetValidStructuredErrors(valid.get(), ColetarErro, &erros);
    // xmlSchemaValidateDoc returns 0 when the document is valid. A failure with no message
    // collected still gets one, so an empty list means the document was valid.
    if (xmlSchemaValidateDoc(valid.get(), doc.get()) != 0 && erros.empty())
        erros.push_back("documento inválido");
    return erros;
}

std::string Elemento(const std::string &xml, const std::string &tag) {
    std::size_t inicio = 0;
    while (true) {
        // Finds the first start tag whose name is exactly tag: the character after the name must
        // be >, a space or /, so vBC does not match vBCST. Example: in
        // <vBCST>1</vBCST><vBC>2</vBC>, searching for vBC gives <vBC>2</vBC>.
        inicio = xml.find("<" + tag, inicio);
        if (inicio == std::string::npos)
            return {};
        const char seguinte = xml[inicio + 1 + tag.size()];
        if (seguinte == '>' || seguinte == ' ' || seguinte == '/')
            break;
        inicio += 1;
    }
    const std::size_t fimAbertura = xml.find('>', inicio);
    // A self-closing element is returned as its tag alone. Otherwise the text runs to the first
    // end tag of that name after it, and an absent end tag gives empty.
    if (xml[fimAbertura - 1] == '/')
        return xml.substr(inicio, fimAbertura + 1 - inicio);
    const std::string fechamento = "</" + tag + ">";
    const std::size_t fim = xml.find(fechamento, fimAbertura);
    if (fim == std::string::npos)
        return {};
    return xml.substr(inicio, fim + fechamento.size() - inicio);
}

std::string Conteudo(const std::string &xml, const std::string &tag) {
    const std::string e = Elemento(xml, tag);
    // Empty and self-closing elements give no content. Example: <vBC>1.00</vBC> is 15 characters,
    // with its > at index 4 and an end tag of tag.size() + 3 = 6 characters. So 15 - 5 - 6 = 4
    // characters taken from index 5 give 1.00.
    if (e.empty() || e.ends_with("/>"))
        return {};
    const std::size_t a = e.find('>');
    return e.substr(a + 1, e.size() - (a + 1) - (tag.size() + 3));
}

// Counts start tags of exactly this name, self-closing ones included. End tags never match, since
// </tag does not contain <tag.
int Contar(const std::string &xml, const std::string &tag) {
    int n = 0;
    for (std::size_t p = xml.find("<" + tag); p != std::string::npos;
         p = xml.find("<" + tag, p + 1)) {
        const char seguinte = xml[p + 1 + tag.size()];
        if (seguinte == '>' || seguinte == ' ' || seguinte == '/')
            ++n;
    }
    return n;
}

} // namespace orvo::testing
