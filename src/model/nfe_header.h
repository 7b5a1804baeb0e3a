#pragma once
// Invoice model: access-key identity, identification with its referenced
// documents, emitter, separate issue, recipient, pick-up and delivery places
// and the parties authorised to download the XML.

#include "model/codes/codes.h"
#include "model/nfe_list.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

struct TinfNFe : NFeGroup<TinfNFe> {
    std::string ID;  // Id A03
    double Versao{}; // versao A02

    bool operator==(const TinfNFe &) const = default;
};

// Referenced paper invoice of model 1, 1A or 2.
struct TRefNF : NFeGroup<TRefNF> {
    int cUF{};        // cUF B15
    std::string AAMM; // AAMM B16
    std::string CNPJ; // CNPJ B17
    int modelo{};     // mod B18
    int serie{};      // serie B19
    int nNF{};        // nNF B20

    bool operator==(const TRefNF &) const = default;
};

// Referenced rural producer's invoice.
struct TRefNFP : NFeGroup<TRefNFP> {
    int cUF{};           // cUF B20b
    std::string AAMM;    // AAMM B20c
    std::string CNPJCPF; // CNPJ/CPF B20d/B20e
    std::string IE;      // IE B20f
    std::string modelo;  // mod B20f
    int serie{};         // serie B20g
    int nNF{};           // nNF B20h

    bool operator==(const TRefNFP &) const = default;
};

// Referenced fiscal-printer coupon.
struct TRefECF : NFeGroup<TRefECF> {
    TpcnECFModRef modelo{}; // mod B20k
    std::string nECF;       // nECF B20l
    std::string nCOO;       // nCOO B20m

    bool operator==(const TRefECF &) const = default;
};

struct TNFrefCollectionItem : NFeGroup<TNFrefCollectionItem> {
    std::string refNFe;    // refNFe B13
    std::string refNFeSig; // refNFeSig B13
    std::string refCTe;    // refCTe B20i
    TRefNF RefNF;          // refNF B14
    TRefECF RefECF;        // refECF B20j
    TRefNFP RefNFP;        // refNFP B20a

    bool operator==(const TNFrefCollectionItem &) const = default;
};

class TNFrefCollection : public NFeList<TNFrefCollectionItem> {};

// Government purchase; carried by the INI form only.
struct TgCompraGov : NFeGroup<TgCompraGov> {
    TtpEnteGov tpEnteGov{}; // tpEnteGov
    double pRedutor{};      // pRedutor

    bool operator==(const TgCompraGov &) const = default;
};

struct TIde : NFeGroup<TIde> {
    int cUF{};                       // cUF B02
    int cNF{};                       // cNF B03
    std::string natOp;               // natOp B04
    TpcnIndicadorPagamento indPag{}; // indPag B05
    int modelo{};                    // mod B06
    int serie{};                     // serie B07
    int nNF{};                       // nNF B08
    TDateTime dEmi{};                // dhEmi (dEmi) B09
    TDateTime dSaiEnt{};             // dhSaiEnt (dSaiEnt) B10
    TDateTime hSaiEnt{};             // hSaiEnt B10a
    TpcnTipoNFe tpNF{};              // tpNF B11
    TpcnDestinoOperacao idDest{};    // idDest B11a
    int cMunFG{};                    // cMunFG B12
    TNFrefCollection NFref;          // NFref B12a
    TpcnTipoImpressao tpImp{};       // tpImp B21
    TpcnTipoEmissao tpEmis{};        // tpEmis B22
    int cDV{};                       // cDV B23
    TpcnTipoAmbiente tpAmb{};        // tpAmb B24
    TpcnFinalidadeNFe finNFe{};      // finNFe B25
    TpcnConsumidorFinal indFinal{};  // indFinal B25a
    TpcnPresencaComprador indPres{}; // indPres B25b
    TindIntermed indIntermed{};      // indIntermed B25b
    TpcnProcessoEmissao procEmi{};   // procEmi B26
    std::string verProc;             // verProc B27
    TDateTime dhCont{};              // dhCont B28
    std::string xJust;               // xJust B29
    int cMunFGIBS{};                 // cMunFGIBS (INI form only)
    TtpNFDebito tpNFDebito{};        // tpNFDebito (INI form only)
    TtpNFCredito tpNFCredito{};      // tpNFCredito (INI form only)
    TgCompraGov gCompraGov;          // gCompraGov (INI form only)

    bool operator==(const TIde &) const = default;
};

