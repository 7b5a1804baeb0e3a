/*
 * Runs the business-rule check on a clean NF-e or NFC-e dated at the fixed rule moment, one change
 * per case, and compares the whole rule text, the validity flag and the code count. Each case
 * fills the note, builds the context from the same clock, writes the XML so the key matches the
 * clean note, then applies its change to note and context. It rewrites the XML only when asked, so
 * key-field changes otherwise surface as 502. Expected lines are listed in the order the check
 * emits them; an empty list means the note must pass. A few tests call the check directly, over
 * every UF and under a manual time zone.
 */
#include "services/documents/regras_negocio.h"

#include "model/codes/dfe_codes.h"
#include "model/validation/access_key.h"
#include "platform/util/strings.h"
#include "support/services/notas_limpas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

using namespace orvo::teste;
using Contexto = ContextoRegrasNegocio;

// The check's reference time: the clock plus five minutes.
TDateTime R() {
    // The date limits are measured from this value: the cases at exactly 30 days from R pass, and
    // those one second beyond fail.
    return IncMinute(MomentoDasRegras(), 5);
}
TDateTime Segundos(TDateTime t, int s) {
    return IncSecond(t, s);
}

// The key with its year digits replaced, the check digit recomputed or kept.
std::string ChaveComAno(const std::string &id, const std::string &ano, bool refazerDigito) {
    // Works on the 44 digits alone and puts the "NFe" prefix back at the end. Digits 2 and 3 are
    // the year the key carries, which is why the "ano de dEmi" case gets 502.
    std::string chave = onlyDigits(id);
    chave.replace(2, 2, ano);
    if (refazerDigito) {
        int digito = 0;
        // The digit is computed over the first 43 digits and written into the 44th. With it
        // refreshed only 502 remains; keeping the old digit adds 253 as well.
        DigitoChaveAcesso(chave.substr(0, 43), digito);
        chave[43] = static_cast<char>('0' + digito);
    }
    return "NFe" + chave;
}

// An empty list gives "" so a passing note compares against empty text. Otherwise it is the header
// with the note number and each line ended by "\r\n", the same form as Erros.
std::string Texto(int nNF, const std::vector<std::string> &linhas) {
    if (linhas.empty())
        return "";
    std::string texto = "Erro(s) nas Regras de negócios da nota: " + std::to_string(nNF) + "\r\n";
    for (const std::string &linha : linhas)
        texto += linha + "\r\n";
    return texto;
}

enum class Nota { NFe, NFCe };

struct Caso {
    const char *nome;
    Nota nota;
    // Applied to the written invoice (key already set) and the context.
    std::function<void(TNFe &, Contexto &)> mudar;
    // Expected lines in the check's order. Conferir also demands one code per line in Codigos, so
    // a line stands for exactly one rule hit.
    std::vector<std::string> linhas;
    // Write the invoice again after the change, so the key follows it.
    bool reescrever = false;
};

// The XML is written before mudar, so infNFe.ID reflects the clean note. The context is built from
// the same clock as the note's dates, so a clean note is neither early nor late. nNF is read after
// the change so the header matches the note actually checked.
ResultadoRegrasNegocio Executar(const Caso &caso, const Clock &relogio, int &nNF) {
    TNFe nfe;
    if (caso.nota == Nota::NFe)
        PreencherNFeLimpa(nfe, relogio.Now());
    else
        PreencherNFCeLimpa(nfe, relogio.Now());
    Contexto contexto = ContextoDasNotas(relogio);
    GerarXmlDaNota(nfe);
    caso.mudar(nfe, contexto);
    // Rewriting recomputes the key from the changed fields. That lets cases changing tpEmis, cNF
    // or dates report only their own rule, as "SVC-AN fora de contingência" yields 570 without
    // 502.
    if (caso.reescrever)
        GerarXmlDaNota(nfe, false);
    nNF = nfe.Ide.nNF;
    return ValidarRegrasNegocio(nfe, contexto);
}

// One fixed clock serves every case. A case passes only with the exact text, validity equal to an
// empty line list, and as many codes as lines.
void Conferir(const std::vector<Caso> &casos) {
    const FixedClock relogio(MomentoDasRegras());
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        int nNF = 0;
        const ResultadoRegrasNegocio r = Executar(caso, relogio, nNF);
        EXPECT_EQ(r.Erros, Texto(nNF, caso.linhas));
        EXPECT_EQ(r.Valido, caso.linhas.empty());
        EXPECT_EQ(r.Codigos.size(), caso.linhas.size());
    }
}

// Items are counted from 1 as in nItem, so Item(n, 1) is Det[0].
TDetCollectionItem &Item(TNFe &n, int i) {
    return n.Det[i - 1];
}

// ---------------------------------------------------------------- messages

const std::string k502 = "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à "
                         "concatenação dos campos correspondentes";
// Texts shared by several cases. Comparison is byte for byte, so spacing, accents and repeated
// words in these and the inline texts must match what the check emits.
const std::string k253 = "253-Rejeição: Digito Verificador da chave de acesso composta inválida";
const std::string k564 = "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens";
const std::string k610 =
    "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.";
const std::string k602 =
    "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS";
const std::string k603 =
    "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS";
const std::string k608 =
    "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN";
const std::string k609 =
    "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN";
const std::string k865 = "865-Rejeição: Total dos pagamentos menor que o total da nota";
const std::string k866 = "866-Rejeição: Ausência de troco quando o valor dos pagamentos "
                         "informados for maior que o total da nota";
const std::string k869 = "869-Rejeição: Valor do troco incorreto";
const std::string k871 =
    "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento";
const std::string k899 = "899-Rejeição: Informado incorretamente o campo meio de pagamento";
const std::string k857 = "857-Rejeição: Número da parcela inválido ou não informado";
const std::string k867 = "867-Rejeição: Data de vencimento da parcela não informada ou menor que "
                         "a Data de vencimento da parcela anterior";
// Carries nItem 1 because every CFOP case changes item 1.
const std::string k725 = "725-Rejeição: NFC-e com CFOP inválido [nItem: 1]";

// Moves item 1 of the NF-e to ISSQN in the totals: its PIS and COFINS into
// ISSQNtot, its product value into vServ.
void TotaisComItemISSQN(TNFe &n) {
    // The clean vProd is 190, as the "vProd a 0,009" cases show, and item 2 is worth 90. Item 1's
    // 100 therefore leaves vProd for vServ. ICMSTot's PIS and COFINS drop to 0, and ISSQNtot takes
    // 1.65 and 7.6.
    TICMSTot &t = n.Total.ICMSTot;
    t.vPIS = Currency(0);
    t.vCOFINS = Currency(0);
    t.vProd = Currency(90);
    n.Total.ISSQNtot.vPIS = Currency(1.65);
    n.Total.ISSQNtot.vCOFINS = Currency(7.6);
    n.Total.ISSQNtot.vServ = Currency(100);
}

