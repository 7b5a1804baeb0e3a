#pragma once
// Invoice model: the items (det) with their product, its subgroups and the
// item taxes, including the reform-tax groups carried by the INI form.

#include "model/codes/codes.h"
#include "model/nfe_list.h"
#include "platform/types/currency.h"
#include "platform/types/datetime.h"

#include <string>
#include <utility>

namespace orvo {

// ---------------------------------------------------------------- product lists

struct TAdiCollectionItem : NFeGroup<TAdiCollectionItem> {
    int nAdicao{};           // nAdicao I26
    int nSeqAdi{};           // nSeqAdic I27
    std::string cFabricante; // cFabricante I28
    Currency vDescDI;        // vDescDI I29
    std::string nDraw;       // nDraw I29a

    bool operator==(const TAdiCollectionItem &) const = default;
};

class TAdiCollection : public NFeList<TAdiCollectionItem> {};

struct TDICollectionItem : NFeGroup<TDICollectionItem> {
    std::string nDi;                   // nDI I19
    TDateTime dDi{};                   // dDI I20
    std::string xLocDesemb;            // xLocDesemb I21
    std::string UFDesemb;              // UFDesemb I22
    TDateTime dDesemb{};               // dDesemb I23
    TpcnTipoViaTransp tpViaTransp{};   // tpViaTransp I23a
    Currency vAFRMM;                   // vAFRMM I23b
    TpcnTipoIntermedio tpIntermedio{}; // tpIntermedio I23c
    std::string CNPJ;                  // CNPJ/CPF I23d/I23d1
    std::string UFTerceiro;            // UFTerceiro I23e
    std::string cExportador;           // cExportador I24
    TAdiCollection adi;                // adi I25

    bool operator==(const TDICollectionItem &) const = default;
};

class TDICollection : public NFeList<TDICollectionItem> {};

struct TdetExportCollectionItem : NFeGroup<TdetExportCollectionItem> {
    std::string nDraw; // nDraw I51
    std::string nRE;   // nRE I53
    std::string chNFe; // chNFe I54
    Currency qExport;  // qExport

    bool operator==(const TdetExportCollectionItem &) const = default;
};

class TdetExportCollection : public NFeList<TdetExportCollectionItem> {};

struct TRastroCollectionItem : NFeGroup<TRastroCollectionItem> {
    std::string nLote;  // nLote I81
    Currency qLote;     // qLote I82
    TDateTime dFab{};   // dFab I83
    TDateTime dVal{};   // dVal I84
    std::string cAgreg; // cAgreg I85

    bool operator==(const TRastroCollectionItem &) const = default;
};

class TRastroCollection : public NFeList<TRastroCollectionItem> {};

struct TMedCollectionItem : NFeGroup<TMedCollectionItem> {
    std::string cProdANVISA;    // cProdANVISA K01a
    std::string xMotivoIsencao; // xMotivoIsencao K01b
    std::string nLote;          // nLote K02
    Currency qLote;             // qLote K03
    TDateTime dFab{};           // dFab K04
    TDateTime dVal{};           // dVal K05
    Currency vPMC;              // vPMC K06

    bool operator==(const TMedCollectionItem &) const = default;
};

class TMedCollection : public NFeList<TMedCollectionItem> {};

struct TArmaCollectionItem : NFeGroup<TArmaCollectionItem> {
    TpcnTipoArma tpArma{}; // tpArma L02
    std::string nSerie;    // nSerie L03
    std::string nCano;     // nCano L04
    std::string descr;     // descr L05

    bool operator==(const TArmaCollectionItem &) const = default;
};

class TArmaCollection : public NFeList<TArmaCollectionItem> {};

struct TNVECollectionItem : NFeGroup<TNVECollectionItem> {
    std::string NVE; // NVE I05a

    bool operator==(const TNVECollectionItem &) const = default;
};

class TNVECollection : public NFeList<TNVECollectionItem> {};

struct TCredPresumidoCollectionItem : NFeGroup<TCredPresumidoCollectionItem> {
    std::string cCredPresumido; // cCredPresumido I05h
    double pCredPresumido{};    // pCredPresumido I05i
    double vCredPresumido{};    // vCredPresumido I05j

