// TEventoNFe: filling the batch from an event XML text or file and from the
// event INI form.

#include "model/host_values/host_values.h"
#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/types/ini_file.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/events/env_evento.h"
#include "services/events/ret_env_evento.h"

#include <cstdio>

namespace orvo {

namespace {

// Copies what the reader fills of an event.
void CopiarEvento(const TInfEvento &de, TInfEvento &para) {
    para.id = de.id;
    // Goes through the getter, so when the reader stored no authority the code taken from the
    // key's first two digits is stored here as an explicit value.
    para.SetcOrgao(de.cOrgao());
    para.tpAmb = de.tpAmb;
    para.CNPJ = de.CNPJ;
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.tpEvento = de.tpEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;

    const TDetEvento &d = de.detEvento;
    TDetEvento &p = para.detEvento;
    p.descEvento = d.descEvento;
    p.xCorrecao = d.xCorrecao;
    p.SetxCondUso(d.xCondUso());
    p.nProt = d.nProt;
    p.xJust = d.xJust;
    p.cOrgaoAutor = d.cOrgaoAutor;
    p.tpAutor = d.tpAutor;
    p.verAplic = d.verAplic;
    p.dhEmi = d.dhEmi;
    p.tpNF = d.tpNF;
    p.IE = d.IE;
    p.dest = d.dest;
    p.vNF = d.vNF;
    p.vICMS = d.vICMS;
    p.vST = d.vST;
    p.itemPedido = d.itemPedido;
    p.idPedidoCancelado = d.idPedidoCancelado;
    p.chNFeRef = d.chNFeRef;
    p.dhEntrega = d.dhEntrega;
    p.nDoc = d.nDoc;
    p.xNome = d.xNome;
    p.latGPS = d.latGPS;
    p.longGPS = d.longGPS;
    p.hashComprovante = d.hashComprovante;
    p.dhHashComprovante = d.dhHashComprovante;
    p.nProtEvento = d.nProtEvento;
    p.tpAutorizacao = d.tpAutorizacao;
    // Only the first interested party of the read event is carried into the appended one.
    if (d.autXML.Count() > 0)
        p.autXML.New().CNPJCPF = d.autXML[0].CNPJCPF;
    p.dhTentativaEntrega = d.dhTentativaEntrega;
    p.nTentativa = d.nTentativa;
    p.tpMotivo = d.tpMotivo;
    p.xJustMotivo = d.xJustMotivo;
    p.hashTentativaEntrega = d.hashTentativaEntrega;
    p.dhHashTentativaEntrega = d.dhHashTentativaEntrega;
}

// Copies an answer without its pending keys.
void CopiarRetorno(const TRetInfEvento &de, TRetInfEvento &para) {
    // The pending-key list chNFePend and NomeArquivo are left as they were in the target.
    para.Id = de.Id;
    para.tpAmb = de.tpAmb;
    para.verAplic = de.verAplic;
    para.cOrgao = de.cOrgao;
    para.cStat = de.cStat;
    para.xMotivo = de.xMotivo;
    para.chNFe = de.chNFe;
    para.tpEvento = de.tpEvento;
    para.xEvento = de.xEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.cOrgaoAutor = de.cOrgaoAutor;
    para.CNPJDest = de.CNPJDest;
    para.emailDest = de.emailDest;
    para.dhRegEvento = de.dhRegEvento;
    para.nProt = de.nProt;
    para.XML = de.XML;
}

// Builds a numbered INI section name, zero-padded to the given width: Secao("EVENTO", 7, 3) gives
// "EVENTO007" and Secao("autXML", 3, 2) gives "autXML03".
std::string Secao(const char *prefixo, int n, int digitos) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "%0*d", digitos, n);
    return std::string(prefixo) + numero;
}

// The years an event's dates can hold in the layout.
constexpr int kAnoMinimoDoLeiaute = 2000;
constexpr int kAnoMaximoDoLeiaute = 2099;

// The values of one INI section, read as every host value is (codes,
// integers and decimals: model/host_values), dates day first. A value that
// is no number or code of its key and a date whose year the layout cannot
// hold are refused with the section and key named; a blank one keeps its
// default.
class SecaoIni {
public:
    SecaoIni(const IniFile &ini, std::string nome) : ini_(ini), nome_(std::move(nome)) {}

