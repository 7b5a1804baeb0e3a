/*
 * Reads and checks the orvo-nfe command line and chooses the Qt platform list. Arguments are found
 * by prefix with the value glued on, skipping argv[0], and the first match wins.
 * RecusaDaLinhaDeComando checks in order: that the operation is known, that operations needing a
 * request have an existing regular file, and then -fm. It returns a message, or nullopt to go on.
 * RecusaSemTela refuses the window-only operations when there is no display. EscolherPlataforma
 * reads the environment through LerAmbiente and builds a ';' list with offscreen as the last
 * fallback.
 */
#include "app/forms/command_line.h"

#include "model/codes/dfe_codes.h"
#include "model/host_values/layout_codes.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

namespace orvo {

namespace fs = std::filesystem;

namespace {

// The emission forms as the refusal of "-fm" names them; the layout's own
// (layoutCodes) are the valid ones.
constexpr std::pair<TpcnTipoEmissao, const char *> kFormasDeEmissao[] = {
    {TpcnTipoEmissao::teNormal, "normal"},
    {TpcnTipoEmissao::teContingencia, "contingência"},
    {TpcnTipoEmissao::teSCAN, "SCAN"},
    {TpcnTipoEmissao::teDPEC, "DPEC"},
    {TpcnTipoEmissao::teFSDA, "FSDA"},
    {TpcnTipoEmissao::teSVCAN, "SVC-AN"},
    {TpcnTipoEmissao::teSVCRS, "SVC-RS"},
    {TpcnTipoEmissao::teSVCSP, "SVC-SP"},
    {TpcnTipoEmissao::teOffLine, "contingência off-line da NFC-e"},
};
// Keeps the table in step with the enum: a new emission form does not compile until it gets a
// text.
static_assert(std::size(kFormasDeEmissao) == TpcnTipoEmissao_Names.size(),
              "one text per emission form");

// Without any argument starting with "-fm" the default form applies and nothing is refused.
// Otherwise the value must equal a layout code exactly; a refusal lists each code followed by its
// name, separated by ", ".
std::optional<std::string> RecusaDaFormaDeEmissao(const std::vector<std::string> &argumentos) {
    // Presence is checked apart from ValorParametro, which returns its default both when -fm is
    // absent and when its value is empty.
    const auto presente = [&argumentos] {
        for (std::size_t i = 1; i < argumentos.size(); ++i)
            if (argumentos[i].starts_with("-fm"))
                return true;
        return false;
    };
    if (!presente())
        return std::nullopt;
    const std::string valor = ValorParametro(argumentos, "-fm", "");
    std::string formas;
    for (const CodePair<TpcnTipoEmissao> &forma : layoutCodes(TpcnTipoEmissao{})) {
        if (forma.code == valor)
            return std::nullopt;
        const auto nome = std::find_if(std::begin(kFormasDeEmissao), std::end(kFormasDeEmissao),
                                       [&forma](const auto &f) { return f.first == forma.value; });
        formas += (formas.empty() ? "" : ", ") + std::string(forma.code) + " " + nome->second;
    }
    return "Forma de emissão inválida em -fm: '" + valor + "' (use -fm seguido de " + formas + ").";
}

// An empty variable counts as unset, so "DISPLAY=" means no X display.
std::optional<std::string> ValorDoAmbiente(const LerAmbiente &ambiente, const char *nome) {
    std::optional<std::string> valor = ambiente(nome);
    if (valor && valor->empty())
        valor.reset();
    return valor;
}

// Splits on ';' and compares whole entries: "xcb;offscreen" names offscreen, but "offscreen2" does
// not. The <= lets the last segment be checked; fim + 1 then passes the size and ends the loop.
bool listaNomeia(const std::string &lista, std::string_view plataforma) {
    std::size_t inicio = 0;
    while (inicio <= lista.size()) {
        const std::size_t fim = std::min(lista.find(';', inicio), lista.size());
        if (std::string_view(lista).substr(inicio, fim - inicio) == plataforma)
            return true;
        inicio = fim + 1;
    }
    return false;
}

std::string nomeDaTela(const std::string &tela) {
    return tela.empty() ? "(DISPLAY não definido)" : tela;
}

// Only these read a request file; the others skip the -ini checks.
bool precisaDePedido(TOperacaoNFe operacao) {
    return operacao == TOperacaoNFe::opEnviar || operacao == TOperacaoNFe::opCancelar ||
           operacao == TOperacaoNFe::opCCE;
}

} // namespace

// The value is glued to the prefix: "-ini/tmp/p.ini" with prefix "-ini" gives "/tmp/p.ini". A
// separate "-ini" followed by a path gives an empty string.
std::string ValorParametro(const std::vector<std::string> &argumentos, std::string_view prefixo,
                           std::string_view padrao) {
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string &argumento = argumentos[i];
        if (argumento.starts_with(prefixo))
            return argumento.substr(prefixo.size());
    }
    return std::string(padrao);
}

