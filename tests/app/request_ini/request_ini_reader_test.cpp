/*
 * Exercises the request INI reader section by section. Each test builds a PedidoLido from INI
 * text, holding a fresh invoice, configuration and context with a fixed clock and numeric code. It
 * then calls one Carregar method, or readAll, and checks the invoice and configuration fields.
 * Some readers depend on what an earlier one left, so tests call CarregarIde before CarregarDest
 * or CarregarTransp. They use LerTudo when a rule spans sections, such as CFOP 5929 on an item
 * changing ide and transport. Refusals surface as EConvertError, whose message names the section,
 * key and value.
 */
#include "app/request_ini/request_ini_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using teste::AgoraDoTeste;
using teste::PedidoLido;

// Minimal [ide] section: dEmi is the one key CarregarIde cannot do without, as
// BadEmissionDateEndsTheReading shows; other tests append keys or sections to it.
const std::string kIde = "[ide]\ndEmi=2024-03-15\n";

// Every expected value here comes from the reader's defaults, the support struct's numeric code
// (cNF 12345678) or its fixed clock (hSaiEnt).
TEST(CarregarIde, DefaultsOfAnAlmostEmptyRequest) {
    PedidoLido p(kIde);
    // Set before reading, since an absent tpEmis is taken from this configuration value.
    p.configuracoes.Geral().FormaEmissao = TpcnTipoEmissao::teContingencia;
    p.Leitor().CarregarIde();
    const TIde &ide = p.nfe.Ide;
    EXPECT_EQ(ide.cNF, 12345678);
    EXPECT_EQ(ide.nNF, 0);
    EXPECT_EQ(ide.cUF, 43);
    EXPECT_EQ(ide.serie, 18);
    EXPECT_EQ(ide.cMunFG, 4314902);
    EXPECT_EQ(ide.modelo, 55);
    EXPECT_EQ(ide.verProc, "1.0");
    EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ide.finNFe, TpcnFinalidadeNFe::fnNormal);
    EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(ide.tpImp, TpcnTipoImpressao::tiRetrato);
    EXPECT_EQ(ide.procEmi, TpcnProcessoEmissao::peAplicativoContribuinte);
    EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcPresencial);
    EXPECT_EQ(ide.indIntermed, TindIntermed::iiOperacaoSemIntermediador);
    EXPECT_EQ(ide.dEmi, EncodeDate(2024, 3, 15));
    EXPECT_EQ(ide.dSaiEnt, 0.0);
    // With no hSaiEnt key the departure time is the clock's now, while dSaiEnt stays zero.
    EXPECT_EQ(ide.hSaiEnt, AgoraDoTeste());
    // An absent emission form takes the one the command line set.
    EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teContingencia);
    // An absent mod reads as 55, so the configuration's model is NF-e and the context is not
    // flagged as NFC-e.
    EXPECT_EQ(p.configuracoes.Geral().ModeloDF(), TpcnModeloDF::moNFe);
    EXPECT_FALSE(p.contexto.HeNFCe);
}

// Each key is read into TIde, and tpAmb and tpEmis are also copied into the configuration used by
// the rest of issuing.
TEST(CarregarIde, ReadsEveryKeyAndSetsTheConfiguration) {
    PedidoLido p("[ide]\n"
                 "nNF=1234\ncUF=35\nnatOp=Venda\nverProc=5.10.11c\ntpAmb=1\nfinNFe=4\n"
                 "mod=55\nserie=2\ndEmi=2024-03-15\ndSaiEnt=2024-03-16\nhSaiEnt=08:30:00\n"
                 "tpNF=1\ntpEmis=9\ncMunFG=3550308\ntpImp=2\nprocEmi=3\nindFinal=1\n"
                 "indPres=2\nindIntermed=1\ninfIntermed_CNPJ=99888777000166\n"
                 "infIntermed_idCadIntTran=loja-x\n");
    p.Leitor().CarregarIde();
    const TIde &ide = p.nfe.Ide;
    EXPECT_EQ(ide.nNF, 1234);
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.natOp, "Venda");
    EXPECT_EQ(ide.verProc, "5.10.11c");
    EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taProducao);
    // tpAmb=1 also changes the web services' environment, not only the invoice field.
    EXPECT_EQ(p.configuracoes.WebServices().Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(ide.finNFe, TpcnFinalidadeNFe::fnDevolucao);
    EXPECT_EQ(ide.serie, 2);
    // The departure time joins the departure date (dhSaiEnt of the XML).
    EXPECT_EQ(ide.dSaiEnt, EncodeDate(2024, 3, 16) + EncodeTime(8, 30, 0));
    EXPECT_EQ(ide.hSaiEnt, EncodeTime(8, 30, 0));
    EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(p.configuracoes.Geral().FormaEmissao, TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.tpImp, TpcnTipoImpressao::tiPaisagem);
    EXPECT_EQ(ide.procEmi, TpcnProcessoEmissao::peContribuinteAplicativoFisco);
    EXPECT_EQ(ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcInternet);
    EXPECT_EQ(ide.indIntermed, TindIntermed::iiOperacaoComIntermediador);
    // The infIntermed_ keys fill the intermediary group because indPres=2 allows one.
    EXPECT_EQ(p.nfe.infIntermed.CNPJ, "99888777000166");
    EXPECT_EQ(p.nfe.infIntermed.idCadIntTran, "loja-x");
}