// Version 3.00 gives 701 and also 768, because the clean note carries a payment group; "versão
// 3.10 com pagamento" shows 768 alone. Cases that change a key field without reescrever add 502,
// as with dEmi moved a year back.
TEST(RegrasNegocio, DocumentoChaveDatasEmissaoEEmitente) {
    using enum TpcnTipoEmissao;
    Conferir({
        {"versão 3.00",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.infNFe.Versao = 3.0; },
         {"701-Rejeição: Versão inválida",
          "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
        {"só o ano da chave difere, dígito refeito",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.infNFe.ID = ChaveComAno(n.infNFe.ID, "25", true); },
         {k502}},
        {"só o ano da chave difere, dígito antigo",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.infNFe.ID = ChaveComAno(n.infNFe.ID, "25", false); },
         {k502, k253}},
        {"só o dígito da chave difere",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             std::string &id = n.infNFe.ID;
             // Only the last digit changes, with 9 wrapping to 0. The key's fields still match, so
             // 253 comes alone.
             id.back() = id.back() == '9' ? '0' : static_cast<char>(id.back() + 1);
         },
         {k253}},
        {"ano de dEmi de outro ano que a chave",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.dEmi = IncYear(n.Ide.dEmi, -1); },
         {k502, "228-Rejeição: Data de Emissão muito atrasada",
          "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
        {"código numérico igual ao número",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.cNF = n.Ide.nNF; },
         {"897-Rejeição: Código numérico em formato inválido "},
         true},
        {"UF autorizadora PR",
         Nota::NFe,
         [](TNFe &, Contexto &c) { c.UFCodigo = 41; },
         {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
        {"emitida 6 minutos adiante",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.dEmi = IncMinute(MomentoDasRegras(), 6); },
         {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"}},
        {"emitida exatamente 30 dias antes de R",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Exactly 30 days before R passes, while the next case, one second earlier, gets 228,
             // so the limit is inclusive. reescrever is set since the move changes the year and
             // month written in the key.
             n.Ide.dEmi = IncDay(R(), -30);
             // Clearing dSaiEnt keeps the exit-date rules 504 to 506 out of the cases that only
             // probe dEmi.
             n.Ide.dSaiEnt = 0;
         },
         {},
         true},
        {"emitida um segundo além dos 30 dias",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // One second past the 30-day limit is the smallest step that triggers 228.
             n.Ide.dEmi = Segundos(IncDay(R(), -30), -1);
             n.Ide.dSaiEnt = 0;
         },
         {"228-Rejeição: Data de Emissão muito atrasada"},
         true},
        {"cMunFG com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.cMunFG = 3550309; },
         {"270-Rejeição: Código Município do Fato Gerador: dígito inválido"}},
        {"cMunFG de outra UF",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.cMunFG = 4106902; },
         {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"}},
        {"SVC-AN fora de contingência",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.tpEmis = teSVCAN; },
         {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"},
         true},
        {"contingência SCAN configurada, emissão normal",
         Nota::NFe,
         [](TNFe &, Contexto &c) { c.FormaEmissao = teSCAN; },
         {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"}},
        {"contingência SVC-RS configurada, emissão normal",
         Nota::NFe,
         [](TNFe &, Contexto &c) { c.FormaEmissao = teSVCRS; },
         {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC "
          "acessada"}},
        {"contingência SVC-RS configurada e na nota",
         Nota::NFe,
         [](TNFe &n, Contexto &c) {
             // Configured and declared modes agree, a justification is given and contingency began
             // an hour before issue. None of 556 to 558, 569, 570 or 713 apply, and the note
             // passes.
             c.FormaEmissao = teSVCRS;
             n.Ide.tpEmis = teSVCRS;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             n.Ide.dhCont = IncHour(n.Ide.dEmi, -1);
         },
         {},
         true},
        {"ambiente de produção configurado",
         Nota::NFe,
         [](TNFe &, Contexto &c) { c.Ambiente = TpcnTipoAmbiente::taProducao; },
         {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do "
          "ambiente da NF-e difere do ambiente do Web Service)"}},
        {"avulsa em contingência",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // The justification is filled so only the avulsa rule 370 fires; a missing one would
             // add 557 as the FS-DA case shows.
             n.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
         },
         {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"},
         true},
        {"justificativa na emissão normal",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.xJust = "SEM MOTIVO"; },
         {"556-Justificativa de entrada em contingência não deve ser informada para tipo de "
          "emissão normal"}},
        {"dhCont na emissão normal",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.dhCont = IncHour(n.Ide.dEmi, -1); },
         {"556-Justificativa de entrada em contingência não deve ser informada para tipo de "
          "emissão normal"}},
        {"FS-DA sem justificativa",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // A justification of spaces only counts as missing and gives 557.
             n.Ide.tpEmis = teFSDA;
             n.Ide.xJust = "  ";
         },
         {"557-A Justificativa de entrada em contingência deve ser informada"},
         true},
        {"entrada em contingência depois de R",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             // Entering contingency one second after R gives 558.
             n.Ide.dhCont = Segundos(R(), 1);
         },
         {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
         true},
        {"entrada em contingência exatamente 30 dias antes de R",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             // Exactly 30 days before R still passes; one second earlier, in the next case, gives
             // 569.
             n.Ide.dhCont = IncDay(R(), -30);
         },
         {},
         true},
        {"entrada em contingência um segundo além dos 30 dias",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.tpEmis = teContingencia;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             n.Ide.dhCont = Segundos(IncDay(R(), -30), -1);
         },
         {"569-Rejeição: Data de entrada em contingência muito atrasada"},
         true},
        {"CNPJ do emitente inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Emit.CNPJCPF = "11222333000182"; },
         {k253, "207-Rejeição: CNPJ do emitente inválido"},
         true},
        {"município do emitente com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Emit.EnderEmit.cMun = 3550309; },
         {"272-Rejeição: Código Município do Emitente: dígito inválido"}},
        {"município do emitente no PR",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Emit.EnderEmit.cMun = 4106902; },
         {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
          "273-Rejeição: Código Município do Emitente: difere da UF do emitente"}},
        {"IE do emitente vazia",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Emit.IE = " "; },
         {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
        {"IE do emitente com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Emit.IE = "110042490115"; },
         {"209-Rejeição: IE do emitente inválida "}},
        {"CNPJ do destinatário inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Dest.CNPJCPF = "11444777000162"; },
         {"208-Rejeição: CNPJ do destinatário inválido"}},
    });
}

