/*
 * Holds the records exchanged with the integrator's payment component and the classes that turn
 * them into command XML or fill them from answer XML. Request records are plain values that a
 * matching ...W writer reads through a const reference; each writer inherits one TGerador, and its
 * method, constructor and parameter helpers all append to that same text. Answer records keep the
 * raw answer in xml_ beside a TIntegradorResposta and the parsed fields, and each ...R reader
 * holds a TLeitor and a reference to the record it fills. No writer or reader may outlive the
 * record it was built on.
 */
#pragma once
// The payment-validation messages carried by the integrator's "VFP-e"
// component: the request records with their command writers, and the answer
// records with their readers.

#include "security/integrator/integrador_xml.h"
#include "security/integrator/orvo_integrador.h"
#include "serialization/reader/leitor.h"
#include "serialization/writer/gerador.h"

#include <string>

namespace orvo {

// The validator key whose total is sent as text with a decimal comma.
inline constexpr std::string_view kChaveAcessoValidadorFixa =
    "C07F3E9A-6B15-4D2E-8F47-A1BD2B7C5E13";

// Used in both directions: TEnviarPagamentoW writes a command from it and TEnviarPagamentoR fills
// it from XML.
class TEnviarPagamento {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string ChaveRequisicao;
    std::string Estabelecimento;
    std::string SerialPOS;
    std::string CNPJ;
    double IcmsBase = 0;
    double ValorTotalVenda = 0;
    bool HabilitarMultiplosPagamentos = false;
    bool HabilitarControleAntiFraude = false;
    std::string CodigoMoeda;
    bool EmitirCupomNFCE = false;
    std::string OrigemPagamento;

    // Resets every field to its in-class default (0, empty or false) by assigning a freshly built
    // record.
    void Clear() { *this = TEnviarPagamento(); }
    std::string AsXMLString() const;
    void SetAsXMLString(const std::string &Value);
};

// Its card fields Bin, DonoCartao, DataExpiracao and UltimosQuatroDigitos are among the names
// whose values MascararDadosSensiveis hides in log text.
class TStatusPagamento {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo;
    int UltimosQuatroDigitos = 0;

    void Clear() { *this = TStatusPagamento(); }
    std::string AsXMLString() const;
};

class TVerificarStatusValidador {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string CNPJ;

    void Clear() { *this = TVerificarStatusValidador(); }
    std::string AsXMLString() const;
};

class TRespostaFiscal {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string ChaveAcesso;
    std::string Nsu;
    std::string NumerodeAprovacao;
    std::string Bandeira;
    std::string Adquirente;
    std::string CNPJ;
    std::string ImpressaoFiscal;
    std::string NumeroDocumento;

    void Clear() { *this = TRespostaFiscal(); }
    std::string AsXMLString() const;
};

class TRespostaPagamento {
public:
    // The identification part of the answer (Identificador, Codigo, Valor) as
    // TIntegradorResposta::LerResposta reads it.
    TIntegradorResposta IntegradorResposta;
    int IDPagamento = 0;
    std::string Mensagem;
    std::string StatusPagamento;
    std::string Retorno;

    void Clear();
    // Returns a reference to the stored text, so a later SetXML changes what a held reference
    // sees.
    const std::string &XML() const { return xml_; }
    // Stores the answer and reads it into the record.
    void SetXML(const std::string &Value);

private:
    std::string xml_;
};

class TRespostaStatusPagamento {
public:
    TIntegradorResposta IntegradorResposta;
    std::string Retorno;

    void Clear();
    const std::string &XML() const { return xml_; }
    void SetXML(const std::string &Value);

private:
    std::string xml_;
};

class TRespostaVerificarStatusValidador {
public:
    TIntegradorResposta IntegradorResposta;
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    int UltimosQuatroDigitos = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo;
    std::string Retorno;

    void Clear();
    const std::string &XML() const { return xml_; }
    void SetXML(const std::string &Value);

private:
    std::string xml_;
};

class TRetornoRespostaFiscal {
public:
    TIntegradorResposta IntegradorResposta;
    std::string IdRespostaFiscal;