    // An absent key gives padrao; the loops below pass "FIM" here to tell an absent section from
    // one that is present.
    std::string Texto(const char *chave, const char *padrao = "") const {
        return ini_.ReadString(nome_, chave, padrao);
    }
    // Absent or blank gives the default; any other text that is no integer
    // is refused with the section and the key named.
    int Inteiro(const char *chave, int padrao) const {
        // A present but non-integer text raises from readHostInteger with this section and key;
        // only a missing value falls back to padrao.
        return static_cast<int>(readHostInteger(nome_, chave, Texto(chave)).value_or(padrao));
    }
    double Decimal(const char *chave) const {
        return readHostDecimal(nome_, chave, Texto(chave)).value_or(0.0);
    }
    Currency Valor(const char *chave) const {
        return readHostMoney(nome_, chave, Texto(chave)).value_or(Currency());
    }
    // Text that the lenient parser rejects yields 0 without an error, so only dates that do parse
    // are range-checked.
    TDateTime DataHora(const char *chave) const {
        const std::string texto = Texto(chave);
        TDateTime valor = 0;
        try {
            valor = parseDateTimeLenient(texto);
        } catch (const EConvertError &) {
            return 0;
        }
        // A zero result is exempt from the year check; a parsed year of 1999 or 2100 raises an
        // error that names the section, the key and at most the first 40 characters of the text.
        if (valor != 0 &&
            (YearOf(valor) < kAnoMinimoDoLeiaute || YearOf(valor) > kAnoMaximoDoLeiaute))
            throw EConvertError("[" + nome_ + "] " + chave + ": '" + texto.substr(0, 40) +
                                "' não é uma data válida");
        return valor;
    }
    // A code of E's table; blank gives the default code's member.
    template <typename E> E Codigo(const char *chave, const char *padrao = "") const {
        // Resolution of the code, and failure on an unknown one, are left to readHostCode; padrao
        // is the code used when the value is blank.
        return readHostCode<E>(nome_, chave, Texto(chave), padrao);
    }

private:
    const IniFile &ini_;
    std::string nome_;
};

// True when the text holds at least one digit; "FIM" and blanks give false, which ends the
// numbered-section loops.
bool TemDigito(std::string_view texto) {
    return !onlyDigits(texto).empty();
}

void LerItensPedido(const IniFile &ini, TitemPedidoCollection &itens) {
    // Reads itemPedido001, itemPedido002, … until the first section whose qtdeItem has no digit,
    // so a gap in the numbering ends the list.
    for (int n = 1;; ++n) {
        const SecaoIni secao(ini, Secao("itemPedido", n, 3));
        const std::string quantidade = secao.Texto("qtdeItem", "FIM");
        if (!TemDigito(quantidade))
            break;
        TitemPedidoCollectionItem &item = itens.New();
        item.qtdeItem = secao.Valor("qtdeItem");
        item.numItem = secao.Inteiro("numItem", 0);
    }
}

void LerAutXML(const IniFile &ini, evento::TautXMLCollection &partes) {
    for (int n = 1;; ++n) {
        // The sections are numbered with two digits (autXML01, …), and only the digits of CNPJCPF
        // are kept; a value with none, or an absent one, ends the list.
        const std::string documento =
            onlyDigits(ini.ReadString(Secao("autXML", n, 2), "CNPJCPF", "FIM"));
        if (documento.empty())
            break;
        partes.New().CNPJCPF = documento;
    }
}

void LerDetPag(const IniFile &ini, TdetPagCollection &pagamentos) {
    for (int n = 1;; ++n) {
        const SecaoIni secao(ini, Secao("detPag", n, 3));
        // A missing vPag or one without any digit stops the loop; later detPag sections are not
        // read.
        const std::string valor = secao.Texto("vPag", "FIM");
        if (valor == "FIM" || !TemDigito(valor))
            break;
        TdetPagCollectionItem &pag = pagamentos.New();
        pag.indPag = secao.Codigo<TpcnIndicadorPagamento>("indPag");
        // tPag falls back to code "01" when blank, while indPag and tBand use their codes' own
        // defaults.
        pag.tPag = secao.Codigo<TpcnFormaPagamento>("tPag", "01");
        pag.xPag = secao.Texto("xPag");
        pag.vPag = secao.Valor("vPag");
        pag.dPag = secao.DataHora("dPag");
        pag.CNPJPag = secao.Texto("CNPJPag");
        pag.UFPag = secao.Texto("UFPag");
        pag.CNPJIF = secao.Texto("CNPJIF");
        pag.tBand = secao.Codigo<TpcnBandeiraCartao>("tBand");
        pag.cAut = secao.Texto("cAut");
        pag.CNPJReceb = secao.Texto("CNPJReceb");
        pag.UFReceb = secao.Texto("UFReceb");
    }
}

} // namespace

