#pragma once
// NotaFiscal: one invoice document (NF-e or NFC-e) of the NF-e component's
// collection. It owns the invoice model and its four converters and keeps
// the texts the services need: the generated XML, the signed XML, the
// writer's alerts, the validation messages and the file name.
//
// XMLOriginal always holds UTF-8 text that starts with an XML declaration
// naming UTF-8. XMLAssinado is empty until a signature exists.

#include "model/nfe.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer.h"
#include "serialization/reader/nfe_reader.h"
#include "serialization/writer/nfe_writer.h"

#include <string>
#include <vector>

namespace orvo {

class TNotasFiscais;
class TOrvoNFe;
class TConfiguracoesNFe;

class NotaFiscal {
public:
    // A new document of the collection, with the defaults of the component's
    // configuration.
    explicit NotaFiscal(TNotasFiscais &colecao);
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    TNFe &NFe() { return FNFe; }
    const TNFe &NFe() const { return FNFe; }

    const std::string &NomeArq() const { return FNomeArq; }
    void SetNomeArq(const std::string &value) { FNomeArq = value; }

    // The last generated or loaded XML; setting it reads the model from it.
    const std::string &XML() const { return FXMLOriginal; }
    void SetXML(const std::string &value) { LerXML(value); }

    const std::string &XMLOriginal() const { return FXMLOriginal; }
    // Stores the UTF-8 form; XMLAssinado follows it when it holds a
    // signature, else it becomes empty.
    void SetXMLOriginal(const std::string &value);

    // Signs first when no signed text exists yet.
    const std::string &XMLAssinado();
    void SetXMLAssinado(const std::string &value) { FXMLAssinado = value; }

    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const { return FNFe.procNFe.cStat; }
    const std::string &Msg() const { return FNFe.procNFe.xMotivo; }
    // The digits of infNFe.ID: the access key, empty before the first generation.
    std::string NumID() const;

    const std::string &Alertas() const { return FAlertas; }
    const std::string &ErroValidacao() const { return FErroValidacao; }
    const std::string &ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string &ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

    // Regenerates XMLOriginal and Alertas from the model.
    std::string GerarXML();
    // The same, and the TXT form of the document as result.
    std::string GerarTXT();
    // Generates, signs and (when the configuration says so) saves the
    // document. An NFC-e gets its QR code and consultation address after the
    // signature and is generated again around it.
    void Assinar();
    // Schema validation; raises EOrvoNFeException on failure.
    void Validar();
    // Checks the XML signature; false (with ErroValidacao) when it fails.
    bool VerificarAssinatura();
    // Checks the model against the authority's business rules with the
    // component's settings and clock; ErroRegrasdeNegocios gets the failed
    // rules (empty when none fails).
    bool ValidarRegrasdeNegocios();

    // Fills the model from an XML text. Returns true.
    bool LerXML(const std::string &AXML);
    // Fills the model from the INI form (text or file name), then GerarXML.
    bool LerArqIni(const std::string &AIniString);
    // The model in the INI form.
    std::string GerarNFeIni();

    // Writes XMLOriginal (generating it first when empty) to the computed
    // name, which becomes NomeArq.
    bool GravarXML(const std::string &NomeArquivo = "", const std::string &PathArquivo = "");
    // Writes the TXT form beside that name, with the extension ".txt".
    bool GravarTXT(const std::string &NomeArquivo = "", const std::string &PathArquivo = "");
    // Replaces the buffer's content with the UTF-8 bytes of XMLOriginal.
    bool GravarStream(std::string &AStream);

    // The full file name for a name and a folder, both optional: the
    // default name is the key + "-nfe.xml", the default folder the
    // configured NF-e folder. A name that holds a folder is kept as it is.
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "",
                                            std::string PathArquivo = "");

    // Printing through the NF-e component's print component.
    void Imprimir();
    void ImprimirPDF();
    // Replaces the buffer's content with the PDF of this document.
    bool ImprimirPDF(std::string &AStream);

    // There is no mail component in this build: raises
    // "Componente OrvoMail não associado".
    void EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                     const std::vector<std::string> &sMensagem = {}, bool EnviaPDF = true,
                     const std::vector<std::string> &sCC = {},
                     const std::vector<std::string> &Anexos = {},
                     const std::vector<std::string> &sReplyTo = {});

private:
    TNotasFiscais &FColecao;
    TNFe FNFe;
    TNFeW FNFeW;
    TNFeR FNFeR;
    TNFeIniReader FNFeIniR;
    TNFeIniWriter FNFeIniW;
    std::string FXMLAssinado;
    std::string FXMLOriginal;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
    std::string FNomeArq;

    TOrvoNFe &Componente() const;
    TConfiguracoesNFe &Configuracoes() const;
    void aplicarPadroes();
    void copiarOpcoesEscrita(bool formatoTXT);
    // Writes the model; `formatoTXT` also fills the TXT form.
    void gerar(bool formatoTXT);
    // The NFe element of the signed (else the original) text with its
    // namespace; empty when there is none.
    std::string elementoNFe() const;
    std::string nomeArquivoPadrao() const;
    std::string pastaArquivoPadrao();
    void exigirDANFE() const;
};

} // namespace orvo
