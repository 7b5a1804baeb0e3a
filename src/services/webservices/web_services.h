#pragma once
// TWebServices: the NF-e component's services, and the batch send that joins
// the send, the receipt query and, when an answer was lost, the query of each
// document's key.

#include "platform/exceptions.h"
#include "services/webservices/administrar_csc_nfce.h"
#include "services/webservices/distribuicao_dfe.h"
#include "services/webservices/envio_webservice.h"
#include "services/webservices/nfe_consulta.h"
#include "services/webservices/nfe_consulta_cadastro.h"
#include "services/webservices/nfe_env_evento.h"
#include "services/webservices/nfe_inutilizacao.h"
#include "services/webservices/nfe_recepcao.h"
#include "services/webservices/nfe_webservice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TOrvoNFe;

// The outcome of a send is unknown for some document: the request may have
// reached the authority and neither an answer nor the query by key settled
// it. The same signed XML must be queried or sent again.
class EOrvoNFeSituacaoIndefinida : public EOrvoNFeException {
public:
    EOrvoNFeSituacaoIndefinida(const std::string &mensagem, std::vector<std::string> chaves)
        : EOrvoNFeException(mensagem), chaves_(std::move(chaves)) {}
    const std::vector<std::string> &Chaves() const { return chaves_; }

private:
    std::vector<std::string> chaves_;
};

class TWebServices {
public:
    explicit TWebServices(TOrvoNFe &AOwner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TOrvoNFe &OrvoNFe() const { return FOrvoNFe; }
    TNFeStatusServico &StatusServico() { return *FStatusServico; }
    TNFeRecepcao &Enviar() { return *FEnviar; }
    TNFeRetRecepcao &Retorno() { return *FRetorno; }
    TNFeRecibo &Recibo() { return *FRecibo; }
    // The query of one key that settles a lost answer.
    ConsultaSituacaoNFe &ConsultaSituacao() { return *FConsultaSituacao; }
    // The query by key of the component's operations.
    TNFeConsulta &Consulta() { return *FConsulta; }
    TNFeEnvEvento &EnvEvento() { return *FEnvEvento; }
    TNFeInutilizacao &Inutilizacao() { return *FInutilizacao; }
    TNFeConsultaCadastro &ConsultaCadastro() { return *FConsultaCadastro; }
    TAdministrarCSCNFCe &AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe &DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TNFeEnvioWebService &EnvioWebService() { return *FEnvioWebService; }

    // Sends the batch and, when the authority answers with a receipt, waits
    // for it. True when the batch was processed with some document
    // authorised; every failure raises.
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const std::string &ALote, bool ASincrono = false, bool AZipado = false);

    // Voids the range of numbers of the model and series. A CNPJ or CPF with
    // wrong check digits is refused before anything is built; any answer
    // but 102 raises with the authority's reason.
    void Inutiliza(const std::string &ACNPJ, const std::string &AJustificativa, int Ano, int Modelo,
                   int Serie, int NumeroInicial, int NumeroFinal);

    // The waits between receipt queries and between query rounds; a plain
    // sleep unless replaced.
    void SetEsperar(Esperar esperar);

private:
    enum class Pendencia { Perdida, Digest };
    struct NotaPendente {
        int indice;
        Pendencia motivo;
    };

    // Queries each pending document by key until it is settled or the rounds
    // are spent; raises what is known about the ones left.
    void ResolverPorConsulta(std::vector<NotaPendente> pendentes, const std::string &motivo,
                             const std::string &recibo);
    // The situation of the key named in a rejection (539), for the message.
    std::string SituacaoDaChaveCitada(const std::string &xMotivo);
    void esperar(unsigned milissegundos);

    TOrvoNFe &FOrvoNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<ConsultaSituacaoNFe> FConsultaSituacao;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe =
        std::make_unique<TAdministrarCSCNFCe>(FOrvoNFe);
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe =
        std::make_unique<TDistribuicaoDFe>(FOrvoNFe);
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService =
        std::make_unique<TNFeEnvioWebService>(FOrvoNFe);
    Esperar FEsperar;
};

} // namespace orvo
