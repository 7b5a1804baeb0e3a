/*
 * Test doubles and helpers for the engine tests, wired together by MotorDeTeste. MotorDeTeste
 * builds a TProcessoNFe from a component set up with the test certificate and the homologation
 * environment, a fixed clock, and either fake or real printers. It then applies settings that
 * point at its own folders. HostFalso stands in for the viewer run: it records each request and
 * returns either a preset result or a small PDF that it writes itself. AutoridadeRoteirizada takes
 * over the component's transmission so that scripted SOAP replies, such as those
 * RespostaAutorizacao builds from the sent envelope, answer each call.
 */
#include "app/engine/engine_test_support.h"

#include "platform/types/datetime.h"
#include "platform/util/files.h"
#include "support/app/qt_application.h"
#include "support/test_certificates.h"

#include "printing/danfe/danfe_rl.h"
#include "printing/nfce/danfce_fortes.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace orvo::teste_motor {

namespace {

// The PDF a viewer of a HostFalso writes when the test says nothing else.
std::filesystem::path PdfDoHostFalso(const HostFalso *host) {
    // The name carries the process id and the host's address, so parallel test processes and
    // several hosts in one process get separate files; the destructor finds the same file by
    // computing the name again.
    return std::filesystem::temp_directory_path() /
           ("orvo-host-falso-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(host)) + "-nfe.pdf");
}

} // namespace

ExecucaoDoVisualizador HostFalso::ExecutarVisualizador(const std::filesystem::path &programa,
                                                       const std::string &argumento,
                                                       std::chrono::milliseconds limite) {
    // Each call is recorded first, so a test can check the program, argument and limit even when a
    // preset result is returned.
    visualizadorEsperado.push_back({programa, argumento, limite});
    // A preset result is returned as is, and no PDF is written.
    if (execucaoDoVisualizador)
        return *execucaoDoVisualizador;
    const std::filesystem::path pdf = PdfDoHostFalso(this);
    writeFile(pdf, "%PDF-1.4\n");
    // Otherwise the run looks like a print: exit code kVisualizadorImprimiu and a standard output
    // line naming a PDF that exists on disk.
    return Execucao(true, kVisualizadorImprimiu, pdf.string() + "\n");
}

HostFalso::~HostFalso() {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing inside the destructor.
    std::filesystem::remove(PdfDoHostFalso(this), ec);
}

namespace fs = std::filesystem;

void ImpressoraFalsa::ImprimirDANFE(TNFe *ANFe) {
    // aoImprimir runs before the failure check, so a test can act at the moment of printing even
    // when the print then throws.
    if (aoImprimir)
        aoImprimir();
    if (!falha.empty())
        throw EOrvoException(falha);
    // A null note is still recorded, as "DANFE " with an empty ID.
    impressos.push_back("DANFE " + (ANFe != nullptr ? ANFe->infNFe.ID : std::string()));
}

void ImpressoraFalsa::ImprimirEVENTO(TNFe *) {
    if (!falha.empty())
        throw EOrvoException(falha);
    impressos.push_back("EVENTO");
}

void ImpressoraFalsa::ImprimirEVENTOPDF(TNFe *) {
    if (!falha.empty())
        throw EOrvoException(falha);
    // The path is recorded as GetPathPDF returns it at the moment of the call.
    impressos.push_back("EVENTOPDF " + GetPathPDF());
}

Pasta::Pasta(const std::string &prefixo) {
    // The atomic static counter makes every Pasta in the process distinct, even when two share a
    // prefix or are built at once.
    static std::atomic<int> contador{0};
    caminho_ = fs::temp_directory_path() /
               (prefixo + "-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    // The folder is removed first, so leftovers from an earlier process with the same pid and
    // counter do not leak into the test.
    fs::remove_all(caminho_);
    fs::create_directories(caminho_);
}

Pasta::~Pasta() {
    std::error_code ec;
    fs::remove_all(caminho_, ec);
}

TDateTime AgoraDoTeste() {
    // A fixed instant, used as the engine's clock, so that dates written into files and names are
    // the same on every run.
    return EncodeDateTime(2024, 3, 15, 15, 42, 17);
}

MotorDeTeste::MotorDeTeste(bool impressorasReais) : relogio(AgoraDoTeste()) {
    fs::create_directories(temp());
    fs::create_directories(instalacao());
    fs::create_directories(pedidos());
    // The schemas are linked from the source tree into the install folder rather than copied.
    fs::create_directory_symlink(ORVO_SCHEMAS_DIR, instalacao() / "Schemas");

    auto componente = std::make_unique<TOrvoNFe>();
    auto &conf = componente->Configuracoes();
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    const auto &cert = orvo::testing::testTaxpayerCertificate();
    conf.Certificados().SetArquivoPFX(cert.pfx.string());
    conf.Certificados().SetSenha(cert.password);
    conf.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;

    EngineParts partes;
    partes.componente = std::move(componente);
    // The engine owns the fake printers; the raw pointers kept for inspection stay valid only
    // while motor lives.
    if (!impressorasReais) {
        auto nfce = std::make_unique<ImpressoraFalsa>();
        auto a4 = std::make_unique<ImpressoraFalsa>();
        impressoraNFCe = nfce.get();
        impressoraA4 = a4.get();
        partes.impressoraNFCe = std::move(nfce);
        partes.impressoraA4 = std::move(a4);
    }
    // The engine keeps the clock's address, so relogio must outlive motor.
    partes.relogio = &relogio;
    motor = std::make_unique<TProcessoNFe>(host, std::move(partes));

    settings.pastas.instalacao = instalacao();
    settings.pastas.dados = dados();
    // With real printers, a Qt application is made to exist, the receipt printer sees no screen,
    // status windows are off, and A4 output goes to the test's own preview and printer ports.
    if (impressorasReais) {
        orvo::testing::aplicacaoQt();
        auto &cupom = dynamic_cast<TOrvoNFeDANFCeFortes &>(motor->ImpressoraNFCe());
        cupom.TelaDisponivel = [] { return false; };
        cupom.MostraStatus = false;
        auto &a4 = dynamic_cast<TOrvoNFeDANFeRL &>(motor->ImpressoraA4());
        a4.SetPortaPreview(&previewA4);
        a4.SetPortaImpressora(&portaA4);
        a4.MostraStatus = false;
        settings.ImprimirEmPDF = true;
    }
    // The settings are applied last, once they hold the folders and, for real printers, the PDF
    // choice.
    motor->AplicarConfiguracao(settings);
}

void MotorDeTeste::RelogioEmUtcComFuso(TTimeZoneModoDeteccao modo, const std::string &manual) {
    relogio.SetUtcOffset(0);
    TTimeZoneConf &fuso = motor->OrvoNFePrincipal().Configuracoes().WebServices().TimeZoneConf();
    fuso.SetModoDeteccao(modo);
    fuso.SetTimeZoneStr(manual);
}

std::string MotorDeTeste::Pedido(const std::string &fixture, const std::string &nome) {
    // An empty name keeps the fixture's own file name.
    const fs::path destino = pedidos() / (nome.empty() ? fixture : nome);
    // overwrite_existing lets a test copy the same request more than once.
    fs::copy_file(fs::path(ORVO_FIXTURES_DIR) / "engine" / fixture, destino,
                  fs::copy_options::overwrite_existing);
    return destino.string();
}

std::string MotorDeTeste::PedidoDeTexto(const std::string &nome, const std::string &texto) {
    const fs::path destino = pedidos() / nome;
    writeFile(destino, texto);
    return destino.string();
}

std::string Ler(const fs::path &arquivo) {
    std::error_code ec;
    // A missing file reads as an empty string. The error_code form means a path that cannot be
    // checked counts as missing too.
    if (!fs::exists(arquivo, ec))
        return "";
    return readFile(arquivo);
}

} // namespace orvo::teste_motor

namespace orvo::teste_motor {

namespace {

std::string Soap(const std::string &conteudo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">" +
           conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The search for the end marker starts after the start marker. For example, Entre("a Id=\"NFe43\"
// b", "Id=\"NFe", "\"") gives "43". If either marker is absent, the result is empty.
std::string Entre(const std::string &texto, const std::string &antes, const std::string &depois) {
    const std::size_t ini = texto.find(antes);
    if (ini == std::string::npos)
        return "";
    const std::size_t fim = texto.find(depois, ini + antes.size());
    if (fim == std::string::npos)
        return "";
    return texto.substr(ini + antes.size(), fim - ini - antes.size());
}

} // namespace

AutoridadeRoteirizada::AutoridadeRoteirizada(TOrvoNFe &componente) {
    // Every transmission is recorded in order and answered by responder, or with an empty body
    // when none is set, always with HTTP 200.
    componente.OnTransmit = [this](const std::string &dados, const std::string &,
                                   const std::string &acao, const std::string &,
                                   std::string &resposta, int &http, int &) {
        acoes.push_back(acao);
        envelopes.push_back(dados);
        resposta = responder ? responder(acao, dados) : std::string();
        http = 200;
    };
}

std::string RespostaAutorizacao(const std::string &envelope, int cStatProtocolo,
                                const std::string &xMotivo, const std::string &nProt) {
    // The key and the digest are taken from the envelope that was sent, so the protocol matches
    // that note.
    const std::string chave = Entre(envelope, "Id=\"NFe", "\"");
    const std::string digest = Entre(envelope, "<DigestValue>", "</DigestValue>");
    // The lot itself always answers cStat 104; only the protocol's cStat, xMotivo and nProt vary.
    return Soap("<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<tpAmb>2</tpAmb><verAplic>RS-TESTE</verAplic><cStat>104</cStat>"
                "<xMotivo>Lote processado</xMotivo><cUF>43</cUF>"
                "<dhRecbto>2024-03-15T15:42:20-03:00</dhRecbto>"
                "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>RS-TESTE</verAplic>"
                "<chNFe>" +
                chave + "</chNFe><dhRecbto>2024-03-15T15:42:20-03:00</dhRecbto><nProt>" + nProt +
                "</nProt><digVal>" + digest + "</digVal><cStat>" + std::to_string(cStatProtocolo) +
                "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe></retEnviNFe>");
}

// A fixed reply with cStat 217, the note not found, for one fixed key, whatever was sent.
std::string RespostaConsultaDesconhecida() {
    return Soap("<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<tpAmb>2</tpAmb><verAplic>RS-TESTE</verAplic><cStat>217</cStat>"
                "<xMotivo>Rejeição: NF-e não consta na base de dados da SEFAZ</xMotivo>"
                "<cUF>43</cUF><dhRecbto>2024-03-15T15:42:20-03:00</dhRecbto>"
                "<chNFe>43240311222333000181550010000001011123456789</chNFe></retConsSitNFe>");
}

} // namespace orvo::teste_motor