    void Clear();
    const std::string &XML() const { return xml_; }
    void SetXML(const std::string &Value);

private:
    std::string xml_;
};

// Command writers: one per request, for one record.
class TPagamentoWriterBase {
public:
    // The three helpers below are bound to this generator, so everything a writer emits lands in
    // it.
    TGerador Gerador;
    // Gives callers access to the generator's options before they call GerarXml.
    TGeradorOpcoes &Opcoes() { return Gerador.Opcoes; }

protected:
    // Opens the method with the validator key as constructor; the caller
    // then writes its parameters and calls terminar.
    void iniciar(int Identificador, const std::string &Metodo,
                 const std::string &ChaveAcessoValidador);
    // Writes one Parametro with Nome and Valor; Valor is written as text unless another field type
    // is passed.
    void parametro(const std::string &Nome, const ValorCampo &Valor,
                   TpcnTipoCampo Tipo = TpcnTipoCampo::tcStr);
    bool terminar();

private:
    // These members take Gerador by reference in their initialisers, and members are built in
    // declaration order, so Gerador must stay declared above them.
    TMetodo metodo_{Gerador};
    TConstrutor construtor_{Gerador};
    TParametro parametro_{Gerador};
};

class TEnviarPagamentoW : public TPagamentoWriterBase {
public:
    // Keeps only a reference: the record must outlive the writer, and changes made to it before
    // GerarXml are what gets written.
    explicit TEnviarPagamentoW(const TEnviarPagamento &Pagamento) : pagamento_(Pagamento) {}
    bool GerarXml();

private:
    const TEnviarPagamento &pagamento_;
};

class TStatusPagamentoW : public TPagamentoWriterBase {
public:
    explicit TStatusPagamentoW(const TStatusPagamento &Status) : status_(Status) {}
    bool GerarXml();

private:
    const TStatusPagamento &status_;
};

class TVerificarStatusValidadorW : public TPagamentoWriterBase {
public:
    explicit TVerificarStatusValidadorW(const TVerificarStatusValidador &Verificar)
        : verificar_(Verificar) {}
    bool GerarXml();

private:
    const TVerificarStatusValidador &verificar_;
};

class TRespostaFiscalW : public TPagamentoWriterBase {
public:
    explicit TRespostaFiscalW(const TRespostaFiscal &Resposta) : resposta_(Resposta) {}
    bool GerarXml();

private:
    const TRespostaFiscal &resposta_;
};

// Readers: each clears its record and fills it from the text.
class TEnviarPagamentoR {
public:
    // Holds a non-const reference to the record it fills, which must outlive the reader.
    explicit TEnviarPagamentoR(TEnviarPagamento &Pagamento) : pagamento_(Pagamento) {}
    void LerXml(const std::string &XML);
    TLeitor Leitor;

private:
    TEnviarPagamento &pagamento_;
};

class TRespostaPagamentoR {
public:
    explicit TRespostaPagamentoR(TRespostaPagamento &Resposta) : resposta_(Resposta) {}
    void LerXml(const std::string &XML);
    TLeitor Leitor;

private:
    TRespostaPagamento &resposta_;
};

class TRespostaStatusPagamentoR {
public:
    explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento &Resposta) : resposta_(Resposta) {}
    void LerXml(const std::string &XML);
    TLeitor Leitor;

private:
    TRespostaStatusPagamento &resposta_;
};

class TRespostaVerificarStatusValidadorR {
public:
    explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador &Resposta)
        : resposta_(Resposta) {}
    void LerXml(const std::string &XML);
    TLeitor Leitor;

private:
    TRespostaVerificarStatusValidador &resposta_;
};

class TRetornoRespostaFiscalR {
public:
    explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal &Resposta) : resposta_(Resposta) {}
    void LerXml(const std::string &XML);
    TLeitor Leitor;

private:
    TRetornoRespostaFiscal &resposta_;
};

// The ValorTotalVenda value as sent: for the fixed validator key the
// shortest decimal text with a comma, else the number itself.
std::string TextoValorTotalVenda(double valor);

} // namespace orvo