TEST(RegrasNegocio, LocaisDeRetiradaEEntregaETransportador) {
    Conferir({
        {"retirada no exterior com município do Brasil",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // "EX" with a Brazilian code gives two lines in this order: 513 because the code must
             // be 9999999, and 277 because it does not belong to the pickup's UF.
             n.Retirada.UF = "EX";
             n.Retirada.cMun = 3550308;
         },
         {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF "
          "retirada = \"EX\"",
          "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de "
          "Retirada"}},
        {"retirada no exterior com 9999999",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // With 9999999 and the exterior name the pickup abroad passes.
             n.Retirada.UF = "EX";
             n.Retirada.cMun = 9999999;
             n.Retirada.xMun = "EXTERIOR";
         },
         {}},
        {"retirada com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // A São Paulo pickup whose code fails its check digit yields 276 alone.
             n.Retirada.UF = "SP";
             n.Retirada.cMun = 3550309;
             n.Retirada.xMun = "SAO PAULO";
         },
         {"276-Rejeição: Código Município do Local de Retirada: dígito inválido"}},
        {"retirada no PR com município de SP",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // The code is valid but of another UF than the pickup's, so only 277.
             n.Retirada.UF = "PR";
             n.Retirada.cMun = 3550308;
         },
         {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de "
          "Retirada"}},
        {"entrega no exterior com município do Brasil",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // The delivery place mirrors the pickup: 515 for a non-9999999 code abroad, then 279
             // for the UF mismatch.
             n.Entrega.UF = "EX";
             n.Entrega.cMun = 3550308;
         },
         {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF "
          "entrega = \"EX\"",
          "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de "
          "Entrega"}},
        {"entrega com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // A delivery code with a wrong check digit gives 278 only.
             n.Entrega.UF = "SP";
             n.Entrega.cMun = 3550309;
             n.Entrega.xMun = "SAO PAULO";
         },
         {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},
        {"CNPJ do transportador inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Transp.Transporta.CNPJCPF = "11444777000162"; },
         {"542-Rejeição: CNPJ do Transportador inválido"}},
        {"CPF do transportador inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Transp.Transporta.CNPJCPF = "11144477736"; },
         {"543-Rejeição: CPF do Transportador inválido"}},
        {"transportador com IE e sem UF",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Transp.Transporta.UF = ""; },
         {"559-Rejeição: UF do Transportador não informada",
          "544-Rejeição: IE do Transportador inválida"}},
        {"IE do transportador inválida",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Transp.Transporta.IE = "110042490115"; },
         {"544-Rejeição: IE do Transportador inválida"}},
    });
}

// Issue-time window of the NFC-e, as the cases below trace it. Six minutes before the rule moment,
// eleven before R, gives 704. Four minutes before, nine before R, passes. Six minutes ahead, one
// past R, gives 703 in the first group.
TEST(RegrasNegocio, NFCe) {
    using enum TpcnTipoEmissao;
    using enum TpcnPresencaComprador;
    Conferir({
        {"emitida 6 minutos antes",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.dEmi = IncMinute(MomentoDasRegras(), -6); },
         {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
        {"emitida 4 minutos antes",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.dEmi = IncMinute(MomentoDasRegras(), -4); },
         {}},
        {"emitida 6 minutos antes em contingência off-line",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // The same six-minute delay passes once off-line contingency is declared with
             // justification and dhCont. reescrever puts the new tpEmis into the key.
             n.Ide.dEmi = IncMinute(MomentoDasRegras(), -6);
             n.Ide.tpEmis = teOffLine;
             n.Ide.xJust = "SEM CONEXAO COM A INTERNET NO CAIXA";
             n.Ide.dhCont = n.Ide.dEmi;
         },
         {},
         true},
        {"com data de saída",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.dSaiEnt = n.Ide.dEmi; },
         {"705-Rejeição: NFC-e com data de entrada/saída"}},
        {"de entrada",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.tpNF = TpcnTipoNFe::tnEntrada; },
         {"706-Rejeição: NFC-e para operação de entrada"}},
        {"interestadual",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.idDest = TpcnDestinoOperacao::doInterestadual; },
         {"707-NFC-e para operação interestadual ou com o exterior"}},
        {"DANFE retrato",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.tpImp = TpcnTipoImpressao::tiRetrato; },
         {"709-Rejeição: NFC-e com formato de DANFE inválido"}},
        {"mensagem eletrônica",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.tpImp = TpcnTipoImpressao::tiMsgEletronica; },
         {}},
        {"SCAN",
         Nota::NFCe,
         [](TNFe &n, Contexto &c) {
             // With SCAN both configured and declared, the contingency rules are met and only 782
             // remains; SVC-AN below gives 783 the same way.
             c.FormaEmissao = teSCAN;
             n.Ide.tpEmis = teSCAN;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             n.Ide.dhCont = n.Ide.dEmi;
         },
         {"782-Rejeição: NFC-e não é autorizada pelo SCAN"},
         true},
        {"SVC-AN",
         Nota::NFCe,
         [](TNFe &n, Contexto &c) {
             c.FormaEmissao = teSVCAN;
             n.Ide.tpEmis = teSVCAN;
             n.Ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
             n.Ide.dhCont = n.Ide.dEmi;
         },
         {"783-Rejeição: NFC-e não é autorizada pela SVC"},
         true},
        {"complementar",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar; },
         {"715-Rejeição: Rejeição: NFC-e com finalidade inválida"}},
        {"não destinada a consumidor final",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.indFinal = TpcnConsumidorFinal::cfNao; },
         {"716-Rejeição: NFC-e em operação não destinada a consumidor final"}},
        {"pela internet",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Ide.indPres = pcInternet; },
         {"717-Rejeição: NFC-e em operação não presencial"}},
        {"com nota referenciada",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // Any referenced document makes an NFC-e fail with 708.
             n.Ide.NFref.Add().refNFe = "35260311222333000181550010000000011000000010";
         },
         {"708-Rejeição: NFC-e não pode referenciar documento fiscal"}},
        {"com IE de substituto",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Emit.IEST = "123"; },
         {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"}},
        {"entrega a domicílio sem endereço",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // Home delivery needs both a recipient address and a carrier. With only the carrier
             // the result is 787; with only the delivery address, in the next case, it is 786.
             n.Ide.indPres = pcEntregaDomicilio;
             n.Transp.Transporta.CNPJCPF = "11444777000161";
             n.Transp.Transporta.xNome = "ENTREGAS RAPIDAS";
         },
         {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"}},
        {"entrega a domicílio sem transportador",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             n.Ide.indPres = pcEntregaDomicilio;
             n.Entrega.xLgr = "RUA DA ENTREGA";
         },
         {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
        {"entrega a domicílio completa, com frete",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // Address, carrier and freight by the issuer let home delivery pass. Here freight and
             // carrier data bring no 753 or 754, unlike in "com frete e transportador".
             n.Ide.indPres = pcEntregaDomicilio;
             n.Dest.EnderDest.xLgr = "RUA DO CLIENTE";
             n.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
             n.Transp.Transporta.CNPJCPF = "11444777000161";
             n.Transp.Transporta.xNome = "ENTREGAS RAPIDAS";
         },
         {}},
        {"destinatário contribuinte",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Dest.indIEDest = TpcnindIEDest::inContribuinte; },
         {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
        {"IE e SUFRAMA do destinatário",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             n.Dest.IE = "110042490114";
             n.Dest.ISUF = "100000000";
         },
         {"729-Rejeição: NFC-e com informação da IE do destinatário",
          "730-Rejeição: NFC-e com Inscrição Suframa"}},
        {"com frete e transportador",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // A single carrier field, the town, is enough for 754, and any freight mode set here
             // gives 753.
             n.Transp.modFrete = TpcnModalidadeFrete::mfContaDestinatario;
             n.Transp.Transporta.xMun = "SANTOS";
         },
         {"753-Rejeição: NFC-e com Frete", "754-Rejeição: NFC-e com dados do Transportador"}},
        {"retenção, veículo, reboque, vagão e balsa",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // Each transport subgroup is its own rule, reported as retention, vehicle, trailer,
             // wagon and ferry. An empty added trailer already counts.
             n.Transp.retTransp.cMunFG = 3550308;
             n.Transp.veicTransp.RNTC = "123";
             n.Transp.Reboque.Add();
             n.Transp.vagao = "V1";
             n.Transp.balsa = "B1";
         },
         {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
          "756-Rejeição: NFC-e com dados do veículo de Transporte",
          "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
          "758-Rejeição: NFC-e com dados do Vagão de Transporte",
          "759-Rejeição: NFC-e com dados da Balsa de Transporte"}},
        {"com parcela",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.Cobr.Dup.Add(); },
         {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
        {"sem pagamento",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // With no payments and no change the result is 769, plus 865 because a sum of zero is
             // below the note total.
             n.pag.Clear();
             n.pag.vTroco = Currency(0);
         },
         {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento", k865}},
        {"compra e cana",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // An empty added deduction is enough to count as cane data.
             n.compra.xCont = "C1";
             n.cana.deduc.Add();
         },
         {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
          "763-Rejeição: NFC-e com dados de aquisição de Cana"}},
        {"modelo 59 não passa pelas regras de NFC-e nem de NF-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // With model 59 the exit date, portrait DANFE, missing payments and blank name all go
             // unreported. 502 remains because the key was written before the change.
             n.Ide.modelo = 59;
             n.Ide.dSaiEnt = IncDay(n.Ide.dEmi, -1);
             n.Ide.tpImp = TpcnTipoImpressao::tiRetrato;
             n.pag.Clear();
             n.pag.vTroco = Currency(0);
             n.Dest.xNome = "";
         },
         {k502}},
    });
}

