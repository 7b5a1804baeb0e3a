#pragma once
// TNFeW: turns one invoice model (TNFe) into the NF-e / NFC-e XML of the
// national layout (versions 2.00, 3.00, 3.10 and 4.00) as a text. It never
// stops on bad data: it writes what the model holds, records one alert line
// per problem in Gerador.ListaDeAlertas, and reports success as the absence
// of alerts.

#include "model/codes/codes.h"
#include "model/nfe.h"
#include "platform/types/clock.h"
#include "platform/types/random_source.h"
#include "platform/util/timezone.h"
#include "serialization/writer/gerador.h"

#include <optional>
#include <string>

namespace orvo {

// Namespace of the NF-e schemas of the national layout.
inline constexpr const char *NAMESPACE_NFE = "http://www.portalfiscal.inf.br/nfe";

namespace nfew {

// The NF-e writer's own options (TNFeW.Opcoes). They share their name with
// the field writer's options (TGeradorOpcoes, in TNFeW.Gerador.Opcoes), so
// they live in the writer's namespace.
class TGeradorOpcoes {
public:
    bool GerarTXTSimultaneamente = false; // fill the TXT form alongside
    bool NormatizarMunicipios = false;    // look municipality codes/names up
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios; // folder of the municipality table
    bool CamposFatObrigatorios = true; // from 4.00 the fat fields are required
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

    // Fixed options of this system.
    bool GerarTagIPIparaNaoTributado() const { return true; }
    bool ValidarInscricoes() const { return false; }
    bool ValidarListaServicos() const { return false; }
};

} // namespace nfew

class TNFeW {
public:
    // The model is not owned and must outlive the writer.
    explicit TNFeW(TNFe &NFe);

    TGerador Gerador;
    TNFe &NFe;
    nfew::TGeradorOpcoes Opcoes;
    int IdCSRT = 0;   // identifier of the technical responsible's code
    std::string CSRT; // the technical responsible's code; only its hash is written

    // Offset of the date-times with offset (dhEmi, dhSaiEnt, dhCont, dhRecbto).
    // Empty: the process-wide setting installed by the caller.
    std::optional<TTimeZoneConf> TimeZoneConf;
    // Where a numeric code of 0 is drawn from. Not owned; null means the
    // process-wide secure generator.
    RandomSource *Aleatorio = nullptr;
    // The clock of the date checks (export registrations, drawback acts). Not
    // owned; null means the system clock.
    const Clock *Relogio = nullptr;

    // Writes the whole document into Gerador.ArquivoFormatoXML; true when no
    // alert was raised. Sets infNFe.ID, Ide.cDV and Ide.cNF in the model
    // (and, below layout 3.10, Dest.indIEDest).
    bool GerarXml();

    // The digits of infNFe.ID followed by "-nfe.xml".
    std::string ObterNomeArquivo() const;

    // The 44-digit access key of the last GerarXml.
    const std::string &ChaveNFe() const { return FChaveNFe; }

private:
    bool FUsar_tcDe4 = false;
    TpcnTipoCampo FormatoValor4ou2 = TpcnTipoCampo::tcDe2;
    TpcnTipoCampo FormatoValor10ou4 = TpcnTipoCampo::tcDe10;
    std::string FVersao;
    std::string FChaveNFe;

    double Versao() const { return NFe.infNFe.Versao; }
    // Maximum of a percentage field: 7 with four decimals, 5 with two.
    int MaxPercentual() const { return FUsar_tcDe4 ? 7 : 5; }
    // yyyy-mm-ddThh:nn:ss with the UTC offset for the state code cUF.
    std::string DataHoraComFuso(TDateTime valor, int cUF) const;
    // The same, or the empty text for a date-time not set (0), so that a
    // required field is flagged instead of carrying 1899-12-30.
    std::string DataHoraOuVazio(TDateTime valor, int cUF) const {
        return valor >= 0 && valor < 1 ? std::string() : DataHoraComFuso(valor, cUF);
    }
    const Clock &RelogioAtual() const { return Relogio ? *Relogio : DefaultClock(); }

    // Document, envelope and item loop (nfe_writer.cpp).
    void GerarInfNFe();
    void GerarInfNFeSupl();
    void GerarSignature();
    void GerarProtNFe();
    void GerarDet();
    // Municipality normalisation of an address; problems of the lookup
    // become alerts on the group's municipality-code field.
    void AjustarMunicipio(int &cMun, std::string &xMun, std::string &UF, int cPais,
                          const std::string &IDcMun);

    // Header groups (nfe_writer_ide.cpp).
    void GerarIde();
    void GerarIdeNFref();
    void GerarRefNFe(int i);
    void GerarRefNF(int i);
    void GerarRefNFP(int i);
    void GerarRefCTe(int i);
    void GerarRefECF(int i);
    void GerarEmit();
    void GerarEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarAutXML();
    void GerarAgropecuario();

    // Item, product and tax opening (nfe_writer_items.cpp).
    void GerarProd(int i);
    void GerarNVE(int i);
    void GerarCredPresumido(int i);
    void GerarDI(int i);
    void GerarAdi(int i, int d);
    void GerarDetExport(int i);
    void GerarRastro(int i);
    void GerarImposto(int i);

    // ICMS group (nfe_writer_icms.cpp).
    void GerarICMS(int i);
    bool ForcarTag938() const;
    bool ForcarTag906() const;

    // Other item taxes and the item groups outside imposto.
    void GerarIPI(int i);
    void GerarII(int i);
    void GerarPIS(int i);
    void GerarPISST(int i);
    void GerarCOFINS(int i);
    void GerarCOFINSST(int i);
    void GerarISSQN(int i);
    void GerarICMSUFDest(int i);
    void GerarImpostoDevol(int i);
    void GerarObsItem(int i);

    // Specific-product groups.
    void GerarVeicProd(int i);
    void GerarMed(int i);
    void GerarArma(int i);
    void GerarComb(int i);

    // Totals and closing groups (nfe_writer_totals.cpp).
    void GerarTotal();
    void GerarICMSTot();
    void GerarISSQNtot();
    void GerarRetTrib();
    void GerarTransp();
    void GerarTransporta();
    void GerarRetTransp();
    void GerarVeicTransp();
    void GerarReboque();
    void GerarVol();
    void GerarLacres(int v);
    void GerarCobr();
    void GerarFat();
    void GerarDup();
    void GerarPag();
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarObsCont();
    void GerarObsFisco();
    void GerarProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarForDia();
    void GerarDeduc();
    void GerarInfRespTec();
};

} // namespace orvo
