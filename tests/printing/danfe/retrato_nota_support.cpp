/*
 * Builds a complete authorised NF-e for the portrait DANFE tests, and provides read-only lookups
 * over the items of a prepared report page. NotaParaDanfe fills in identification, emitter,
 * recipient, `itens` identical products, totals, transport, additional data and the authorisation
 * protocol, so the access key agrees with those fields. The page helpers walk the item list in
 * placing order, so their results keep that order.
 */
#include "printing/danfe/retrato_nota_support.h"

#include "model/validation/access_key.h"
#include "platform/types/datetime.h"

namespace orvo::testing {

TNFe NotaParaDanfe(int itens) {
    TNFe nfe;
    // One emission instant feeds both the access key and dEmi, so the key and the printed emission
    // date agree.
    const TDateTime emissao = EncodeDateTime(2026, 3, 10, 14, 30, 0);
    nfe.infNFe.Versao = 4.0;
    // The key's arguments repeat values set below (state 35, the emitter's CNPJ, number 1234, cNF
    // 12345678, model 55); the ID is that key with "NFe" in front.
    nfe.infNFe.ID =
        "NFe" + MontarChaveAcesso(35, emissao, "11222333000181", 1, 1234, 1, 12345678, 55);
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.dEmi = emissao;
    ide.dSaiEnt = EncodeDateTime(2026, 3, 11, 8, 15, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.tpAmb = TpcnTipoAmbiente::taProducao;

    TEmit &emitente = nfe.Emit;
    emitente.CNPJCPF = "11222333000181";
    emitente.xNome = "COMERCIO DE FERRAGENS PAULISTA LTDA";
    emitente.xFant = "FERRAGENS PAULISTA";
    emitente.IE = "111222333444";
    emitente.CRT = TpcnCRT::crtRegimeNormal;
    emitente.EnderEmit = {{},       "RUA DAS INDUSTRIAS", "1500", "GALPAO 2", "DISTRITO INDUSTRIAL",
                          3550308,  "SAO PAULO",          "SP",   1234567,    1058,
                          "BRASIL", "1133334444"};

    TDest &dest = nfe.Dest;
    dest.CNPJCPF = "99888777000166";
    dest.xNome = "CONSTRUTORA HORIZONTE S/A";
    dest.IE = "555666777888";
    dest.EnderDest = {{},       "AVENIDA BRASIL", "200", "SALA 5", "CENTRO",
                      3304557,  "RIO DE JANEIRO", "RJ",  20040002, 1058,
                      "BRASIL", "2122223333"};

    Currency total;
    // Every item is 10 units at 2.50, so vProd is 25 and ICMS is 3 (12% on a base of 25). Item
    // numbers, codes and descriptions count up from the loop index.
    for (int i = 0; i < itens; ++i) {
        TDetCollectionItem &det = nfe.Det.Add();
        TProd &prod = det.Prod;
        prod.nItem = i + 1;
        prod.cProd = "P" + std::to_string(1000 + i);
        prod.cEAN = "SEM GTIN";
        prod.xProd = "PARAFUSO SEXTAVADO ACO " + std::to_string(i + 1);
        prod.NCM = "73181500";
        prod.CFOP = "6102";
        prod.uCom = "UN";
        prod.uTrib = "UN";
        prod.qCom = 10;
        prod.qTrib = 10;
        prod.vUnCom = 2.5;
        prod.vUnTrib = 2.5;
        prod.vProd = 25;
        det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
        det.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
        det.Imposto.ICMS.vBC = 25;
        det.Imposto.ICMS.pICMS = 12;
        det.Imposto.ICMS.vICMS = 3;
        total += prod.vProd;
    }
    nfe.Total.ICMSTot.vProd = total;
    nfe.Total.ICMSTot.vBC = total;
    // With three items the total is 75, so vICMS is 0.12 × 75 = 9, which equals the sum of the
    // per-item 3.
    nfe.Total.ICMSTot.vICMS = Currency(0.12) * total;
    nfe.Total.ICMSTot.vNF = total;

    nfe.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    nfe.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
    nfe.Transp.Transporta.CNPJCPF = "44555666000177";
    TVolCollectionItem &vol = nfe.Transp.Vol.Add();
    vol.qVol = 3;
    vol.esp = "CAIXA";
    vol.pesoB = 30.5;
    vol.pesoL = 29.75;

    nfe.InfAdic.infCpl = "PEDIDO 4455. ENTREGA EM HORARIO COMERCIAL.";

    nfe.procNFe.tpAmb = TpcnTipoAmbiente::taProducao;
    // substr(3) drops the "NFe" prefix, leaving the bare key in the protocol.
    nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
    nfe.procNFe.nProt = "135260000012345";
    nfe.procNFe.dhRecbto = EncodeDateTime(2026, 3, 10, 14, 31, 5);
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
    return nfe;
}

// The pointers point into pagina.items, so they hold only while that page lives unchanged. An
// empty vector means no item has that name.
std::vector<const report::Item *> ItensDe(const report::Page &pagina, const std::string &nome) {
    std::vector<const report::Item *> itens;
    for (const report::Item &item : pagina.items)
        if (item.name == nome)
            itens.push_back(&item);
    return itens;
}

const report::Item *TextoDe(const report::Page &pagina, const std::string &nome) {
    for (const report::Item &item : pagina.items)
        if (item.name == nome && item.kind == report::ItemKind::Text)
            return &item;
    return nullptr;
}

// Each text, the last one included, is followed by a newline. A page with no text gives an empty
// string.
std::string TextoDaPagina(const report::Page &pagina) {
    std::string texto;
    for (const report::Item &item : pagina.items)
        if (item.kind == report::ItemKind::Text) {
            texto += item.text;
            texto += '\n';
        }
    return texto;
}

} // namespace orvo::testing