    bool operator==(const TCredPresumidoCollectionItem &) const = default;
};

class TCredPresumidoCollection : public NFeList<TCredPresumidoCollectionItem> {};

// ---------------------------------------------------------------- vehicle

struct TveicProd : NFeGroup<TveicProd> {
    TpcnTipoOperacao tpOP{};        // tpOp J02
    std::string chassi;             // chassi J03
    std::string cCor;               // cCor J04
    std::string xCor;               // xCor J05
    std::string pot;                // pot J06
    std::string Cilin;              // cilin J07
    std::string pesoL;              // pesoL J08
    std::string pesoB;              // pesoB J09
    std::string nSerie;             // nSerie J10
    std::string tpComb;             // tpComb J11
    std::string nMotor;             // nMotor J12
    std::string CMT;                // CMT J13
    std::string dist;               // dist J14
    int anoMod{};                   // anoMod J16
    int anoFab{};                   // anoFab J17
    std::string tpPint;             // tpPint J18
    int tpVeic{};                   // tpVeic J19
    int espVeic{};                  // espVeic J20
    std::string VIN;                // VIN J21
    TpcnCondicaoVeiculo condVeic{}; // condVeic J22
    std::string cMod;               // cMod J23
    std::string cCorDENATRAN;       // cCorDENATRAN J24
    int lota{};                     // lota J25
    int tpRest{};                   // tpRest J26

    // The fuel type as "NN - DESCRIPTION" for the codes 1 to 18; tpComb as
    // it stands for any other value.
    std::string CombDescricao() const;

    bool operator==(const TveicProd &) const = default;
};

// ---------------------------------------------------------------- fuel

struct TCIDE : NFeGroup<TCIDE> {
    Currency qBCProd;   // qBCProd L106
    Currency vAliqProd; // vAliqProd L107
    Currency vCIDE;     // vCIDE L108

    bool operator==(const TCIDE &) const = default;
};

struct TICMSComb : NFeGroup<TICMSComb> {
    Currency vBCICMS;   // vBCICMS L110
    Currency vICMS;     // vICMS L111
    Currency vBCICMSST; // vBCICMSST L112
    Currency vICMSST;   // vICMSST L113

    bool operator==(const TICMSComb &) const = default;
};

struct TICMSInter : NFeGroup<TICMSInter> {
    Currency vBCICMSSTDest; // vBCICMSSTDest L115
    Currency vICMSSTDest;   // vICMSSTDest L116

    bool operator==(const TICMSInter &) const = default;
};

struct TICMSCons : NFeGroup<TICMSCons> {
    Currency vBCICMSSTCons; // vBCICMSSTCons L118
    Currency vICMSSTCons;   // vICMSSTCons L119
    std::string UFcons;     // UFCons L120

    bool operator==(const TICMSCons &) const = default;
};

struct Tencerrante : NFeGroup<Tencerrante> {
    int nBico{};      // nBico LA12
    int nBomba{};     // nBomba LA13
    int nTanque{};    // nTanque LA14
    Currency vEncIni; // vEncIni LA15
    Currency vEncFin; // vEncFin LA16

    bool operator==(const Tencerrante &) const = default;
};

struct TorigCombCollectionItem : NFeGroup<TorigCombCollectionItem> {
    TindImport indImport{}; // indImport LA19
    int cUFOrig{};          // cUFOrig LA20
    Currency pOrig;         // pOrig LA21

    bool operator==(const TorigCombCollectionItem &) const = default;
};

class TorigCombCollection : public NFeList<TorigCombCollectionItem> {};

struct TComb : NFeGroup<TComb> {
    int cProdANP{};               // cProdANP L102
    Currency pMixGN;              // pMixGN L102a
    std::string descANP;          // descANP LA03
    Currency pGLP;                // pGLP LA03a
    Currency pGNn;                // pGNn LA03b
    Currency pGNi;                // pGNi LA03c
    Currency vPart;               // vPart LA03d
    std::string CODIF;            // CODIF L103
    Currency qTemp;               // qTemp L104
    std::string UFcons;           // UFCons L120
    TCIDE CIDE;                   // CIDE L105
    TICMSComb ICMS;               // ICMSComb L109
    TICMSInter ICMSInter;         // ICMSInter L114
    TICMSCons ICMSCons;           // ICMSCons L117
    Tencerrante encerrante;       // encerrante LA11
    Currency pBio;                // pBio LA17
    TorigCombCollection origComb; // origComb LA18

