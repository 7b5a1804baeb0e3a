#pragma once
// Invoice model: totals, transport, billing, payment, intermediary,
// additional information, export, purchase, sugar-cane supply, the NFC-e
// supplement, the technical responsible and the agricultural group.

#include "model/codes/codes.h"
#include "model/nfe_list.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

// ---------------------------------------------------------------- totals

struct TICMSTot : NFeGroup<TICMSTot> {
    Currency vBC;            // vBC W03
    Currency vICMS;          // vICMS W04
    Currency vICMSDeson;     // vICMSDeson W04a
    Currency vFCPUFDest;     // vFCPUFDest W04c
    Currency vICMSUFDest;    // vICMSUFDest W04e
    Currency vICMSUFRemet;   // vICMSUFRemet W04g
    Currency vFCP;           // vFCP W04h
    Currency vBCST;          // vBCST W05
    Currency vST;            // vST W06
    Currency vFCPST;         // vFCPST W06a
    Currency vFCPSTRet;      // vFCPSTRet W06b
    Currency vProd;          // vProd W07
    Currency vFrete;         // vFrete W08
    Currency vSeg;           // vSeg W09
    Currency vDesc;          // vDesc W10
    Currency vII;            // vII W11
    Currency vIPI;           // vIPI W12
    Currency vIPIDevol;      // vIPIDevol W12a
    Currency vPIS;           // vPIS W13
    Currency vCOFINS;        // vCOFINS W14
    Currency vOutro;         // vOutro W15
    Currency vNF;            // vNF W16
    Currency vTotTrib;       // vTotTrib W16a
    Currency vICMSMono;      // vICMSMono W06c
    Currency vICMSMonoReten; // vICMSMonoReten W06d
    Currency vICMSMonoRet;   // vICMSMonoRet W06e
    Currency qBCMono;        // qBCMono W06b1
    Currency qBCMonoReten;   // qBCMonoReten W06c1
    Currency qBCMonoRet;     // qBCMonoRet W06d1

    bool operator==(const TICMSTot &) const = default;
};

struct TISSQNtot : NFeGroup<TISSQNtot> {
    Currency vServ;              // vServ W18
    Currency vBC;                // vBC W19
    Currency vISS;               // vISS W20
    Currency vPIS;               // vPIS W21
    Currency vCOFINS;            // vCOFINS W22
    TDateTime dCompet{};         // dCompet W22a
    Currency vDeducao;           // vDeducao W22b
    Currency vOutro;             // vOutro W22c
    Currency vDescIncond;        // vDescIncond W22d
    Currency vDescCond;          // vDescCond W22e
    Currency vISSRet;            // vISSRet W22f
    TpcnRegTribISSQN cRegTrib{}; // cRegTrib W22g

    bool operator==(const TISSQNtot &) const = default;
};

struct TretTrib : NFeGroup<TretTrib> {
    Currency vRetPIS;    // vRetPIS W24
    Currency vRetCOFINS; // vRetCOFINS W25
    Currency vRetCSLL;   // vRetCSLL W26
    Currency vBCIRRF;    // vBCIRRF W27
    Currency vIRRF;      // vIRRF W28
    Currency vBCRetPrev; // vBCRetPrev W29
    Currency vRetPrev;   // vRetPrev W30

    bool operator==(const TretTrib &) const = default;
};

// Reform-tax totals: carried by the INI form only; every value is a double.

struct TISTot : NFeGroup<TISTot> {
    double vIS{};

    bool operator==(const TISTot &) const = default;
};

struct TgIBSUFTot : NFeGroup<TgIBSUFTot> {
    double vDif{};
    double vDevTrib{};
    double vIBSUF{};

    bool operator==(const TgIBSUFTot &) const = default;
};

struct TgIBSMunTot : NFeGroup<TgIBSMunTot> {
    double vDif{};
    double vDevTrib{};
    double vIBSMun{};

    bool operator==(const TgIBSMunTot &) const = default;
};

struct TgIBSTot : NFeGroup<TgIBSTot> {
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    double vIBS{};
    double vCredPres{};