// For each UF in SiglasUF, a home-delivery NFC-e never gets 785. Finding 786 proves the delivery
// rules ran for that UF.
TEST(RegrasNegocio, EntregaADomicilioNuncaRecusadaPelaUF) {
    const FixedClock relogio(MomentoDasRegras());
    for (std::string_view uf : SiglasUF) {
        TNFe nfce;
        PreencherNFCeLimpa(nfce, relogio.Now());
        nfce.Emit.EnderEmit.UF = std::string(uf);
        nfce.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio;
        const ResultadoRegrasNegocio r = ValidarRegrasNegocio(nfce, ContextoDasNotas(relogio));
        EXPECT_EQ(r.Erros.find("785-"), std::string::npos) << uf;
        EXPECT_NE(r.Erros.find("786-"), std::string::npos) << uf; // the check did run
    }
}

TEST(RegrasNegocio, NFe) {
    using enum TpcnFinalidadeNFe;
    using enum TpcnDestinoOperacao;
    // Sets the complementary purpose and adds that many references with one same key text, so 0, 1
    // and 2 probe 254, the single-reference rules and 255.
    const auto complementarCom = [](TNFe &n, int referencias) {
        n.Ide.finNFe = fnComplementar;
        for (int i = 0; i < referencias; ++i)
            n.Ide.NFref.Add().refNFe = "35260311222333000181550010000000011000000010";
    };
    // Exit-date bounds around R. Exactly 30 days after passes, and one second later gives 504.
    // Thirty days before gives only 506, as it precedes issue; one second earlier adds 505.
    Conferir({
        {"saída exatamente 30 dias depois de R",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.dSaiEnt = IncDay(R(), 30); },
         {}},
        {"saída um segundo além dos 30 dias",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.dSaiEnt = Segundos(IncDay(R(), 30), 1); },
         {"504-Rejeição: Data de Entrada/Saída posterior ao permitido"}},
        {"saída exatamente 30 dias antes de R",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.dSaiEnt = IncDay(R(), -30); },
         {"506-Rejeição: Data de Saída menor que a Data de Emissão"}},
        {"saída um segundo antes dos 30 dias passados",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.dSaiEnt = Segundos(IncDay(R(), -30), -1); },
         {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
          "506-Rejeição: Data de Saída menor que a Data de Emissão"}},
        {"DANFE de NFC-e",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.tpImp = TpcnTipoImpressao::tiNFCe; },
         {"710-Rejeição: NF-e com formato de DANFE inválido"}},
        {"contingência off-line",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Off-line contingency, accepted for NFC-e above, is refused for NF-e with 711.
             n.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
             n.Ide.xJust = "SEM CONEXAO COM A INTERNET NO SETOR";
             n.Ide.dhCont = n.Ide.dEmi;
         },
         {"711-Rejeição: NF-e com contingência off-line"},
         true},
        {"complementar sem referência",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { complementarCom(n, 0); },
         {"254-Rejeição: NF-e complementar não possui NF referenciada"}},
        {"complementar com duas referências",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { complementarCom(n, 2); },
         {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada"}},
        {"complementar de nota de outro CNPJ e de produtor de outro CPF",
         Nota::NFe,
         [&](TNFe &n, Contexto &) {
             // Only the NF reference's CNPJ mismatch is reported, as 269. The producer CPF set
             // alongside brings no code of its own here.
             complementarCom(n, 1);
             n.Ide.NFref[0].RefNF.CNPJ = "11444777000161";
             n.Ide.NFref[0].RefNFP.CNPJCPF = "11144477735";
         },
         {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
        {"complementar de nota de outra UF",
         Nota::NFe,
         [&](TNFe &n, Contexto &) {
             // A producer reference with a number and a UF code other than the note's triggers
             // 678.
             complementarCom(n, 1);
             n.Ide.NFref[0].RefNFP.nNF = 10;
             n.Ide.NFref[0].RefNFP.cUF = 41;
         },
         {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar"}},
        {"devolução sem referência",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.finNFe = fnDevolucao; },
         {"321-Rejeição: NF-e devolução não possui NF referenciada", k871}},
        {"entrega a domicílio",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; },
         {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"}},
        {"CPF do destinatário inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Dest.CNPJCPF = "111.444.777-36"; },
         {"237-Rejeição: CPF do destinatário inválido"}},
        {"interestadual sem documento do destinatário",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // An interstate sale without CNPJ or CPF gives 721. The RJ destination keeps 772
             // away, which needs destination UF equal to the issuer's.
             n.Ide.idDest = doInterestadual;
             n.Dest.CNPJCPF = "";
             n.Dest.EnderDest.UF = "RJ";
         },
         {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"}},
        {"interna para estrangeiro que não é consumidor final",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // On an internal sale a foreign id must go with a final consumer, so cfNao gives 723.
             n.Dest.idEstrangeiro = "P1234";
             n.Ide.indFinal = TpcnConsumidorFinal::cfNao;
         },
         {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor "
          "final"}},
        {"destinatário sem nome nem rua",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Dest.xNome = "";
             // A street of spaces counts as missing (726), reported after the empty name (724).
             n.Dest.EnderDest.xLgr = " ";
         },
         {"724-Rejeição: NF-e sem o nome do destinatário",
          "726-Rejeição: NF-e sem a informação de endereço do destinatário"}},
        {"interestadual para o exterior",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // UF EX on an interstate sale gives 771, and 509 because cMun is still a Brazilian
             // code. The exterior case below sets 9999999 to avoid it.
             n.Ide.idDest = doInterestadual;
             n.Dest.EnderDest.UF = "EX";
         },
         {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação "
          "com o exterior",
          "771-Rejeição: Operação Interestadual e UF de destino com EX"}},
        {"exterior com UF SP",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Ide.idDest = doExterior; },
         {"727-Rejeição: Operação com Exterior e UF diferente de EX"}},
        {"exterior para contribuinte",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Exterior with UF EX and 9999999 leaves only 790 for a contributor recipient.
             n.Ide.idDest = doExterior;
             n.Dest.EnderDest.UF = "EX";
             n.Dest.EnderDest.cMun = 9999999;
             n.Dest.indIEDest = TpcnindIEDest::inContribuinte;
         },
         {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
        {"interna para o RJ sem presença",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Dest.EnderDest.UF = "RJ";
             // The destination UF differs while idDest stays internal; a buyer who is not present
             // gives 773.
             n.Ide.indPres = TpcnPresencaComprador::pcNao;
         },
         {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não "
          "presencial"}},
        {"versão 3.10 com pagamento",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.infNFe.Versao = 3.10; },
         {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
        {"versão 3.10 sem pagamento nem GTIN",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Version 3.10 accepts a note with neither payment group nor item 1 GTIN. Under 4.00
             // the missing payments give 769, and in Itens an empty GTIN gives 886 and 889.
             n.infNFe.Versao = 3.10;
             n.pag.Clear();
             Item(n, 1).Prod.cEAN = "";
         },
         {}},
        {"versão 4.00 sem pagamento",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.pag.Clear(); },
         {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
        {"presencial fora do estabelecimento sem referência",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Presence outside the establishment requires a referenced note, giving 864.
             n.Ide.indPres = TpcnPresencaComprador::pcPresencialForaEstabelecimento;
         },
         {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e "
          "não informada NF referenciada"}},
        {"interestadual com reboque",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.idDest = doInterestadual;
             n.Dest.EnderDest.UF = "RJ";
             // An interstate sale with a trailer gives 868.
             n.Transp.Reboque.Add().placa = "XYZ9A99";
         },
         {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"}},
        {"desconto da fatura maior que o original",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Cobr.Fat.vDesc = Currency(200); },
         {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
          "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do "
          "Desconto"}},
        {"duas parcelas sem número",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Cobr.Dup[0].nDup = "";
             // Two blank parcel numbers give 857 twice, one per parcel, and spaces count as blank.
             n.Cobr.Dup[1].nDup = " ";
         },
         {k857, k857}},
        {"duas parcelas sem número numa nota de ajuste",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // With the adjustment purpose the same blank numbers pass.
             n.Ide.finNFe = fnAjuste;
             n.Cobr.Dup[0].nDup = "";
             n.Cobr.Dup[1].nDup = "";
         },
         {}},
        {"primeira parcela vence antes da emissão",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Cobr.Dup[0].dVenc = IncDay(DateOf(n.Ide.dEmi), -1); },
         {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de "
          "Emissão",
          k867}},
        {"parcela vence no dia da emissão",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Cobr.Dup[0].dVenc = DateOf(n.Ide.dEmi); },
         {}},
        {"segunda parcela vence antes da primeira",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Cobr.Dup[1].dVenc = IncDay(n.Cobr.Dup[0].dVenc, -1); },
         {k867}},
        {"parcelas somam menos que o líquido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { n.Cobr.Dup[1].vDup = Currency(94.99); },
         {"851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
    });
}