    bool operator==(const TComb &) const = default;
};

// ---------------------------------------------------------------- product

struct TProd : NFeGroup<TProd> {
    std::string cProd;                                 // cProd I02
    int nItem{};                                       // nItem H02
    std::string cEAN;                                  // cEAN I03
    std::string xProd;                                 // xProd I04
    std::string NCM;                                   // NCM I05
    std::string EXTIPI;                                // EXTIPI I06
    std::string CFOP;                                  // CFOP I08
    std::string uCom;                                  // uCom I09
    Currency qCom;                                     // qCom I10
    double vUnCom{};                                   // vUnCom I10a
    Currency vProd;                                    // vProd I11
    std::string cEANTrib;                              // cEANTrib I12
    std::string uTrib;                                 // uTrib I13
    Currency qTrib;                                    // qTrib I14
    double vUnTrib{};                                  // vUnTrib I14a
    Currency vFrete;                                   // vFrete I15
    Currency vSeg;                                     // vSeg I16
    Currency vDesc;                                    // vDesc I17
    Currency vOutro;                                   // vOutro I17a
    TpcnIndicadorTotal IndTot{};                       // indTot I17b
    TDICollection DI;                                  // DI I18
    std::string xPed;                                  // xPed I30
    std::string nItemPed;                              // nItemPed I31
    TdetExportCollection detExport;                    // detExport I50
    TRastroCollection rastro;                          // rastro I80
    TveicProd veicProd;                                // veicProd J01
    TMedCollection med;                                // med K01
    TArmaCollection arma;                              // arma L01
    TComb comb;                                        // comb L01
    std::string nRECOPI;                               // nRECOPI L109
    std::string nFCI;                                  // nFCI I70
    TNVECollection NVE;                                // NVE I05a
    std::string CEST;                                  // CEST I05c
    TpcnIndEscala indEscala = TpcnIndEscala::ieNenhum; // indEscala I05d
    std::string CNPJFab;                               // CNPJFab I05e
    std::string cBenef;                                // cBenef I05f
    std::string cBarra;                                // cBarra I03a
    std::string cBarraTrib;                            // cBarraTrib I12a
    TCredPresumidoCollection CredPresumido;            // gCred I05g

    void SetCFOP(std::string Value) { CFOP = std::move(Value); }

