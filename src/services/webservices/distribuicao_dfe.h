#pragma once
// TDistribuicaoDFe: the documents of interest to a taxpayer from the
// national environment, by last NSU received, by one NSU or by access key.
// Each returned document gets a file name and folder and, by configuration,
// is written to disk; the list of the names is collected.

#include "services/messages/ret_dist_dfe_int.h"
#include "services/webservices/nfe_webservice.h"

#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TOrvoNFe &AOwner);

    std::string NomeClasse() const override { return "TDistribuicaoDFe"; }
    void Clear() override;

    int cUFAutor() const { return FcUFAutor; }
    void SetcUFAutor(int value) { FcUFAutor = value; }
    const std::string &CNPJCPF() const { return FCNPJCPF; }
    void SetCNPJCPF(const std::string &value) { FCNPJCPF = value; }
    const std::string &ultNSU() const { return FultNSU; }
    void SetultNSU(const std::string &value) { FultNSU = value; }
    const std::string &NSU() const { return FNSU; }
    void SetNSU(const std::string &value) { FNSU = value; }
    const std::string &chNFe() const { return FchNFe; }
    void SetchNFe(const std::string &value) { FchNFe = value; }

    // File name of the document handled last.
    const std::string &NomeArq() const { return FNomeArq; }
    // Full names of the named documents of the last answer, saved or not.
    const std::vector<std::string> &ListaArqs() const { return FlistaArqs; }
    TRetDistDFeInt &retDistDFeInt() { return *FretDistDFeInt; }
    const TRetDistDFeInt &retDistDFeInt() const { return *FretDistDFeInt; }

    // The download folder of a document by its kind; empty for documents of
    // other families.
    std::string PastaDocumentoBaixado(const TdocZipCollectionItem &item);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMensagemLog() override;

private:
    // The file name of a document by its schema; empty when it gets none.
    std::string nomeDoDocumento(const TdocZipCollectionItem &item);

    int FcUFAutor = 0;
    std::string FCNPJCPF;
    std::string FultNSU;
    std::string FNSU;
    std::string FchNFe;
    std::string FNomeArq;
    std::vector<std::string> FlistaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

} // namespace orvo
