// TNFeW: header groups: identification with referenced documents, emitter,
// separate issue, recipient, pick-up and delivery places, authorised parties
// and the agricultural group.

#include "model/validation/access_key.h"
#include "model/validation/document_checks.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Shared message for every invalid-value alert in this file. It is built once from
// ERR_MSG_INVALIDO so each wAlerta call can take it by reference.
const std::string kInvalido(ERR_MSG_INVALIDO);

} // namespace

// Writes the ide group in a fixed row order, and some rows depend on the layout version. The
// referenced-document groups are written in one of two places. Below 3.00 they follow cMunFG; from
// 3.00 on they come after the contingency rows, just before the group closes. Only one of the two
// GerarIdeNFref calls can run for a given version.
void TNFeW::GerarIde() {
    const TIde &ide = NFe.Ide;
    const double versao = Versao();

    Gerador.wGrupo("ide", "B01");
    Campo(Gerador, tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF");
    // A bad UF code does not stop the output. The row is written first, and the alert is added
    // after it.
    if (!CodigoUFValido(ide.cUF))
        Gerador.wAlerta("B02", "cUF", "Código IBGE da UF", kInvalido);
    // cNF is taken from the numeric code inside the access key ID, not from a field of ide, then
    // zero-filled to the fixed width of 8.
    Campo(Gerador, tcStr, "B03", "cNF", 8, 8, 1, zeroFill(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
          "Código do Documento Fiscal");
    Campo(Gerador, tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    // indPag exists only in layouts below 4.00. From 4.00 on, this row is not written at all.
    if (abaixoDe(versao, 4.00))
        Campo(Gerador, tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaCodigo(ide.indPag),
              "Indicador da forma de pagamento");
    Campo(Gerador, tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal");
    Campo(Gerador, tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    Campo(Gerador, tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal");

    // Below 3.00 the date and time are separate rows, with a 10-character date. From 3.00 on, a
    // single 25-character date-time row is written instead, and its offset is formatted from cUF.
    if (abaixoDe(versao, 3.00)) {
        Campo(Gerador, tcDat, "B09", "dEmi", 10, 10, 1, Data(ide.dEmi), "Data de emissão");
        Campo(Gerador, tcDat, "B10", "dSaiEnt", 10, 10, 0, Data(ide.dSaiEnt),
              "Data de saída ou entrada da mercadoria/produto");
        // The departure time is written only when a departure date is set (greater than zero).
        // Without a date, a lone time row would be meaningless.
        if (ide.dSaiEnt > 0)
            Campo(Gerador, tcHor, "B10a", "hSaiEnt", 8, 8, 0, Data(ide.hSaiEnt),
                  "Hora de saída ou entrada da mercadoria/produto");
    } else {
        Campo(Gerador, tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraOuVazio(ide.dEmi, ide.cUF),
              "Data de emissão");
        // From 3.00 on, dhSaiEnt is written only for model 55 and only when the date is nonzero.
        // Other models never get this row.
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            Campo(Gerador, tcStr, "B10", "dhSaiEnt", 25, 25, 0,
                  DataHoraComFuso(ide.dSaiEnt, ide.cUF),
                  "Data de saída ou entrada da mercadoria/produto");
    }

    Campo(Gerador, tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaCodigo(ide.tpNF),
          "Tipo do Documento Fiscal");
    if (aPartirDe(versao, 3.00))
        Campo(Gerador, tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaCodigo(ide.idDest),
              "Destino da Operação");
    Campo(Gerador, tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!CodigoMunicipioValido(ide.cMunFG))
        Gerador.wAlerta("B12", "cMunFG", "Código do Município FG", kInvalido);

    if (abaixoDe(versao, 3.00))
        GerarIdeNFref();

    // Resets the level id to the ide group after the reference groups that may have been written
    // just above. This keeps the rows that follow tied to B01.
    Gerador.IDNivel = "B01";
    Campo(Gerador, tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaCodigo(ide.tpImp),
          "Formato de Impressão do Documento Auxiliar");
    Campo(Gerador, tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaCodigo(ide.tpEmis),
          "Tipo de Emissão");
    Campo(Gerador, tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    Campo(Gerador, tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaCodigo(ide.tpAmb),
          "Identificação do Ambiente");
    Campo(Gerador, tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeParaCodigo(ide.finNFe),
          "Finalidade de emissão da NFe");
    if (aPartirDe(versao, 3.00)) {
        Campo(Gerador, tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaCodigo(ide.indFinal),
              "Indicador de Operação com Consumidor Final");
        Campo(Gerador, tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaCodigo(ide.indPres),
              "Indicador de Presença do Consumidor Final");
    }
    // indIntermed reuses the id B25b from indPres and passes 0 where the required rows pass 1.
    if (aPartirDe(versao, 4.00))
        Campo(Gerador, tcStr, "B25b", "indIntermed", 1, 1, 0,
              IndicadorIntermediadorParaCodigo(ide.indIntermed),
              "Indicador de Intermediador/marketplace");
    Campo(Gerador, tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaCodigo(ide.procEmi),
          "Processo de emissão do DF-e");
    Campo(Gerador, tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");

    // The contingency pair is written when either the date or the justification is set. Both rows
    // are then written with the required flag, even if one of them is empty.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        // Below 3.00 the date is a 19-character ISO text. A value from 0 up to but not including 1
        // gives empty text, while negatives and values of 1 or more are formatted. For example,
        // 0.5 passes the outer test but writes an empty dhCont.
        if (abaixoDe(versao, 3.00))
            Campo(Gerador, tcStr, "B28", "dhCont", 19, 19, 1,
                  ide.dhCont >= 1 || ide.dhCont < 0 ? dateTimeToIso(ide.dhCont) : std::string(),
                  "Data e Hora da entrada em contingência");
        else
            Campo(Gerador, tcStr, "B28", "dhCont", 25, 25, 1, DataHoraOuVazio(ide.dhCont, ide.cUF),
                  "Data e Hora da entrada em contingência");
        Campo(Gerador, tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
              "Justificativa da entrada em contingência");
    }

    if (aPartirDe(versao, 3.00))
        GerarIdeNFref();

    Gerador.wGrupo("/ide");
}

void TNFeW::GerarIdeNFref() {
    // Each reference gets one NFref wrapper. Inside it, the five writers below each decide on
    // their own, from their own fields, whether to emit anything. An entry with nothing set
    // therefore yields an empty NFref group.
    const int total = NFe.Ide.NFref.Count();
    for (int i = 0; i < total; ++i) {
        Gerador.wGrupo("NFref", "B12a");
        GerarRefNFe(i);
        GerarRefNF(i);
        GerarRefNFP(i);
        GerarRefCTe(i);
        GerarRefECF(i);
        Gerador.wGrupo("/NFref");
    }
    // The 999 limit is checked only after every reference has been written. Going over it adds an
    // alert but drops no entries.
    if (total > 999)
        Gerador.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", MensagemMaximo(999));
}

void TNFeW::GerarRefNFe(int i) {
    const auto &ref = NFe.Ide.NFref[i];
    const char *descricao = "Chave de acesso das NF-e referenciadas";
    // refNFe wins over refNFeSig when both are set. Only refNFe is checked as an access key. Both
    // are reduced to digits before writing, so a key typed with spaces or dots still fits the
    // 44-digit row.
    if (!ref.refNFe.empty()) {
        Campo(Gerador, tcEsp, "B13", "refNFe", 44, 44, 1, onlyDigits(ref.refNFe), descricao);
        // The key check runs on the text as given, not on the digits-only value written above it.
        if (!ChaveAcessoValida(ref.refNFe))
            Gerador.wAlerta("B13", "refNFe", descricao, kInvalido);
    } else if (!ref.refNFeSig.empty()) {
        Campo(Gerador, tcEsp, "B13", "refNFeSig", 44, 44, 1, onlyDigits(ref.refNFeSig), descricao);
    }
}

void TNFeW::GerarRefNF(int i) {
    const TRefNF &ref = NFe.Ide.NFref[i].RefNF;
    // A reference without a positive nNF is skipped entirely. The same rule is used for refNFP.
    if (ref.nNF <= 0)
        return;
    Gerador.wGrupo("refNF", "B14");
    Campo(Gerador, tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF");
    if (!CodigoUFValido(ref.cUF))
        Gerador.wAlerta("B15", "cUF", "Código IBGE da UF", kInvalido);
    Campo(Gerador, tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
    if (!AnoMesValido(ref.AAMM))
        Gerador.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
    // The CNPJ row is written for country code 1058 and passed true, as in the other CNPJ and CPF
    // rows of ide.
    Gerador.wCampoCNPJ("B17", ref.CNPJ, 1058, true);
    Campo(Gerador, tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo do Documento Fiscal");
    // Which referenced models are accepted depends on the layout version, so the same model can
    // pass for one version and raise an alert for another.
    if (!ModeloNFReferenciadaPermitido(ref.modelo, Versao()))
        Gerador.wAlerta("B18", "mod", "Modelo do Documento Fiscal", "Modelo de documento inválido");
    Campo(Gerador, tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
    Campo(Gerador, tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal");
    Gerador.wGrupo("/refNF");
}

void TNFeW::GerarRefNFP(int i) {
    const TRefNFP &ref = NFe.Ide.NFref[i].RefNFP;
    if (ref.nNF <= 0)
        return;
    Gerador.wGrupo("refNFP", "B20a");
    Campo(Gerador, tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF");
    if (!CodigoUFValido(ref.cUF))
        Gerador.wAlerta("B20b", "cUF", "Código IBGE da UF", kInvalido);
    Campo(Gerador, tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
    if (!AnoMesValido(ref.AAMM))
        Gerador.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
    Gerador.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
    Campo(Gerador, tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
    // The model is held as text here. It is trimmed and parsed, and falls back to 0 when parsing
    // fails. Note that it reuses the id B20f already used for IE.
    Campo(Gerador, tcInt, "B20f", "mod", 2, 2, 1, parseIntDef(trim(ref.modelo), 0),
          "Modelo do Documento Fiscal");
    Campo(Gerador, tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
    Campo(Gerador, tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal");
    Gerador.wGrupo("/refNFP");
}

void TNFeW::GerarRefCTe(int i) {
    const auto &ref = NFe.Ide.NFref[i];
    if (ref.refCTe.empty())
        return;
    const char *descricao = "Chave de acesso do CT-e referenciado";
    Campo(Gerador, tcEsp, "B20i", "refCTe", 44, 44, 1, onlyDigits(ref.refCTe), descricao);
    if (!ChaveAcessoValida(ref.refCTe))
        Gerador.wAlerta("B20i", "refCTe", descricao, kInvalido);
}

void TNFeW::GerarRefECF(int i) {
    const TRefECF &ref = NFe.Ide.NFref[i].RefECF;
    // The ECF reference is written only when nCOO has text. nECF and nCOO are trimmed and parsed
    // with 0 as the fallback, so " 12 " becomes 12, while text that does not parse is written as
    // 0.
    if (ref.nCOO.empty())
        return;
    Gerador.wGrupo("refECF", "B20j");
    Campo(Gerador, tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaCodigo(ref.modelo),
          "Modelo do Documento Fiscal");
    Campo(Gerador, tcInt, "B20l", "nECF", 3, 3, 1, parseIntDef(trim(ref.nECF), 0),
          "Número de ordem seqüencial do ECF");
    Campo(Gerador, tcInt, "B20m", "nCOO", 6, 6, 1, parseIntDef(trim(ref.nCOO), 0),
          "Número do Contador de Ordem de Operação - COO");
    Gerador.wGrupo("/refECF");
}

// Writes the emitter group, with the address nested after the names. The IE is kept verbatim only
// when it is exactly "ISENTO". Otherwise only its digits are written, so "123.456.789" becomes
// "123456789".
void TNFeW::GerarEmit() {
    const TEmit &emit = NFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
    Campo(Gerador, tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão social ou Nome");
    Campo(Gerador, tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
    GerarEnderEmit();
    // Restores the emitter level after the nested enderEmit group, so the rows that follow are
    // reported under C01.
    Gerador.IDNivel = "C01";
    Campo(Gerador, tcStr, "C17", "IE", 0, 14, 1,
          emit.IE == "ISENTO" ? emit.IE : onlyDigits(emit.IE), "Inscrição Estadual");
    Campo(Gerador, tcStr, "C18", "IEST", 2, 14, 0, emit.IEST,
          "Inscrição Estadual do Substituto tributário");
    Campo(Gerador, tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
    // CNAE is written only when a municipal registration is present. Without IM, CNAE is dropped
    // even when it is filled.
    if (!emit.IM.empty())
        Campo(Gerador, tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE,
              "Classificação Nacional de Atividades Econômicas");
    // CRT is written only from layout 2.00 on.
    if (aPartirDe(Versao(), 2.00))
        Campo(Gerador, tcStr, "C21", "CRT", 1, 1, 1, CRTParaCodigo(emit.CRT),
              "Código de Regime Tributário");
    Gerador.wGrupo("/emit");
}

// Works on copies of cMun, xMun and UF. AjustarMunicipio receives these copies, and the rows
// written afterwards use the copies, not the model fields.
void TNFeW::GerarEnderEmit() {
    const TenderEmit &ender = NFe.Emit.EnderEmit;
    int cMun = ender.cMun;
    std::string xMun = ender.xMun;
    std::string UF = ender.UF;
    Gerador.wGrupo("enderEmit", "C05");
    // The emitter's adjustment always uses country 1058, whatever EnderEmit holds.
    AjustarMunicipio(cMun, xMun, UF, 1058, "C10");
    Campo(Gerador, tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
    Campo(Gerador, tcStr, "C07", "nro", 1, 60, 1, ender.nro, "Número do Logradouro");
    Campo(Gerador, tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
    Campo(Gerador, tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
    Campo(Gerador, tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    if (!CodigoMunicipioValido(cMun))
        Gerador.wAlerta("C10", "cMun", "Código IBGE do município", kInvalido);
    Campo(Gerador, tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Campo(Gerador, tcStr, "C12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!SiglaUFValida(UF))
        Gerador.wAlerta("C12", "UF", "Sigla da UF", kInvalido);
    Campo(Gerador, tcInt, "C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
    // cPais is written as the constant 1058, never from ender.cPais. xPais on the next row still
    // comes from the model.
    Campo(Gerador, tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
    Campo(Gerador, tcStr, "C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
    Campo(Gerador, tcStr, "C16", "fone", 6, 14, 0, onlyDigits(ender.fone), "Telefone");
    Gerador.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
    const TAvulsa &avulsa = NFe.Avulsa;
    // The separate-issue group is written only when its CNPJ is not blank. Every other avulsa
    // field is ignored without it.
    if (emBranco(avulsa.CNPJ))
        return;
    Gerador.wGrupo("avulsa", "D01");
    Campo(Gerador, tcStr, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
    Campo(Gerador, tcStr, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
    Campo(Gerador, tcStr, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
    Campo(Gerador, tcStr, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
    Campo(Gerador, tcStr, "D06", "fone", 6, 14, 0, onlyDigits(avulsa.fone), "Telefone");
    Campo(Gerador, tcStr, "D07", "UF", 2, 2, 1, avulsa.UF, "Sigla da UF");
    if (!SiglaUFValida(avulsa.UF))
        Gerador.wAlerta("D07", "UF", "Sigla da UF", kInvalido);
    Campo(Gerador, tcStr, "D08", "nDAR", 1, 60, 0, avulsa.nDAR,
          "Número do Documento Arrecadação de Receita");
    Campo(Gerador, tcDat, "D09", "dEmi", 10, 10, 0, Data(avulsa.dEmi), "Data de emissão");
    Campo(Gerador, tcDe2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
          "Valor total constante no Documento de arrecadação de Receita");
    Campo(Gerador, tcStr, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
    Campo(Gerador, tcDat, "D12", "dPag", 10, 10, 0, Data(avulsa.dPag),
          "Data de pagamento do Documento de Arrecadação");
    Gerador.wGrupo("/avulsa");
}

// dest is taken by non-const reference because, below 3.10, indIEDest is overwritten in the model
// itself. The recipient's CNPJ or CPF, and the name, are marked required only for model 55.
void TNFeW::GerarDest() {
    TDest &dest = NFe.Dest;
    const double versao = Versao();
    const bool modelo55 = NFe.Ide.modelo == 55;
    const int obrigatorio = modelo55 ? 1 : 0;

    Gerador.wGrupo("dest", "E01");
    // Below 3.00 the CNPJ or CPF is always written. From 3.00 on, idEstrangeiro replaces it when
    // that field is set or when the country is neither 0 nor 1058. For example, cPais 0 or 1058
    // with an empty idEstrangeiro writes the CNPJ or CPF.
    if (abaixoDe(versao, 3.00)) {
        Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, modelo55, true);
    } else if (!dest.idEstrangeiro.empty() ||
               (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != 1058)) {
        Campo(Gerador, tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
              "Documento de Identificação do Estrangeiro");
    } else {
        Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, modelo55, true);
    }

    // In the homologation environment, the recipient name is replaced by a fixed text, whatever
    // dest.xNome holds.
    const std::string xNome = NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao
                                  ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                  : dest.xNome;
    Campo(Gerador, tcStr, "E04", "xNome", 2, 60, obrigatorio, xNome, "Razão social ou Nome");

    // enderDest is always written for model 55. For other models it is written only when a street
    // is given.
    if (modelo55 || !dest.EnderDest.xLgr.empty()) {
        GerarEnderDest();
        Gerador.IDNivel = "E01";
    }

    // Below 3.10 no indIEDest row is written, and the model is set to contribuinte. That change
    // stays in NFe after writing, and it drives the IE logic below.
    if (aPartirDe(versao, 3.10))
        Campo(Gerador, tcStr, "E16a", "indIEDest", 1, 1, 1,
              IndicadorIEDestParaCodigo(dest.indIEDest), "Indicador da IE do Destinatário");
    else
        dest.indIEDest = TpcnindIEDest::inContribuinte;

    // An exempt indicator writes no IE. An empty IE writes an empty row only below 3.00. Exactly
    // "ISENTO" is written verbatim. Any other value is written as digits only, except for model 65
    // when emBranco reports the IE as blank.
    if (dest.indIEDest != TpcnindIEDest::inIsento) {
        const char *descricao = "Inscrição Estadual";
        if (dest.IE.empty()) {
            if (abaixoDe(versao, 3.00))
                Campo(Gerador, tcStr, "E17", "IE", 0, 14, 1, "", descricao);
        } else if (dest.IE == "ISENTO") {
            Campo(Gerador, tcStr, "E17", "IE", 0, 14, 1, dest.IE, descricao);
        } else if (!(NFe.Ide.modelo == 65 && emBranco(dest.IE))) {
            Campo(Gerador, tcStr, "E17", "IE", 0, 14, 1, onlyDigits(dest.IE), descricao);
        }
    }

    Campo(Gerador, tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
    Campo(Gerador, tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
    Campo(Gerador, tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de E-mail");
    Gerador.wGrupo("/dest");
}

// Like enderEmit, but the municipality adjustment uses the recipient's own country. The country
// row is optional, and it is checked only when it is greater than zero.
void TNFeW::GerarEnderDest() {
    const TEnderDest &ender = NFe.Dest.EnderDest;
    int cMun = ender.cMun;
    std::string xMun = ender.xMun;
    std::string UF = ender.UF;
    Gerador.wGrupo("enderDest", "E05");
    AjustarMunicipio(cMun, xMun, UF, ender.cPais, "E10");
    Campo(Gerador, tcStr, "E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
    Campo(Gerador, tcStr, "E07", "nro", 1, 60, 1, ender.nro, "Número do Logradouro");
    Campo(Gerador, tcStr, "E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
    Campo(Gerador, tcStr, "E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
    Campo(Gerador, tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    if (!CodigoMunicipioValido(cMun))
        Gerador.wAlerta("E10", "cMun", "Código IBGE do município", kInvalido);
    Campo(Gerador, tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Campo(Gerador, tcStr, "E12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!SiglaUFValida(UF))
        Gerador.wAlerta("E12", "UF", "Sigla da UF", kInvalido);
    Campo(Gerador, tcInt, "E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
    Campo(Gerador, tcInt, "E14", "cPais", 2, 4, 0, ender.cPais, "Código do País");
    // A country code is accepted only when SituacaoCodigoPais returns 1. Zero or a negative code
    // skips the check.
    if (ender.cPais > 0 && SituacaoCodigoPais(ender.cPais) != 1)
        Gerador.wAlerta("E14", "cPais", "Código do País", kInvalido);
    Campo(Gerador, tcStr, "E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
    Campo(Gerador, tcStr, "E16", "fone", 6, 14, 0, onlyDigits(ender.fone), "Telefone");
    Gerador.wGrupo("/enderDest");
}

namespace {

// The rows shared by retirada (F...) and entrega (G...).
template <typename Local>
void GerarLocal(TGerador &g, const Local &local, char letra, int cMun, const std::string &xMun,
                const std::string &UF) {
    // Builds row ids from the group letter, so 'F' with "02a" gives "F02a". This lets the same row
    // list serve both groups.
    auto id = [letra](const char *numero) { return std::string(1, letra) + numero; };
    g.wCampoCNPJCPF(id("02"), id("02a"), local.CNPJCPF, true, false);
    Campo(g, tcStr, id("02b"), "xNome", 2, 60, 0, local.xNome, "Razão social ou Nome");
    Campo(g, tcStr, id("03"), "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
    Campo(g, tcStr, id("04"), "nro", 1, 60, 1, local.nro, "Número do Logradouro");
    Campo(g, tcStr, id("05"), "xCpl", 1, 60, 0, local.xCpl, "Complemento");
    Campo(g, tcStr, id("06"), "xBairro", 1, 60, 1, local.xBairro, "Bairro");
    Campo(g, tcInt, id("07"), "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    if (!CodigoMunicipioValido(cMun))
        g.wAlerta(id("07"), "cMun", "Código IBGE do município", kInvalido);
    Campo(g, tcStr, id("08"), "xMun", 2, 60, 1, xMun, "Nome do município");
    Campo(g, tcStr, id("09"), "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!SiglaUFValida(UF))
        g.wAlerta(id("09"), "UF", "Sigla da UF", kInvalido);
    Campo(g, tcInt, id("10"), "CEP", 8, 8, 0, local.CEP, "CEP");
    Campo(g, tcInt, id("11"), "cPais", 2, 4, 0, local.cPais, "Código do País");
    if (local.cPais > 0 && SituacaoCodigoPais(local.cPais) != 1)
        g.wAlerta(id("11"), "cPais", "Código do País", kInvalido);
    Campo(g, tcStr, id("12"), "xPais", 2, 60, 0, local.xPais, "Nome do País");
    Campo(g, tcStr, id("13"), "fone", 6, 14, 0, onlyDigits(local.fone), "Telefone");
    Campo(g, tcStr, id("14"), "email", 1, 60, 0, local.Email, "Endereço de E-mail");
    // An IE of exactly "ISENTO" is written verbatim with the required flag. Any other value is
    // reduced to digits and written as optional, with a minimum length of 2.
    if (local.IE == "ISENTO")
        Campo(g, tcStr, id("15"), "IE", 0, 14, 1, local.IE, "Inscrição Estadual");
    else
        Campo(g, tcStr, id("15"), "IE", 2, 14, 0, onlyDigits(local.IE), "Inscrição Estadual");
}

} // namespace

// Pick-up is written only when the street is not blank. The municipality adjustment uses the
// emitter's country, and its alerts go under F07.
void TNFeW::GerarRetirada() {
    const TRetirada &local = NFe.Retirada;
    if (emBranco(local.xLgr))
        return;
    int cMun = local.cMun;
    std::string xMun = local.xMun;
    std::string UF = local.UF;
    Gerador.wGrupo("retirada", "F01");
    AjustarMunicipio(cMun, xMun, UF, NFe.Emit.EnderEmit.cPais, "F07");
    GerarLocal(Gerador, local, 'F', cMun, xMun, UF);
    Gerador.wGrupo("/retirada");
}

// Unlike retirada, delivery passes cMun, xMun and UF straight from the model, with no municipality
// adjustment.
void TNFeW::GerarEntrega() {
    const TEntrega &local = NFe.Entrega;
    if (emBranco(local.xLgr))
        return;
    Gerador.wGrupo("entrega", "G01");
    GerarLocal(Gerador, local, 'G', local.cMun, local.xMun, local.UF);
    Gerador.wGrupo("/entrega");
}

// Writes one autXML group per authorised party. The limit of 10 is checked only after all of them
// are written, so extra entries are kept and an alert is raised.
void TNFeW::GerarAutXML() {
    for (const auto &aut : NFe.autXML) {
        Gerador.wGrupo("autXML", "G50");
        Gerador.wCampoCNPJCPF("G51", "G52", aut.CNPJCPF, true, true);
        Gerador.wGrupo("/autXML");
    }
    if (NFe.autXML.Count() > 10)
        Gerador.wAlerta("G50", "autXML", "", MensagemMaximo(10));
}

// Writes either pesticide prescriptions or a transit guide, never both. Any defensivo entry takes
// precedence. The guide is written only when there are no prescriptions and tpGuia is not
// tpgNenhum. With neither, no agropecuario group is written.
void TNFeW::GerarAgropecuario() {
    const Tagropecuario &agro = NFe.agropecuario;
    if (agro.defensivo.Count() > 0) {
        Gerador.wGrupo("agropecuario", "ZF01");
        for (const auto &def : agro.defensivo) {
            Gerador.wGrupo("defensivo", "ZF02");
            Campo(Gerador, tcStr, "ZF03", "nReceituario", 1, 30, 1, def.nReceituario,
                  "Número da Receita ou Receituário de Aplicação do defensivo");
            Campo(Gerador, tcStr, "ZF03a", "CPFRespTec", 1, 11, 1, def.CPFRespTec,
                  "CPF do Responsável Técnico, emitente do receituário");
            Gerador.wGrupo("/defensivo");
        }
        // Going over 20 prescriptions adds an alert after all of them are written, and none are
        // dropped.
        if (agro.defensivo.Count() > 20)
            Gerador.wAlerta("ZF02", "defensivo", "", MensagemMaximo(20));
        Gerador.wGrupo("/agropecuario");
    } else if (agro.guiaTransito.tpGuia != TtpGuia::tpgNenhum) {
        const TguiaTransito &guia = agro.guiaTransito;
        Gerador.wGrupo("agropecuario", "ZF01");
        Gerador.wGrupo("guiaTransito", "ZF04");
        // tpGuia (ZF06) is written before UFGuia (ZF05), so the output order does not follow the
        // id order.
        Campo(Gerador, tcStr, "ZF06", "tpGuia", 0, 1, 1, TipoGuiaParaCodigo(guia.tpGuia),
              "Tipo da Guia");
        Campo(Gerador, tcStr, "ZF05", "UFGuia", 0, 2, 1, guia.UFGuia, " UF de emissão da guia");
        Campo(Gerador, tcStr, "ZF07", "serieGuia", 1, 9, 0, guia.serieGuia, "Série da Guia");
        Campo(Gerador, tcStr, "ZF08", "nGuia", 1, 9, 1, guia.nGuia, "Número da Guia");
        Gerador.wGrupo("/guiaTransito");
        Gerador.wGrupo("/agropecuario");
    }
}

} // namespace orvo
