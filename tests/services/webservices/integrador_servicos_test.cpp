// What each NF-e service hands a linked fiscal integrator (component, method
// with the homologation mark, parameters), caught at the moment of the
// transmission, and the NF-e rule: the link is set aside while an NF-e call
// transmits and is back afterwards, also when the transmission fails.

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "security/integrator/orvo_integrador.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// The integrator as the transmission found it.
struct Retrato {
    bool vinculado = false;
    std::string componente;
    std::string metodo;
    std::map<std::string, std::string> parametros;

    std::string valor(const std::string &nome) const {
        const auto it = parametros.find(nome);
        return it == parametros.end() ? "<ausente>" : it->second;
    }
};

class IntegradorNosServicos : public ::testing::Test {
protected:
    IntegradorNosServicos() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Arquivos().Salvar = false;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        cfg.WebServices().SetTentativas(1);
        std::filesystem::create_directories(c.pasta().caminho() / "in");
        std::filesystem::create_directories(c.pasta().caminho() / "out");
        integrador.SetPastaInput(c.pasta().texto() + "in");
        integrador.SetPastaOutput(c.pasta().texto() + "out");
        c.nfe.SetIntegrador(&integrador);
        c.nfe.WebServices().SetEsperar([](unsigned) {});
        // The transport fails once the integrator was photographed, so no
        // service gets further than its transmission.
        c.nfe.OnTransmit = [this](const std::string &, const std::string &, const std::string &,
                                  const std::string &, std::string &, int &, int &interno) {
            Retrato r;
            r.vinculado = c.nfe.UsaIntegrador();
            r.componente = integrador.NomeComponente;
            r.metodo = integrador.NomeMetodo;
            for (int i = 0; i < integrador.Parametros.Count(); ++i)
                r.parametros[integrador.Parametros.Names(i)] =
                    integrador.Parametros.ValueFromIndex(i);
            retratos.push_back(r);
            interno = 1;
        };
    }

    // Runs the call (which fails at its transmission) and returns what the
    // first transmission saw.
    Retrato Chamar(const std::function<void()> &chamada) {
        retratos.clear();
        std::string falha;
        try {
            chamada();
        } catch (const std::exception &e) {
            falha = e.what();
        }
        EXPECT_FALSE(falha.empty());
        EXPECT_TRUE(c.nfe.UsaIntegrador());
        EXPECT_EQ(c.nfe.Integrador(), &integrador);
        EXPECT_FALSE(retratos.empty()) << falha;
        return retratos.empty() ? Retrato{} : retratos.front();
    }

    void Modelo(TpcnModeloDF modelo) { c.nfe.Configuracoes().Geral().SetModeloDF(modelo); }

    TOrvoIntegrador integrador;
    ComponenteDeTeste c;
    std::vector<Retrato> retratos;
};

TEST_F(IntegradorNosServicos, MetodoEParametrosDeCadaServico) {
    const std::string chave = events_test::Chave(65, 1, 10);
    struct Caso {
        const char *nome;
        std::function<void()> chamada;
        const char *metodo;
    };
    auto &ws = c.nfe.WebServices();
    const Caso casos[] = {
        {"status", [&] { ws.StatusServico().Executar(); }, "HNfeStatusServico2Soap12"},
        {"recibo",
         [&] {
             ws.Recibo().SetRecibo("351000000000001");
             ws.Recibo().Executar();
         },
         "HNfeRetAutorizacaoLote12"},
        {"retorno do lote",
         [&] {
             ws.Retorno().SetRecibo("351000000000001");
             ws.Retorno().Executar();
         },
         "HNfeRetAutorizacaoLote12"},
        {"consulta", [&] { c.nfe.Consultar(chave); }, "HNfeConsulta2Soap12"},
        {"inutilização",
         [&] { c.nfe.Inutilizar("11222333000181", "Numeracao pulada por erro", 26, 1, 5, 6); },
         "HNfeInutilizacao2Soap12"},
        {"cadastro",
         [&] {
             ws.ConsultaCadastro().SetCNPJ("11222333000181");
             ws.ConsultaCadastro().Executar();
         },
         "HCadConsultaCadastro2Soap12"},
    };
    Modelo(TpcnModeloDF::moNFCe);
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Retrato r = Chamar(caso.chamada);
        EXPECT_TRUE(r.vinculado);
        EXPECT_EQ(r.componente, "NFCE");
        EXPECT_EQ(r.metodo, caso.metodo);
        EXPECT_EQ(r.valor("versaoDados"), "4.00");
        EXPECT_EQ(r.parametros.count("cUF"), 1u);
        EXPECT_EQ(r.parametros.count("NumeroNFCe"), 0u);
    }
}

