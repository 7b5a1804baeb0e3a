/*
 * Builds two complete invoices for the business-rule tests, an NF-e and an NFC-e, and turns them
 * into XML with the NF-e writer. Both builders share the issuer and identification helpers, then
 * set the fields of their own model, and derive every date from the `agora` they receive.
 * GerarXmlDaNota is meant to run after a builder: for model 65 it writes once so that the writer
 * sets infNFe.ID, builds the QR code from that key, and writes again. ContextoDasNotas supplies
 * the state, environment and emission type that match these invoices.
 */
#include "support/services/notas_limpas.h"

#include "platform/util/crypto.h"
#include "platform/util/strings.h"
#include "serialization/writer/nfe_writer.h"

#include <stdexcept>

namespace orvo::teste {

namespace {

// Issuer data common to both invoices. The tax regime (CRT) is left to each builder, which sets it
// right after this call.
void PreencherEmitente(TNFe &nfe) {
    TEmit &e = nfe.Emit;
    e.CNPJCPF = "11222333000181";
    e.xNome = "EMPRESA EMITENTE LTDA";
    e.xFant = "EMITENTE";
    e.EnderEmit.xLgr = "RUA DAS FLORES";
    e.EnderEmit.nro = "100";
    e.EnderEmit.xBairro = "CENTRO";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1001000;
    e.EnderEmit.fone = "1133334444";
    e.IE = "110042490114";
}

// Fields that both models share, in homologation and state 35. Model, number, cNF, natOp and print
// type are left to the caller.
void PreencherIdentificacao(TIde &ide, TDateTime emissao) {
    ide.cUF = 35;
    ide.serie = 1;
    ide.dEmi = emissao;
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "OrvoNFe 1.0";
}

} // namespace

// A fixed instant with zero milliseconds, so tests that pass it as `agora` get the same emission,
// lot and due dates on every run.
TDateTime MomentoDasRegras() {
    return EncodeDateTime(2026, 3, 10, 14, 0, 0, 0);
}

void PreencherNFeLimpa(TNFe &nfe, TDateTime agora) {
    nfe.infNFe.Versao = 4.0;
    TIde &ide = nfe.Ide;
    // Issued one hour before `agora`. dSaiEnt below copies this value, so exit equals emission.
    PreencherIdentificacao(ide, IncHour(agora, -1));
    ide.cNF = 40218736;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = 55;
    ide.nNF = 1234;
    ide.dSaiEnt = ide.dEmi;
    ide.tpImp = TpcnTipoImpressao::tiRetrato;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;

    PreencherEmitente(nfe);
    nfe.Emit.CRT = TpcnCRT::crtRegimeNormal;

    TDest &d = nfe.Dest;
    d.CNPJCPF = "11144477735";
    d.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    d.EnderDest.xLgr = "AV PAULISTA";
    d.EnderDest.nro = "1000";
    d.EnderDest.xBairro = "BELA VISTA";
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = "SAO PAULO";
    d.EnderDest.UF = "SP";
    d.EnderDest.CEP = 1310100;
    d.indIEDest = TpcnindIEDest::inNaoContribuinte;

    // Two parties allowed to download the XML, one with an 11-digit document and one with a
    // 14-digit document.
    nfe.autXML.Add().CNPJCPF = "52998224725";
    nfe.autXML.Add().CNPJCPF = "11444777000161";

    {
        TDetCollectionItem &det = nfe.Det.Add();
        TProd &p = det.Prod;
        p.nItem = 1;
        p.cProd = "001";
        p.cEAN = "7891000315507";
        p.cEANTrib = "7891000315507";
        p.xProd = "PRODUTO UM";
        p.NCM = "84713012";
        p.CFOP = "5102";
        p.uCom = "UN";
        p.qCom = Currency(2);
        p.vUnCom = 50.0;
        p.vProd = Currency(100);
        p.uTrib = "UN";
        p.qTrib = Currency(2);
        p.vUnTrib = 50.0;
        p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
        TImposto &imp = det.Imposto;
        imp.vTotTrib = Currency(10);
        imp.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
        imp.ICMS.CST = TpcnCSTIcms::cst00;
        imp.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        imp.ICMS.vBC = Currency(100);
        imp.ICMS.pICMS = Currency(18);
        imp.ICMS.vICMS = Currency(18);
        imp.PIS.CST = TpcnCstPis::pis01;
        imp.PIS.vBC = Currency(100);
        imp.PIS.pPIS = Currency(1.65);
        imp.PIS.vPIS = Currency(1.65);
        imp.COFINS.CST = TpcnCstCofins::cof01;
        imp.COFINS.vBC = Currency(100);
        imp.COFINS.pCOFINS = Currency(7.6);
        imp.COFINS.vCOFINS = Currency(7.6);
    }
    {
        TDetCollectionItem &det = nfe.Det.Add();
        TProd &p = det.Prod;
        p.nItem = 2;
        p.cProd = "002";
        p.cEAN = "SEM GTIN";
        p.cEANTrib = "SEM GTIN";
        p.xProd = "PRODUTO DOIS";
        p.NCM = "84713012";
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
        // One lot covers the whole quantity of 1.5. It was made 60 days before the date part of
        // `agora` and is valid until 300 days after it.
        TRastroCollectionItem &lote = p.rastro.Add();
        lote.nLote = "L2026";
        lote.qLote = Currency(1.5);
        lote.dFab = IncDay(DateOf(agora), -60);
        lote.dVal = IncDay(DateOf(agora), 300);
        TImposto &imp = det.Imposto;
        imp.vTotTrib = Currency(5);
        imp.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
        imp.ICMS.CST = TpcnCSTIcms::cst20;
        imp.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        // ICMS 20 worked through: the base of 90 reduced by 10% gives 81, and 12% of 81 gives
        // 9.72. The relieved 1.08 is 12% of the unreduced 90 (10.80) minus 9.72. indDeduzDeson No
        // keeps it out of the invoice total.
        imp.ICMS.pRedBC = Currency(10);
        imp.ICMS.vBC = Currency(81);
        imp.ICMS.pICMS = Currency(12);
        imp.ICMS.vICMS = Currency(9.72);
        imp.ICMS.vICMSDeson = Currency(1.08);
        imp.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
        imp.ICMS.indDeduzDeson = TIndicadorEx::tieNao;
        imp.PIS.CST = TpcnCstPis::pis07;
        imp.COFINS.CST = TpcnCstCofins::cof07;
    }

    // Totals are the sums of the two items: vBC 100 + 81 = 181, vICMS 18 + 9.72 = 27.72, vProd 100
    // + 90 = 190, vTotTrib 10 + 5 = 15. PIS and COFINS come from item 1 only, since item 2 uses
    // CST 07. vNF stays at 190 because the relieved ICMS is not deducted.
    TICMSTot &t = nfe.Total.ICMSTot;
    t.vBC = Currency(181);
    t.vICMS = Currency(27.72);
    t.vICMSDeson = Currency(1.08);
    t.vProd = Currency(190);
    t.vPIS = Currency(1.65);
    t.vCOFINS = Currency(7.6);
    t.vTotTrib = Currency(15);
    t.vNF = Currency(190);

    TTransp &tr = nfe.Transp;
    tr.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    tr.Transporta.CNPJCPF = "11444777000161";
    tr.Transporta.xNome = "TRANSPORTADORA X";
    tr.Transporta.IE = "110042490114";
    tr.Transporta.xEnder = "RUA DO PORTO, 1";
    tr.Transporta.xMun = "SANTOS";
    tr.Transporta.UF = "SP";
    TVolCollectionItem &vol = tr.Vol.Add();
    vol.qVol = 2;
    vol.esp = "CAIXA";

    // A bill of 190 split into two instalments of 95, numbered "001" and "002". They fall due 30
    // and 60 days after the date of ide.dEmi, which is one hour before `agora`.
    nfe.Cobr.Fat.nFat = "1234";
    nfe.Cobr.Fat.vOrig = Currency(190);
    nfe.Cobr.Fat.vLiq = Currency(190);
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem &dup = nfe.Cobr.Dup.Add();
        dup.nDup = "00" + std::to_string(i);
        dup.dVenc = IncDay(DateOf(ide.dEmi), 30 * i);
        dup.vDup = Currency(95);
    }