    bool operator==(const TgIBSTot &) const = default;
};

struct TgCBSTot : NFeGroup<TgCBSTot> {
    double vDif{};
    double vDevTrib{};
    double vCBS{};
    double vCredPres{};

    bool operator==(const TgCBSTot &) const = default;
};

struct TgMono : NFeGroup<TgMono> {
    double vIBSMono{};
    double vCBSMono{};
    double vIBSMonoReten{};
    double vCBSMonoReten{};
    double vIBSMonoRet{};
    double vCBSMonoRet{};

    bool operator==(const TgMono &) const = default;
};

struct TIBSCBSTot : NFeGroup<TIBSCBSTot> {
    double vBCIBSCBS{};
    TgIBSTot gIBS;
    TgCBSTot gCBS;
    TgMono gMono;

    bool operator==(const TIBSCBSTot &) const = default;
};

struct TTotal : NFeGroup<TTotal> {
    TICMSTot ICMSTot;     // ICMSTot W02
    TISSQNtot ISSQNtot;   // ISSQNtot W17
    TretTrib retTrib;     // retTrib W23
    TISTot ISTot;         // ISTot (INI form only)
    TIBSCBSTot IBSCBSTot; // IBSCBSTot (INI form only)
    double vNFTot{};      // vNFTot (INI form only)

    bool operator==(const TTotal &) const = default;
};

// ---------------------------------------------------------------- transport

struct TTransporta : NFeGroup<TTransporta> {
    std::string CNPJCPF; // CNPJ/CPF X04/X05
    std::string xNome;   // xNome X06
    std::string IE;      // IE X07
    std::string xEnder;  // xEnder X08
    std::string xMun;    // xMun X09
    std::string UF;      // UF X10

    bool operator==(const TTransporta &) const = default;
};

struct TretTransp : NFeGroup<TretTransp> {
    Currency vServ;    // vServ X12
    Currency vBCRet;   // vBCRet X13
    Currency pICMSRet; // pICMSRet X14
    Currency vICMSRet; // vICMSRet X15
    std::string CFOP;  // CFOP X16
    int cMunFG{};      // cMunFG X17

    bool operator==(const TretTransp &) const = default;
};

struct TveicTransp : NFeGroup<TveicTransp> {
    std::string placa; // placa X19
    std::string UF;    // UF X20
    std::string RNTC;  // RNTC X21

    bool operator==(const TveicTransp &) const = default;
};

struct TLacresCollectionItem : NFeGroup<TLacresCollectionItem> {
    std::string nLacre; // nLacre X34

    bool operator==(const TLacresCollectionItem &) const = default;
};

class TLacresCollection : public NFeList<TLacresCollectionItem> {};

struct TVolCollectionItem : NFeGroup<TVolCollectionItem> {
    int qVol{};               // qVol X27
    std::string esp;          // esp X28
    std::string marca;        // marca X29
    std::string nVol;         // nVol X30
    Currency pesoL;           // pesoL X31
    Currency pesoB;           // pesoB X32
    TLacresCollection Lacres; // lacres X33

    bool operator==(const TVolCollectionItem &) const = default;
};

class TVolCollection : public NFeList<TVolCollectionItem> {};

struct TReboqueCollectionItem : NFeGroup<TReboqueCollectionItem> {
    std::string placa; // placa X23
    std::string UF;    // UF X24
    std::string RNTC;  // RNTC X25

    bool operator==(const TReboqueCollectionItem &) const = default;
};

class TReboqueCollection : public NFeList<TReboqueCollectionItem> {};

struct TTransp : NFeGroup<TTransp> {
    TpcnModalidadeFrete modFrete{}; // modFrete X02
    TTransporta Transporta;         // transporta X03
    TretTransp retTransp;           // retTransp X11
    TveicTransp veicTransp;         // veicTransp X18
    TVolCollection Vol;             // vol X26
    TReboqueCollection Reboque;     // reboque X22
    std::string vagao;              // vagao X25a
    std::string balsa;              // balsa X25b

    bool operator==(const TTransp &) const = default;
};

