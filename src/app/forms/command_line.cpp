#include "app/forms/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvo {

namespace fs = std::filesystem;

namespace {

bool variavelVazia(const char *nome) {
    const char *valor = std::getenv(nome);
    return valor == nullptr || *valor == '\0';
}

bool precisaDePedido(TOperacaoNFe operacao) {
    return operacao == TOperacaoNFe::opEnviar || operacao == TOperacaoNFe::opCancelar ||
           operacao == TOperacaoNFe::opCCE;
}

} // namespace

std::string ValorParametro(const std::vector<std::string> &argumentos, std::string_view prefixo,
                           std::string_view padrao) {
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string &argumento = argumentos[i];
        if (argumento.starts_with(prefixo))
            return argumento.substr(prefixo.size());
    }
    return std::string(padrao);
}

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
           "                 4 DPEC, 5 FSDA, 6 SVC-AN, 7 SVC-RS, 8 SVC-SP,\n"
           "                 9 contingência off-line da NFC-e\n"
           "  --importar-pfx <arquivo.pfx>\n"
           "                 importa o certificado para o repositório do usuário (senha\n"
           "                 pela entrada padrão) e escreve o seu número de série\n"
           "  --help, -h     mostra este texto\n"
           "\n"
           "Sem tela (sem DISPLAY nem WAYLAND_DISPLAY) o programa só executa operações.\n"
           "\n"
           "Códigos de saída: 0 sucesso; 1 falhou, nada foi aceito; 2 nada foi executado;\n"
           "3 aceito, mas algo local falhou (impressão, gravação do pedido, arquivamento).\n";
}

std::optional<std::string> RecusaDaLinhaDeComando(const std::vector<std::string> &argumentos) {
    if (!TemOperacao(argumentos))
        return std::nullopt;
    const std::string valor = ValorParametro(argumentos, "-op", "");
    const TOperacaoNFe operacao = OperacaoDoParametro(valor);
    if (operacao == TOperacaoNFe::opNenhum)
        return "Operação desconhecida: \"" + valor +
               "\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR).";
    if (!precisaDePedido(operacao))
        return std::nullopt;
    const std::string pedido = ValorParametro(argumentos, "-ini", "");
    if (pedido.empty()) {
        for (std::size_t i = 1; i < argumentos.size(); ++i)
            if (argumentos[i] == "-ini")
                return std::string("Arquivo do pedido não informado: o caminho vem colado a -ini, "
                                   "sem espaço (-ini/caminho/pedido.ini).");
        return std::string("Arquivo do pedido não informado: use -ini<arquivo> "
                           "(-ini/caminho/pedido.ini).");
    }
    std::error_code ec;
    const fs::file_status estado = fs::status(pedido, ec);
    if (!fs::exists(estado))
        return "Arquivo do pedido não encontrado: " + pedido;
    if (!fs::is_regular_file(estado))
        return "O pedido não é um arquivo comum: " + pedido;
    return std::nullopt;
}

bool EscolherPlataformaSemTela() {
    if (!variavelVazia("QT_QPA_PLATFORM") || !variavelVazia("DISPLAY") ||
        !variavelVazia("WAYLAND_DISPLAY"))
        return false;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

} // namespace orvo
