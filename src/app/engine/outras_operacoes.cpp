// TProcessoNFe: cancellation, correction letter, issuing from an XML file,
// import and service status.

#include "app/engine/processo_nfe.h"

#include "app/request_ini/request_ini_keys.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "services/documents/nota_fiscal.h"
#include "services/webservices/web_services.h"

#include <optional>

namespace orvo {

namespace fs = std::filesystem;

namespace {

const char *kPedidoNaoEncontrado = "Arquivo de configuração da NF-e não encontrado.\r\n";

// The first event the authority answered in the last event call.
const TRetInfEvento &primeiroRetorno(TOrvoNFe &componente) {
    const TRetInfEventoCollection &retorno =
        componente.WebServices().EnvEvento().EventoRetorno().retEvento;
    if (retorno.Count() == 0)
        throw EOrvoException("A resposta do evento não trouxe o retorno do evento.");
    return retorno[0].RetInfEvento;
}

std::string umaLinha(const std::string &texto) {
    std::string linha;
    for (const char c : texto)
        if (c != '\r' && c != '\n')
            linha += c;
    return linha;
}

bool autorizada(int cStat) {
    return cStat == 100 || cStat == 104 || cStat == 150;
}

} // namespace

OperationResult TProcessoNFe::CancelarNFe(const std::string &pedido) {
    std::string arquivoErro = PastaTrabalho() + "Canc-ErroNota";
    bool nomeCompleto = false;
    std::string chave;
    std::optional<ProfileFile> ini;
    OperationResult resultado = OperationResult::Falha;
    try {
        if (!fs::exists(pedido))
            throw EOrvoException(kPedidoNaoEncontrado + pedido);
        ini.emplace(pedido);
        const CancellationRequest req = readCancellationRequest(*ini);
        const std::string serie = ini->ReadString("ide", "serie", "1");
        ExigirNomeDeArquivo(req.numero);
        arquivoErro += req.numero + ".txt";
        nomeCompleto = true;
        ExigirNomeDeArquivo(req.chave);
        ExigirNomeDeArquivo(serie);
        chave = req.chave;

        TEventoNFe &evento = componente_->EventoNFe();
        evento.Evento.Clear();
        TInfEvento &inf = evento.Evento.Add().InfEvento;
        inf.chNFe = chave;
        inf.CNPJ = req.cnpj;
        inf.dhEvento = relogio_->Now();
        inf.tpEvento = TpcnTpEvento::teCancelamento;
        inf.detEvento.xJust = req.justificativa;
        inf.detEvento.nProt = req.protocolo;
        componente_->EnviarEvento(1);

        const TRetInfEvento &ret = primeiroRetorno(*componente_);
        if (ret.cStat == 135) {
            writeCancellationProtocol(*ini, ret.nProt);
            host_.SetMemoRespostaWS(umaLinha(ret.XML));
            writeFileAtomic(PastaTrabalho() + chave + "-can.xml", ret.XML);
            ini.reset();
            // Filed before printing: a printer failure must not cost the record.
            MoverArquivos(false, chave, TipoArquivo::Cancelamento, arquivoErro, pedido);
            resultado = OperationResult::Sucesso;
            imprimirEvento(pedido, req.numero, serie, resultado);
            MensagemInfo("Nota Fiscal Eletrônica cancelada com sucesso.");
        } else {
            AddLogAndSave(arquivoErro, ret.xMotivo);
            MoverArquivos(true, chave, TipoArquivo::Cancelamento, arquivoErro, pedido);
        }
        host_.SetMemoRespostas(ret.xMotivo);
        host_.SetMemoRespostaWS(ret.xMotivo);
        host_.LoadXML();
        ini.reset();
    } catch (const std::exception &erro) {
        ini.reset();
        if (!nomeCompleto)
            arquivoErro += ".txt";
        AddLogAndSave(arquivoErro, erro.what());
        MoverArquivos(true, chave, TipoArquivo::Cancelamento, arquivoErro, pedido);
        return OperationResult::Falha;
    }
    return resultado;
}

void TProcessoNFe::imprimirEvento(const std::string &pedido, const std::string &nNF,
                                  const std::string &serie, OperationResult &resultado) {
    componente_->SetDANFE(impressoraA4_.get());
    impressoraA4_->MostraPreview = true;
    impressoraA4_->SetPathPDF(settings_.pastas.PastaEnviados().string() + "/");
    try {
        componente_->ImprimirEvento();
        componente_->ImprimirEventoPDF();
    } catch (const std::exception &erro) {
        registrarFalhaImpressao(fs::path(pedido).parent_path().string(), nNF, serie, erro.what());
        resultado = OperationResult::SucessoImpressaoFalhou;
    }
}

OperationResult TProcessoNFe::GerarCCE(const std::string &pedido) {
    std::string arquivoErro = PastaTrabalho() + "ErroCCE";
    bool nomeCompleto = false;
    std::string chave;
    std::optional<ProfileFile> ini;
    OperationResult resultado = OperationResult::Falha;
    try {
        MostrarStatus("Gerando XML (CCE)...");
        if (!fs::exists(pedido))
            throw EOrvoException(kPedidoNaoEncontrado + pedido);
        ini.emplace(pedido);
        const CorrectionLetterRequest req = readCorrectionLetterRequest(*ini);
        ExigirNomeDeArquivo(req.numero);
        arquivoErro += req.numero + ".txt";
        nomeCompleto = true;
        ExigirNomeDeArquivo(req.chave);
        chave = req.chave;

        TEventoNFe &cce = componente_->CartaCorrecao().CCe();
        cce.Evento.Clear();
        cce.idLote = 1;
        componente_->Configuracoes().WebServices().Ambiente = req.ambiente;
        TInfEvento &inf = cce.Evento.Add().InfEvento;
        inf.chNFe = req.chave;
        inf.SetcOrgao(req.cOrgao);
        inf.CNPJ = req.cnpj;
        inf.tpAmb = req.ambiente;
        inf.dhEvento = relogio_->Now();
        inf.tpEvento = TpcnTpEvento::teCCe;
        inf.nSeqEvento = req.nSeqEvento;
        inf.versaoEvento = "1.00";
        inf.detEvento.descEvento = "Carta de Correção";
        inf.detEvento.xCorrecao = req.correcao;
        inf.detEvento.SetxCondUso("");
        componente_->EnviarCartaCorrecao(1);

        const TRetInfEvento &ret = primeiroRetorno(*componente_);
        if (ret.cStat != 135 && ret.cStat != 136) {
            AddLogAndSave(arquivoErro, ret.xMotivo);
            ini.reset();
            MoverArquivos(true, chave, TipoArquivo::Evento, arquivoErro, pedido);
        } else {
            writeCorrectionLetterProtocol(*ini, ret.nProt);
            ini.reset();
            const std::string nome = "110110" + chave + zeroFill(req.nSeqEvento, 2);
            MoverArquivos(false, nome, TipoArquivo::Evento, arquivoErro, pedido);
            resultado = OperationResult::Sucesso;
        }
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        ini.reset();
        if (!nomeCompleto)
            arquivoErro += ".txt";
        AddLogAndSave(arquivoErro, erro.what());
        MoverArquivos(true, chave, TipoArquivo::Evento, arquivoErro, pedido);
        return OperationResult::Falha;
    }
    return resultado;
}

OperationResult TProcessoNFe::GerarNFePorXML(const std::string &arquivo) {
    HeNFCe = false;
    TNotasFiscais &notas = componente_->NotasFiscais();
    auto limpar = scopeExit([&notas] { notas.Clear(); });
    auto &conf = componente_->Configuracoes();
    OperationResult resultado = OperationResult::Falha;
    try {
        MostrarStatus("Gerando XML...");
        conf.Arquivos().Salvar = true;
        notas.Clear();
        notas.LoadFromFile(arquivo, false);
        if (notas.Count() > 0 && notas.Items(0).NFe().Ide.modelo == 65) {
            HeNFCe = true;
            if (settings_.CSC.empty())
                throw EOrvoException("CSC (token) da NFC-e não configurado.");
            conf.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
            conf.Geral().SetIdCSC(settings_.IdCSC.empty() ? "000001" : settings_.IdCSC);
            conf.Geral().SetCSC(settings_.CSC);
            if (DANFeReportBase *danfe = componente_->DANFE())
                danfe->SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
        }
        notas.GerarNFe();
        const bool imprimir = conf.Geral().ModeloDF() == TpcnModeloDF::moNFCe;
        componente_->Enviar(1, false, false, false);

        TWebServices &ws = componente_->WebServices();
        if (autorizada(ws.Enviar().cStat()) || autorizada(ws.Retorno().cStat())) {
            resultado = OperationResult::Sucesso;
            if (imprimir && componente_->DANFE() != nullptr) {
                try {
                    componente_->DANFE()->ImprimirDANFE(&notas.Items(0).NFe());
                } catch (const std::exception &erro) {
                    host_.AdicionarLog("Falha na impressão: " + std::string(erro.what()));
                    resultado = OperationResult::SucessoImpressaoFalhou;
                }
            }
            host_.MensagemSimples("Processou a nfc com sucesso!!!!!");
            TDFeWebService &resposta = ws.Retorno().RetWS().empty()
                                           ? static_cast<TDFeWebService &>(ws.Enviar())
                                           : static_cast<TDFeWebService &>(ws.Retorno());
            host_.SetMemoRespostas(resposta.RetWS());
            host_.SetMemoRespostaWS(resposta.RetornoWS());
        }
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        host_.MensagemSimples("Falha ao processar a nfe, falha: " + std::string(erro.what()));
        return OperationResult::Falha;
    }
    return resultado;
}

OperationResult TProcessoNFe::ImportarXml(const std::string &arquivo) {
    auto &ws = componente_->Configuracoes().WebServices();
    const std::string uf = ws.UF();
    const TpcnTipoAmbiente ambiente = ws.Ambiente;
    auto restaurar = scopeExit([&ws, uf, ambiente] {
        ws.SetUF(uf);
        ws.Ambiente = ambiente;
    });
    const std::string log = PastaTrabalho() + "ImpXML.log";
    try {
        if (!fs::exists(arquivo))
            throw EOrvoException("Erro importando XML. Arquivo não encontrado. \n\r" + arquivo);
        MostrarStatus("Verificando XML da NF-e...");
        std::error_code ec;
        fs::create_directory(PastaTrabalho(), ec);
        TNotasFiscais &notas = componente_->NotasFiscais();
        notas.Clear();
        notas.LoadFromFile(arquivo, false);
        if (notas.Count() == 0)
            throw EOrvoException("O XML informado não é de nota fiscal eletrônica.");
        OcultarStatus();
    } catch (const std::exception &erro) {
        OcultarStatus();
        const std::string mensagem = erro.what();
        if (mensagem == "WebServices 2.0 não liberados pelo estado") {
            MensagemInfo("ATENÇÃO: " + mensagem + "\n\rA NF-e não pode ser validada na SEFAZ.");
        } else {
            AddLogAndSave(log, mensagem);
            MensagemErro(mensagem);
            std::error_code ec;
            fs::remove(PastaTrabalho() + "ImpXML.ini", ec);
        }
        return OperationResult::Falha;
    }
    return OperationResult::Sucesso;
}

void TProcessoNFe::StatusServico() {
    auto &status = componente_->WebServices().StatusServico();
    status.Executar();
    host_.SetMemoRespostas(status.RetWS());
    host_.SetMemoRespostaWS(status.RetornoWS());
    host_.LoadXML();
}

} // namespace orvo
