#pragma once
// The base of the writers that build a message as a document-model tree: it
// creates elements, formats and checks one field per call and collects alert
// lines; a field problem never stops writing.

#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

struct TSignature;

class TOrvoXmlWriterOptions {
public:
    virtual ~TOrvoXmlWriterOptions() = default;

    char DecimalChar = '.';        // decimal separator of the decimal kinds
    bool SomenteValidar = false;   // GerarCampo only checks and creates nothing
    bool RetirarEspacos = true;    // text cleaning: collapse runs of blanks
    bool RetirarAcentos = true;    // text cleaning: remove accents
    bool IdentarXML = false;       // carried for the configuration; not read here
    bool SuprimirDecimais = false; // whole decimal values written without decimals
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha = ";"; // what a line break in cleaned text becomes
};

class TOrvoXmlWriter {
public:
    virtual ~TOrvoXmlWriter();
    TOrvoXmlWriter(const TOrvoXmlWriter &) = delete;
    TOrvoXmlWriter &operator=(const TOrvoXmlWriter &) = delete;

    std::vector<std::string> &ListaDeAlertas() { return FListaDeAlertas; }
    const std::vector<std::string> &ListaDeAlertas() const { return FListaDeAlertas; }
    void SetListaDeAlertas(std::vector<std::string> value) { FListaDeAlertas = std::move(value); }
    // Saved without XML declaration and with empty elements as a start and an
    // end tag.
    TOrvoXmlDocument &Document() { return *FDocument; }
    const std::string &PrefixoPadrao() const { return FPrefixoPadrao; }
    void SetPrefixoPadrao(const std::string &value) { FPrefixoPadrao = value; }

    // A new element of the writer's document, attached nowhere; its name
    // carries PrefixoPadrao when that is set.
    virtual std::unique_ptr<TOrvoXmlNode> CriarElemento(const std::string &AName,
                                                        const std::string &ANamespace = "",
                                                        const std::string &APrefix = "");

    // Formats and checks one field. Occurrence -1: do not write, 0: optional,
    // 1: required. Returns the element for the caller to append, or none when
    // nothing is written.
    virtual std::unique_ptr<TOrvoXmlNode>
    GerarCampo(TTipoCampoXml Tipo, const std::string &ID, const std::string &TAG, std::int16_t Min,
               std::int16_t Max, std::int16_t Ocorrencia, const ValorXml &Valor,
               const std::string &Descricao = "", bool ParseTexto = true,
               const std::string &Atributo = "");

    // Builds the document; true when it succeeded.
    virtual bool GerarXml() = 0;

    // A CPF element for up to 11 digits, else a CNPJ element, with the alerts
    // of the document checks.
    std::unique_ptr<TOrvoXmlNode> GerarCampoCNPJCPF(const std::string &IdCNPJ,
                                                    const std::string &IdCPF,
                                                    const std::string &CNPJCPF,
                                                    bool Obrigatorio = true,
                                                    bool PreencheZeros = true);

    // Adds an alert line built from FormatoAlerta ("%TAGNIVEL%" becomes the
    // empty text); a blank message adds nothing.
    void RegistrarAlerta(const std::string &ID, const std::string &TAG,
                         const std::string &Descricao, const std::string &Mensagem);

    std::string ObterNomeArquivo() const { return {}; }

    // A new Signature element of the writer's document holding the values,
    // attached nowhere.
    std::unique_ptr<TOrvoXmlNode> GerarAssinatura(const TSignature &Signature);

protected:
    TOrvoXmlWriter();
    // The options object of the writer, made on first use.
    virtual std::unique_ptr<TOrvoXmlWriterOptions> CriarOpcoes() = 0;
    TOrvoXmlWriterOptions &Opcoes();

private:
    std::vector<std::string> FListaDeAlertas;
    std::unique_ptr<TOrvoXmlDocument> FDocument;
    std::unique_ptr<TOrvoXmlWriterOptions> FOpcoes;
    std::string FPrefixoPadrao;
};

} // namespace orvo