// Address of the emitter (enderEmit C05) and of the recipient (enderDest E05).
struct TenderEmit : NFeGroup<TenderEmit> {
    std::string xLgr;    // xLgr C06
    std::string nro;     // nro C07
    std::string xCpl;    // xCpl C08
    std::string xBairro; // xBairro C09
    int cMun{};          // cMun C10
    std::string xMun;    // xMun C11
    std::string UF;      // UF C12
    int CEP{};           // CEP C13
    int cPais{};         // cPais C14
    std::string xPais;   // xPais C15
    std::string fone;    // fone C16

    bool operator==(const TenderEmit &) const = default;
};

struct TEnderDest : NFeGroup<TEnderDest> {
    std::string xLgr;    // xLgr E06
    std::string nro;     // nro E07
    std::string xCpl;    // xCpl E08
    std::string xBairro; // xBairro E09
    int cMun{};          // cMun E10
    std::string xMun;    // xMun E11
    std::string UF;      // UF E12
    int CEP{};           // CEP E13
    int cPais{};         // cPais E14
    std::string xPais;   // xPais E15
    std::string fone;    // fone E16

    bool operator==(const TEnderDest &) const = default;
};

struct TEmit : NFeGroup<TEmit> {
    std::string CNPJCPF;                    // CNPJ/CPF C02/C02a
    std::string xNome;                      // xNome C03
    std::string xFant;                      // xFant C04
    TenderEmit EnderEmit;                   // enderEmit C05
    std::string IE;                         // IE C17
    std::string IEST;                       // IEST C18
    std::string IM;                         // IM C19
    std::string CNAE;                       // CNAE C20
    TpcnCRT CRT = TpcnCRT::crtRegimeNormal; // CRT C21

    bool operator==(const TEmit &) const = default;
};

struct TAvulsa : NFeGroup<TAvulsa> {
    std::string CNPJ;    // CNPJ D02
    std::string xOrgao;  // xOrgao D03
    std::string matr;    // matr D04
    std::string xAgente; // xAgente D05
    std::string fone;    // fone D06
    std::string UF;      // UF D07
    std::string nDAR;    // nDAR D08
    TDateTime dEmi{};    // dEmi D09
    Currency vDAR;       // vDAR D10
    std::string repEmi;  // repEmi D11
    TDateTime dPag{};    // dPag D12

    bool operator==(const TAvulsa &) const = default;
};

struct TDest : NFeGroup<TDest> {
    std::string CNPJCPF;       // CNPJ/CPF E02/E03
    std::string idEstrangeiro; // idEstrangeiro E03a
    std::string xNome;         // xNome E04
    TEnderDest EnderDest;      // enderDest E05
    TpcnindIEDest indIEDest{}; // indIEDest E16a
    std::string IE;            // IE E17
    std::string ISUF;          // ISUF E18
    std::string IM;            // IM E18a
    std::string Email;         // email E19

    bool operator==(const TDest &) const = default;
};

struct TRetirada : NFeGroup<TRetirada> {
    std::string CNPJCPF; // CNPJ/CPF F02/F02a
    std::string xNome;   // xNome F02b
    std::string xLgr;    // xLgr F03
    std::string nro;     // nro F04
    std::string xCpl;    // xCpl F05
    std::string xBairro; // xBairro F06
    int cMun{};          // cMun F07
    std::string xMun;    // xMun F08
    std::string UF;      // UF F09
    int CEP{};           // CEP F10
    int cPais{};         // cPais F11
    std::string xPais;   // xPais F12
    std::string fone;    // fone F13
    std::string Email;   // email F14
    std::string IE;      // IE F15

    bool operator==(const TRetirada &) const = default;
};

struct TEntrega : NFeGroup<TEntrega> {
    std::string CNPJCPF; // CNPJ/CPF G02/G02a
    std::string xNome;   // xNome G02b
    std::string xLgr;    // xLgr G03
    std::string nro;     // nro G04
    std::string xCpl;    // xCpl G05
    std::string xBairro; // xBairro G06
    int cMun{};          // cMun G07
    std::string xMun;    // xMun G08
    std::string UF;      // UF G09
    int CEP{};           // CEP G10
    int cPais{};         // cPais G11
    std::string xPais;   // xPais G12
    std::string fone;    // fone G13
    std::string Email;   // email G14
    std::string IE;      // IE G15

    bool operator==(const TEntrega &) const = default;
};

struct TautXMLCollectionItem : NFeGroup<TautXMLCollectionItem> {
    std::string CNPJCPF; // CNPJ/CPF G51/G52

    bool operator==(const TautXMLCollectionItem &) const = default;
};

class TautXMLCollection : public NFeList<TautXMLCollectionItem> {};

} // namespace orvo
