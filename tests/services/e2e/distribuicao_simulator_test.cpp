// The document distribution against the authority simulator over TLS with
// the client certificate. The taxpayer of the test certificate issues an
// invoice to itself, corrects it and acknowledges it as recipient, so that the
// national environment holds the four kinds of document for it: the invoice
// summary, the event summary, the processed invoice and the processed event.
// NSUs start above 32 bits.

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/notas_limpas.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_servicos::ComponenteDeTeste;

// Runs the component's distribution queries (by last NSU, by one NSU and by key) against one
// simulator that the whole suite shares. SetUpTestSuite seeds it once. A separate component sends
// an invoice addressed to kCnpj, a correction letter and a recipient acknowledgement, and then a
// transport document of another family is seeded for the same taxpayer. Each test gets a fresh
// component from the constructor, which downloads into its own folder split by CNPJ and records
// every log line. Item finds one document of the last answer by schema, and Arquivos lists what
// really reached the disk so it can be compared with ListaArqs.
constexpr const char *kCnpj = "11222333000181";
// Start of the simulator's NSU numbering. 3000000000 is above the signed 32-bit maximum of
// 2147483647, so it is held in a long long.
constexpr long long kNSUInicial = 3000000000LL;

// Reads the whole file in binary mode, so the XML handed to the validator keeps its bytes as
// written.
std::string LerArquivo(const fs::path &caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

// Every regular file below a folder.
std::vector<std::string> Arquivos(const fs::path &pasta) {
    std::vector<std::string> nomes;
    // A folder never created yields an empty list instead of letting the directory iterator throw.
    if (!fs::exists(pasta))
        return nomes;
    for (const auto &entrada : fs::recursive_directory_iterator(pasta))
        if (entrada.is_regular_file())
            nomes.push_back(entrada.path().string());
    // Sorted so the result can be compared with a sorted ListaArqs whatever the iteration order.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

class DistribuicaoNoSimulador : public ::testing::Test {
protected:
    // Runs once before all tests. A failing ASSERT_TRUE returns from this function and leaves the
    // later seeding steps undone.
    static void SetUpTestSuite() {
        // Heap-held because it is static and must outlive every test's component.
        // TearDownTestSuite deletes it.
        sim = new testing::AuthoritySimulator();
        // Called before any document is sent, so the numbering start applies to all seeded
        // documents.
        sim->startNsu(kNSUInicial);
        // A throwaway component that only seeds the simulator; the tests never read its state.
        ComponenteDeTeste emissor;
        Configurar(emissor);
        NotaFiscal &nota = emissor.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = 901;
        // The recipient is the issuer's own CNPJ, so kCnpj is the party of interest both as issuer
        // and as recipient.
        nota.NFe().Dest.CNPJCPF = kCnpj;
        // Batch 1, sent synchronously. The key is copied only after this send succeeded.
        ASSERT_TRUE(emissor.nfe.Enviar(1, false, true));
        // Heap string with the same static lifetime as sim; every test reads the key through it.
        chave = new std::string(nota.NumID());

        TInfEvento &cce = emissor.nfe.CartaCorrecao().CCe().Evento.New().InfEvento;
        cce.chNFe = *chave;
        cce.CNPJ = kCnpj;
        cce.dhEvento = AgoraNoFusoConfigurado(emissor.nfe.Configuracoes(), DefaultClock(), "SP");
        // First correction of this invoice, hence sequence 1, which is the 01 the expected file
        // names end in.
        cce.nSeqEvento = 1;
        cce.detEvento.xCorrecao = "Correcao do endereco do destinatario";
        ASSERT_TRUE(emissor.nfe.EnviarCartaCorrecao(2));

        // Empties the event list so that batch 3 carries only the acknowledgement.
        emissor.nfe.EventoNFe().Evento.Clear();
        TInfEvento &ciencia = emissor.nfe.EventoNFe().Evento.New().InfEvento;
        ciencia.chNFe = *chave;
        ciencia.CNPJ = kCnpj;
        ciencia.SetcOrgao(91);
        ciencia.tpEvento = TpcnTpEvento::teManifDestCiencia;
        ciencia.dhEvento =
            AgoraNoFusoConfigurado(emissor.nfe.Configuracoes(), DefaultClock(), "SP");
        ciencia.nSeqEvento = 1;
        ASSERT_TRUE(emissor.nfe.EnviarEvento(3));
        // A transport document of the same taxpayer: another family.
        sim->command("seed", std::string(R"({"other_family":{"cnpj":")") + kCnpj + "\"}}");
    }

    // Both pointers are reset after delete so nothing refers to the freed objects.
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
        delete chave;
        chave = nullptr;
    }

    // Used both by the seeding component and by each test's component, so both reach the same
    // simulator with the same settings.
    static void Configurar(ComponenteDeTeste &componente) {
        auto &cfg = componente.nfe.Configuracoes();
        teste_servicos::ConfigurarParaSimulador(cfg, *sim);
        cfg.Geral().ValidarDigest = false;
    }

    // Runs before each test, after SetUpTestSuite has created sim, which Configurar dereferences.
    DistribuicaoNoSimulador() {
        Configurar(c);
        auto &arquivos = c.nfe.Configuracoes().Arquivos();
        // With SepararPorCNPJ the files land under Baixados()/kCnpj, the raiz the first test
        // builds its expected paths from.
        arquivos.DownloadDFe.PathDownload = Baixados().string() + "/";
        arquivos.SepararPorCNPJ = true;
        arquivos.AdicionarLiteral = true;
        // Salvar and SalvarEvento both start on; the second test changes them per case.
        arquivos.Salvar = true;
        arquivos.SalvarEvento = true;
        // Keeps every log line in order so tests can count warnings; the flag argument is left
        // untouched.
        c.nfe.OnGerarLog = [this](const std::string &linha, bool &) { log.push_back(linha); };
    }

    fs::path Baixados() const { return c.pasta().caminho() / "baixados"; }
    TDistribuicaoDFe &Servico() { return c.nfe.WebServices().DistribuicaoDFe(); }
    // Reflects the answer of the last query made through Servico.
    const TdocZipCollection &Documentos() { return Servico().retDistDFeInt().docZip(); }

    // The item of a schema in the last answer.
    const TdocZipCollectionItem *Item(TSchemaDFe schema) {
        // Returns the first item of that schema, or nullptr when the answer has none.
        for (const TdocZipCollectionItem &item : Documentos())
            if (item.schema == schema)
                return &item;
        return nullptr;
    }

    static testing::AuthoritySimulator *sim;
    static std::string *chave;
    ComponenteDeTeste c;
    std::vector<std::string> log;
};

testing::AuthoritySimulator *DistribuicaoNoSimulador::sim = nullptr;
std::string *DistribuicaoNoSimulador::chave = nullptr;

TEST_F(DistribuicaoNoSimulador, DesdeONSUZeroNomeiaGuardaEValidaCadaDocumento) {
    // From NSU "0" the whole history comes back. The checks below also require that the request
    // pads it to 15 zeros and that the envelope has no Header.
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0"));
    TDistribuicaoDFe &servico = Servico();
    EXPECT_EQ(servico.retDistDFeInt().cStat, 138);
    EXPECT_EQ(servico.Msg(), servico.retDistDFeInt().xMotivo);
    EXPECT_NE(servico.DadosMsg().find("<ultNSU>000000000000000</ultNSU>"), std::string::npos);
    EXPECT_EQ(servico.EnvelopeSoap().find("Header"), std::string::npos);
    EXPECT_NE(servico.EnvelopeSoap().find("<nfeDistDFeInteresse xmlns="), std::string::npos);
    // Five items: invoice summary, processed invoice, event summary, processed event and the
    // transport document.
    ASSERT_EQ(Documentos().Count(), 5);

    const fs::path raiz = Baixados() / kCnpj;
    const auto *resumo = Item(TSchemaDFe::schresNFe);
    const auto *nota = Item(TSchemaDFe::schprocNFe);
    const auto *resumoEvento = Item(TSchemaDFe::schresEvento);
    const auto *evento = Item(TSchemaDFe::schprocEventoNFe);
    const auto *outro = Item(TSchemaDFe::schprocCTe);
    // All five schemas must be present before the pointers are dereferenced.
    ASSERT_TRUE(resumo && nota && resumoEvento && evento && outro);

    const std::string pastaCiencia =
        (raiz / "Evento" / TipoEventoParaNome(TpcnTpEvento::teManifDestCiencia)).string();
    const std::string pastaCCe =
        (raiz / "Evento" / TipoEventoParaNome(TpcnTpEvento::teCCe)).string();
    // Summary and invoice are named by key under Down. Each event goes under Evento/<event type
    // name>/ and is named by event code, key and two-digit sequence.
    const std::map<std::string, std::string> esperados = {
        {resumo->NomeArq, (raiz / "Down" / (*chave + "-resNFe.xml")).string()},
        {nota->NomeArq, (raiz / "Down" / (*chave + "-nfe.xml")).string()},
        {resumoEvento->NomeArq, pastaCiencia + "/210210" + *chave + "01-resEventoNFe.xml"},
        {evento->NomeArq, pastaCCe + "/110110" + *chave + "01-procEventoNFe.xml"},
    };
    for (const auto &[obtido, esperado] : esperados)
        EXPECT_EQ(obtido, esperado);
    // The other family's document gets no file name, so it is never written.
    EXPECT_TRUE(outro->NomeArq.empty());

    std::vector<std::string> lista = servico.ListaArqs();
    std::sort(lista.begin(), lista.end());
    EXPECT_EQ(lista, Arquivos(Baixados()));
    // Only four files, because the transport document is not among them.
    ASSERT_EQ(lista.size(), 4u);

    // Each written file is checked against the schema of its own kind.
    const std::pair<const TdocZipCollectionItem *, const char *> esquemas[] = {
        {resumo, "resNFe_v1.01.xsd"},
        {nota, "procNFe_v4.00.xsd"},
        {resumoEvento, "resEvento_v1.01.xsd"},
        {evento, "procEventoNFe_v1.00.xsd"},
    };
    auto ssl = events_test::FacadeDeTeste();
    for (const auto &[item, esquema] : esquemas) {
        const std::string xml = LerArquivo(item->NomeArq);
        std::string erro;
        EXPECT_TRUE(ssl->Validar(xml, events_test::Schema(esquema), erro))
            << item->NomeArq << ": " << erro;
    }
    // Fields parsed from the unzipped documents must match what the seeding sent.
    EXPECT_EQ(resumo->resDFe.chDFe, *chave);
    EXPECT_EQ(nota->resDFe.cSitDFe, TSituacaoDFe::snAutorizado);
    EXPECT_EQ(resumoEvento->resEvento.tpEvento, TpcnTpEvento::teManifDestCiencia);
    EXPECT_EQ(evento->procEvento.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(evento->procEvento.RetinfEvento.cStat, 135);
}

TEST_F(DistribuicaoNoSimulador, SalvarESalvarEventoDecidemOQueVaiAoDisco) {
    struct Caso {
        bool salvar, salvarEvento;
        std::size_t gravados;
    };
    // Cases traced: Salvar alone writes the two invoice files, SalvarEvento alone writes nothing,
    // and both together write all four.
    const Caso casos[] = {{true, false, 2}, {false, true, 0}, {true, true, 4}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(std::to_string(caso.salvar) + "/" + std::to_string(caso.salvarEvento));
        // Clears the previous case's files so the count below covers this query only.
        fs::remove_all(Baixados());
        c.nfe.Configuracoes().Arquivos().Salvar = caso.salvar;
        c.nfe.Configuracoes().Arquivos().SalvarEvento = caso.salvarEvento;
        ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0"));
        // ListaArqs holds four names in every case, even when fewer or none were written.
        EXPECT_EQ(Servico().ListaArqs().size(), 4u);
        const std::vector<std::string> gravados = Arquivos(Baixados());
        EXPECT_EQ(gravados.size(), caso.gravados);
        // In the Salvar-only case the two files must be the invoice ones, not the events.
        if (caso.gravados == 2) {
            for (const std::string &nome : gravados)
                EXPECT_TRUE(nome.ends_with("-resNFe.xml") || nome.ends_with("-nfe.xml")) << nome;
        }
    }
}

TEST_F(DistribuicaoNoSimulador, NSUAlemDeTrintaEDoisBitsVaiEVolta) {
    // "3000000000" goes out zero-padded to 15 digits as 000003000000000.
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "3000000000"));
    EXPECT_NE(Servico().DadosMsg().find("<ultNSU>000003000000000</ultNSU>"), std::string::npos);
    const TRetDistDFeInt &ret = Servico().retDistDFeInt();
    ASSERT_EQ(ret.ultNSU.size(), 15u);
    // stoll reads the 15-digit NSU as a long long so it can be compared with kNSUInicial.
    EXPECT_GT(std::stoll(ret.ultNSU), kNSUInicial);
    ASSERT_GT(Documentos().Count(), 0);
    // The answer's ultNSU is the NSU of its last document.
    EXPECT_EQ(Documentos().Items(Documentos().Count() - 1).NSU, ret.ultNSU);

    // One NSU of those, and the key.
    const std::string segundo = Documentos().Items(1).NSU;
    // The second document's NSU is queried alone with consNSU and must come back as the single
    // document.
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorNSU(35, kCnpj, segundo));
    EXPECT_NE(Servico().DadosMsg().find("<consNSU><NSU>" + segundo + "</NSU></consNSU>"),
              std::string::npos);
    ASSERT_EQ(Documentos().Count(), 1);
    EXPECT_EQ(Documentos().Items(0).NSU, segundo);

    // By key, at least three documents of the invoice are expected.
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorChaveNFe(35, kCnpj, *chave));
    EXPECT_NE(Servico().DadosMsg().find("<consChNFe><chNFe>" + *chave + "</chNFe></consChNFe>"),
              std::string::npos);
    EXPECT_GE(Documentos().Count(), 3);
}