// Exact, case-sensitive names; anything else, "enviar" included, is opNenhum.
TOperacaoNFe OperacaoDoParametro(std::string_view valor) {
    if (valor == "ENVIAR")
        return TOperacaoNFe::opEnviar;
    if (valor == "CANCELAR")
        return TOperacaoNFe::opCancelar;
    if (valor == "IMPORTAR")
        return TOperacaoNFe::opImportar;
    if (valor == "INUTILIZA")
        return TOperacaoNFe::opInutilizar;
    if (valor == "CCE")
        return TOperacaoNFe::opCCE;
    return TOperacaoNFe::opNenhum;
}

bool TemOperacao(const std::vector<std::string> &argumentos) {
    for (std::size_t i = 1; i < argumentos.size(); ++i)
        if (argumentos[i].starts_with("-op"))
            return true;
    return false;
}

bool PedeAjuda(const std::vector<std::string> &argumentos) {
    for (std::size_t i = 1; i < argumentos.size(); ++i)
        if (argumentos[i] == "--help" || argumentos[i] == "-h")
            return true;
    return false;
}

std::string UsoOrvoNFe() {
    return "Uso: orvo-nfe                                   abre a janela do programa\n"
           "     orvo-nfe -op<OPERAÇÃO> -ini<pedido> [-fm<forma>]\n"
           "     orvo-nfe --importar-pfx <arquivo.pfx>\n"
           "     orvo-nfe --help | -h\n"
           "\n"
           "Com -op o programa executa uma operação e termina:\n"
           "  -opENVIAR      emite a NF-e ou NFC-e do pedido\n"
           "  -opCANCELAR    cancela a NF-e do pedido\n"
           "  -opCCE         envia a carta de correção do pedido\n"
           "  -opIMPORTAR    importa um XML escolhido na janela (precisa de tela)\n"
           "  -opINUTILIZA   não executa nada: a inutilização é feita pela janela "
           "\"Inutilizar\"\n"
           "  -ini<pedido>   o arquivo INI do pedido, colado a -ini, sem espaço\n"
           "                 (-ini/caminho/pedido.ini)\n"
           "  -fm<forma>     forma de emissão: 1 normal (padrão), 2 contingência, 3 SCAN,\n"
           "                 4 DPEC, 5 FSDA, 6 SVC-AN, 7 SVC-RS,\n"
           "                 9 contingência off-line da NFC-e; outro valor recusa a execução\n"
           "  --importar-pfx <arquivo.pfx>\n"
           "                 importa o certificado para o repositório do usuário (senha\n"
           "                 pela entrada padrão) e escreve o seu número de série\n"
           "  --help, -h     mostra este texto\n"
           "\n"
           "Sem tela (sem DISPLAY nem WAYLAND_DISPLAY, ou uma tela que não responde) o\n"
           "programa só executa operações: -opIMPORTAR e -opINUTILIZA terminam com 2.\n"
           "\n"
           "Códigos de saída:\n"
           "  0  sucesso: autorizado, cancelado ou registrado, e arquivado em NFE/Enviados\n"
           "     (também --help)\n"
           "  1  falhou: a autoridade recusou; o programa recusou o pedido antes de enviá-lo\n"
           "     (um valor ou código mal escrito, a validação do schema; o arquivo de erro\n"
           "     diz a causa); ou a situação ficou indefinida (o arquivo de erro diz\n"
           "     \"Situação indefinida\": a nota ou o evento pode ter sido aceito; envie de\n"
           "     novo o mesmo pedido arquivado, nunca o número com outra chave)\n"
           "  2  nada foi executado: falha ao iniciar, pedido ausente, operação desconhecida\n"
           "     ou que precisa de tela, -fm inválido, AMBIENTENFE inválido no config.ini,\n"
           "     certificado fora do repositório, pasta de dados ocupada ou sem gravação;\n"
           "     corrija a causa e execute o mesmo pedido de novo\n"
           "  3  aceito, mas algo local falhou (impressão, visualizador do DANFE, gravação\n"
           "     do protocolo no pedido, arquivamento): não envie de novo\n";
}