    bool operator==(const TProd &) const = default;
};

// ---------------------------------------------------------------- item taxes

// Every ICMS variant (all CSTs and CSOSNs) in one group.
struct TICMS : NFeGroup<TICMS> {
    TpcnOrigemMercadoria orig{};                          // orig N11
    TpcnCSTIcms CST{};                                    // CST N12
    TpcnCSOSNIcms CSOSN{};                                // CSOSN N12a
    TpcnDeterminacaoBaseIcms modBC{};                     // modBC N13
    Currency pRedBC;                                      // pRedBC N14
    Currency vBC;                                         // vBC N15
    Currency pICMS;                                       // pICMS N16
    Currency vICMS;                                       // vICMS N17
    TpcnDeterminacaoBaseIcmsST modBCST{};                 // modBCST N18
    Currency pMVAST;                                      // pMVAST N19
    Currency pRedBCST;                                    // pRedBCST N20
    Currency vBCST;                                       // vBCST N21
    Currency pICMSST;                                     // pICMSST N22
    Currency vICMSST;                                     // vICMSST N23
    std::string UFST;                                     // UFST N24
    Currency pBCOp;                                       // pBCOp N25
    Currency vBCSTRet;                                    // vBCSTRet N26
    Currency vICMSSTRet;                                  // vICMSSTRet N27
    TpcnMotivoDesoneracaoICMS motDesICMS{};               // motDesICMS N28
    Currency pCredSN;                                     // pCredSN N29
    Currency vCredICMSSN;                                 // vCredICMSSN N30
    Currency vBCSTDest;                                   // vBCSTDest N31
    Currency vICMSSTDest;                                 // vICMSSTDest N32
    Currency vICMSDeson;                                  // vICMSDeson N27a
    Currency vICMSOp;                                     // vICMSOp N16a
    Currency pDif;                                        // pDif N16b
    Currency vICMSDif;                                    // vICMSDif N16c
    Currency vBCFCP;                                      // vBCFCP N17a
    Currency pFCP;                                        // pFCP N17b
    Currency vFCP;                                        // vFCP N17c
    Currency vBCFCPST;                                    // vBCFCPST N23a
    Currency pFCPST;                                      // pFCPST N23b
    Currency vFCPST;                                      // vFCPST N23d
    Currency vBCFCPSTRet;                                 // vBCFCPSTRet N27a
    Currency pFCPSTRet;                                   // pFCPSTRet N27b
    Currency vFCPSTRet;                                   // vFCPSTRet N27d
    Currency pST;                                         // pST N26a
    Currency pRedBCEfet;                                  // pRedBCEfet N34
    Currency vBCEfet;                                     // vBCEfet N35
    Currency pICMSEfet;                                   // pICMSEfet N36
    Currency vICMSEfet;                                   // vICMSEfet N37
    Currency vICMSSubstituto;                             // vICMSSubstituto N26b
    Currency vICMSSTDeson;                                // vICMSSTDeson N33a
    TpcnMotivoDesoneracaoICMS motDesICMSST{};             // motDesICMSST N33b
    Currency vFCPDif;                                     // vFCPDif N17e
    Currency vFCPEfet;                                    // vFCPEfet N17f
    Currency pFCPDif;                                     // pFCPDif N17d
    Currency adRemICMS;                                   // adRemICMS N15
    Currency vICMSMono;                                   // vICMSMono N17
    Currency adRemICMSReten;                              // adRemICMSReten N15
    Currency vICMSMonoReten;                              // vICMSMonoReten N17
    Currency vICMSMonoDif;                                // vICMSMonoDif N17
    Currency adRemICMSRet;                                // adRemICMSRet N15
    Currency vICMSMonoRet;                                // vICMSMonoRet N17
    Currency qBCMono;                                     // qBCMono N15
    Currency qBCMonoReten;                                // qBCMonoReten N15
    Currency pRedAdRem;                                   // pRedAdRem N17
    TmotRedAdRem motRedAdRem{};                           // motRedAdRem N33b
    Currency vICMSMonoOp;                                 // vICMSMonoOp N17
    Currency qBCMonoRet;                                  // qBCMonoRet N15
    TIndicadorEx indDeduzDeson = TIndicadorEx::tieNenhum; // indDeduzDeson N28b
    std::string cBenefRBC;                                // cBenefRBC N14a

    bool operator==(const TICMS &) const = default;
};

struct TIPI : NFeGroup<TIPI> {
    std::string clEnq;    // clEnq O02
    std::string CNPJProd; // CNPJProd O03
    std::string cSelo;    // cSelo O04
    int qSelo{};          // qSelo O05
    std::string cEnq;     // cEnq O06
    TpcnCstIpi CST{};     // CST O09
    Currency vBC;         // vBC O10
    Currency qUnid;       // qUnid O11
    Currency vUnid;       // vUnid O12
    Currency pIPI;        // pIPI O13
    Currency vIPI;        // vIPI O14

    bool operator==(const TIPI &) const = default;
};

struct TII : NFeGroup<TII> {
    Currency vBc;      // vBC P02
    Currency vDespAdu; // vDespAdu P03
    Currency vII;      // vII P04
    Currency vIOF;     // vIOF P05

    bool operator==(const TII &) const = default;
};

struct TPIS : NFeGroup<TPIS> {
    TpcnCstPis CST{};   // CST Q06
    Currency vBC;       // vBC Q07
    Currency pPIS;      // pPIS Q08
    Currency vPIS;      // vPIS Q09
    Currency qBCProd;   // qBCProd Q10
    Currency vAliqProd; // vAliqProd Q11

    bool operator==(const TPIS &) const = default;
};

struct TPISST : NFeGroup<TPISST> {
    Currency vBc;                 // vBC R02
    Currency pPis;                // pPIS R03
    Currency qBCProd;             // qBCProd R04
    Currency vAliqProd;           // vAliqProd R05
    Currency vPIS;                // vPIS R06
    TIndSomaPISST indSomaPISST{}; // indSomaPISST R07

