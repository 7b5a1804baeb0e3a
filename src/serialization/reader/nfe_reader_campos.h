#pragma once
// The kinds of read of the NF-e XML reader, over the current group of a
// TLeitor. Private to the reader.

#include "model/nfe.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "serialization/reader/leitor.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace orvo::nfereader {

// A decimal value as money or quantity: rounded to four decimals, ties to
// even. Raises EConvertError when it does not fit.
Currency moedaArredondada(double valor);

class Campos {
public:
    // The reader's text changes only through trocarTexto while this lives;
    // its Grupo and level slots are brought up to date when this ends.
    explicit Campos(TLeitor &leitor) : l_(leitor) {
        ++l_.FGeracaoArquivo;
        l_.iniciarRapido();
    }
    ~Campos() { l_.encerrarRapido(); }
    Campos(const Campos &) = delete;
    Campos &operator=(const Campos &) = delete;

    // Puts `texto` in place of the reader's text.
    void trocarTexto(std::string texto) { l_.TrocarArquivo(std::move(texto)); }
    // Sets the reader's text aside, leaving it empty, and puts it back.
    std::string *retirarTexto() { return l_.RetirarArquivo(); }
    void voltarTexto(std::string *texto) { l_.VoltarArquivo(texto); }
    const std::string &textoTodo() const { return l_.Arquivo; }
    // Level-1 cuts search `parte`, a part of the text that stands for a
    // text of its own, until baseToda.
    void baseParte(std::string_view parte) { l_.FBase = {parte.data(), parte.size()}; }
    void baseToda() { l_.FBase = {l_.Arquivo.data(), l_.Arquivo.size()}; }

    // Cuts a group (see TLeitor::rExtrai); true when it was found.
    bool grupo(int nivel, std::string_view tag, int item = 1);
    // The same with a start tag that may carry attributes.
    bool grupo(int nivel, std::string_view tagInicio, std::string_view tagFim);
    // The whole text becomes the group, or the start of the group up to its
    // first ">".
    void grupoTodo() { l_.FGrupoVista = {l_.Arquivo.data(), l_.Arquivo.size()}; }
    void grupoAteFimDaTag() {
        const std::string_view g = l_.FGrupoVista.texto();
        l_.FGrupoVista.tamanho = std::min(g.size(), g.find('>'));
    }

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
    std::string atributo(std::string_view nome, std::string_view tag = {}) {
        return TLeitor::atributoEm(l_.FGrupoVista.texto(), std::string(nome), std::string(tag));
    }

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

private:
    ValorCampo leitorConverter(TpcnTipoCampo tipo, std::string_view tag, std::string_view conteudo);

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
