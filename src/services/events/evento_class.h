#pragma once
// The event model: what one event sent about an existing invoice holds
// (cancellation, correction letter, manifestation, EPEC, extension requests,
// delivery proof, interested party, failed delivery, reconciliation and their
// cancellations), what the authority answers for it, and the batch list the
// writer, the readers and the event service share.

#include "model/codes/codes.h"
#include "model/nfe_list.h"
#include "model/signature.h"
#include "platform/exceptions.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"

#include <cstdint>
#include <string>

namespace orvo {

// Raised by the event units (a request file name asked for a type that has
// none).
class EventoException : public EOrvoException {
public:
    using EOrvoException::EOrvoException;
};

// The fixed conditions-of-use text of a correction letter.
extern const char *const kCondicaoUsoCCe;

// Recipient of an EPEC.
struct TDestinatario : NFeGroup<TDestinatario> {
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;

    bool operator==(const TDestinatario &) const = default;
};

// One item of an extension request.
struct TitemPedidoCollectionItem : NFeGroup<TitemPedidoCollectionItem> {
    Currency qtdeItem;
    int numItem = 0;

    bool operator==(const TitemPedidoCollectionItem &) const = default;
};
class TitemPedidoCollection : public NFeList<TitemPedidoCollectionItem> {};

// The interested parties of an event have a list of their own, apart from
// the invoice model's list of the same name.
namespace evento {
struct TautXMLCollectionItem : NFeGroup<TautXMLCollectionItem> {
    std::string CNPJCPF;

    bool operator==(const TautXMLCollectionItem &) const = default;
};
class TautXMLCollection : public NFeList<TautXMLCollectionItem> {};
} // namespace evento

// One payment of a financial reconciliation.
struct TdetPagCollectionItem : NFeGroup<TdetPagCollectionItem> {
    TpcnIndicadorPagamento indPag{};
    TpcnFormaPagamento tPag{};
    std::string xPag;
    Currency vPag;
    TDateTime dPag = 0;
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJIF;
    TpcnBandeiraCartao tBand{};
    std::string cAut;
    std::string CNPJReceb;
    std::string UFReceb;

    bool operator==(const TdetPagCollectionItem &) const = default;
};
class TdetPagCollection : public NFeList<TdetPagCollectionItem> {};

// The detail of an event; which fields count depends on the event type.
class TDetEvento : public NFeGroup<TDetEvento> {
public:
    std::string versao;     // as read back; the writer writes its own version
    std::string descEvento; // as read back; the writer writes TInfEvento::DescEvento
    std::string xCorrecao;
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    TpcnTipoAutor tpAutor{};
    std::string verAplic;
    TDateTime dhEmi = 0;
    TpcnTipoNFe tpNF{};
    std::string IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;
    std::string chNFeRef;
    TDateTime dhEntrega = 0;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;
    TDateTime dhHashComprovante = 0;
    std::string nProtEvento;
    evento::TautXMLCollection autXML;
    TAutorizacao tpAutorizacao{};
    TDateTime dhTentativaEntrega = 0;
    int nTentativa = 0;
    TtpMotivo tpMotivo{};
    std::string xJustMotivo;
    std::string hashTentativaEntrega;
    TDateTime dhHashTentativaEntrega = 0;
    std::string UF; // state whose zone applies to the failed-delivery times
    TdetPagCollection detPag;

    const std::string &xCondUso() const { return FxCondUso; }
    // An empty text stores the fixed conditions of use of a correction letter.
    void SetxCondUso(const std::string &value);

    bool operator==(const TDetEvento &) const = default;

private:
    std::string FxCondUso;
};

// One event.
class TInfEvento : public NFeGroup<TInfEvento> {
public:
    std::string id; // "ID" + code + key + sequence, computed by the writer
    TpcnTipoAmbiente tpAmb{};
    std::string CNPJ; // author's CNPJ or CPF, any punctuation
    std::string chNFe;
    TDateTime dhEvento = 0;
    TpcnTpEvento tpEvento{};
    int nSeqEvento = 0;
    std::string versaoEvento; // carried, not written
    TDetEvento detEvento;

    // The stored authority, or the state code of the key's first two digits
    // when none is stored (0 when they are not a number).
    int cOrgao() const;
    void SetcOrgao(int value) { FcOrgao = value; }

    // Plain title of the type; empty for types without one.
    std::string DescEvento() const;
    // Six-digit code of the type.
    std::string TipoEvento() const;
    // Upper-case display title of a type; "Não Definido" for the others.
    static std::string DescricaoTipoEvento(TpcnTpEvento tipo);

    bool operator==(const TInfEvento &) const = default;

private:
    int FcOrgao = 0;
};

// A key still pending in the answer to an event.
struct TRetchNFePendCollectionItem : NFeGroup<TRetchNFePendCollectionItem> {
    std::string ChavePend;

    bool operator==(const TRetchNFePendCollectionItem &) const = default;
};
class TRetchNFePendCollection : public NFeList<TRetchNFePendCollectionItem> {};

// The authority's answer for one event.
struct TRetInfEvento : NFeGroup<TRetInfEvento> {
    std::string Id;
    std::string NomeArquivo; // file name, set by callers
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TpcnTpEvento tpEvento{};
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    // UTF-8 bytes. Read from an answer: the infEvento element of that
    // answer. After the event service has registered the event: the whole
    // procEventoNFe built from the event and this answer.
    std::string XML;

    bool operator==(const TRetInfEvento &) const = default;
};

// One event of a batch, with its signature values and its answer.
struct TInfEventoCollectionItem : NFeGroup<TInfEventoCollectionItem> {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    std::string XML; // the event's text when it was loaded from one

    bool operator==(const TInfEventoCollectionItem &) const = default;
};
class TInfEventoCollection : public NFeList<TInfEventoCollectionItem> {};

} // namespace orvo