    bool operator==(const TPISST &) const = default;
};

struct TCOFINS : NFeGroup<TCOFINS> {
    TpcnCstCofins CST{}; // CST S06
    Currency vBC;        // vBC S07
    Currency pCOFINS;    // pCOFINS S08
    Currency vCOFINS;    // vCOFINS S11
    Currency vBCProd;    // vBCProd
    Currency vAliqProd;  // vAliqProd S10
    Currency qBCProd;    // qBCProd S09

    bool operator==(const TCOFINS &) const = default;
};

struct TCOFINSST : NFeGroup<TCOFINSST> {
    Currency vBC;                       // vBC T02
    Currency pCOFINS;                   // pCOFINS T03
    Currency qBCProd;                   // qBCProd T04
    Currency vAliqProd;                 // vAliqProd T05
    Currency vCOFINS;                   // vCOFINS T06
    TIndSomaCOFINSST indSomaCOFINSST{}; // indSomaCOFINSST T07

    bool operator==(const TCOFINSST &) const = default;
};

struct TISSQN : NFeGroup<TISSQN> {
    Currency vBC;                    // vBC U02
    Currency vAliq;                  // vAliq U03
    Currency vISSQN;                 // vISSQN U04
    int cMunFG{};                    // cMunFG U05
    std::string cListServ;           // cListServ U06
    TpcnISSQNcSitTrib cSitTrib{};    // cSitTrib U07
    Currency vDeducao;               // vDeducao U07
    Currency vOutro;                 // vOutro U08
    Currency vDescIncond;            // vDescIncond U09
    Currency vDescCond;              // vDescCond U10
    TpcnindISSRet indISSRet{};       // indISSRet
    Currency vISSRet;                // vISSRet U12
    TpcnindISS indISS{};             // indISS U13
    std::string cServico;            // cServico U14
    int cMun{};                      // cMun U15
    int cPais{};                     // cPais U16
    std::string nProcesso;           // nProcesso U17
    TpcnindIncentivo indIncentivo{}; // indIncentivo U18

    bool operator==(const TISSQN &) const = default;
};

struct TICMSUFDest : NFeGroup<TICMSUFDest> {
    Currency vBCUFDest;      // vBCUFDest NA03
    Currency vBCFCPUFDest;   // vBCFCPUFDest NA04
    Currency pFCPUFDest;     // pFCPUFDest NA05
    Currency pICMSUFDest;    // pICMSUFDest NA07
    Currency pICMSInter;     // pICMSInter NA09
    Currency pICMSInterPart; // pICMSInterPart NA11
    Currency vFCPUFDest;     // vFCPUFDest NA13
    Currency vICMSUFDest;    // vICMSUFDest NA15
    Currency vICMSUFRemet;   // vICMSUFRemet NA17

    bool operator==(const TICMSUFDest &) const = default;
};

// ---------------------------------------------------------------- reform taxes
// Carried by the INI form only; every amount and rate is a double.

struct TgIS : NFeGroup<TgIS> {
    TCSTIS CSTIS{};
    TcClassTribIS cClassTribIS{};
    double vBCIS{};
    double pIS{};
    double pISEspec{};
    std::string uTrib;
    double qTrib{};
    double vIS{};

    bool operator==(const TgIS &) const = default;
};

struct TgDif : NFeGroup<TgDif> {
    double pDif{};
    double vDif{};

    bool operator==(const TgDif &) const = default;
};

struct TgDifCBS : NFeGroup<TgDifCBS> {
    double pDif{};
    double vDif{};

    bool operator==(const TgDifCBS &) const = default;
};

struct TgDevTrib : NFeGroup<TgDevTrib> {
    double vDevTrib{};

    bool operator==(const TgDevTrib &) const = default;
};

struct TgRed : NFeGroup<TgRed> {
    double pRedAliq{};
    double pAliqEfet{};

    bool operator==(const TgRed &) const = default;
};

struct TgIBSUF : NFeGroup<TgIBSUF> {
    double pIBSUF{};
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSUF{};

    bool operator==(const TgIBSUF &) const = default;
};

struct TgIBSMun : NFeGroup<TgIBSMun> {
    double pIBSMun{};
    TgDifCBS gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSMun{};

    bool operator==(const TgIBSMun &) const = default;
};

struct TgCBS : NFeGroup<TgCBS> {
    double pCBS{};
    TgDifCBS gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vCBS{};