TEST_F(IntegradorNosServicos, ProducaoSemMarcaENFeSemIntegradorNaTransmissao) {
    struct Caso {
        TpcnModeloDF modelo;
        TpcnTipoAmbiente ambiente;
        bool vinculado;
        const char *componente;
        const char *metodo;
    };
    for (const Caso &caso : {
             Caso{TpcnModeloDF::moNFCe, TpcnTipoAmbiente::taProducao, true, "NFCE",
                  "NfeStatusServico2Soap12"},
             Caso{TpcnModeloDF::moNFCe, TpcnTipoAmbiente::taHomologacao, true, "NFCE",
                  "HNfeStatusServico2Soap12"},
             Caso{TpcnModeloDF::moNFe, TpcnTipoAmbiente::taHomologacao, false, "NFE",
                  "HNfeStatusServico2Soap12"},
         }) {
        SCOPED_TRACE(caso.componente + std::string(" ") + TipoAmbienteParaCodigo(caso.ambiente));
        Modelo(caso.modelo);
        c.nfe.Configuracoes().WebServices().Ambiente = caso.ambiente;
        const Retrato r = Chamar([&] { c.nfe.WebServices().StatusServico().Executar(); });
        EXPECT_EQ(r.vinculado, caso.vinculado);
        EXPECT_EQ(r.componente, caso.componente);
        EXPECT_EQ(r.metodo, caso.metodo);
        EXPECT_EQ(r.valor("cUF"), "35");
    }
}

TEST_F(IntegradorNosServicos, LoteECancelamentoLevamOsDadosDoPrimeiroDocumento) {
    Modelo(TpcnModeloDF::moNFCe);
    NotaFiscal &nota = c.AdicionarNFCe();
    nota.NFe().Ide.nNF = 31;
    nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nota.Assinar();
    const TNFe &nfe = nota.NFe();
    ASSERT_EQ(nfe.infNFe.ID.size(), 47u);

    const auto conferir = [&](const Retrato &r, const char *metodo) {
        EXPECT_EQ(r.metodo, metodo);
        EXPECT_EQ(r.componente, "NFCE");
        EXPECT_EQ(r.valor("versaoDados"), "4.00");
        EXPECT_EQ(r.valor("NumeroNFCe"), onlyDigits(nfe.infNFe.ID));
        EXPECT_EQ(r.valor("DataHoraNFCeGerado"), formatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
        EXPECT_EQ(r.valor("ValorNFCe"), nfe.Total.ICMSTot.vNF.Format(2, '.'));
    };
    {
        SCOPED_TRACE("lote");
        conferir(Chamar([&] { c.nfe.Enviar(4, false, true); }), "HNfeAutorizacaoLote12");
    }
    {
        SCOPED_TRACE("cancelamento");
        TInfEvento &ev = c.nfe.EventoNFe().Evento.New().InfEvento;
        ev.tpEvento = TpcnTpEvento::teCancelamento;
        ev.chNFe = nota.NumID();
        ev.dhEvento = nfe.Ide.dEmi;
        ev.detEvento.nProt = "135260000000001";
        ev.detEvento.xJust = "Cancelamento de teste por erro de digitacao";
        conferir(Chamar([&] { c.nfe.EnviarEvento(2); }), "HRecepcaoEvento");
    }
    {
        SCOPED_TRACE("carta de correção: só o método");
        c.nfe.EventoNFe().Evento.Clear();
        TInfEvento &ev = c.nfe.EventoNFe().Evento.New().InfEvento;
        ev.tpEvento = TpcnTpEvento::teCCe;
        ev.chNFe = nota.NumID();
        ev.dhEvento = nfe.Ide.dEmi;
        ev.detEvento.xCorrecao = "Correcao do endereco do destinatario";
        const Retrato r = Chamar([&] { c.nfe.EnviarEvento(3); });
        EXPECT_EQ(r.metodo, "HRecepcaoEvento");
        EXPECT_EQ(r.parametros.count("NumeroNFCe"), 0u);
    }
}

TEST_F(IntegradorNosServicos, VinculoVoltaMesmoQuandoONFeFalha) {
    Modelo(TpcnModeloDF::moNFe);
    // Without the hook the NF-e goes to the authority's address, and there
    // is none listening: the transmission itself fails.
    c.nfe.OnTransmit = nullptr;
    const std::string tabela = c.pasta().texto() + "servicos.ini";
    {
        std::ofstream ini(tabela);
        ini << "[NFe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:1/status\n";
    }
    c.nfe.Configuracoes().Arquivos().SetIniServicos(tabela);
    c.nfe.Configuracoes().WebServices().SetTimeOut(2000);
    EXPECT_ANY_THROW(c.nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(c.nfe.Integrador(), &integrador);
    // Nothing was written for the integrator.
    const auto entrada = c.pasta().caminho() / "in";
    EXPECT_TRUE(!std::filesystem::exists(entrada) || std::filesystem::is_empty(entrada));
}

// Steady time that runs on every wait, so the integrator's deadline passes
// at once.
class TempoQueCorre final : public IntegratorTimer {
public:
    std::chrono::steady_clock::time_point now() override { return agora_; }
    void sleep(std::chrono::milliseconds d) override { agora_ += d; }

private:
    std::chrono::steady_clock::time_point agora_{};
};

TEST_F(IntegradorNosServicos, IntegradorQueNaoRespondeDeixaOResultadoIncerto) {
    Modelo(TpcnModeloDF::moNFCe);
    c.nfe.OnTransmit = nullptr;
    TempoQueCorre tempo;
    integrador.SetTimer(tempo);
    auto &status = c.nfe.WebServices().StatusServico();
    EXPECT_THROW(status.Executar(), EOrvoDFeException);
    // The command was handed over: whether the authority got it is unknown.
    EXPECT_TRUE(integrador.ErroTimeout());
    EXPECT_TRUE(status.RespostaIncerta());
    EXPECT_NE(status.MotivoIncerteza().find("Sem Resposta do Integrador"), std::string::npos)
        << status.MotivoIncerteza();
}

} // namespace
} // namespace orvo
