#include "app/viewer/visualizador_danfe.h"

#include "app/engine/engine_host.h"
#include "app/engine/processo_nfe.h"
#include "app/forms/program_settings.h"
#include "app/forms/user_dialogs.h"
#include "platform/exceptions.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/base/documento_impresso.h"
#include "printing/nfce/danfce_fortes.h"
#include "serialization/dom/libxml_support.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace orvo {

namespace fs = std::filesystem;

namespace {

constexpr const char *kNaoENFe = "O XML informado não é de nota fiscal eletrônica.";
constexpr const char *kUso =
    "Uso: orvo-danfe <pedido arquivado>\n"
    "     orvo-danfe --forma <retrato|paisagem|simplificado> <pedido arquivado>\n"
    "     orvo-danfe --help | -h\n"
    "Imprime o DANFE da nota do pedido arquivado pelo orvo-nfe; sem tela, ou com\n"
    "[Impressao] ImprimirEmPDF=1, grava o PDF e escreve o seu caminho.\n"
    "Códigos de saída:\n"
    "  0  impresso (ou visualizado); a assinatura confere\n"
    "  1  nada impresso: argumentos errados, o pedido ou o seu XML ausente, chave\n"
    "     ausente ou inválida, arquivo recusado ou que não é nota ou falha na\n"
    "     impressão; a causa vai para a saída de erro e, com tela e sem o PDF,\n"
    "     também para uma caixa, que espera ser respondida\n"
    "  4  impresso, mas a assinatura do XML processado não confere: o documento\n"
    "     leva \"DOCUMENTO COM ASSINATURA INVÁLIDA\" e a saída de erro nomeia o\n"
    "     arquivo";

// The viewer has no window of its own: what the engine would show goes to
// standard error.
class HostVisualizador final : public EngineHost {
public:
    explicit HostVisualizador(std::ostream &erros) : erros_(erros) {}

    void SetMemoRespostas(const std::string &texto) override { memo_ = texto; }
    std::string MemoRespostas() const override { return memo_; }
    void SetMemoRespostaWS(const std::string &) override {}
    void LoadXML() override {}
    void AdicionarLog(const std::string &) override {}
    void MostrarStatus(const std::string &) override {}
    void OcultarStatus() override {}
    void MensagemErro(const std::string &texto) override { erros_ << texto << '\n'; }
    void MensagemInfo(const std::string &texto) override { erros_ << texto << '\n'; }
    void MensagemSimples(const std::string &texto) override { erros_ << texto << '\n'; }
    // The viewer issues nothing, so it never starts a viewer of its own.
    void IniciarVisualizador(const fs::path &, const std::string &) override {}
    bool TelaParaOVisualizador() const override { return false; }
    ExecucaoDoVisualizador ExecutarVisualizador(const fs::path &programa, const std::string &,
                                                std::chrono::milliseconds) override {
        ExecucaoDoVisualizador execucao;
        execucao.falhaAoIniciar = "O visualizador não inicia " + programa.string() + ".";
        return execucao;
    }

private:
    std::ostream &erros_;
    std::string memo_;
};

bool chaveValida(const std::string &chave) {
    return chave.size() == 44 && onlyDigits(chave) == chave;
}

TpcnTipoImpressao tipoDoModelo(TpcnTipoImpressao tpImp) {
    switch (tpImp) {
    case TpcnTipoImpressao::tiPaisagem:
    case TpcnTipoImpressao::tiSimplificado:
        return tpImp;
    default:
        return TpcnTipoImpressao::tiRetrato;
    }
}

// Digest and signature value of the signed invoice, by the component's own
// verifier.
bool assinaturaConfere(NotaFiscal &nota, std::string &falha) {
    try {
        if (nota.VerificarAssinatura())
            return true;
        falha = nota.ErroValidacao();
    } catch (const std::exception &e) {
        falha = e.what();
    }
    if (falha.empty())
        falha = "a assinatura não confere";
    return false;
}

// Why the parser refuses the file (the look before it, or libxml2's first
// error); empty when it is a well-formed document.
std::string motivoDoParser(const fs::path &arquivo) {
    std::string erro;
    if (libxml::ParseMemory(readFile(arquivo), libxml::InputEncoding::Declared, erro))
        return {};
    return erro;
}

// The PDF of a form asked for other than the invoice's own: key + "-nfe-" +
// the form's name + ".pdf"; empty (the component's own name) otherwise.
std::string nomeDaForma(const std::string &chave, const std::optional<TpcnTipoImpressao> &forma,
                        const std::string &nome, TpcnTipoImpressao daNota) {
    if (!forma || *forma == tipoDoModelo(daNota))
        return {};
    return chave + "-nfe-" + nome + ".pdf";
}

// Why `caminho` is no file to read: a folder, something other than a file,
// a path the system cannot follow, or nothing there; empty for a file.
std::string semArquivo(const fs::path &caminho) {
    std::error_code erro;
    const fs::file_status estado = fs::status(caminho, erro);
    if (fs::is_regular_file(estado))
        return {};
    if (fs::is_directory(estado))
        return "É uma pasta, não um arquivo: " + caminho.string();
    if (fs::exists(estado))
        return "O arquivo " + caminho.string() + " não é um arquivo comum";
    if (erro && erro != std::errc::no_such_file_or_directory)
        return cannotReadMessage(caminho, erro.value());
    return "Arquivo não encontrado: " + caminho.string();
}

// An argument that asks for an option the viewer does not have: one that
// begins with "-", is not "--forma" and names nothing on disk.
std::optional<std::string> opcaoDesconhecida(const std::vector<std::string> &argumentos) {
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string &argumento = argumentos[i];
        std::error_code erro;
        if (argumento.size() > 1 && argumento[0] == '-' && argumento != "--forma" &&
            !fs::exists(fs::symlink_status(argumento, erro)))
            return argumento;
    }
    return std::nullopt;
}

