#pragma once
// Builders and checks shared by the event tests: access keys, a facade with
// the taxpayer test certificate, per-evento signing, the independent
// signature check and the official schemas.

#include "security/ssl_facade.h"
#include "services/events/env_evento.h"

#include <memory>
#include <string>
#include <vector>

namespace orvo::events_test {

inline constexpr const char *kCnpjEmitente = "11222333000181";

// A valid access key of state 35, May 2024, issuer kCnpjEmitente unless
// another document is given, emission form 1 and numeric code 12345678.
std::string Chave(int modelo, int serie, int numero, const std::string &documento = kCnpjEmitente);

// A facade on the OpenSSL back-end with the taxpayer test certificate.
std::unique_ptr<TDFeSSL> FacadeDeTeste();

// The evento elements of an envEvento text, each as it stands.
std::vector<std::string> Eventos(const std::string &envEvento);

// The envEvento text with each evento signed on its own through the facade.
std::string AssinarCadaEvento(TDFeSSL &ssl, const std::string &envEvento);

// Runs `xmlsec1 --verify` over one signed evento, trusting the test root CA.
// Returns the exit code; the tool's output goes into `saida`.
int VerificarComXmlsec(const std::string &eventoAssinado, std::string &saida);

// Path of a schema file of ./schemas.
std::string Schema(const std::string &nome);

// The detEvento element of an evento text as a document of its own, in the
// NF-e namespace; empty when there is none.
std::string DetEventoComoDocumento(const std::string &evento);

// A fixture file under tests/fixtures/<pasta>/.
std::string Fixture(const std::string &pasta, const std::string &nome);

// The setting that gives each state its official offset.
TTimeZoneConf FusoDoEstado();

} // namespace orvo::events_test