// Each autXML entry is checked on its own. The 11-digit value gives the CPF rule 325, the 14-digit
// one the CNPJ rule 323, and the added empty entry another 325, in list order.
TEST(RegrasNegocio, AutorizadosADescarregar) {
    Conferir({
        {"CPF e CNPJ inválidos e um vazio",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.autXML[0].CNPJCPF = "52998224726";
             n.autXML[1].CNPJCPF = "11444777000162";
             n.autXML.Add();
         },
         {"325-Rejeição: CPF autorizado para download inválido",
          "323-Rejeição: CNPJ autorizado para download inválido",
          "325-Rejeição: CPF autorizado para download inválido"}},
    });
}

// Price rules allow 0.01 and no more. Item 1 has qCom 2: 50.005 × 2 is 100.01 and passes, while
// 50.00505 × 2 is 100.0101 and gives 629. Item 2's qTrib 1.5 × 60.0066666666 stays within 0.01 of
// 90. Item 1's 49.99495 × 2 is 99.9899, 0.0101 short, and gives 630.
TEST(RegrasNegocio, Itens) {
    using enum TpcnCSTIcms;
    // Makes item 1 the LPG product with percentages 60, 30 and 10 and uTrib kg, which passes. The
    // cases after it change one piece at a time.
    const auto glp = [](TNFe &n) {
        TProd &p = Item(n, 1).Prod;
        p.comb.cProdANP = 210203001;
        p.comb.pGLP = Currency(60);
        p.comb.pGNn = Currency(30);
        p.comb.pGNi = Currency(10);
        p.uTrib = "kg";
    };
    Conferir({
        {"NCM incompleto",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 2).Prod.NCM = "8471"; },
         {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 2]"}},
        {"item de ISSQN por NCM 00, totais acertados",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // NCM "00" moves item 1 to ISSQN. With the totals moved by TotaisComItemISSQN it
             // passes; the next case keeps the ICMS totals and gets six totals rules.
             Item(n, 1).Prod.NCM = "00";
             TotaisComItemISSQN(n);
         },
         {}},
        {"item de ISSQN por NCM 00, totais de ICMS",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.NCM = "00"; },
         {k564, k602, k603, k608, k609, k610}},
        {"item de serviço sem inscrição municipal",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // A service code is enough to need the issuer's IM, so 530; the next case sets IM and
             // shows the municipality digit rule 287.
             Item(n, 1).Imposto.ISSQN.cListServ = "01.01";
             TotaisComItemISSQN(n);
         },
         {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal "
          "[nItem: 1]"}},
        {"item de serviço com município errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Emit.IM = "12345";
             Item(n, 1).Imposto.ISSQN.cListServ = "01.01";
             Item(n, 1).Imposto.ISSQN.cMunFG = 3550309;
             TotaisComItemISSQN(n);
         },
         {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: 1]"}},
        {"CSOSN 101 e CST 10 na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // CSOSN and CST each break their own rule, reported as 383 then 766.
             Item(n, 1).Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn101;
             Item(n, 1).Imposto.ICMS.CST = cst10;
         },
         {"383-Rejeição: NFC-e Item com CSOSN indevido [nItem: 1]",
          "766-Rejeição: NFC-e Item com CST indevido [nItem: 1]"}},
        {"CST 51 na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { Item(n, 1).Imposto.ICMS.CST = cst51; },
         {"766-Rejeição: NFC-e Item com CST indevido [nItem: 1]",
          "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]"}},
        {"partilha na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { Item(n, 1).Imposto.ICMS.CST = cstPart90; },
         {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: 1]"}},
        {"CFOP 5405", Nota::NFCe, [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = "5405"; }, {}},
        {"CFOP 5.102", Nota::NFCe, [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = "5.102"; }, {}},
        {"CFOP 5401",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = "5401"; },
         {k725}},
        {"CFOP vazio", Nota::NFCe, [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = ""; }, {k725}},
        {"CFOP parte de uma entrada da lista",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = "510"; },
         {k725}},
        {"CFOP de importação na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.CFOP = "3102"; },
         {k725, "743-Rejeição: NFC-e com grupo do II [nItem: 1]"}},
        {"item fora do total na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // An item outside the total gives 774. vProd and vNF then no longer match the items,
             // adding 564 and 610.
             Item(n, 1).Prod.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe;
         },
         {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: 1]", k564,
          k610}},
        {"veículo, arma e RECOPI na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // Vehicle, weapon and RECOPI groups are each refused on NFC-e. An empty added weapon
             // already counts.
             TProd &p = Item(n, 1).Prod;
             p.veicProd.chassi = "9BWZZZ377VT004251";
             p.arma.Add();
             p.nRECOPI = "20130000000000000001";
         },
         {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: 1]",
          "738-Rejeição: NFC-e com grupo de Armamentos [nItem: 1]",
          "348-Rejeição: NFC-e com grupo RECOPI [nItem: 1]"}},
        {"IPI, II, PIS-ST e COFINS-ST na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             // One filled field per tax group is enough for that group's rule.
             TImposto &i = Item(n, 1).Imposto;
             i.IPI.cEnq = "999";
             i.II.vIOF = Currency(1);
             i.PISST.qBCProd = Currency(1);
             i.COFINSST.pCOFINS = Currency(1);
         },
         {"742-Rejeição: NFC-e com grupo do IPI [nItem: 1]",
          "743-Rejeição: NFC-e com grupo do II [nItem: 1]",
          "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: 1]",
          "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: 1]"}},
        {"vUnCom x qCom a 0,01 de vProd",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.vUnCom = 50.005; },
         {}},
        {"vUnCom x qCom a 0,0101 de vProd",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.vUnCom = 50.00505; },
         {"629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
          "Quantidade Comercial [nItem: 1]"}},
        {"vUnTrib x qTrib a 0,01 de vProd",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 2).Prod.vUnTrib = 60.0066666666; },
         {}},
        {"vUnTrib x qTrib a 0,0101 de vProd",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.vUnTrib = 49.99495; },
         {"630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e "
          "Quantidade Tributável [nItem: 1]"}},
        {"diferença de preço numa nota de ajuste",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // With the adjustment purpose vUnCom 51 against qCom 2, 2.00 off vProd, brings no
             // 629.
             n.Ide.finNFe = TpcnFinalidadeNFe::fnAjuste;
             n.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento;
             Item(n, 1).Prod.vUnCom = 51;
         },
         {}},
        {"ICMS a 0,01 de vBC x pICMS",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Imposto.ICMS.pICMS = Currency(18.01); },
         {}},
        {"ICMS a 0,0101 de vBC x pICMS",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Imposto.ICMS.pICMS = Currency(18.0101); },
         {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: 1]"}},
        {"ICMS difere num CST sem a regra",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // CST 90 is outside the ICMS product rule, so 19% passes. With the clean note's CST,
             // 18.01 passes and 18.0101 gives 528.
             Item(n, 1).Imposto.ICMS.CST = cst90;
             Item(n, 1).Imposto.ICMS.pICMS = Currency(19);
         },
         {}},
        {"desoneração para a ZFM sem SUFRAMA",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // ZFM exemption on item 2 without the recipient's SUFRAMA gives 625 for item 2.
             Item(n, 2).Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
         },
         {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM "
          "[nItem: 2]"}},
        {"GTIN com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.cEAN = "7891000315508"; },
         {"611-Rejeição: GTIN (cEAN) inválido [nItem: 1]",
          "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
        {"GTIN tributável com dígito errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.cEANTrib = "7891000315508"; },
         {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]",
          "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido "
          "[nItem: 1]"}},
        {"GTIN de prefixo fora das faixas",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.cEAN = "1400000000007"; },
         {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
        {"GTIN sem o tributável",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.cEANTrib = "SEM GTIN"; },
         {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável "
          "[nItem: 1]"}},
        {"GTIN tributável sem o GTIN",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.cEAN = ""; },
         {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN "
          "[nItem: 1]",
          "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
        {"escala não relevante sem fabricante",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 2).Prod.indEscala = TpcnIndEscala::ieNaoRelevante; },
         {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado "
          "CNPJ do Fabricante [nItem: 2]"}},
        {"CNPJ do fabricante inválido",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 2).Prod.CNPJFab = "11444777000162"; },
         {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: 2]"}},
        {"GLP em kg com 100%", Nota::NFe, [&](TNFe &n, Contexto &) { glp(n); }, {}},
        {"GLP em unidades",
         Nota::NFe,
         [&](TNFe &n, Contexto &) {
             glp(n);
             // Same LPG with unit UN gives 854.
             Item(n, 1).Prod.uTrib = "UN";
         },
         {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado "
          "[nItem: 1]"}},
        {"GLP com 99,99%",
         Nota::NFe,
         [&](TNFe &n, Contexto &) {
             glp(n);
             // 60 + 30 + 9.99 = 99.99, so 855.
             Item(n, 1).Prod.comb.pGNi = Currency(9.99);
         },
         {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi "
          "diferente de 100 [nItem: 1]"}},
        {"percentual de GLP em outro combustível",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // An LPG percentage on a product the case names as non-LPG gives 461.
             Item(n, 1).Prod.comb.cProdANP = 320101001;
             Item(n, 1).Prod.comb.pGNn = Currency(1);
         },
         {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para "
          "produto diferente de GLP [nItem: 1]"}},
        {"lote fabricado depois da emissão e vencido antes de fabricado",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             TRastroCollectionItem &lote = Item(n, 2).Prod.rastro[0];
             // Fabrication at the rule moment gives 877; validity one day before fabrication gives
             // 870.
             lote.dFab = MomentoDasRegras();
             lote.dVal = IncDay(lote.dFab, -1);
         },
         {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: 2]",
          "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 2]"}},
        {"medicamento sem rastro",
         Nota::NFe,
         [](TNFe &n, Contexto &) { Item(n, 1).Prod.med.Add().cProdANVISA = "1234567890123"; },
         {"873-Rejeição: Operação com medicamentos e não informado os campos de "
          "rastreabilidade [nItem: 1]"}},
        {"medicamento sem rastro, CFOP de venda à ordem",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             Item(n, 1).Prod.med.Add().cProdANVISA = "1234567890123";
             // CFOP 5922 lifts the tracking rule for medicine.
             Item(n, 1).Prod.CFOP = "5922";
         },
         {}},
        {"medicamento sem rastro, venda pela internet",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             Item(n, 1).Prod.med.Add().cProdANVISA = "1234567890123";
             // An internet sale also lifts the tracking rule for medicine.
             n.Ide.indPres = TpcnPresencaComprador::pcInternet;
         },
         {}},
    });
}

