/*
 * Test doubles shared by the frame tests. FakeFacade stands in for the security back-end: each
 * setter forwards to one private recorder, which either throws for a refused value or appends a
 * Name=value line. Its certificate, signing and sending calls return values or raise errors chosen
 * through public fields. PastaTemporaria owns a uniquely named folder for the lifetime of a test.
 * ComponenteTeste builds a TOrvoDFe over a new FakeFacade and keeps a typed pointer to it, so
 * tests can set the fake's fields and read what the component forwarded.
 */
#pragma once
// A recording security facade and a test component for the frame tests.

#include "platform/exceptions.h"
#include "security/config/configuracoes_nfe.h"
#include "security/frame/orvo_dfe.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvo::testing {

// Records every forwarded setting as "Name=value"; refuses the values listed
// in `recusar` by raising, as a facade without that back-end would.
class FakeFacade final : public FrameSecurityFacade {
public:
    // Recorded settings in call order, each as Name=value.
    std::vector<std::string> chamadas;
    // Exact Name=value lines to refuse; a refused setting is never recorded.
    std::vector<std::string> recusar;
    // CNPJ reported for the certificate; left empty, CertCNPJ throws as if no certificate were
    // loaded.
    std::string cnpj;
    TDateTime dataVenc = 0;
    // Counts reads of the CNPJ and of the expiry date, so a test can tell whether the certificate
    // was consulted.
    int certLido = 0;
    // When not empty, Assinar throws with this text instead of signing.
    std::string erroAssinar;

    void SetURLPFX(const std::string &v) override { grava("URLPFX", v); }
    void SetArquivoPFX(const std::string &v) override { grava("ArquivoPFX", v); }
    void SetDadosPFX(const std::string &v) override { grava("DadosPFX", v); }
    void SetNumeroSerie(const std::string &v) override { grava("NumeroSerie", v); }
    void SetSenha(const std::string &v) override { grava("Senha", v); }
    void SetProxyHost(const std::string &v) override { grava("ProxyHost", v); }
    void SetProxyPort(const std::string &v) override { grava("ProxyPort", v); }
    void SetProxyUser(const std::string &v) override { grava("ProxyUser", v); }
    void SetProxyPass(const std::string &v) override { grava("ProxyPass", v); }
    // Numbers and flags are turned into text, booleans as 1 or 0 and enums through enumName, so
    // every setting is checked against `recusar` in the same way.
    void SetTimeOut(int v) override { grava("TimeOut", std::to_string(v)); }
    void SetTimeOutPorThread(bool v) override { grava("TimeOutPorThread", v ? "1" : "0"); }
    void SetSSLType(TSSLType v) override { grava("SSLType", std::string(enumName(v))); }
    void SetArquivoCA(const std::string &v) override { grava("ArquivoCA", v); }
    void SetSSLCryptLib(TSSLCryptLib v) override { grava("SSLCryptLib", std::string(enumName(v))); }
    void SetSSLHttpLib(TSSLHttpLib v) override { grava("SSLHttpLib", std::string(enumName(v))); }
    void SetSSLXmlSignLib(TSSLXmlSignLib v) override {
        grava("SSLXmlSignLib", std::string(enumName(v)));
    }
    void SetNameSpaceURI(const std::string &v) override { grava("NameSpaceURI", v); }
    std::string CertCNPJ() override {
        ++certLido;
        if (cnpj.empty())
            throw EOrvoDFeException("Certificado não informado.");
        return cnpj;
    }
    TDateTime CertDataVenc() override {
        ++certLido;
        return dataVenc;
    }
    std::string Assinar(const std::string &xml, const std::string &, const std::string &,
                        const std::string &, const std::string &, const std::string &,
                        const std::string &, const std::string &) override {
        if (!erroAssinar.empty())
            throw EOrvoDFeException(erroAssinar);
        // Signing only wraps the input in <assinado>, so a test can see the exact text that was
        // passed.
        return "<assinado>" + xml + "</assinado>";
    }
    // Any transmission through this fake throws, so tests over it must stop before sending or send
    // another way.
    std::string Enviar(const std::string &, const std::string &, const std::string &,
                       const std::string &, const std::string &, bool) override {
        throw EOrvoDFeException("Enviar não esperado no teste");
    }
    // No transfer ever happens here, so both codes are zero and the result is NaoEnviado.
    int HTTPResultCode() const override { return 0; }
    int InternalErrorCode() const override { return 0; }
    ResultadoTransporte Resultado() const override { return ResultadoTransporte::NaoEnviado; }

    // Linear search for an exact line; the first match returns, so duplicate lines do no harm.
    bool recebeu(const std::string &linha) const {
        for (const auto &c : chamadas)
            if (c == linha)
                return true;
        return false;
    }

private:
    // Refusal is checked before recording, so a throwing setter leaves `chamadas` unchanged.
    void grava(const std::string &nome, const std::string &valor) {
        const std::string linha = nome + "=" + valor;
        for (const auto &r : recusar)
            if (r == linha)
                throw EOrvoDFeException("Valor recusado: " + linha);
        chamadas.push_back(linha);
    }
};

// A fresh folder under the system's temporary folder, removed afterwards.
class PastaTemporaria {
public:
    // mkdtemp replaces the six X's in place in the string's own buffer and creates the folder, so
    // the name is unique. A null return means the folder could not be made.
    PastaTemporaria() {
        std::string modelo =
            (std::filesystem::temp_directory_path() / "orvo-frame-XXXXXX").string();
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp");
        caminho_ = modelo;
    }
    // Uses the error_code overload so that a cleanup failure never throws from the destructor.
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    // Not copyable, since two copies would both delete the same folder.
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;
    const std::filesystem::path &caminho() const { return caminho_; }
    // The folder as text with a trailing "/".
    std::string texto() const { return caminho_.string() + "/"; }

private:
    std::filesystem::path caminho_;
};

// An NF-e flavoured component over the fake facade.
class ComponenteTeste : public TOrvoDFe {
public:
    // Delegates so the fake is created before the base class, which takes ownership of it.
    explicit ComponenteTeste(std::string nomeSchema = "")
        : ComponenteTeste(std::make_unique<FakeFacade>(), std::move(nomeSchema)) {}

    // The cast is valid because the factory this class passes to the base builds a
    // TConfiguracoesNFe.
    TConfiguracoesNFe &ConfNFe() { return static_cast<TConfiguracoesNFe &>(Configuracoes()); }
    FakeFacade &Fake() { return *fake_; }

    // Only the status service has a schema name, the one given to the constructor; every other
    // service gets an empty name.
    std::string NomeSchemaDoServico(const std::string &servico) override {
        return servico == "NfeStatusServico" ? nomeSchema_ : std::string();
    }
    std::string GetNomeModeloDFe() override { return "NFe"; }
    std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }

private:
    ComponenteTeste(std::unique_ptr<FakeFacade> fake, std::string nomeSchema)
        : TOrvoDFe([](TOrvoDFe &d) { return std::make_unique<TConfiguracoesNFe>(&d); },
                   "http://www.portalfiscal.inf.br/nfe", std::move(fake)),
          nomeSchema_(std::move(nomeSchema)) {
        // Recovers the fake from the facade the base class now owns and drops any calls recorded
        // during construction, so tests see only their own.
        fake_ = static_cast<FakeFacade *>(&SSL());
        fake_->chamadas.clear();
    }
    // Non-owning; the base class owns the fake for the component's lifetime.
    FakeFacade *fake_ = nullptr;
    std::string nomeSchema_;
};

} // namespace orvo::testing