bool TEventoNFe::LerXML(const std::string &CaminhoArquivo) {
    // The file's bytes lose a leading UTF-8 BOM and are converted to UTF-8 from either UTF-8 or
    // Windows-1252 before parsing.
    return LerXMLFromString(toUtf8FromUtf8OrWin1252(stripUtf8Bom(readFile(CaminhoArquivo))));
}

bool TEventoNFe::LerXMLFromString(const std::string &AXML) {
    TRetEventoNFe leitor;
    leitor.XmlRetorno = AXML;
    // The text is parsed by the answer reader, which accepts the event message forms listed in the
    // header and fills the event, its signature and the answers.
    const bool lido = leitor.LerXml();

    // Appended before lido is checked, so a text that fails to read still adds an item holding the
    // raw text and whatever the reader filled.
    TInfEventoCollectionItem &item = Evento.New();
    item.XML = AXML;
    CopiarEvento(leitor.InfEvento, item.InfEvento);
    item.signature.URI = leitor.signature.URI;
    item.signature.DigestValue = leitor.signature.DigestValue;
    item.signature.SignatureValue = leitor.signature.SignatureValue;
    item.signature.X509Certificate = leitor.signature.X509Certificate;
    // Only the first answer is copied; any further retEvento entries are dropped.
    if (leitor.retEvento.Count() > 0)
        CopiarRetorno(leitor.retEvento[0].RetInfEvento, item.RetInfEvento);
    return lido;
}

