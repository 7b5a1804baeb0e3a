#pragma once
// retDistDFeInt: the answer of the document distribution. Every returned
// document (Base64 of a gzip or zlib stream) is unpacked and classified as a
// summary of an invoice (resNFe), a summary of an event (resEvento), a full
// processed document (nfeProc and the like) or a full processed event
// (procEventoNFe).

#include "model/codes/dfe_codes.h"
#include "model/nfe_list.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"
#include "serialization/reader/leitor.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orvo {

struct TresDFe : NFeGroup<TresDFe> {
    std::string chDFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    TDateTime dhEmi = 0;
    TpcnTipoNFe tpNF{};
    Currency vNF;
    std::string digVal;
    TDateTime dhRecbto = 0;
    std::string nProt;
    TSituacaoDFe cSitDFe{};
};

struct TresEvento : NFeGroup<TresEvento> {
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TpcnTpEvento tpEvento{};
    std::int8_t nSeqEvento = 0;
    std::string xEvento;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

struct TDetEventoCTe : NFeGroup<TDetEventoCTe> {
    std::string chCTe;
    TpcteModal modal{};
    TDateTime dhEmi = 0;
    std::string nProt;
    TDateTime dhRecbto = 0;
};

struct TDetEventoEmit : NFeGroup<TDetEventoEmit> {
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

struct TitensAverbadosCollectionItem : NFeGroup<TitensAverbadosCollectionItem> {
    TDateTime dhEmbarque = 0;
    TDateTime dhAverbacao = 0;
    std::string nDue;
    int nItem = 0;
    int nItemDue = 0;
    int qItem = 0;
    int motAlteracao = 0;
};
class TitensAverbadosCollection : public NFeList<TitensAverbadosCollectionItem> {};

// Qt's keyword macro "emit" would swallow the member of that name in files
// that also include Qt; it is set aside while the group is declared.
#pragma push_macro("emit")
#undef emit
struct TprocEvento_DetEvento : NFeGroup<TprocEvento_DetEvento> {
    std::string versao;
    std::string descEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    int tpAutor = 0;
    std::string verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit emit;
    TitensAverbadosCollection itensAverbados;
};
#pragma pop_macro("emit")

struct TprocEvento_RetInfEvento : NFeGroup<TprocEvento_RetInfEvento> {
    std::string Id;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chDFe;
    TpcnTpEvento tpEvento{};
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
};

struct TprocEvento : NFeGroup<TprocEvento> {
    std::string Id;
    int cOrgao = 0;
    TpcnTipoAmbiente tpAmb{};
    std::string CNPJ;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TpcnTpEvento tpEvento{};
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem : NFeGroup<TdocZipCollectionItem> {
    std::string NSU;
    TSchemaDFe schema{};
    std::string InfZip; // the packed document as sent (Base64)
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    std::string XML;     // the unpacked document with an XML declaration in front
    std::string NomeArq; // where the service stored it
};
class TdocZipCollection : public NFeList<TdocZipCollectionItem> {};

// The most one distributed document may unpack to. A larger one is refused
// as a decompression failure: a small answer must not fill the memory.
inline constexpr std::size_t kTamanhoMaximoDocumentoDistribuido = 16u * 1024u * 1024u;

// The most the documents of one answer may unpack to together. The
// documents past it are refused; those read before stay.
inline constexpr std::size_t kTamanhoMaximoRespostaDistribuida = 64u * 1024u * 1024u;

// The bytes of a docZip: Base64, then gzip or zlib. A zip archive and a
// document above `maximo` raise Exception.
std::string
DescompactarDocumentoDistribuido(const std::string &InfZip,
                                 std::size_t maximo = kTamanhoMaximoDocumentoDistribuido);

class TRetDistDFeInt {
public:
    // AtpDFe: the document type the element names are formed from ("NFe").
    explicit TRetDistDFeInt(std::string AtpDFe = "NFe");

    TLeitor Leitor; // the caller puts the answer into Leitor.Arquivo
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    TDateTime dhResp = 0;
    std::string ultNSU;
    std::string maxNSU;
    std::string XML; // the whole answer as read

    TdocZipCollection &docZip() { return *FdocZip; }
    const TdocZipCollection &docZip() const { return *FdocZip; }
    void SetdocZip(std::unique_ptr<TdocZipCollection> value) { FdocZip = std::move(value); }

    // False without a retDistDFeInt element. A failure inside the read (a
    // schema name that is not known, a Base64 or decompression failure, a bad
    // date, documents that unpack to more than
    // kTamanhoMaximoRespostaDistribuida together) raises Exception with its
    // message; the items appended before stay in docZip.
    bool LerXml();
    // Reads the file's text into Leitor.Arquivo, then LerXml.
    bool LerXMLFromFile(const std::string &CaminhoArquivo);

private:
    void lerDocumento(TdocZipCollectionItem &item, const std::string &texto);
    bool lerResumoNFe(TdocZipCollectionItem &item, TLeitor &leitor);
    bool lerResumoEvento(TdocZipCollectionItem &item, TLeitor &leitor);
    bool lerDocumentoCompleto(TdocZipCollectionItem &item, TLeitor &leitor);
    bool lerEventoCompleto(TdocZipCollectionItem &item, TLeitor &leitor);

    std::string FtpDFe;
    std::unique_ptr<TdocZipCollection> FdocZip;
};

} // namespace orvo
