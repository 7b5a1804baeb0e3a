/*
 * Turns a run of the external DANFE viewer into what the engine reports. ExecutarVisualizadorEmPdf
 * runs the viewer without a display, and PdfsDoVisualizador reads the PDF paths from its standard
 * output. MensagemDoVisualizador distils its standard error into a bounded text.
 * MotivoDoPdfNaoGravado combines those with how the run ended into a reason, or none, and
 * FraseDoDanfe builds the sentences that the Texto functions return around such a reason.
 */
#include "app/engine/engine_host.h"

#include "platform/util/encoding.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace orvo {

namespace fs = std::filesystem;

ExecucaoDoVisualizador ExecutarVisualizadorEmPdf(const fs::path &programa,
                                                 const std::string &pedido,
                                                 std::chrono::milliseconds limite) {
    // DISPLAY and WAYLAND_DISPLAY get no value and Qt is told to use the offscreen platform. The
    // viewer then writes a PDF even when this process has a display.
    return ExecutarEsperando(programa, {pedido}, limite,
                             {{"QT_LOGGING_RULES", "*=false"},
                              {"QT_QPA_PLATFORM", "offscreen"},
                              {"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt}});
}

namespace {

// A line "==<pid>==...", with which every line of a report of a checking
// build's run-time begins.
bool LinhaDeRelatorio(const std::string &linha) {
    // "==4321==ERROR: ..." qualifies. "====" does not, because at least one digit must follow the
    // first "==" and be closed by another "==".
    if (!linha.starts_with("=="))
        return false;
    const std::size_t fimDoNumero = linha.find_first_not_of("0123456789", 2);
    // fimDoNumero > 2 requires at least one digit; npos means the line ended inside the number.
    return fimDoNumero != std::string::npos && fimDoNumero > 2 &&
           linha.compare(fimDoNumero, 2, "==") == 0;
}

// The first line of such a report: "==<pid>==...", or the line of "="s it
// puts before one. A line of "="s followed by anything else is the viewer's.
bool InicioDeRelatorio(const std::vector<std::string> &linhas, std::size_t i) {
    const std::string &linha = linhas[i];
    // A run of twenty or more '=' counts only when the next line is a report line, so a separator
    // of the viewer's own is kept.
    if (linha.size() >= 20 && linha.find_first_not_of('=') == std::string::npos)
        return i + 1 < linhas.size() && LinhaDeRelatorio(linhas[i + 1]);
    return LinhaDeRelatorio(linha);
}

// The line without control characters (a tab becomes a blank), every byte
// that is no UTF-8 replaced by U+FFFD.
std::string SemControles(const std::string &linha) {
    std::string limpa;
    // One-byte pieces are handled here. A tab becomes a blank, a stray byte of 0x80 or above
    // becomes U+FFFD, and the other controls below 0x20 and DEL are dropped.
    for (const std::string &caractere : utf8CodePoints(linha)) {
        if (caractere.size() == 1) {
            const auto byte = static_cast<unsigned char>(caractere[0]);
            if (byte == '\t')
                limpa += ' ';
            else if (byte >= 0x80)
                appendUtf8(limpa, 0xFFFD);
            else if (byte >= 0x20 && byte != 0x7F)
                limpa += caractere;
            continue;
        }
        // A multi-byte piece that is not valid UTF-8 is replaced as a whole by a single U+FFFD.
        if (!isValidUtf8(caractere)) {
            appendUtf8(limpa, 0xFFFD);
            continue;
        }
        // C1 controls (U+0080 to U+009F) are two bytes: C2 80 to C2 9F.
        if (caractere.size() == 2 && static_cast<unsigned char>(caractere[0]) == 0xC2 &&
            static_cast<unsigned char>(caractere[1]) < 0xA0)
            continue;
        limpa += caractere;
    }
    return limpa;
}

constexpr std::string_view kCorte = "(...) ";

} // namespace

std::string MensagemDoVisualizador(const std::string &erros, bool inicioPerdido) {
    std::string mensagem;
    const std::vector<std::string> linhas = splitTextLines(erros);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const std::string &linha = linhas[i];
        // Everything from the report's first line on is dropped, not only that line.
        if (InicioDeRelatorio(linhas, i))
            break;
        // These undefined-behaviour findings are dropped wherever they appear, even before a
        // report.
        if (linha.find(": runtime error: ") != std::string::npos)
            continue;
        const std::string texto = trim(SemControles(linha));
        if (!texto.empty())
            mensagem += (mensagem.empty() ? "" : "\r\n") + texto;
    }
    // Keeps the last kMensagemDoVisualizadorMaxima bytes. The start moves forward past UTF-8
    // continuation bytes (10xxxxxx) so the kept text begins on a character's first byte, which can
    // leave a few bytes fewer.
    if (mensagem.size() > kMensagemDoVisualizadorMaxima) {
        std::size_t inicio = mensagem.size() - kMensagemDoVisualizadorMaxima;
        // Never inside a character.
        while (inicio < mensagem.size() &&
               (static_cast<unsigned char>(mensagem[inicio]) & 0xC0) == 0x80)
            ++inicio;
        mensagem.erase(0, inicio);
        inicioPerdido = true;
    }
    // The marker is added only when some text is left, so an empty message stays empty. It comes
    // on top of the limit, so the result can be six bytes longer.
    if (inicioPerdido && !mensagem.empty())
        mensagem.insert(0, kCorte);
    return mensagem;
}

std::vector<std::string> PdfsDoVisualizador(const ExecucaoDoVisualizador &execucao) {
    std::vector<std::string> arquivos;
    // Each non-blank line, trimmed, is taken as one PDF path.
    for (const std::string &linha : splitTextLines(execucao.saida))
        if (std::string arquivo = trim(linha); !arquivo.empty())
            arquivos.push_back(std::move(arquivo));
    return arquivos;
}

std::optional<std::string> MotivoDoPdfNaoGravado(const ExecucaoDoVisualizador &execucao) {
    // The order matters: a start failure, no end within the limit, an unknown end and a signal
    // each decide the reason before the exit code is looked at.
    if (!execucao.falhaAoIniciar.empty())
        return execucao.falhaAoIniciar;
    const std::string mensagem = MensagemDoVisualizador(execucao.erros, execucao.errosCortados);
    const auto comMensagem = [&mensagem](std::string motivo) {
        return mensagem.empty() ? motivo : motivo + ":\r\n" + mensagem;
    };
    if (!execucao.terminou)
        return comMensagem("o visualizador não terminou a tempo");
    if (execucao.fimDesconhecido)
        return comMensagem("não foi possível saber como o visualizador terminou");
    if (execucao.sinal != 0)
        return comMensagem("o visualizador foi encerrado pelo sinal " +
                           std::to_string(execucao.sinal) + " (" + NomeDoSinal(execucao.sinal) +
                           ")");
    const int codigo = execucao.codigo;
    // For codes 0 and 4, each named path must be a regular file. The error_code makes a failing
    // check count as "does not exist" instead of throwing.
    if (codigo == kVisualizadorImprimiu || codigo == kVisualizadorAssinaturaInvalida) {
        const std::vector<std::string> arquivos = PdfsDoVisualizador(execucao);
        if (arquivos.empty())
            return comMensagem("o visualizador não disse onde gravou o PDF");
        for (const std::string &arquivo : arquivos) {
            std::error_code ec;
            if (!fs::is_regular_file(arquivo, ec))
                return comMensagem("o visualizador disse ter gravado " +
                                   MensagemDoVisualizador(arquivo) + ", que não existe");
        }
        return std::nullopt;
    }
    // For code 1 the viewer's message alone is the reason. It may be empty, and it is still
    // returned as a value.
    if (codigo == kVisualizadorFalhou)
        return mensagem;
    return comMensagem("o visualizador terminou de forma inesperada (código " +
                       std::to_string(codigo) + ")");
}

namespace {

// "O DANFE <deQue>[<daNota> ]<oQue>[: <motivo>]."
std::string FraseDoDanfe(const std::string &deQue, const std::string &daNota,
                         const std::string &oQue, const std::string &motivo) {
    // For example, FraseDoDanfe("em PDF ", "", "não foi gerado", "x") gives "O DANFE em PDF não
    // foi gerado: x." The period is added only when the text does not already end with one.
    std::string texto = "O DANFE " + deQue + (daNota.empty() ? "" : daNota + " ") + oQue;
    if (!motivo.empty())
        texto += ": " + motivo;
    if (!texto.ends_with('.'))
        texto += ".";
    return texto;
}

} // namespace

std::string TextoDoDanfeNaoAberto(const std::string &motivo, const std::string &daNota) {
    return FraseDoDanfe("", daNota, "não foi aberto", motivo);
}

std::string TextoDoPdfNaoGravado(const std::string &motivo, const std::string &daNota) {
    return FraseDoDanfe("em PDF ", daNota, "não foi gerado", motivo);
}

std::string TextoDoPdfComAssinaturaInvalida(const ExecucaoDoVisualizador &execucao,
                                            const std::string &daNota) {
    // Without daNota, the invoice is named "desta NF-e".
    std::string texto = "A assinatura do XML " + (daNota.empty() ? "desta NF-e" : daNota) +
                        " não confere: o DANFE foi gravado com a marca \"DOCUMENTO COM "
                        "ASSINATURA INVÁLIDA\".";
    const std::string mensagem = MensagemDoVisualizador(execucao.erros, execucao.errosCortados);
    if (!mensagem.empty())
        texto += "\r\n" + mensagem;
    return texto;
}

} // namespace orvo