// Without -op only -fm is checked. IMPORTAR and INUTILIZA need no request and go straight to the
// -fm check.
std::optional<std::string> RecusaDaLinhaDeComando(const std::vector<std::string> &argumentos) {
    if (!TemOperacao(argumentos))
        return RecusaDaFormaDeEmissao(argumentos);
    const std::string valor = ValorParametro(argumentos, "-op", "");
    const TOperacaoNFe operacao = OperacaoDoParametro(valor);
    if (operacao == TOperacaoNFe::opNenhum)
        return "Operação desconhecida: \"" + valor +
               "\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR).";
    if (!precisaDePedido(operacao))
        return RecusaDaFormaDeEmissao(argumentos);
    const std::string pedido = ValorParametro(argumentos, "-ini", "");
    // Tells "-ini path" written with a space apart from a missing -ini.
    if (pedido.empty()) {
        for (std::size_t i = 1; i < argumentos.size(); ++i)
            if (argumentos[i] == "-ini")
                return std::string("Arquivo do pedido não informado: o caminho vem colado a -ini, "
                                   "sem espaço (-ini/caminho/pedido.ini).");
        return std::string("Arquivo do pedido não informado: use -ini<arquivo> "
                           "(-ini/caminho/pedido.ini).");
    }
    // The error_code form does not throw; a path whose status cannot be read fails exists and is
    // reported as not found.
    std::error_code ec;
    const fs::file_status estado = fs::status(pedido, ec);
    if (!fs::exists(estado))
        return "Arquivo do pedido não encontrado: " + pedido;
    if (!fs::is_regular_file(estado))
        return "O pedido não é um arquivo comum: " + pedido;
    return RecusaDaFormaDeEmissao(argumentos);
}

// With a display, or without -op, nothing is refused here; only IMPORTAR and INUTILIZA need the
// window.
std::optional<std::string> RecusaSemTela(const std::vector<std::string> &argumentos, bool temTela) {
    if (temTela || !TemOperacao(argumentos))
        return std::nullopt;
    switch (OperacaoDoParametro(ValorParametro(argumentos, "-op", ""))) {
    case TOperacaoNFe::opImportar:
        return std::string(kImportarSemTela);
    case TOperacaoNFe::opInutilizar:
        return std::string(kInutilizaSoPelaJanela);
    default:
        return std::nullopt;
    }
}

// tela joins what is set, for example "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0". A -platform
// argument given by the user returns before the list is built: plataformas stays empty, so
// AplicacaoQt adds nothing and pedeTela stays false.
PlataformaQt EscolherPlataforma(const std::vector<std::string> &argumentos,
                                const LerAmbiente &ambiente) {
    PlataformaQt escolha;
    const std::optional<std::string> x = ValorDoAmbiente(ambiente, "DISPLAY");
    const std::optional<std::string> wayland = ValorDoAmbiente(ambiente, "WAYLAND_DISPLAY");
    if (x)
        escolha.tela = "DISPLAY=" + *x;
    if (wayland)
        escolha.tela += (escolha.tela.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + *wayland);
    for (std::size_t i = 1; i < argumentos.size(); ++i)
        if (argumentos[i] == "-platform" || argumentos[i] == "--platform")
            return escolha;
    std::string lista;
    // QT_QPA_PLATFORM is used as written; otherwise xcb comes before wayland when both displays
    // are set.
    if (const auto doUsuario = ValorDoAmbiente(ambiente, "QT_QPA_PLATFORM")) {
        lista = *doUsuario;
    } else {
        if (x)
            lista = "xcb";
        if (wayland)
            lista += (lista.empty() ? "" : ";") + std::string("wayland");
    }
    // Only the first entry decides pedeTela. Both displays set give "xcb;wayland;offscreen" with
    // pedeTela true; neither gives just "offscreen" with pedeTela false; QT_QPA_PLATFORM=offscreen
    // leaves pedeTela false and is not appended twice.
    const std::string primeira = lista.substr(0, lista.find(';'));
    escolha.pedeTela = !primeira.empty() && primeira != "offscreen";
    if (!listaNomeia(lista, "offscreen"))
        lista += (lista.empty() ? "" : ";") + std::string("offscreen");
    escolha.plataformas = lista;
    return escolha;
}

// An unset display is named "(DISPLAY não definido)" rather than left blank.
std::string MensagemJanelaSemTela(const std::string &tela) {
    return "Não foi possível abrir a janela: a tela " + nomeDaTela(tela) +
           " não responde. Sem tela o programa só executa operações (-op); veja orvo-nfe --help.";
}

std::string AvisoTelaInacessivel(const std::string &tela) {
    return "Aviso: a tela " + nomeDaTela(tela) + " não responde; o programa segue sem tela.";
}

} // namespace orvo