std::optional<TpcnTipoImpressao> formaPedida(const std::string &nome) {
    if (nome == "retrato")
        return TpcnTipoImpressao::tiRetrato;
    if (nome == "paisagem")
        return TpcnTipoImpressao::tiPaisagem;
    if (nome == "simplificado")
        return TpcnTipoImpressao::tiSimplificado;
    return std::nullopt;
}

// What the command line asks for, or why it cannot be followed (`causa`, one
// line naming the argument at fault where there is one).
struct LinhaDeComando {
    std::string causa;
    fs::path pedido;
    std::optional<TpcnTipoImpressao> forma;
    std::string nomeDaForma;
};

// orvo-danfe [--forma <retrato|paisagem|simplificado>] <pedido arquivado>
LinhaDeComando lerLinhaDeComando(const std::vector<std::string> &argumentos) {
    LinhaDeComando linha;
    if (const auto opcao = opcaoDesconhecida(argumentos)) {
        linha.causa = "Opção desconhecida: " + *opcao;
        return linha;
    }
    if (argumentos.size() > 1 && argumentos.back() == "--forma") {
        linha.causa = "A opção --forma pede um valor: retrato, paisagem ou simplificado.";
        return linha;
    }
    bool temPedido = false;
    bool temForma = false;
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string &argumento = argumentos[i];
        if (argumento == "--forma") {
            if (temForma)
                linha.causa = "A opção --forma foi dada mais de uma vez";
            else if (temPedido)
                linha.causa = "A opção --forma deve vir antes do pedido arquivado";
            if (!linha.causa.empty())
                return linha;
            // Its value follows (it is never the last argument, above). A
            // value that is no form (also the request, when the value was
            // forgotten) is named.
            linha.nomeDaForma = argumentos[++i];
            linha.forma = formaPedida(linha.nomeDaForma);
            if (!linha.forma) {
                linha.causa =
                    "--forma: '" + linha.nomeDaForma + "' não é retrato, paisagem ou simplificado";
                return linha;
            }
            temForma = true;
        } else if (temPedido) {
            linha.causa = "Argumento a mais: " + argumento;
            return linha;
        } else {
            linha.pedido = argumento;
            temPedido = true;
        }
    }
    if (!temPedido)
        linha.causa = "Falta o pedido arquivado";
    return linha;
}

