/*
 * Shared helpers for the processed-invoice tests: signed test invoices, reading a DigestValue,
 * verifying signatures with xmlsec1, and one temporary folder per test. NotaAssinada loads the
 * one-item fixture, replaces its Id, nNF and cDV with the values of ChaveDaNota(numero), and only
 * then signs infNFe, because the signature covers those fields. PastaTemporaria names each folder
 * after the process id and a shared atomic counter, so folders made by separate objects or by
 * parallel test processes do not share a path.
 */
#include "services/processed/processed_test_support.h"

#include "model/validation/access_key.h"
#include "platform/types/datetime.h"
#include "platform/util/files.h"
#include "services/events/events_test_support.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace orvo::processed_test {

namespace {

// Only the first occurrence is replaced. If the pattern is missing, a non-fatal failure is
// recorded and the text is returned unchanged, so a changed fixture shows up as a test failure.
std::string TrocarPrimeiro(std::string texto, const std::string &de, const std::string &para) {
    const auto pos = texto.find(de);
    EXPECT_NE(pos, std::string::npos) << de;
    if (pos != std::string::npos)
        texto.replace(pos, de.size(), para);
    return texto;
}

// Shared by every PastaTemporaria in the process. It is atomic so that concurrent constructions
// get distinct numbers.
std::atomic<int> contador{0};

} // namespace

std::string ChaveDaNota(int numero) {
    return MontarChaveAcesso(35, EncodeDate(2026, 12, 12), events_test::kCnpjEmitente, 1, numero, 1,
                             12345678, 55);
}

std::string NotaAssinada(int numero) {
    const std::string chave = ChaveDaNota(numero);
    std::string nota = events_test::Fixture("signer", "nfe-1-item.xml");
    nota = TrocarPrimeiro(nota, "Id=\"NFe35261211222333000181550010000000011123456788\"",
                          "Id=\"NFe" + chave + "\"");
    nota = TrocarPrimeiro(nota, "<nNF>1</nNF>", "<nNF>" + std::to_string(numero) + "</nNF>");
    // The check digit is the last of the 44 key digits, at index 43.
    nota = TrocarPrimeiro(nota, "<cDV>8</cDV>", "<cDV>" + chave.substr(43) + "</cDV>");
    auto ssl = events_test::FacadeDeTeste();
    return ssl->Assinar(nota, "NFe", "infNFe");
}

std::string DigestValue(const std::string &assinado) {
    const auto inicio = assinado.find("<DigestValue>");
    const auto fim = assinado.find("</DigestValue>");
    if (inicio == std::string::npos || fim == std::string::npos)
        return {};
    // 13 is the length of "<DigestValue>". Only the first DigestValue in the text is taken.
    return assinado.substr(inicio + 13, fim - inicio - 13);
}

int VerificarNFeComXmlsec(const std::string &xml, std::string &saida) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta.Gravar("nfe.xml", xml);
    // --id-attr:Id infNFe tells xmlsec1 that infNFe's Id attribute is what the signature reference
    // points to.
    const auto resultado = orvo::testing::runCommand({"xmlsec1", "--verify", "--trusted-pem",
                                                      orvo::testing::testRootCa().certPem.string(),
                                                      "--id-attr:Id", "infNFe", arquivo});
    saida = resultado.out + resultado.err;
    return resultado.exitCode;
}

PastaTemporaria::PastaTemporaria()
    : caminho_(std::filesystem::temp_directory_path() /
               ("orvo-processado-" + std::to_string(getpid()) + "-" + std::to_string(contador++))) {
    // Clears anything left at this path by an earlier run that had the same pid and counter.
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code erro;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(caminho_, erro);
}

std::string PastaTemporaria::Gravar(const std::string &nome, const std::string &conteudo) const {
    const auto caminho = caminho_ / nome;
    writeFile(caminho, conteudo);
    return caminho.string();
}

} // namespace orvo::processed_test