TEST(RegrasNegocio, CombustivelInterestadual) {
    // Interstate with delivery in SP, the issuer's UF, gives 772. Declaring item 2's fuel consumed
    // in RJ clears it.
    const auto interestadualNaUF = [](TNFe &n) {
        n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
        n.Dest.CNPJCPF = "11444777000161";
        n.Entrega.UF = "SP";
    };
    Conferir({
        {"destino e entrega na UF do emitente",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { interestadualNaUF(n); },
         {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},
        {"combustível consumido em outra UF",
         Nota::NFe,
         [&](TNFe &n, Contexto &) {
             interestadualNaUF(n);
             Item(n, 2).Prod.comb.UFcons = "RJ";
         },
         {}},
    });
}

TEST(RegrasNegocio, Totais) {
    // Builds a change that sets one ICMSTot field, picked by member pointer, so each totals rule
    // is probed alone.
    const auto total = [](Currency TICMSTot::*campo, double valor) {
        return [=](TNFe &n, Contexto &) { n.Total.ICMSTot.*campo = Currency(valor); };
    };
    // vNF and the first payment move together, so the payment rules stay quiet and only the total
    // formula is judged.
    const auto vNFePagamento = [](double valor) {
        return [=](TNFe &n, Contexto &) {
            n.Total.ICMSTot.vNF = Currency(valor);
            n.pag[0].vPag = Currency(valor);
        };
    };
    // Item 1 with ICMS-ST of 10 in the item and in the totals.
    const auto comST = [](TNFe &n, TpcnTipoOperacao operacao, double vNF) {
        // Adds ST of 10 on a base of 50 to item 1 and the totals. tpOP selects which vNF formula
        // applies: with direct billing 190 passes and 200 gives 610, otherwise the reverse.
        TICMS &icms = Item(n, 1).Imposto.ICMS;
        icms.vBCST = Currency(50);
        icms.vICMSST = Currency(10);
        n.Total.ICMSTot.vBCST = Currency(50);
        n.Total.ICMSTot.vST = Currency(10);
        Item(n, 1).Prod.veicProd.tpOP = operacao;
        n.Total.ICMSTot.vNF = Currency(vNF);
        n.pag[0].vPag = Currency(vNF);
    };
    using enum TpcnTipoOperacao;
    // vProd allows a 0.009 gap: 190.009 passes and 190.0091 gives 564. Of the two vNF values
    // 188.92 passes and 189.5 fails.
    Conferir({
        {"vBC",
         Nota::NFe,
         total(&TICMSTot::vBC, 180),
         {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
        {"vICMS",
         Nota::NFe,
         total(&TICMSTot::vICMS, 27.71),
         {"532-Rejeição: Total do ICMS difere do somatório dos itens"}},
        {"vICMSDeson",
         Nota::NFe,
         total(&TICMSTot::vICMSDeson, 0),
         {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
        {"vBCST",
         Nota::NFe,
         total(&TICMSTot::vBCST, 1),
         {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
        {"vST",
         Nota::NFe,
         total(&TICMSTot::vST, 1),
         {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
        {"vProd a 0,009", Nota::NFe, total(&TICMSTot::vProd, 190.009), {}},
        {"vProd a 0,0091", Nota::NFe, total(&TICMSTot::vProd, 190.0091), {k564}},
        {"frete, seguro, desconto, II, IPI, PIS, COFINS e outros",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             TICMSTot &t = n.Total.ICMSTot;
             // Totals set to 1 that the items lack, with PIS and COFINS zeroed, are reported as
             // 535, 536, 537, 601, 538, 602, 603, 604.
             t.vFrete = t.vSeg = t.vDesc = t.vII = t.vIPI = t.vOutro = Currency(1);
             t.vPIS = t.vCOFINS = Currency(0);
         },
         {"535-Rejeição: Total do Frete difere do somatório dos itens",
          "536-Rejeição: Total do Seguro difere do somatório dos itens",
          "537-Rejeição: Total do Desconto difere do somatório dos itens",
          "601-Rejeição: Total do II difere do somatório dos itens",
          "538-Rejeição: Total do IPI difere do somatório dos itens", k602, k603,
          "604-Rejeição: Total do vOutro difere do somatório dos itens"}},
        {"PIS e COFINS do ISSQN sem itens de serviço",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // ISSQN PIS and COFINS without service items give 608 and 609.
             n.Total.ISSQNtot.vPIS = Currency(1);
             n.Total.ISSQNtot.vCOFINS = Currency(1);
         },
         {k608, k609}},
        {"FCP, FCP-ST, FCP retido, IPI devolvido e tributos",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             TICMSTot &t = n.Total.ICMSTot;
             // FCP, FCP-ST, FCP retained, IPI returned and tax total each get their own line;
             // vTotTrib 14 also differs from the items.
             t.vFCP = t.vFCPST = t.vFCPSTRet = t.vIPIDevol = Currency(1);
             t.vTotTrib = Currency(14);
         },
         {"861-Rejeição: Total do FCP difere do somatório dos itens",
          "862-Rejeição: Total do FCP ST difere do somatório dos itens",
          "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere "
          "do somatório dos itens",
          "863-Rejeição: Total do IPI devolvido difere do somatório dos itens",
          "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},
        {"FCP-ST, FCP retido e IPI devolvido na NFC-e",
         Nota::NFCe,
         [](TNFe &n, Contexto &) {
             TICMSTot &t = n.Total.ICMSTot;
             // On NFC-e these three totals set to 1 bring nothing.
             t.vFCPST = t.vFCPSTRet = t.vIPIDevol = Currency(1);
         },
         {}},
        {"vNF sem a desoneração", Nota::NFe, vNFePagamento(188.92), {}},
        {"vNF fora das duas fórmulas", Nota::NFe, vNFePagamento(189.5), {k610}},
        {"vNF fora das duas fórmulas com CFOP de importação",
         Nota::NFe,
         [&](TNFe &n, Contexto &c) {
             vNFePagamento(189.5)(n, c);
             // An importation CFOP on item 2 lifts the vNF rule, so 189.5 passes.
             Item(n, 2).Prod.CFOP = "3102";
         },
         {}},
        {"ST fora do vNF no faturamento direto",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { comST(n, toFaturamentoDireto, 190); },
         {}},
        {"ST fora do vNF sem faturamento direto",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { comST(n, toVendaConcessionaria, 190); },
         {k610}},
        {"ST no vNF sem faturamento direto",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { comST(n, toVendaConcessionaria, 200); },
         {}},
        {"ST no vNF no faturamento direto",
         Nota::NFe,
         [&](TNFe &n, Contexto &) { comST(n, toFaturamentoDireto, 200); },
         {k610}},
    });
}

TEST(RegrasNegocio, Pagamentos) {
    using enum TpcnFormaPagamento;
    // First payment as "sem pagamento" but with value 10. Under 4.00 this gives 899, 865 and 869;
    // under 3.10 only the sum rule 767.
    const auto semPagamentoCom10 = [](TNFe &n) {
        n.pag[0].tPag = fpSemPagamento;
        n.pag[0].vPag = Currency(10);
    };
    Conferir({
        {"NFC-e 3.10 com soma diferente do total",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.infNFe.Versao = 3.10; },
         {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota "
          "Fiscal"}},
        {"NFC-e 3.10 sem pagamento de 10",
         Nota::NFCe,
         [&](TNFe &n, Contexto &) {
             n.infNFe.Versao = 3.10;
             semPagamentoCom10(n);
         },
         {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota "
          "Fiscal"}},
        {"NFC-e 4.00 sem pagamento de 10",
         Nota::NFCe,
         [&](TNFe &n, Contexto &) { semPagamentoCom10(n); },
         {k899, k865, k869}},
        {"NFC-e sem troco com pagamento a maior",
         Nota::NFCe,
         [](TNFe &n, Contexto &) { n.pag.vTroco = Currency(0); },
         {k866}},
        {"NF-e com troco certo",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             // Paying 200 on a total of 190 with change 10 passes; the next case's change of 5
             // gives 869.
             n.pag[0].vPag = Currency(200);
             n.pag.vTroco = Currency(10);
         },
         {}},
        {"NF-e com troco errado",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.pag[0].vPag = Currency(200);
             n.pag.vTroco = Currency(5);
         },
         {k869}},
        {"devolução com dois pagamentos",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
             n.Ide.NFref.Add().refNFe = "35260311222333000181550010000000011000000010";
             // A return note with a reference gets 871 once for each payment not marked "sem
             // pagamento", so the copied payment doubles it.
             n.pag.Add() = n.pag[0];
         },
         {k871, k871}},
        {"devolução sem pagamento",
         Nota::NFe,
         [](TNFe &n, Contexto &) {
             n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
             n.Ide.NFref.Add().refNFe = "35260311222333000181550010000000011000000010";
             // "sem pagamento" with value 0 lets the return note pass.
             n.pag[0].tPag = fpSemPagamento;
             n.pag[0].vPag = Currency(0);
         },
         {}},
    });
}

TEST(RegrasNegocio, ReferenciaTomadaDoRelogioNoFusoConfigurado) {
    // The clock reads 14:00 local at UTC-03:00; the setting asks for UTC-05:00,
    // so R is 12:05 there.
    const FixedClock relogio(MomentoDasRegras(), -180);
    TNFe nfce;
    PreencherNFCeLimpa(nfce, relogio.Now());
    GerarXmlDaNota(nfce);
    Contexto contexto = ContextoDasNotas(relogio);
    // Manual mode makes the context use the given offset instead of the clock's.
    contexto.Fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    contexto.Fuso.SetTimeZoneStr("-05:00");

    // Times are on the clock at -05:00, where R is 12:05. 12:06 is one minute past R and gives
    // 703. 11:54, eleven minutes before R, gives 704. 12:00, five before, passes.
    nfce.Ide.dEmi = IncMinute(MomentoDasRegras(), -2 * 60 + 6);
    EXPECT_EQ(ValidarRegrasNegocio(nfce, contexto).Codigos, std::vector<int>{703});
    nfce.Ide.dEmi = IncMinute(MomentoDasRegras(), -2 * 60 - 6);
    EXPECT_EQ(ValidarRegrasNegocio(nfce, contexto).Codigos, std::vector<int>{704});
    nfce.Ide.dEmi = IncMinute(MomentoDasRegras(), -2 * 60);
    EXPECT_TRUE(ValidarRegrasNegocio(nfce, contexto).Valido);
}

} // namespace
} // namespace orvo
