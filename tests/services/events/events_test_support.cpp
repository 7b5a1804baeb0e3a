/*
 * Helpers for the event tests: they build valid access keys, make a signing facade with the
 * taxpayer test certificate, and split an envEvento text into its evento elements so each can be
 * signed in place. They also check one signed evento with the external xmlsec1 tool through a
 * temporary file, and find schema and fixture files. Eventos supplies the pieces that
 * AssinarCadaEvento signs one by one. A single element taken from the signed text is what
 * VerificarComXmlsec expects.
 */
#include "services/events/events_test_support.h"

#include "model/validation/access_key.h"
#include "platform/types/datetime.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orvo::events_test {

// State 35, the emission date, emission form 1 and numeric code 12345678 are fixed. Only the
// model, series, number and document vary, so the same arguments always give the same key.
std::string Chave(int modelo, int serie, int numero, const std::string &documento) {
    return MontarChaveAcesso(35, EncodeDate(2024, 5, 10), documento, serie, numero, 1, 12345678,
                             modelo);
}

// Uses OpenSSL for the cryptography and libxml2 for the XML signature, then loads the PFX file and
// password of the shared test certificate.
std::unique_ptr<TDFeSSL> FacadeDeTeste() {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    const auto &certificado = orvo::testing::testTaxpayerCertificate();
    ssl->SetArquivoPFX(certificado.pfx.string());
    ssl->SetSenha(certificado.password);
    return ssl;
}

// The search text "<evento " needs the trailing space, so tags such as "<eventos" do not match.
// Each element ends at the first "</evento>" after its start. An unterminated element stops the
// scan and returns what was found so far.
std::vector<std::string> Eventos(const std::string &envEvento) {
    std::vector<std::string> eventos;
    const std::string fim = "</evento>";
    for (auto inicio = envEvento.find("<evento "); inicio != std::string::npos;
         inicio = envEvento.find("<evento ", inicio + 1)) {
        const auto final = envEvento.find(fim, inicio);
        if (final == std::string::npos)
            break;
        eventos.push_back(envEvento.substr(inicio, final + fim.size() - inicio));
    }
    return eventos;
}

// Each evento is signed with "evento" as the element to sign and "infEvento" as the referenced
// element. The first occurrence of the unsigned text in the result is then replaced with the
// signed text, so the surrounding envEvento markup stays as it was.
std::string AssinarCadaEvento(TDFeSSL &ssl, const std::string &envEvento) {
    std::string resultado = envEvento;
    for (const std::string &evento : Eventos(envEvento)) {
        const std::string assinado = ssl.Assinar(evento, "evento", "infEvento");
        resultado.replace(resultado.find(evento), evento.size(), assinado);
    }
    return resultado;
}

// The process id and a static atomic counter make each temporary file name unique, both across
// calls and across processes running at the same time.
int VerificarComXmlsec(const std::string &eventoAssinado, std::string &saida) {
    static std::atomic<int> contador{0};
    const auto arquivo =
        orvo::testing::testCertificatesDir() /
        ("evento-" + std::to_string(getpid()) + "-" + std::to_string(contador++) + ".xml");
    {
        // The stream is binary so the signed bytes are written unchanged. The enclosing scope
        // closes the stream, flushing the file, before xmlsec1 reads it.
        std::ofstream out(arquivo, std::ios::binary);
        out << eventoAssinado;
    }
    // The option "--id-attr:Id infEvento" declares the Id attribute of infEvento as an XML ID.
    // Without it the "#..." reference of the signature could not be resolved. Trust rests only on
    // the test root CA certificate.
    const auto resultado = orvo::testing::runCommand(
        {"xmlsec1", "--verify", "--trusted-pem", orvo::testing::testRootCa().certPem.string(),
         "--id-attr:Id", "infEvento", arquivo.string()});
    // Standard output and standard error are joined so the caller sees every message the tool
    // printed.
    saida = resultado.out + resultado.err;
    std::filesystem::remove(arquivo);
    return resultado.exitCode;
}

std::string Schema(const std::string &nome) {
    // ORVO_SCHEMAS_DIR is a build-time macro. The name is appended after a "/".
    return std::string(ORVO_SCHEMAS_DIR) + "/" + nome;
}

std::string DetEventoComoDocumento(const std::string &evento) {
    const auto inicio = evento.find("<detEvento");
    const auto fim = evento.find("</detEvento>");
    if (inicio == std::string::npos || fim == std::string::npos)
        return {};
    // 12 is the length of "</detEvento>", so the closing tag is kept. Only the first detEvento of
    // the text is taken.
    std::string det = evento.substr(inicio, fim + 12 - inicio);
    // Offset 10 is just after the 10 characters of "<detEvento". The namespace attribute therefore
    // comes first, before any existing attributes such as versao.
    det.insert(10, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    return det;
}

std::string Fixture(const std::string &pasta, const std::string &nome) {
    // The path is ORVO_FIXTURES_DIR/pasta/nome, and its contents are returned as read.
    return orvo::testing::readTestFile(std::filesystem::path(ORVO_FIXTURES_DIR) / pasta / nome);
}

TTimeZoneConf FusoDoEstado() {
    // The tzPCN mode is the one the event fixture uses so that each state's offset drives the
    // dhEvento texts.
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    return conf;
}

} // namespace orvo::events_test