TEST_F(DistribuicaoNoSimulador, NadaDepoisDoUltimoNSUDaVerdadeSemArquivos) {
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0"));
    // Taken from a full query, so the next request starts at the highest NSU reported.
    const std::string maximo = Servico().retDistDFeInt().maxNSU;
    fs::remove_all(Baixados());
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, maximo));
    // Nothing lies past that NSU: status 137, no documents, no names and no files.
    EXPECT_EQ(Servico().retDistDFeInt().cStat, 137);
    EXPECT_EQ(Documentos().Count(), 0);
    EXPECT_TRUE(Servico().ListaArqs().empty());
    EXPECT_TRUE(Arquivos(Baixados()).empty());
}

TEST_F(DistribuicaoNoSimulador, ChaveComPontoPontoNaoGravaForaDaPasta) {
    // The injected fault makes the invoice keys contain "../" sequences.
    sim->fault("NFeDistribuicaoDFe", "dotdot-id");
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0"));
    const auto *resumo = Item(TSchemaDFe::schresNFe);
    const auto *nota = Item(TSchemaDFe::schprocNFe);
    ASSERT_TRUE(resumo && nota);
    // The resNFe key is exactly this relative path, which climbs three folders above Baixados.
    EXPECT_EQ(resumo->resDFe.chDFe, "../../../etc/passwd");
    EXPECT_NE(nota->resDFe.chDFe.find("../"), std::string::npos);
    EXPECT_TRUE(resumo->NomeArq.empty());
    EXPECT_TRUE(nota->NomeArq.empty());
    // One warning per rejected key, for the summary and for the processed invoice.
    const auto avisos = std::count_if(log.begin(), log.end(), [](const std::string &linha) {
        return linha.find("sem chave de acesso válida") != std::string::npos;
    });
    EXPECT_EQ(avisos, 2);
    // The events are named from digits only and still go on.
    EXPECT_EQ(Servico().ListaArqs().size(), 2u);
    // rfind(base, 0) == 0 means the name starts with base, so each listed file lies under
    // Baixados.
    const std::string base = Baixados().string() + "/";
    for (const std::string &nome : Servico().ListaArqs())
        EXPECT_EQ(nome.rfind(base, 0), 0u) << nome;
    std::vector<std::string> lista = Servico().ListaArqs();
    std::sort(lista.begin(), lista.end());
    EXPECT_EQ(Arquivos(Baixados()), lista);
    // The name the raw key would produce must not exist.
    EXPECT_FALSE(fs::exists(Baixados() / "../../../etc/passwd-resNFe.xml"));
    // Nothing may be written under the component's salvar folder either.
    EXPECT_TRUE(Arquivos(c.pasta().caminho() / "salvar").empty());
}