// ---------------------------------------------------------------- billing

struct TFat : NFeGroup<TFat> {
    std::string nFat; // nFat Y03
    Currency vOrig;   // vOrig Y04
    Currency vDesc;   // vDesc Y05
    Currency vLiq;    // vLiq Y06

    bool operator==(const TFat &) const = default;
};

struct TDupCollectionItem : NFeGroup<TDupCollectionItem> {
    std::string nDup;  // nDup Y08
    TDateTime dVenc{}; // dVenc Y09
    Currency vDup;     // vDup Y10

    bool operator==(const TDupCollectionItem &) const = default;
};

class TDupCollection : public NFeList<TDupCollectionItem> {};

struct TCobr : NFeGroup<TCobr> {
    TFat Fat;           // fat Y02
    TDupCollection Dup; // dup Y07

    bool operator==(const TCobr &) const = default;
};

// ---------------------------------------------------------------- payment

struct TpagCollectionItem : NFeGroup<TpagCollectionItem> {
    TpcnFormaPagamento tPag{};                                        // tPag YA02
    std::string xPag;                                                 // xPag YA02a
    Currency vPag;                                                    // vPag YA03
    TtpIntegra tpIntegra{};                                           // tpIntegra YA04a
    std::string CNPJ;                                                 // CNPJ YA05
    TpcnBandeiraCartao tBand = bcNaoInformado;                        // tBand YA06
    std::string cAut;                                                 // cAut YA07
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum; // indPag YA01b
    TDateTime dPag{};                                                 // dPag YA03a
    std::string CNPJPag;                                              // CNPJPag YA03c
    std::string UFPag;                                                // UFPag YA03d
    std::string CNPJReceb;                                            // CNPJReceb YA07a
    std::string idTermPag;                                            // idTermPag YA07b

    bool operator==(const TpagCollectionItem &) const = default;
};

class TpagCollection : public NFeList<TpagCollectionItem> {
public:
    Currency vTroco; // vTroco YA09

    TpagCollection() = default;
    TpagCollection(const TpagCollection &Source) : NFeList() { Assign(Source); }
    TpagCollection &operator=(const TpagCollection &Source) {
        Assign(Source);
        return *this;
    }
    TpagCollection(TpagCollection &&) noexcept = default;
    TpagCollection &operator=(TpagCollection &&) noexcept = default;
    ~TpagCollection() override = default;

    // vTroco first, then the payments.
    void Assign(const TpagCollection &Source);

    bool operator==(const TpagCollection &other) const {
        return vTroco == other.vTroco && NFeList::operator==(other);
    }
};

struct TinfIntermed : NFeGroup<TinfIntermed> {
    std::string CNPJ;         // CNPJ YB02
    std::string idCadIntTran; // idCadIntTran YB03

    bool operator==(const TinfIntermed &) const = default;
};

// ---------------------------------------------------------------- additional information

struct TobsContCollectionItem : NFeGroup<TobsContCollectionItem> {
    std::string xCampo; // xCampo Z05
    std::string xTexto; // xTexto Z06

    bool operator==(const TobsContCollectionItem &) const = default;
};

class TobsContCollection : public NFeList<TobsContCollectionItem> {};

struct TobsFiscoCollectionItem : NFeGroup<TobsFiscoCollectionItem> {
    std::string xCampo; // xCampo Z08
    std::string xTexto; // xTexto Z09

    bool operator==(const TobsFiscoCollectionItem &) const = default;
};

class TobsFiscoCollection : public NFeList<TobsFiscoCollectionItem> {};

struct TprocRefCollectionItem : NFeGroup<TprocRefCollectionItem> {
    std::string nProc;               // nProc Z11
    TpcnIndicadorProcesso indProc{}; // indProc Z12
    TtpAto tpAto{};                  // tpAto Z13

    bool operator==(const TprocRefCollectionItem &) const = default;
};

class TprocRefCollection : public NFeList<TprocRefCollectionItem> {};