// The one way the viewer ends without printing: the reason on standard
// error and, when it shows windows, in a box the person answers first.
class Falha {
public:
    Falha(const TelaDoVisualizador &tela, std::ostream &erros)
        : tela_(tela), erros_(erros), caixa_(tela.temTela && tela.mostrarFalha) {}

    // The PDF was asked for: nobody is shown a box.
    void SemCaixa() { caixa_ = false; }

    int operator()(const std::string &texto) const { return relatar(texto, {}); }

    // A command line it cannot follow: the cause, then the usage on
    // standard error; the box shows the cause alone.
    int ArgumentosErrados(const std::string &causa) const { return relatar(causa, kUso); }

private:
    int relatar(const std::string &causa, const std::string &aparte) const {
        erros_ << causa << '\n';
        if (!aparte.empty())
            erros_ << aparte << '\n';
        erros_.flush();
        if (caixa_)
            tela_.mostrarFalha(causa);
        return kVisualizadorFalhou;
    }

    const TelaDoVisualizador &tela_;
    std::ostream &erros_;
    bool caixa_;
};

} // namespace

std::string UsoVisualizadorDANFE() {
    return kUso;
}

TelaDoVisualizador TelaComCaixa(Dialogos &dialogos) {
    TelaDoVisualizador tela;
    tela.temTela = dialogos.Interativo();
    tela.mostrarFalha = [&dialogos](const std::string &texto) { dialogos.MensagemErro(texto); };
    return tela;
}

