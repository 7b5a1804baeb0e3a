#pragma once
// Validation of Brazilian document numbers and codes, their check digits and
// their display masks.

#include "platform/enum_names.h"

#include <functional>
#include <string>

namespace orvo {

// The kind of document a validator checks.
ORVO_ENUM(TOrvoValTipoDocto, docCPF, docCNPJ, docUF, docInscEst, docNumCheque, docPIS, docCEP,
          docCartaoCredito, docSuframa, docGTIN, docRenavam, docEmail, docCNH, docPrefixoGTIN,
          docCAEPF, docPlacaMercosul, docCNS)

// How the check digit is drawn from the weighted sum.
ORVO_ENUM(TOrvoCalcDigFormula, frModulo11, frModulo10PIS, frModulo10)

// Weighted-sum check-digit calculator shared by the checks.
class TOrvoCalcDigito {
public:
    // The characters to weigh, rightmost first.
    std::string Documento;
    // Range of weights; runs upwards when initial <= final, downwards otherwise.
    int MultiplicadorInicial = 2;
    int MultiplicadorFinal = 9;
    // Weight of the rightmost character when it lies inside the range.
    int MultiplicadorAtual = 0;
    TOrvoCalcDigFormula FormulaDigito = TOrvoCalcDigFormula::frModulo11;

    void Calcular();
    // Weights 2 to 9, MultiplicadorAtual 0, frModulo11.
    void CalculoPadrao();

    int SomaDigitos() const { return somaDigitos_; }
    int ModuloFinal() const { return moduloFinal_; }
    int DigitoFinal() const { return digitoFinal_; }

private:
    int somaDigitos_ = 0;
    int moduloFinal_ = 0;
    int digitoFinal_ = 0;
};

// Checks one document by its kind and reports a Portuguese message when it is
// wrong.
class TOrvoValidador {
public:
    TOrvoValidador();

    TOrvoValTipoDocto TipoDocto = TOrvoValTipoDocto::docCPF;
    // Append the computed check digit to the message.
    bool ExibeDigitoCorreto = false;
    // Characters removed from the document before checking.
    std::string IgnorarChar = "./-";
    // Left-fill the document with zeros to the kind's length before checking.
    bool AjustarTamanho = false;
    // An empty document is valid.
    bool PermiteVazio = false;
    // Raise the message as an exception instead of returning false.
    bool RaiseExcept = false;
    // Fired with the message when a check fails.
    std::function<void(const std::string &Mensagem)> OnMsgErro;

    const std::string &Documento() const { return documento_; }
    void SetDocumento(const std::string &value);
    // The state abbreviation for docInscEst and docCEP.
    const std::string &Complemento() const { return complemento_; }
    void SetComplemento(const std::string &value);

    // The normalised document the checks work on.
    const std::string &DoctoValidado() const { return doctoValidado_; }
    // The last message; empty after a successful check.
    const std::string &MsgErro() const { return msgErro_; }
    // The check digit(s) computed by the last check, where the kind has them.
    const std::string &DigitoCalculado() const { return digitoCalculado_; }
    TOrvoCalcDigito &Modulo() { return modulo_; }

    bool Validar();
    // The normalised document shaped by the display mask of its kind.
    std::string Formatar() const;

private:
    std::string normalizar() const;
    void ajustarTamanho(std::size_t tamanho);

    void ValidarCPF();
    void ValidarCNPJ();
    void ValidarUF(const std::string &uf);
    void ValidarIE();
    void ValidarCheque();
    void ValidarPIS();
    void ValidarCEP();
    void ValidarCartaoCredito();
    void ValidarSuframa();
    void ValidarGTIN();
    void ValidarRenavam();
    void ValidarEmail();
    void ValidarCNH();
    void ValidarPrefixoGTIN();
    void ValidarCAEPF();
    void ValidarPlacaMercosul();
    void ValidarCNS();

    std::string documento_;
    std::string complemento_;
    std::string doctoValidado_;
    std::string msgErro_;
    std::string digitoCalculado_;
    TOrvoCalcDigito modulo_;
};

// "" when the document is valid for its kind, else the validator's message.
std::string MensagemValidacaoDocumento(TOrvoValTipoDocto tipo, const std::string &documento,
                                       const std::string &complemento = "");
std::string MensagemValidacaoCPF(const std::string &documento);
std::string MensagemValidacaoCNPJ(const std::string &documento);
std::string MensagemValidacaoGTIN(const std::string &documento);
std::string MensagemValidacaoPrefixoGTIN(const std::string &documento);
std::string MensagemValidacaoIE(const std::string &inscricao, const std::string &uf);
// The CNPJ message for more than 11 letters and digits, else the CPF message.
std::string MensagemValidacaoCNPJCPF(const std::string &documento);

// The modulo-11 check digit of the text with the given range of weights.
std::string DigitoModulo11(const std::string &documento, int multiplicadorInicial = 2,
                           int multiplicadorFinal = 9);

// Display masks.
std::string MascararTelefone(const std::string &telefone, const std::string &ddd = "");
std::string MascararCPF(const std::string &cpf);
std::string MascararCNPJ(const std::string &cnpj);
std::string MascararCAEPF(const std::string &caepf);
std::string MascararCNPJCPF(const std::string &documento);
std::string MascararPlaca(const std::string &placa);
std::string MascararNumeroCheque(const std::string &cheque);
std::string MascararPIS(const std::string &pis);
std::string MascararCEP(const std::string &cep);
std::string MascararCEPNumerico(int cep);
std::string MascararSUFRAMA(const std::string &suframa);
std::string MascararIE(const std::string &inscricao, const std::string &uf);
std::string MascaraIEPorUF(const std::string &inscricao, const std::string &uf);
// Lays the value into the mask from the right: each "*" takes one character of
// the value ("0" once they are used up), other mask characters are copied.
std::string AplicarMascara(const std::string &valor, const std::string &mascara);

} // namespace orvo