    bool operator==(const TgCBS &) const = default;
};

struct TgTribRegular : NFeGroup<TgTribRegular> {
    TCSTIBSCBS CSTReg{};
    TcClassTrib cClassTribReg{};
    double pAliqEfetRegIBSUF{};
    double vTribRegIBSUF{};
    double pAliqEfetRegIBSMun{};
    double vTribRegIBSMun{};
    double pAliqEfetRegCBS{};
    double vTribRegCBS{};

    bool operator==(const TgTribRegular &) const = default;
};

struct TgIBSCBSCredPres : NFeGroup<TgIBSCBSCredPres> {
    TcCredPres cCredPres{};
    double pCredPres{};
    double vCredPres{};
    double vCredPresCondSus{};

    bool operator==(const TgIBSCBSCredPres &) const = default;
};

struct TgIBSCBS : NFeGroup<TgIBSCBS> {
    double vBC{};
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TgCBS gCBS;
    TgTribRegular gTribRegular;
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;

    bool operator==(const TgIBSCBS &) const = default;
};

struct TgIBSCBSMono : NFeGroup<TgIBSCBSMono> {
    double qBCMono{};
    double adRemIBS{};
    double adRemCBS{};
    double vIBSMono{};
    double vCBSMono{};
    double qBCMonoReten{};
    double adRemIBSReten{};
    double vIBSMonoReten{};
    double adRemCBSReten{};
    double vCBSMonoReten{};
    double qBCMonoRet{};
    double adRemIBSRet{};
    double vIBSMonoRet{};
    double adRemCBSRet{};
    double vCBSMonoRet{};
    double pDifIBS{};
    double vIBSMonoDif{};
    double pDifCBS{};
    double vCBSMonoDif{};
    double vTotIBSMonoItem{};
    double vTotCBSMonoItem{};

    bool operator==(const TgIBSCBSMono &) const = default;
};

struct TgTransfCred : NFeGroup<TgTransfCred> {
    double vCBS{};
    double vIBS{};

    bool operator==(const TgTransfCred &) const = default;
};

struct TIBSCBS : NFeGroup<TIBSCBS> {
    TCSTIBSCBS CST{};
    TcClassTrib cClassTrib{};
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;

    bool operator==(const TIBSCBS &) const = default;
};

// ---------------------------------------------------------------- item

struct TImposto : NFeGroup<TImposto> {
    Currency vTotTrib;      // vTotTrib M02
    TICMS ICMS;             // ICMS N01
    TIPI IPI;               // IPI O01
    TII II;                 // II P01
    TPIS PIS;               // PIS Q01
    TPISST PISST;           // PISST R01
    TCOFINS COFINS;         // COFINS S01
    TCOFINSST COFINSST;     // COFINSST T01
    TISSQN ISSQN;           // ISSQN U01
    TICMSUFDest ICMSUFDest; // ICMSUFDest NA01
    TgIS ISel;              // IS (INI form only)
    TIBSCBS IBSCBS;         // IBSCBS (INI form only)

    bool operator==(const TImposto &) const = default;
};

// One observation of the item, for the taxpayer (obsCont VA02) or for the
// tax office (obsFisco VA05).
struct TobsItem : NFeGroup<TobsItem> {
    std::string xCampo; // xCampo VA03/VA06
    std::string xTexto; // xTexto VA04/VA07

    bool operator==(const TobsItem &) const = default;
};

// Document referenced by an item; carried by the INI form only.
struct TDFeReferenciado : NFeGroup<TDFeReferenciado> {
    std::string chaveAcesso;
    int nItem{};

    bool operator==(const TDFeReferenciado &) const = default;
};

struct TDetCollectionItem : NFeGroup<TDetCollectionItem> {
    TProd Prod;                       // prod I01
    TImposto Imposto;                 // imposto M01
    Currency pDevol;                  // pDevol U51
    Currency vIPIDevol;               // vIPIDevol U61
    std::string infAdProd;            // infAdProd V01
    TobsItem obsCont;                 // obsCont VA02
    TobsItem obsFisco;                // obsFisco VA05
    Currency vItem;                   // vItem (INI form only)
    TDFeReferenciado DFeReferenciado; // DFeReferenciado (INI form only)

    bool operator==(const TDetCollectionItem &) const = default;
};

class TDetCollection : public NFeList<TDetCollectionItem> {};

} // namespace orvo