    // A single deferred payment by bank slip for the full 190, matching the billing above.
    TpagCollectionItem &pag = nfe.pag.Add();
    pag.indPag = TpcnIndicadorPagamento::ipPrazo;
    pag.tPag = TpcnFormaPagamento::fpBoletoBancario;
    pag.vPag = Currency(190);

    nfe.InfAdic.infCpl = "PEDIDO 55";
}

void PreencherNFCeLimpa(TNFe &nfe, TDateTime agora) {
    nfe.infNFe.Versao = 4.0;
    TIde &ide = nfe.Ide;
    // The NFC-e is issued two minutes before `agora`.
    PreencherIdentificacao(ide, IncMinute(agora, -2));
    ide.cNF = 87654321;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.nNF = 77;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;

    PreencherEmitente(nfe);
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    // The recipient gets only the non-contributor indicator and no identification or address.
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;

    TDetCollectionItem &det = nfe.Det.Add();
    TProd &p = det.Prod;
    p.nItem = 1;
    p.cProd = "A1";
    p.cEAN = "SEM GTIN";
    p.cEANTrib = "SEM GTIN";
    p.xProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    p.NCM = "09012100";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Currency(3);
    p.vUnCom = 5.0;
    p.vProd = Currency(15);
    p.uTrib = "UN";
    p.qTrib = Currency(3);
    p.vUnTrib = 5.0;
    p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    // The issuer is in Simples Nacional (CRT above), so the item carries a CSOSN instead of an
    // ICMS CST. PIS and COFINS CST 49 carry no base or value.
    det.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    det.Imposto.PIS.CST = TpcnCstPis::pis49;
    det.Imposto.COFINS.CST = TpcnCstCofins::cof49;

    nfe.Total.ICMSTot.vProd = Currency(15);
    nfe.Total.ICMSTot.vNF = Currency(15);
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

    // Cash of 20 for a total of 15 leaves change of 5: vPag 20 minus vTroco 5 equals vNF 15.
    TpagCollectionItem &dinheiro = nfe.pag.Add();
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = Currency(20);
    nfe.pag.vTroco = Currency(5);

    // Only the query URL is set here. qrCode is filled by GerarXmlDaNota once the writer has
    // produced the key.
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

namespace {

// The base shared by the placeholder and the final QR code.
constexpr const char *kEnderecoQRCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";

// The version-2 QR code of an NFC-e issued online: key, version, environment
// and CSC id, closed by the SHA-1 of that text with the CSC.
std::string QRCodeDaNFCe(const TNFe &nfe) {
    // onlyDigits keeps only the digits of infNFe.ID. With key digits K, kIdCscDeTeste 1 and the
    // environment code E, the text is "K|2|E|1". The SHA-1 of that text followed by kCscDeTeste is
    // appended in hex after one more "|".
    const std::string parametros = onlyDigits(nfe.infNFe.ID) + "|2|" +
                                   TipoAmbienteParaCodigo(nfe.Ide.tpAmb) + "|" +
                                   std::to_string(kIdCscDeTeste);
    return std::string(kEnderecoQRCode) + "?p=" + parametros + "|" +
           toHex(sha1(parametros + kCscDeTeste), true);
}

std::string Escrever(TNFe &nfe, bool semAlertas) {
    TNFeW writer(nfe);
    TTimeZoneConf fuso;
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    writer.TimeZoneConf = fuso;
    // When GerarXml reports failure and `semAlertas` is true, every alert goes into the exception,
    // one per line. When `semAlertas` is false, the writer's XML text is returned even if there
    // are alerts.
    if (!writer.GerarXml() && semAlertas) {
        std::string alertas;
        for (const std::string &alerta : writer.Gerador.ListaDeAlertas)
            alertas += alerta + "\n";
        throw std::runtime_error("alertas do writer:\n" + alertas);
    }
    return writer.Gerador.ArquivoFormatoXML;
}

} // namespace

std::string GerarXmlDaNota(TNFe &nfe, bool semAlertas) {
    if (nfe.Ide.modelo == 65) {
        // The key first (the QR code carries it), then the code itself.
        nfe.infNFeSupl.qrCode = std::string(kEnderecoQRCode) + "?p=" + std::string(60, '0');
        Escrever(nfe, semAlertas);
        nfe.infNFeSupl.qrCode = QRCodeDaNFCe(nfe);
    }
    return Escrever(nfe, semAlertas);
}

// The context keeps only the address of `relogio`, so the clock must outlive the returned context.
// No moment is set here; time is read from that clock.
ContextoRegrasNegocio ContextoDasNotas(const Clock &relogio) {
    ContextoRegrasNegocio contexto;
    contexto.UFCodigo = 35;
    contexto.UF = "SP";
    contexto.Ambiente = TpcnTipoAmbiente::taHomologacao;
    contexto.FormaEmissao = TpcnTipoEmissao::teNormal;
    contexto.Relogio = &relogio;
    return contexto;
}

} // namespace orvo::teste
