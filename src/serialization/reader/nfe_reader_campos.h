#pragma once
// The kinds of read of the NF-e XML reader, over the current group of a
// TLeitor. Private to the reader.

#include "model/nfe.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "serialization/reader/leitor.h"

#include <string>
#include <string_view>

namespace orvo::nfereader {

// A decimal value as money or quantity: rounded to four decimals, ties to
// even. Raises EConvertError when it does not fit.
Currency moedaArredondada(double valor);

class Campos {
public:
    // The reader's text changes only through trocarTexto while this lives.
    explicit Campos(TLeitor &leitor) : l_(leitor) { ++l_.FGeracaoArquivo; }

    // Puts `texto` in place of the reader's text.
    void trocarTexto(std::string texto) { l_.TrocarArquivo(std::move(texto)); }

    // Cuts a group (see TLeitor::rExtrai); true when it was found.
    bool grupo(int nivel, std::string_view tag, int item = 1);

    // Text, trimmed, character references decoded.
    std::string texto(std::string_view tag);
    // Text, trimmed, as written.
    std::string bruto(std::string_view tag);
    // Digits only; 0 when absent.
    int inteiro(std::string_view tag);
    // The decimal text of inteiro(): "04" gives "4", absent gives "0".
    std::string inteiroTexto(std::string_view tag);
    // "." or "," as decimal separator; 0 when absent or unreadable.
    double decimal(std::string_view tag);
    Currency moeda(std::string_view tag) { return moedaArredondada(decimal(tag)); }
    TDateTime data(std::string_view tag);     // YYYY-MM-DD
    TDateTime dataHora(std::string_view tag); // YYYY-MM-DDThh:nn:ss, zone ignored
    TDateTime hora(std::string_view tag);     // hh:nn:ss
    std::string cnpjcpf();
    std::string atributo(std::string_view nome) { return l_.rAtributo(std::string(nome)); }

    // The member that the code-pair conversion gives for the text; an
    // unmatched text gives the table's first member.
    template <typename E> E codigo(E (*conversao)(bool &, std::string_view), std::string_view tag) {
        bool ok = false;
        return conversao(ok, texto(tag));
    }
    // The same, for the decimal text of an integer read ("0" when absent).
    template <typename E>
    E codigoInteiro(E (*conversao)(bool &, std::string_view), std::string_view tag) {
        bool ok = false;
        return conversao(ok, inteiroTexto(tag));
    }

    TLeitor &leitor() { return l_; }

private:
    TLeitor &l_;
};

// The groups of the document, in reading order.
void lerCabecalho(Campos &c, TNFe &nfe);
void lerItens(Campos &c, TNFe &nfe);
void lerFechamento(Campos &c, TNFe &nfe);
// The groups beside infNFe, each read from its own part of the document.
void lerAssinatura(Campos &c, TSignature &sig);
void lerSupl(Campos &c, TinfNFeSupl &supl);
void lerProtocolo(Campos &c, TProcNFe &prot);

} // namespace orvo::nfereader