bool TEventoNFe::LerFromIni(const std::string &AIniString, bool CCe) {
    using T = TpcnTpEvento;
    // Clearing first makes this a replacement of the whole batch, not an append, and it is done
    // before the INI is loaded, so a load failure leaves the batch empty.
    Evento.Clear();
    IniFile ini;
    LoadIniTextOrFile(ini, AIniString);

    // [EVENTO] idLote, else [CCE] idLote; blank or absent is 0.
    const std::string secaoDoLote = ini.ValueExists("EVENTO", "idLote") ? "EVENTO" : "CCE";
    idLote = readHostInteger(secaoDoLote, "idLote", ini.ReadString(secaoDoLote, "idLote", ""), 64)
                 .value_or(0);

    // The item, interested-party and payment lists are read once and copied into every event of a
    // type that uses them, so all such events in one INI share the same lists.
    TitemPedidoCollection itensPedido;
    LerItensPedido(ini, itensPedido);
    evento::TautXMLCollection partes;
    LerAutXML(ini, partes);
    TdetPagCollection pagamentos;
    LerDetPag(ini, pagamentos);

    // Events come from EVENTO001, EVENTO002, … in order; reading stops at the first section whose
    // chNFe is absent or blank.
    for (int n = 1;; ++n) {
        const SecaoIni secao(ini, Secao("EVENTO", n, 3));
        const std::string chave = secao.Texto("chNFe", "FIM");
        if (chave == "FIM" || chave.empty())
            break;

        TInfEvento &inf = Evento.New().InfEvento;
        TDetEvento &d = inf.detEvento;
        // With CCe set, the section's tpEvento is not read at all, so every event becomes a
        // correction letter.
        inf.tpEvento = CCe ? T::teCCe : secao.Codigo<TpcnTpEvento>("tpEvento");
        const T tipo = inf.tpEvento;
        const bool insucesso =
            tipo == T::teInsucessoEntregaNFe || tipo == T::teCancInsucessoEntregaNFe;

        inf.chNFe = chave;
        inf.SetcOrgao(secao.Inteiro("cOrgao", 0));
        inf.CNPJ = secao.Texto("CNPJ");
        inf.dhEvento = secao.DataHora("dhEvento");
        inf.nSeqEvento = secao.Inteiro("nSeqEvento", 1);
        inf.versaoEvento = secao.Texto("versaoEvento", "1.00");
        // The default authority of the author is 92 for failed delivery and its cancellation, and
        // 0 for every other type.
        d.cOrgaoAutor = secao.Inteiro("cOrgaoAutor", insucesso ? 92 : 0);
        d.verAplic = secao.Texto("verAplic", "1.0");

        // The EPEC branch reads the issue data; every other type reads the correction,
        // cancellation and reference fields instead.
        if (tipo == T::teEPECNFe) {
            d.tpAutor = secao.Codigo<TpcnTipoAutor>("tpAutor", "1");
            d.dhEmi = secao.DataHora("dhEmi");
            d.tpNF = secao.Codigo<TpcnTipoNFe>("tpNF", "1");
            d.IE = secao.Texto("IE");
            // The recipient comes from the single [DEST] section, so every EPEC event in the INI
            // gets the same recipient.
            d.dest.UF = ini.ReadString("DEST", "DestUF", "");
            d.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
            d.dest.IE = ini.ReadString("DEST", "DestIE", "");
            d.vNF = secao.Valor("vNF");
            d.vICMS = secao.Valor("vICMS");
            d.vST = secao.Valor("vST");
        } else {
            d.xCorrecao = secao.Texto("xCorrecao");
            // A blank xCondUso becomes the fixed correction-letter text through SetxCondUso,
            // whatever the event type.
            d.SetxCondUso(secao.Texto("xCondUso"));
            d.nProt = secao.Texto("nProt");
            d.xJust = secao.Texto("xJust");
            d.chNFeRef = secao.Texto("chNFeRef");
            d.nProtEvento = secao.Texto("nProtEvento");
        }

        // Type-specific fields are added on top of the branch above; for types with no case here,
        // only the common fields are set.
        switch (tipo) {
        case T::tePedProrrog1:
        case T::tePedProrrog2:
            // Each extension request receives its own copy of all the itemPedido sections read
            // above.
            d.itemPedido = itensPedido;
            break;
        case T::teCanPedProrrog1:
        case T::teCanPedProrrog2:
            d.idPedidoCancelado = secao.Texto("idPedidoCancelado");
            break;
        case T::teComprEntregaNFe:
            d.tpAutor = secao.Codigo<TpcnTipoAutor>("tpAutor", "1");
            d.dhEntrega = secao.DataHora("dhEntrega");
            d.nDoc = secao.Texto("nDoc");
            d.xNome = secao.Texto("xNome");
            d.latGPS = secao.Decimal("latGPS");
            d.longGPS = secao.Decimal("longGPS");
            d.hashComprovante = secao.Texto("hashComprovante");
            d.dhHashComprovante = secao.DataHora("dhHashComprovante");
            break;
        case T::teCancComprEntregaNFe:
            d.tpAutor = secao.Codigo<TpcnTipoAutor>("tpAutor", "1");
            d.nProtEvento = secao.Texto("nProtEvento");
            break;
        case T::teAtorInteressadoNFe:
            d.tpAutor = secao.Codigo<TpcnTipoAutor>("tpAutor", "1");
            d.tpAutorizacao = secao.Codigo<TAutorizacao>("tpAutorizacao");
            // Every interested-party event receives all the autXML parties read above.
            d.autXML = partes;
            break;
        case T::teInsucessoEntregaNFe:
            d.dhTentativaEntrega = secao.DataHora("dhTentativaEntrega");
            d.nTentativa = secao.Inteiro("nTentativa", 1);
            d.tpMotivo = secao.Codigo<TtpMotivo>("tpMotivo", "1");
            d.xJustMotivo = secao.Texto("xJustMotivo");
            d.latGPS = secao.Decimal("latGPS");
            d.longGPS = secao.Decimal("longGPS");
            d.hashTentativaEntrega = secao.Texto("hashTentativaEntrega");
            d.dhHashTentativaEntrega = secao.DataHora("dhHashTentativaEntrega");
            d.UF = secao.Texto("UF");
            break;
        case T::teCancInsucessoEntregaNFe:
        case T::teCancConcFinanceira:
            d.nProtEvento = secao.Texto("nProtEvento");
            break;
        case T::teConcFinanceira:
            // Every reconciliation event receives all the detPag payments read above.
            d.detPag = pagamentos;
            break;
        default:
            break;
        }
    }
    // Always true; problems show up as exceptions instead of a false result.
    return true;
}

} // namespace orvo