// The intermediary is read wherever it is written. Only a sale at a
// distance (or "other") has one: an intermediary written for any other sale
// refuses the request naming both keys, never filed as a sale without one.
TEST(CarregarIde, IntermediaryOnlyForRemoteSales) {
    // Each case gives the written indPres and indIntermed, the parsed indicator, and whether the
    // intermediary group, seen through its CNPJ, is kept.
    const struct {
        const char *indPres, *indIntermed;
        TindIntermed expected;
        bool group;
    } cases[] = {
        {"1", "0", TindIntermed::iiOperacaoSemIntermediador, false}, // in person, as written
        {"1", "", TindIntermed::iiOperacaoSemIntermediador, false},
        {"5", "0", TindIntermed::iiOperacaoSemIntermediador, false},
        {"2", "1", TindIntermed::iiOperacaoComIntermediador, true},
        {"3", "0", TindIntermed::iiOperacaoSemIntermediador, false},
        {"4", "01", TindIntermed::iiOperacaoComIntermediador, true}, // the number of "1"
        {"9", "1", TindIntermed::iiOperacaoComIntermediador, true},
    };
    // Every case writes the same intermediary CNPJ; among these cases only indPres 2, 4 and 9 with
    // an indicator of 1 keep it, so indPres 3 with 0 and the in-person codes 1 and 5 leave the
    // group empty.
    for (const auto &c : cases) {
        PedidoLido p(kIde + "indPres=" + c.indPres + "\nindIntermed=" + c.indIntermed +
                     "\ninfIntermed_CNPJ=99888777000166\n");
        p.Leitor().CarregarIde();
        EXPECT_EQ(p.nfe.Ide.indIntermed, c.expected) << c.indPres << "/" << c.indIntermed;
        EXPECT_EQ(p.nfe.infIntermed.CNPJ.empty(), !c.group) << c.indPres;
    }

    // Suffix shared by every mismatch message; the invalid-code message for 'x' has a different
    // form and does not carry it.
    const std::string semIntermediador = " (só há intermediador com indPres 2, 3, 4 ou 9)";
    const struct {
        std::string keys, message;
    } refused[] = {
        {"indPres=1\nindIntermed=1\n",
         "[ide] indIntermed: '1' não combina com indPres: '1'" + semIntermediador},
        {"indPres=5\nindIntermed=01\n",
         "[ide] indIntermed: '01' não combina com indPres: '5'" + semIntermediador},
        {"indPres=0\nindIntermed=1\n",
         "[ide] indIntermed: '1' não combina com indPres: '0'" + semIntermediador},
        // Without indPres the sale is in person.
        {"indIntermed=1\n",
         "[ide] indIntermed: '1' não combina com indPres: '1'" + semIntermediador},
        {"indPres=1\nindIntermed=x\n",
         "[ide] indIntermed: 'x' não é um código válido (válidos: 0, 1)"},
    };
    // A refused request must throw; reaching ADD_FAILURE means it was read. The exact message text
    // is compared, so the quoted values and the section prefix must stay as built here.
    for (const auto &c : refused) {
        PedidoLido p(kIde + c.keys);
        try {
            p.Leitor().CarregarIde();
            ADD_FAILURE() << c.keys << ": lido sem erro";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Three ways to lose the emission date: dEmi absent, dEmi in day/month/year form, and an
// unreadable dSaiEnt; each aborts with EConvertError rather than falling back to the clock.
TEST(CarregarIde, BadEmissionDateEndsTheReading) {
    for (const char *ide : {"[ide]\nnNF=1\n", "[ide]\ndEmi=15/03/2024\n",
                            "[ide]\ndEmi=2024-03-15\ndSaiEnt=amanhã\n"}) {
        PedidoLido p(ide);
        EXPECT_THROW(p.Leitor().CarregarIde(), EConvertError) << ide;
    }
}

// mod=65 turns the read into an NFC-e: the context flag, the configuration's model, the printing
// type and the CSC identity all change.
TEST(CarregarIde, Nfce) {
    PedidoLido p("[ide]\nmod=65\ndEmi=2024-03-10\ntpImp=2\n"
                 "[DIVERSOS]\nToken=  segredo-do-csc \n");
    // The version is set beforehand to check that the NFC-e read keeps it at ve400.
    p.configuracoes.Geral().VersaoDF = TpcnVersaoDF::ve400;
    std::vector<TpcnTipoImpressao> printed;
    // Records every call of the context's DANFE callback, so the test can check it fires exactly
    // once, with the NFC-e type.
    p.contexto.DefinirTipoDANFE = [&](TpcnTipoImpressao t) { printed.push_back(t); };
    p.Leitor().CarregarIde();
    const TIde &ide = p.nfe.Ide;
    EXPECT_TRUE(p.contexto.HeNFCe);
    // tpImp=2 in the file is overridden to tiNFCe for the NFC-e.
    EXPECT_EQ(ide.tpImp, TpcnTipoImpressao::tiNFCe);
    EXPECT_EQ(ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcPresencial);
    // The emission date carries the time of reading.
    EXPECT_EQ(ide.dEmi, EncodeDateTime(2024, 3, 10, 15, 42, 17));
    const auto &geral = p.configuracoes.Geral();
    EXPECT_EQ(geral.ModeloDF(), TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.VersaoDF, TpcnVersaoDF::ve400);
    // The CSC id is '000001', and the CSC comes from [DIVERSOS] Token with the surrounding blanks
    // trimmed.
    EXPECT_EQ(geral.IdCSC(), "000001");
    EXPECT_EQ(geral.CSC(), "segredo-do-csc");
    EXPECT_EQ(printed, std::vector<TpcnTipoImpressao>{TpcnTipoImpressao::tiNFCe});

    // Keys that are present replace the NFC-e's consumer and presence.
    PedidoLido q("[ide]\nmod=65\ndEmi=2024-03-10\nindFinal=0\nindPres=4\n");
    q.Leitor().CarregarIde();
    EXPECT_EQ(q.nfe.Ide.indFinal, TpcnConsumidorFinal::cfNao);
    EXPECT_EQ(q.nfe.Ide.indPres, TpcnPresencaComprador::pcEntregaDomicilio);
}

// One configuration and context are shared across two reads, so what an NFC-e read leaves in the
// configuration is visible to the next NF-e read.
TEST(CarregarIde, AnNfeAfterAnNfceIsAnNfeOfLayoutFour) {
    TConfiguracoesNFe configuracoes;
    RequestIniContext contexto;
    FixedClock relogio(AgoraDoTeste());
    contexto.Relogio = &relogio;
    // The first pass reads mod=65, the second mod=55, each into a new TNFe.
    for (const char *mod : {"65", "55"}) {
        const auto ini = ProfileFile::FromBytes(kIde + "mod=" + mod + "\n");
        TNFe nfe;
        RequestIniReader(ini, nfe, configuracoes, contexto).CarregarIde();
        EXPECT_EQ(configuracoes.Geral().VersaoDF, TpcnVersaoDF::ve400) << mod;
    }
    // After the NF-e read the model is back to NF-e while the version stays ve400.
    EXPECT_EQ(configuracoes.Geral().ModeloDF(), TpcnModeloDF::moNFe);
}

TEST(CarregarIde, ReferencedDocuments) {
    // produtor_rural=S makes sections without a usable refNFe read as a rural producer's note.
    PedidoLido p(kIde +
                 "[DadosNota]\nnum_notasreferenciadas=3\nprodutor_rural=S\n"
                 "[NFref=1]\nrefNFe=43240311222333000181550010000001231123456780\n"
                 "[NFref=2]\nrefNFe=   \ncUF=35\nAAMM=2402\nCNPJ=11222333000181\nserie=3\nnNF=77\n"
                 "[NFref=3]\nCNPJCPF=x\n"
                 "[refECF]\nnECF=12\n");
    p.Leitor().CarregarIde();
    const auto &refs = p.nfe.Ide.NFref;
    // num_notasreferenciadas=3 gives three [NFref=n] entries, and [refECF] adds a fourth after
    // them, hence Count 4.
    ASSERT_EQ(refs.Count(), 4);
    EXPECT_EQ(refs[0].refNFe, "43240311222333000181550010000001231123456780");
    // Blank refNFe from a rural producer: the producer's note.
    EXPECT_EQ(refs[1].refNFe, "");
    EXPECT_EQ(refs[1].RefNFP.cUF, 35);
    EXPECT_EQ(refs[1].RefNFP.AAMM, "2402");
    EXPECT_EQ(refs[1].RefNFP.CNPJCPF, "11222333000181");
    EXPECT_EQ(refs[1].RefNFP.modelo, "1");
    EXPECT_EQ(refs[1].RefNFP.serie, 3);
    EXPECT_EQ(refs[1].RefNFP.nNF, 77);
    EXPECT_EQ(refs[1].RefNFP.IE, "0");
    // [NFref=3] has only an unusable CNPJCPF, so the producer's note takes the defaults cUF 43 and
    // nNF 1.
    EXPECT_EQ(refs[2].RefNFP.cUF, 43);
    EXPECT_EQ(refs[2].RefNFP.nNF, 1);
    // The ECF reference takes model 2D, and nCOO '0' when that key is absent.
    EXPECT_EQ(refs[3].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
    EXPECT_EQ(refs[3].RefECF.nECF, "12");
    EXPECT_EQ(refs[3].RefECF.nCOO, "0");

    // Without produtor_rural, a section without refNFe is read as a paper note (RefNF).
    PedidoLido papel(kIde + "[DadosNota]\nnum_notasreferenciadas=1\n"
                            "[NFref=1]\ncUF=43\nAAMM=2401\nCNPJCPF=11222333000181\nCNPJ=errado\n"
                            "modelo=2\nmod=9\nserie=5\nnNF=9\n");
    papel.Leitor().CarregarIde();
    ASSERT_EQ(papel.nfe.Ide.NFref.Count(), 1);
    const TRefNF &nf = papel.nfe.Ide.NFref[0].RefNF;
    EXPECT_EQ(nf.cUF, 43);
    EXPECT_EQ(nf.AAMM, "2401");
    // CNPJCPF wins over CNPJ=errado, and modelo=2 over mod=9.
    EXPECT_EQ(nf.CNPJ, "11222333000181");
    EXPECT_EQ(nf.modelo, 2);
    EXPECT_EQ(nf.serie, 5);
    EXPECT_EQ(nf.nNF, 9);
}

// CarregarEmit strips punctuation from documents and registrations, and fills the technical
// responsible group from the context's maker record.
TEST(CarregarEmit, EmitterAndTechnicalResponsible) {
    const std::string emit = "[emit]\nCNPJ=\nCPF=123.456.789-09\nIE=12.345.678-9\nxNome=Loja\n"
                             "IM=\nIEST=1/2\nCNAE=4711302\nCRT=3\n"
                             "[enderEmit]\nxLgr=Rua A\nnro= \ncMun=3550308\nxMun=São Paulo\n"
                             "CEP=01001-000\nfone=1133334444\n";
    PedidoLido p(emit + "UF=SP\n");
    // Maker record the technical responsible group is copied from, in the order CNPJ, contact,
    // email, phone, as the expectations below check.
    p.contexto.Fabricante = {"11222333000181", "Suporte", "suporte@exemplo.com.br", "5133334444"};
    p.configuracoes.RespTec().IdCSRT = 5;
    p.configuracoes.RespTec().CSRT = "segredo";
    p.Leitor().CarregarEmit();
    const TEmit &e = p.nfe.Emit;
    // CNPJ is blank, so the CPF is used, reduced to its digits.
    EXPECT_EQ(e.CNPJCPF, "12345678909");
    EXPECT_EQ(e.IE, "123456789");
    EXPECT_EQ(e.IM, "");
    // IEST keeps only digits: '1/2' becomes '12'.
    EXPECT_EQ(e.IEST, "12");
    EXPECT_EQ(e.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(e.EnderEmit.nro, "S/N");
    // CEP is stored as a number: '01001-000' gives 1001000, the leading zero lost.
    EXPECT_EQ(e.EnderEmit.CEP, 1001000);
    // Country code and name take defaults when enderEmit has no country keys.
    EXPECT_EQ(e.EnderEmit.cPais, 1058);
    EXPECT_EQ(e.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(p.nfe.infRespTec.CNPJ, "11222333000181");
    EXPECT_EQ(p.nfe.infRespTec.xContato, "Suporte");
    EXPECT_EQ(p.nfe.infRespTec.email, "suporte@exemplo.com.br");
    EXPECT_EQ(p.nfe.infRespTec.fone, "5133334444");
    // Reading the emitter clears the configured CSRT id and CSRT, whatever was set before.
    EXPECT_EQ(p.configuracoes.RespTec().IdCSRT, 0);
    EXPECT_EQ(p.configuracoes.RespTec().CSRT, "");

    // In RS, or without a configured maker, the group stays empty.
    for (const std::string &variant : {emit + "UF=RS\n", emit + "UF=SP\n"}) {
        PedidoLido q(variant);
        // Only the RS variant gets a maker, so one case covers the state rule and the other the
        // missing maker.
        if (variant.find("UF=RS") != std::string::npos)
            q.contexto.Fabricante = p.contexto.Fabricante;
        q.Leitor().CarregarEmit();
        EXPECT_EQ(q.nfe.infRespTec, TinfRespTec{}) << variant;
    }

    // The MEI regime is read as written; absent is 1.
    PedidoLido outro("[emit]\nCRT=4\n[enderEmit]\ncMun=\nCEP=\n");
    outro.Leitor().CarregarEmit();
    EXPECT_EQ(outro.nfe.Emit.CRT, TpcnCRT::crtMEI);
    // An empty cMun falls back to 4314902, the same code cMunFG defaults to, while an empty CEP
    // becomes 0.
    EXPECT_EQ(outro.nfe.Emit.EnderEmit.cMun, 4314902);
    EXPECT_EQ(outro.nfe.Emit.EnderEmit.CEP, 0);
    PedidoLido ausente("[emit]\nIM=1.234\n");
    ausente.Leitor().CarregarEmit();
    EXPECT_EQ(ausente.nfe.Emit.CRT, TpcnCRT::crtSimplesNacional);
    // IM keeps only digits: '1.234' gives '1234'.
    EXPECT_EQ(ausente.nfe.Emit.IM, "1234");
}

// Autorizado<n> keys are taken in numeric order, not file order; empty ones are dropped and the
// rest kept with their punctuation.
TEST(CarregarAutXML, NonEmptyValuesAsWritten) {
    PedidoLido p("[AutorizadoXML]\nAutorizado3=111.222.333-44\nAutorizado1=11222333000181\n"
                 "Autorizado2=\n");
    p.Leitor().CarregarAutXML();
    ASSERT_EQ(p.nfe.autXML.Count(), 2);
    EXPECT_EQ(p.nfe.autXML[0].CNPJCPF, "11222333000181");
    EXPECT_EQ(p.nfe.autXML[1].CNPJCPF, "111.222.333-44");
}

// Checks how the [dest] IE, indIEDest and the recipient's UF decide the IE indicator, the stored
// IE, and whether indFinal=0 is turned into a final consumer.
TEST(CarregarDest, StateRegistrationIndicator) {
    using I = TpcnindIEDest;
    // Columns: extra [dest] keys, recipient UF, expected indicator, whether the sale ends as a
    // final consumer, and the stored IE.
    const struct {
        const char *dest, *uf;
        I indIEDest;
        bool consumidorFinal;
        const char *ie;
    } cases[] = {
        {"", "SP", I::inNaoContribuinte, true, ""},
        {"", "RS", I::inIsento, false, ""},
        {"IE=ISENTO\n", "SC", I::inNaoContribuinte, true, ""},
        {"IE=ISENTO\n", "RS", I::inIsento, false, "ISENTO"},
        {"IE=  \n", "SP", I::inNaoContribuinte, true, ""},
        {"IE=123.456\n", "SP", I::inContribuinte, false, "123456"},
        {"IE=123\nindIEDest=2\n", "RS", I::inIsento, false, "123"},
        {"IE=123\nindIEDest=9\n", "RS", I::inNaoContribuinte, true, "123"},
        {"indIEDest=\n", "SP", I::inNaoContribuinte, true, ""}, // empty: as absent
        {"indIEDest=02\n", "SP", I::inIsento, false, ""},
    };
    // Without an IE, an SP recipient is a non-contributor and a final consumer, while an RS one is
    // exempt. ISENTO is kept only in RS. A numeric IE makes a contributor unless indIEDest
    // overrides it, and indIEDest 9 makes a final consumer. '02' reads as 2.
    for (const auto &c : cases) {
        PedidoLido p(kIde + "indFinal=0\n[dest]\nCNPJ=11222333000181\n" + c.dest +
                     "[enderDest]\nUF=" + c.uf + "\n");
        // CarregarIde runs first so indFinal=0 is in place before CarregarDest may change it.
        p.Leitor().CarregarIde();
        p.Leitor().CarregarDest();
        EXPECT_EQ(p.nfe.Dest.indIEDest, c.indIEDest) << c.dest << c.uf;
        EXPECT_EQ(p.nfe.Ide.indFinal == TpcnConsumidorFinal::cfConsumidorFinal, c.consumidorFinal)
            << c.dest << c.uf;
        EXPECT_EQ(p.nfe.Dest.IE, c.ie) << c.dest << c.uf;
    }
}

// NF-e recipient: documents are reduced to digits, a blank idEstrangeiro is kept empty, and the
// address is copied as written.
TEST(CarregarDest, NfeRecipient) {
    PedidoLido p(kIde + "[dest]\nCNPJ=\nCPF=123.456.789-09\nidEstrangeiro=  \nxNome=\nISUF=123\n"
                        "[enderDest]\nxLgr=Av B\nnro=10\nxBairro=Centro\ncMun=4205407\n"
                        "xMun=Florianópolis\nUF=SC\nCEP=88010-000\ncPais=1058\nfone=48\n");
    p.Leitor().CarregarIde();
    p.Leitor().CarregarDest();
    const TDest &d = p.nfe.Dest;
    EXPECT_EQ(d.CNPJCPF, "12345678909");
    EXPECT_EQ(d.idEstrangeiro, "");
    EXPECT_EQ(d.ISUF, "123");
    EXPECT_EQ(d.EnderDest.xLgr, "Av B");
    EXPECT_EQ(d.EnderDest.nro, "10");
    EXPECT_EQ(d.EnderDest.cMun, 4205407);
    EXPECT_EQ(d.EnderDest.xMun, "Florianópolis");
    EXPECT_EQ(d.EnderDest.UF, "SC");
    // '88010-000' becomes the number 88010000.
    EXPECT_EQ(d.EnderDest.CEP, 88010000);
    EXPECT_EQ(d.EnderDest.xPais, "BRASIL");

    // idEstrangeiro is trimmed of surrounding blanks.
    PedidoLido estrangeiro(kIde + "[dest]\nidEstrangeiro= AB123 \n");
    estrangeiro.Leitor().CarregarIde();
    estrangeiro.Leitor().CarregarDest();
    EXPECT_EQ(estrangeiro.nfe.Dest.idEstrangeiro, "AB123");
}

// For an NFC-e the recipient keeps its document and IE indicator, while the address is replaced by
// a fixed one whatever [enderDest] says.
TEST(CarregarDest, NfceRecipientLivesInPortoAlegre) {
    PedidoLido p("[ide]\nmod=65\ndEmi=2024-03-10\nindFinal=0\n"
                 "[dest]\nCPF=123.456.789-09\nxNome=\nIE=123\nISUF=9\n"
                 "[enderDest]\nxLgr=Rua C\nUF=SP\ncMun=3550308\nxMun=São Paulo\ncPais=1600\n"
                 "xPais=CHINA\n");
    p.Leitor().CarregarIde();
    // Set between the two reads to show that an empty xNome in the file leaves this value.
    p.nfe.Dest.xNome = "Consumidor";
    p.Leitor().CarregarDest();
    const TDest &d = p.nfe.Dest;
    EXPECT_EQ(d.CNPJCPF, "12345678909");
    EXPECT_EQ(d.xNome, "Consumidor"); // an empty name leaves the model's
    // IE and ISUF from the file are cleared for the NFC-e recipient.
    EXPECT_EQ(d.IE, "");
    EXPECT_EQ(d.ISUF, "");
    EXPECT_EQ(d.EnderDest.xLgr, "");
    EXPECT_EQ(d.EnderDest.cMun, 4314902);
    EXPECT_EQ(d.EnderDest.xMun, "PORTO ALEGRE");
    EXPECT_EQ(d.EnderDest.UF, "RS");
    EXPECT_EQ(d.EnderDest.cPais, 1058);
    EXPECT_EQ(d.EnderDest.xPais, "BRASIL");
    // IE=123 in the file makes a contributor, whatever the model.
    EXPECT_EQ(d.indIEDest, TpcnindIEDest::inContribuinte);
    // indFinal=0 from [ide] is kept; nothing here turns it into a final consumer.
    EXPECT_EQ(p.nfe.Ide.indFinal, TpcnConsumidorFinal::cfNao);
}

// A written idDest wins; when it is absent, the emitter and recipient UFs are compared. An empty
// idDest reads as internal even when the states differ.
TEST(ReadDestination, KeyOrStates) {
    const struct {
        const char *ide, *emitUf, *destUf;
        TpcnDestinoOperacao expected;
    } cases[] = {
        {"", "RS", "RS", TpcnDestinoOperacao::doInterna},
        {"", "RS", "SC", TpcnDestinoOperacao::doInterestadual},
        {"idDest=3\n", "RS", "RS", TpcnDestinoOperacao::doExterior},
        {"idDest=\n", "RS", "SC", TpcnDestinoOperacao::doInterna},
    };
    for (const auto &c : cases) {
        PedidoLido p(kIde + c.ide + "[enderEmit]\nUF=" + c.emitUf +
                     "\n[enderDest]\nUF=" + c.destUf + "\n");
        // readAll runs every reader in order, which this rule needs since it combines ide with
        // both addresses.
        p.LerTudo();
        EXPECT_EQ(p.nfe.Ide.idDest, c.expected) << c.ide << c.emitUf << c.destUf;
    }
}

// Delivery and pickup places: the CNPJ loses punctuation, nro defaults to 'S/N' only when a street
// is given, and a file with no [entrega] leaves the default group.
TEST(CarregarEntregaRetirada, PlacesAndTheirNumber) {
    PedidoLido p("[entrega]\nCNPJ=11.222.333/0001-81\nxLgr=Rua D\nxBairro=B\ncMun=4314902\n"
                 "xMun=Porto Alegre\nUF=RS\n"
                 "[retirada]\nCNPJ=11222333000181\nnro=12\n");
    p.Leitor().CarregarEntrega();
    p.Leitor().CarregarRetirada();
    EXPECT_EQ(p.nfe.Entrega.CNPJCPF, "11222333000181");
    EXPECT_EQ(p.nfe.Entrega.nro, "S/N");
    EXPECT_EQ(p.nfe.Entrega.cMun, 4314902);
    EXPECT_EQ(p.nfe.Retirada.nro, ""); // no street
    PedidoLido vazio("");
    vazio.Leitor().CarregarEntrega();
    EXPECT_EQ(vazio.nfe.Entrega, TEntrega{});
}

// The [avulsa] group is read only when it has a CNPJ; otherwise it stays default even with other
// keys.
TEST(CarregarAvulsa, ReadOnlyWithACnpj) {
    PedidoLido sem("[avulsa]\nxOrgao=SEFAZ\n");
    sem.Leitor().CarregarAvulsa();
    EXPECT_EQ(sem.nfe.Avulsa, TAvulsa{});

    PedidoLido com("[avulsa]\nCNPJ=87.958.674/0001-81\nxOrgao=SEFAZ\nmatr=1\nxAgente=Ana\n"
                   "fone=51\nUF=RS\nnDAR=9\nrepEmi=Centro\ndEmi=01/02/2024\ndPag=ontem\n"
                   "vDAR=10.5\n");
    com.Leitor().CarregarAvulsa();
    const TAvulsa &a = com.nfe.Avulsa;
    EXPECT_EQ(a.CNPJ, "87958674000181");
    EXPECT_EQ(a.xAgente, "Ana");
    EXPECT_EQ(a.repEmi, "Centro");
    // Unlike ide's dEmi, a day/month/year date is accepted here.
    EXPECT_EQ(a.dEmi, EncodeDate(2024, 2, 1));
    // An unreadable dPag falls back to the clock's now instead of refusing.
    EXPECT_EQ(a.dPag, AgoraDoTeste());
    // Currency keeps four decimals: 10.5 is raw 105000.
    EXPECT_EQ(a.vDAR, Currency::FromRaw(105000));
}

// Totals are read as written into Currency with four decimal places, an empty key giving zero.
TEST(CarregarTotal, EveryAmountAsWritten) {
    PedidoLido p("[ICMSTot]\nvBC=100\nvNF=123.45\nvTotTrib=0.00015\nvProd=\n"
                 "[ISSQNtot]\nvServ=50\nvCOFINS=1.5\n"
                 "[retTrib]\nvRetPrev=3.25\n");
    p.Leitor().CarregarTotal();
    const TTotal &t = p.nfe.Total;
    EXPECT_EQ(t.ICMSTot.vBC, Currency(100));
    // 123.45 is raw 1234500.
    EXPECT_EQ(t.ICMSTot.vNF, Currency::FromRaw(1234500));
    // 0.00015 is raw 1.5, rounded half to even to 2.
    EXPECT_EQ(t.ICMSTot.vTotTrib, Currency::FromRaw(2));
    EXPECT_EQ(t.ICMSTot.vProd, Currency());
    EXPECT_EQ(t.ISSQNtot.vServ, Currency(50));
    EXPECT_EQ(t.ISSQNtot.vCOFINS, Currency::FromRaw(15000));
    EXPECT_EQ(t.retTrib.vRetPrev, Currency::FromRaw(32500));
}

// pedido builds an NF-e numbered 321 with vNF 300, plus extra [ide] keys and trailing sections;
// the blocks check how tPag, indPag, finNFe and num_parcelas decide pag, Dup and Fat.
TEST(CarregarPag, NfePaymentInstallmentsAndBill) {
    const auto pedido = [](const std::string &ide, const std::string &rest) {
        return kIde + "nNF=321\n" + ide + "[ICMSTot]\nvNF=300\n" + rest;
    };
    const std::string base = pedido("", "");
    {
        // tPag=90: no installments and no bill, even with [dup=1] and [fat].
        PedidoLido p(base + "[DadosNota]\ntPag=90\n[dup=1]\nnDup=1\ndVenc=2024-04-15\nvDup=300\n"
                            "[fat]\nnFat=X\n");
        p.LerTudo();
        ASSERT_EQ(p.nfe.pag.Count(), 1);
        EXPECT_EQ(p.nfe.pag[0].tPag, TpcnFormaPagamento::fpSemPagamento);
        // With no payment the value is zero, not vNF.
        EXPECT_EQ(p.nfe.pag[0].vPag, Currency());
        EXPECT_EQ(p.nfe.Cobr.Dup.Count(), 0);
        EXPECT_EQ(p.nfe.Cobr.Fat, TFat{});
    }
    {
        // An absent tPag is 90 too.
        PedidoLido p(base + "[dup=1]\nnDup=1\ndVenc=2024-04-15\n");
        p.LerTudo();
        EXPECT_EQ(p.nfe.pag[0].tPag, TpcnFormaPagamento::fpSemPagamento);
        EXPECT_EQ(p.nfe.Cobr.Dup.Count(), 0);
    }
    {
        // tPag=15 with three installments: the payment is on credit for the whole vNF.
        PedidoLido p(base + "[DadosNota]\ntPag=15\nnum_parcelas=3\n"
                            "[dup=1]\nnDup=A\ndVenc=2024-04-15\nvDup=100\n"
                            "[dup=2]\nnDup=ABC\ndVenc=2024-05-15\nvDup=200.00005\n"
                            "[dup=3]\nnDup=\ndVenc=lixo\n"
                            "[fat]\nnFat=F-1\nvOrig=300\nvLiq=300\nvDesc=-5\n");
        p.LerTudo();
        const TpagCollectionItem &pag = p.nfe.pag[0];
        EXPECT_EQ(pag.tPag, TpcnFormaPagamento::fpBoletoBancario);
        EXPECT_EQ(pag.indPag, TpcnIndicadorPagamento::ipPrazo);
        EXPECT_EQ(pag.vPag, Currency(300));
        // The third [dup] has no number and an unreadable due date and is not kept, so only two
        // remain.
        ASSERT_EQ(p.nfe.Cobr.Dup.Count(), 2);
        // Installment numbers are rewritten by position with three digits, whatever nDup says.
        EXPECT_EQ(p.nfe.Cobr.Dup[0].nDup, "001");
        EXPECT_EQ(p.nfe.Cobr.Dup[1].nDup, "002");
        EXPECT_EQ(p.nfe.Cobr.Dup[1].dVenc, EncodeDate(2024, 5, 15));
        // 200.00005 is raw 2000000.5, which rounds to 2000000, that is 200.
        EXPECT_EQ(p.nfe.Cobr.Dup[1].vDup, Currency(200)); // halves to even
        EXPECT_EQ(p.nfe.Cobr.Fat.nFat, "F-1");
        // A negative vDesc is stored as zero.
        EXPECT_EQ(p.nfe.Cobr.Fat.vDesc, Currency());
    }
    {
        // Cash: no installments, no bill; the bill falls back to the number.
        PedidoLido vista(pedido("indPag=0\n", "[DadosNota]\ntPag=01\n[dup=1]\nnDup=1\n"));
        vista.LerTudo();
        EXPECT_EQ(vista.nfe.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
        EXPECT_EQ(vista.nfe.pag[0].indPag, TpcnIndicadorPagamento::ipVista);
        EXPECT_EQ(vista.nfe.Cobr.Dup.Count(), 0);
        EXPECT_EQ(vista.nfe.Cobr.Fat, TFat{});

        // tPag=99 with zero installments is described as 'Fatura', and the bill is built from the
        // invoice number and vNF.
        PedidoLido semFat(base + "[DadosNota]\ntPag=99\nnum_parcelas=0\n");
        semFat.LerTudo();
        EXPECT_EQ(semFat.nfe.pag[0].tPag, TpcnFormaPagamento::fpOutro);
        EXPECT_EQ(semFat.nfe.pag[0].xPag, "Fatura");
        EXPECT_EQ(semFat.nfe.Cobr.Fat.nFat, "321");
        EXPECT_EQ(semFat.nfe.Cobr.Fat.vOrig, Currency(300));
        EXPECT_EQ(semFat.nfe.Cobr.Fat.vLiq, Currency(300));
    }
    {
        // A return: no payment, but installments and bill are still read.
        PedidoLido devolucao(pedido("finNFe=4\n", "[DadosNota]\ntPag=01\n[dup=1]\nnDup=1\n"
                                                  "dVenc=2024-04-15\nvDup=300\n"));
        devolucao.LerTudo();
        // finNFe=4 forces tPag to 90 with a zero value, although tPag=01 was written.
        EXPECT_EQ(devolucao.nfe.pag[0].tPag, TpcnFormaPagamento::fpSemPagamento);
        EXPECT_EQ(devolucao.nfe.pag[0].vPag, Currency());
        EXPECT_EQ(devolucao.nfe.Cobr.Dup.Count(), 1);
    }
}

// The NFC-e reads its payment through the layout's table too; the other
// keys follow the NFC-e's own rules (no installments, no bill).
TEST(CarregarPag, NfceUsesTheLayoutTable) {
    // Columns: the written tPag, the payment form it maps to, and the description expected for it.
    const struct {
        const char *tPag;
        TpcnFormaPagamento form;
        const char *xPag;
    } cases[] = {
        {"1", TpcnFormaPagamento::fpDinheiro, ""},
        {"3", TpcnFormaPagamento::fpCartaoCredito, ""},
        {"17", TpcnFormaPagamento::fpPagamentoInstantaneo, ""},
        {"99", TpcnFormaPagamento::fpOutro, "Faturas"},
    };
    for (const auto &c : cases) {
        // Each NFC-e writes a [dup=1] that must be ignored.
        PedidoLido p(std::string("[ide]\nmod=65\ndEmi=2024-03-10\n[ICMSTot]\nvNF=9.9\n"
                                 "[DadosNota]\ntPag=") +
                     c.tPag + "\n[dup=1]\nnDup=1\ndVenc=2024-04-15\n");
        p.LerTudo();
        EXPECT_EQ(p.nfe.pag[0].tPag, c.form) << c.tPag;
        // 'Faturas' is the NFC-e's description for tPag 99, unlike the NF-e's 'Fatura'.
        EXPECT_EQ(p.nfe.pag[0].xPag, c.xPag);
        // vPag is vNF: 9.9 is raw 99000.
        EXPECT_EQ(p.nfe.pag[0].vPag, Currency::FromRaw(99000));
        // The NFC-e's indicator is ipPrazo here, even for cash.
        EXPECT_EQ(p.nfe.pag[0].indPag, TpcnIndicadorPagamento::ipPrazo);
        EXPECT_EQ(p.nfe.Cobr.Dup.Count(), 0);
        EXPECT_EQ(p.nfe.Cobr.Fat, TFat{});
    }
}

// infCpl keeps its full length and the '|' character, and infAdFisco is trimmed.
TEST(CarregarInfAdic, TextsAndObservations) {
    const std::string longo(3000, 'x');
    PedidoLido p("[infAdic]\ninfCpl=" + longo +
                 "|fim\ninfAdFisco=  Fisco  \n"
                 "[obsCont=1]\nxCampo=Pedido\nxTexto=123\n"
                 "[obsCont=2]\nTipoCampo=1\nxCampo=Regime\nxTexto=Especial\n"
                 "[obsCont=3]\nxCampo=  \n"
                 "[obsCont=10]\nTipoCampo=0\nxCampo=Ultima\n"
                 "[obsCont=11]\nxCampo=Fora\n");
    p.Leitor().CarregarInfAdic();
    const TInfAdic &inf = p.nfe.InfAdic;
    EXPECT_EQ(inf.infCpl, longo + "|fim");
    EXPECT_EQ(inf.infAdFisco, "Fisco");
    // [obsCont=3] has a blank xCampo and is skipped, and TipoCampo=1 moves [obsCont=2] to
    // obsFisco. [obsCont=10] is read but [obsCont=11] is not.
    ASSERT_EQ(inf.obsCont.Count(), 2);
    EXPECT_EQ(inf.obsCont[0].xCampo, "Pedido");
    EXPECT_EQ(inf.obsCont[0].xTexto, "123");
    EXPECT_EQ(inf.obsCont[1].xCampo, "Ultima");
    ASSERT_EQ(inf.obsFisco.Count(), 1);
    EXPECT_EQ(inf.obsFisco[0].xTexto, "Especial");
}

// The transport groups are read only when an NF-e has freight.
TEST(CarregarTransp, NfeTransport) {
    PedidoLido p(kIde + "[transp]\nmodFrete=1\n"
                        "[transporta]\nCPF=123.456.789-09\nxNome=Frete\nIE=1.2\nUF=RS\n"
                        "[veicTransp]\nplaca=ABC-1234\nUF=RS\nRNTC=9\n"
                        "[retTransp]\nvServ=10\nCFOP=5353\n"
                        "[reboque]\nplaca=  \n"
                        "[vol]\nqVol=0\nesp=CX\nmVol=Marca\npesoL=1.5\nlacres=3\n"
                        "lacre_1=L1\nlacre_2=\nlacre_3=L3\nlacre_4=L4\n");
    p.Leitor().CarregarIde();
    p.Leitor().CarregarTransp();
    const TTransp &t = p.nfe.Transp;
    EXPECT_EQ(t.modFrete, TpcnModalidadeFrete::mfContaDestinatario);
    EXPECT_EQ(t.Transporta.CNPJCPF, "12345678909");
    // IE and placa keep only letters and digits: '1.2' gives '12', and 'ABC-1234' gives 'ABC1234'.
    EXPECT_EQ(t.Transporta.IE, "12");
    EXPECT_EQ(t.veicTransp.placa, "ABC1234");
    EXPECT_EQ(t.retTransp.vServ, Currency(10));
    // retTransp's cMunFG defaults to the same code as the ide's.
    EXPECT_EQ(t.retTransp.cMunFG, 4314902);
    // A blank placa means no trailer.
    EXPECT_EQ(t.Reboque.Count(), 0);
    ASSERT_EQ(t.Vol.Count(), 1);
    // qVol=0 still makes a volume, and mVol fills marca.
    EXPECT_EQ(t.Vol[0].qVol, 0);
    EXPECT_EQ(t.Vol[0].marca, "Marca");
    EXPECT_EQ(t.Vol[0].pesoL, Currency::FromRaw(15000));
    // lacres=3 reads lacre_1 to lacre_3, skipping the blank one; lacre_4 is beyond the count.
    ASSERT_EQ(t.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(t.Vol[0].Lacres[1].nLacre, "L3");

    // Without freight, and for an NFC-e, nothing else is read.
    for (const std::string &ide :
         {kIde + "[transp]\nmodFrete=9\n",
          std::string("[ide]\nmod=65\ndEmi=2024-01-01\n[transp]\nmodFrete=0\n")}) {
        PedidoLido q(ide + "[transporta]\nxNome=Frete\n[vol]\nesp=CX\n");
        q.Leitor().CarregarIde();
        q.Leitor().CarregarTransp();
        // The NFC-e's modFrete=0 becomes no freight, as modFrete=9 does.
        EXPECT_EQ(q.nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
        EXPECT_EQ(q.nfe.Transp.Transporta.xNome, "");
        EXPECT_EQ(q.nfe.Transp.Vol.Count(), 0);
    }
}

// Only readAll sees the items, so the 5929 rule can rewrite ide and transport after they were
// read.
TEST(ReadAll, Cfop5929MakesAnInternalFinalSaleWithoutFreight) {
    PedidoLido p(kIde + "idDest=2\nindFinal=0\nindPres=2\n"
                        "[dest]\nIE=123\n[enderDest]\nUF=SC\n[enderEmit]\nUF=RS\n"
                        "[transp]\nmodFrete=0\n[transporta]\nxNome=Frete\n"
                        "[DadosNota]\nnum_itens_na_nota=2\n"
                        "[det nItem=1]\nCFOP=5102\n[det nItem=2]\nCFOP=5929\n");
    p.LerTudo();
    // The item's CFOP sets the context flag that the later rules use.
    EXPECT_TRUE(p.contexto.TemCFOP5929);
    EXPECT_EQ(p.nfe.Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
    // idDest=2 and the differing states are overridden to internal.
    EXPECT_EQ(p.nfe.Ide.idDest, TpcnDestinoOperacao::doInterna);
    EXPECT_EQ(p.nfe.Ide.indPres, TpcnPresencaComprador::pcPresencial);
    EXPECT_EQ(p.nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
    EXPECT_EQ(p.nfe.Transp.Transporta.xNome, "");
}

// CFOP 5929 makes the sale in person whatever indPres says, so an
// intermediary written for a remote sale is refused as for an in-person one,
// naming the item that makes it so.
TEST(ReadAll, Cfop5929TakesNoIntermediary) {
    // itens ends with the second item's CFOP key left open, so each case appends its own code.
    const std::string itens = "[DadosNota]\nnum_itens_na_nota=2\n"
                              "[det nItem=1]\nCFOP=5102\n[det nItem=2]\nCFOP=";
    const std::string intermediario = "indPres=2\nindIntermed=1\ninfIntermed_CNPJ=99888777000166\n";
    const struct {
        std::string pedido, recusa;
    } casos[] = {
        {kIde + intermediario + itens + "5929\n",
         "[ide] indIntermed: '1' não combina com [det nItem=2] CFOP: '5929' (com o CFOP 5929 a "
         "venda é presencial, indPres 1, e só há intermediador com indPres 2, 3, 4 ou 9)"},
        {kIde + "indPres=9\nindIntermed=01\n" + itens + "5929\n",
         "[ide] indIntermed: '01' não combina com [det nItem=2] CFOP: '5929' (com o CFOP 5929 a "
         "venda é presencial, indPres 1, e só há intermediador com indPres 2, 3, 4 ou 9)"},
        // Without CFOP 5929, or without an intermediary, the request is read.
        {kIde + intermediario + itens + "6102\n", ""},
        {kIde + "indPres=2\nindIntermed=0\n" + itens + "5929\n", ""},
    };
    // An empty recusa means the request must read without error; otherwise the message must match
    // exactly.
    for (const auto &c : casos) {
        PedidoLido p(c.pedido);
        try {
            p.LerTudo();
            EXPECT_EQ(c.recusa, "") << c.pedido << ": lido sem erro";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.recusa) << c.pedido;
        }
    }
}

} // namespace
} // namespace orvo