struct TInfAdic : NFeGroup<TInfAdic> {
    std::string infAdFisco;       // infAdFisco Z02
    std::string infCpl;           // infCpl Z03
    TobsContCollection obsCont;   // obsCont Z04
    TobsFiscoCollection obsFisco; // obsFisco Z07
    TprocRefCollection procRef;   // procRef Z10

    bool operator==(const TInfAdic &) const = default;
};

// ---------------------------------------------------------------- export, purchase

struct TExporta : NFeGroup<TExporta> {
    std::string UFembarq;     // UFEmbarq ZA02
    std::string xLocEmbarq;   // xLocEmbarq ZA03
    std::string UFSaidaPais;  // UFSaidaPais ZA02
    std::string xLocExporta;  // xLocExporta ZA03
    std::string xLocDespacho; // xLocDespacho ZA04

    bool operator==(const TExporta &) const = default;
};

struct TCompra : NFeGroup<TCompra> {
    std::string xNEmp; // xNEmp ZB02
    std::string xPed;  // xPed ZB03
    std::string xCont; // xCont ZB04

    bool operator==(const TCompra &) const = default;
};

// ---------------------------------------------------------------- sugar cane

struct TForDiaCollectionItem : NFeGroup<TForDiaCollectionItem> {
    int dia{};     // dia ZC05
    Currency qtde; // qtde ZC06

    bool operator==(const TForDiaCollectionItem &) const = default;
};

class TForDiaCollection : public NFeList<TForDiaCollectionItem> {};

struct TDeducCollectionItem : NFeGroup<TDeducCollectionItem> {
    std::string xDed; // xDed ZC11
    Currency vDed;    // vDed ZC12

    bool operator==(const TDeducCollectionItem &) const = default;
};

class TDeducCollection : public NFeList<TDeducCollectionItem> {};

struct Tcana : NFeGroup<Tcana> {
    std::string safra;        // safra ZC02
    std::string ref;          // ref ZC03
    TForDiaCollection fordia; // forDia ZC04
    double qTotMes{};         // qTotMes ZC07
    double qTotAnt{};         // qTotAnt ZC08
    double qTotGer{};         // qTotGer ZC09
    TDeducCollection deduc;   // deduc ZC10
    Currency vFor;            // vFor ZC13
    Currency vTotDed;         // vTotDed ZC14
    Currency vLiqFor;         // vLiqFor ZC15

    bool operator==(const Tcana &) const = default;
};

// ---------------------------------------------------------------- closing groups

struct TinfNFeSupl : NFeGroup<TinfNFeSupl> {
    std::string qrCode;   // qrCode ZX02
    std::string urlChave; // urlChave ZX03

    bool operator==(const TinfNFeSupl &) const = default;
};

struct TinfRespTec : NFeGroup<TinfRespTec> {
    std::string CNPJ;     // CNPJ #082
    std::string xContato; // xContato #083
    std::string email;    // email #084
    std::string fone;     // fone #085
    int idCSRT{};         // idCSRT #086
    std::string hashCSRT; // hashCSRT #087

    bool operator==(const TinfRespTec &) const = default;
};

struct TdefensivoCollectionItem : NFeGroup<TdefensivoCollectionItem> {
    std::string nReceituario; // nReceituario ZF03
    std::string CPFRespTec;   // CPFRespTec ZF03a

    bool operator==(const TdefensivoCollectionItem &) const = default;
};

class TdefensivoCollection : public NFeList<TdefensivoCollectionItem> {};

struct TguiaTransito : NFeGroup<TguiaTransito> {
    std::string UFGuia;                  // UFGuia ZF05
    TtpGuia tpGuia = TtpGuia::tpgNenhum; // tpGuia ZF06
    std::string serieGuia;               // serieGuia ZF07
    std::string nGuia;                   // nGuia ZF08

    bool operator==(const TguiaTransito &) const = default;
};

struct Tagropecuario : NFeGroup<Tagropecuario> {
    TdefensivoCollection defensivo; // defensivo ZF02
    TguiaTransito guiaTransito;     // guiaTransito ZF04

    bool operator==(const Tagropecuario &) const = default;
};

} // namespace orvo