int ExecutarVisualizadorDANFE(const std::vector<std::string> &argumentos,
                              const std::function<ProgramFolders()> &resolverPastas,
                              const TelaDoVisualizador &tela, std::ostream &saida,
                              std::ostream &erros) {
    Falha falhar(tela, erros);
    ProgramFolders pastas;
    try {
        pastas = resolverPastas();
    } catch (const std::exception &e) {
        return falhar(e.what());
    }
    // The settings say first whether a person is looking: with the PDF asked
    // for, whoever started the viewer reads its standard error. Settings that
    // cannot be read are reported where they are needed, after the request.
    std::optional<ConfiguracaoPrograma> configuracaoLida;
    std::string falhaDaConfiguracao;
    try {
        configuracaoLida = LerConfiguracaoPrograma(pastas.dados / kArquivoConfiguracaoPrograma);
        if (configuracaoLida->ImprimirEmPDF)
            falhar.SemCaixa();
    } catch (const std::exception &e) {
        falhaDaConfiguracao = e.what();
    }

    // "--forma <retrato|paisagem|simplificado>" before the request prints an
    // NF-e in that form instead of its tpImp's.
    const LinhaDeComando linha = lerLinhaDeComando(argumentos);
    if (!linha.causa.empty())
        return falhar.ArgumentosErrados(linha.causa);
    const std::optional<TpcnTipoImpressao> &forma = linha.forma;
    try {
        const fs::path &pedido = linha.pedido;
        if (const std::string falta = semArquivo(pedido); !falta.empty())
            return falhar(falta);
        const ProfileFile ini(pedido);
        const std::string chave = trim(ini.Value("ChaveAcesso", "id").value_or(""));
        if (chave.empty())
            return falhar("O pedido " + pedido.string() +
                          " não tem a chave de acesso ([ChaveAcesso] id).");
        if (!chaveValida(chave))
            return falhar("Chave de acesso inválida em " + pedido.string() +
                          " ([ChaveAcesso] id): " + chave);
        const fs::path xml = pedido.parent_path() / (chave + "-nfe.xml");
        if (const std::string falta = semArquivo(xml); !falta.empty())
            return falhar(falta);
        if (!configuracaoLida)
            return falhar(falhaDaConfiguracao);

        const ConfiguracaoPrograma &programa = *configuracaoLida;
        HostVisualizador host(erros);
        // The receipt component itself: the viewer prints NFC-e receipts too.
        EngineParts partes;
        partes.impressoraNFCe = std::make_unique<TOrvoNFeDANFCeFortes>();
        TProcessoNFe motor(host, std::move(partes));
        EngineSettings configuracao;
        configuracao.pastas = pastas;
        configuracao.ImprimirEmPDF = programa.ImprimirEmPDF;
        motor.AplicarConfiguracao(configuracao);

        TOrvoNFe &componente = motor.OrvoNFePrincipal();
        // The signature checker on libxml2 and its digests on OpenSSL: the
        // viewer signs and sends nothing, and needs no certificate store.
        TConfiguracoesNFe &conf = componente.Configuracoes();
        if (conf.Geral().SSLCryptLib() == TSSLCryptLib::cryNone) {
            conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        }
        TNotasFiscais &notas = componente.NotasFiscais();
        notas.Clear();
        std::string motivo;
        try {
            notas.LoadFromFile(xml.string(), false);
        } catch (const std::exception &e) {
            notas.Clear();
            motivo = e.what();
        }
        if (notas.Count() == 0) {
            // A file the parser refuses is named with its reason alone; one
            // it reads is no invoice.
            if (motivo.empty())
                motivo = motivoDoParser(xml);
            return falhar("Erro ao ler " + xml.string() + ": " +
                          (motivo.empty() ? std::string(kNaoENFe) : motivo));
        }

        NotaFiscal &nota = notas.Items(0);
        const TNFe &nfe = nota.NFe();
        const bool nfce = nfe.Ide.modelo == 65;
        TOrvoDFeDANFeReport &impressora = nfce ? motor.ImpressoraNFCe() : motor.ImpressoraA4();
        if (!nfce)
            impressora.SetTipoDANFE(forma.value_or(tipoDoModelo(nfe.Ide.tpImp)));
        componente.SetDANFE(&impressora);

        // A file changed after signing is still printed, so that a damaged
        // record can be looked at, but never without the mark.
        std::string falhaAssinatura;
        const bool assinaturaValida = assinaturaConfere(nota, falhaAssinatura);
        if (!assinaturaValida) {
            erros << "Assinatura inválida em " << xml.string() << ": " << falhaAssinatura
                  << std::endl;
            impressora.MarcarAssinaturaInvalida = true;
        }
        AlinharHorariosAoEmitente(nota.NFe(), nota.XMLOriginal());
        impressora.Cancelada = CancelamentoConhecido(xml, chave);
        auto limpar = scopeExit([&impressora] {
            impressora.Cancelada = false;
            impressora.MarcarAssinaturaInvalida = false;
        });

        // Printed, and told apart from a good reprint by the exit code.
        const int resultado =
            assinaturaValida ? kVisualizadorImprimiu : kVisualizadorAssinaturaInvalida;
        if (tela.temTela && !programa.ImprimirEmPDF) {
            impressora.MostraPreview = true;
            notas.Imprimir();
            return resultado;
        }
        if (!nfce) {
            const std::string nome = nomeDaForma(chave, forma, linha.nomeDaForma, nfe.Ide.tpImp);
            if (!nome.empty())
                impressora.SetNomeDocumento(nome);
        }
        notas.ImprimirPDF();
        for (const std::string &arquivo : splitTextLines(impressora.ArquivoPDF()))
            if (!arquivo.empty())
                saida << arquivo << '\n';
        saida.flush();
        return resultado;
    } catch (const std::exception &e) {
        return falhar(e.what());
    }
}

} // namespace orvo