TEST_F(DistribuicaoNoSimulador, DocumentoAcimaDoLimiteLevantaEGuardaOsAnteriores) {
    sim->fault("NFeDistribuicaoDFe", "oversize-doczip");
    try {
        // The call must throw. Only EOrvoDFeException is caught, so any other type fails the test.
        c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0");
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        EXPECT_NE(std::string(e.what()).find("excedem o tamanho máximo"), std::string::npos)
            << e.what();
    }
    // All six items remain in the collection after the throw.
    ASSERT_EQ(Documentos().Count(), 6);
    // The earlier items keep what was read of them; the other family's has no
    // NF-e text, the oversized one nothing.
    for (int i = 0; i < 5; ++i) {
        const TdocZipCollectionItem &item = Documentos().Items(i);
        EXPECT_EQ(item.XML.empty(), item.schema == TSchemaDFe::schprocCTe) << i;
    }
    EXPECT_TRUE(Documentos().Items(5).XML.empty());
}

TEST_F(DistribuicaoNoSimulador, MotivoComTextoEscapadoVoltaComoFoiEscrito) {
    // The reason arrives escaped twice and exactly one level is undone, so "&amp;lt;b&amp;gt;"
    // comes back as "&lt;b&gt;".
    sim->fault("NFeDistribuicaoDFe", "cstat", 1, "after",
               R"("cStat":138,"xMotivo":"Nada &amp;lt;b&amp;gt; aqui")");
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0"));
    EXPECT_EQ(Servico().retDistDFeInt().xMotivo, "Nada &lt;b&gt; aqui");
    // The altered reason leaves the five documents unaffected.
    EXPECT_EQ(Documentos().Count(), 5);
}

TEST_F(DistribuicaoNoSimulador, RecusaLevantaComOMotivo) {
    sim->fault("NFeDistribuicaoDFe", "cstat", 1, "before",
               R"("cStat":589,"xMotivo":"Rejeição: NSU informado superior ao maior NSU")");
    try {
        c.nfe.DistribuicaoDFePorUltNSU(35, kCnpj, "0");
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        // The exception text is the reason alone, with no status prefix.
        EXPECT_EQ(std::string(e.what()), "Rejeição: NSU informado superior ao maior NSU");
    }
    // The component returns to idle even though the call threw.
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

} // namespace
} // namespace orvo
