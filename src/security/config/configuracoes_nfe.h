#pragma once
// The NF-e flavour of the configuration tree: model, layout version and
// NFC-e security code in the general options, the NF-e storage folders in the
// file options.

#include "model/codes/nfe_layout_codes.h"
#include "security/config/configuracoes.h"

namespace orvo {

class TGeralConfNFe : public TGeralConf {
public:
    explicit TGeralConfNFe(TConfiguracoes &configuracoes) : TGeralConf(configuracoes) {}

    using TGeralConf::Assign;
    // The base properties, then the NF-e ones.
    void Assign(const TGeralConfNFe &origem);
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    TpcnModeloDF ModeloDF() const { return modeloDF_; }
    void SetModeloDF(TpcnModeloDF value);
    // 55 or 65.
    int ModeloDFCodigo() const { return modeloDFCodigo_; }

    // Held as six digits ("000012"); a text that is no number gives "000000".
    const std::string &IdCSC() const { return idCSC_; }
    void SetIdCSC(const std::string &value);
    // Held trimmed.
    const std::string &CSC() const { return csc_; }
    void SetCSC(const std::string &value);

    TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;
    bool AtualizarXMLCancelado = false;
    TpcnVersaoQrCode VersaoQRCode = TpcnVersaoQrCode::veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

private:
    TpcnModeloDF modeloDF_ = TpcnModeloDF::moNFe;
    int modeloDFCodigo_ = 55;
    std::string idCSC_;
    std::string csc_;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    explicit TArquivosConfNFe(TConfiguracoes &configuracoes) : TArquivosConf(configuracoes) {}

    using TArquivosConf::Assign;
    // The base properties, then the NF-e ones.
    void Assign(const TArquivosConfNFe &origem);
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    // Modelo 55 gives the level "NFe", 65 "NFCe", 0 the component's model.
    std::string GetPathNFe(TDateTime Data = 0, const std::string &CNPJ = "",
                           const std::string &IE = "", int Modelo = 0);
    std::string GetPathInu(const std::string &CNPJ = "", const std::string &IE = "",
                           const std::string &AModelo = "");
    std::string GetPathEvento(TpcnTpEvento tipoEvento, const std::string &CNPJ = "",
                              const std::string &IE = "", TDateTime Data = 0);

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    std::string PathArquivoMunicipios;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    // SessaoIni "NFe", WebServices.ResourceName "OrvoNFeServicos".
    explicit TConfiguracoesNFe(TOrvoDFe *owner = nullptr);

    TGeralConfNFe &Geral() { return static_cast<TGeralConfNFe &>(TConfiguracoes::Geral()); }
    const TGeralConfNFe &Geral() const {
        return static_cast<const TGeralConfNFe &>(TConfiguracoes::Geral());
    }
    TArquivosConfNFe &Arquivos() {
        return static_cast<TArquivosConfNFe &>(TConfiguracoes::Arquivos());
    }
    const TArquivosConfNFe &Arquivos() const {
        return static_cast<const TArquivosConfNFe &>(TConfiguracoes::Arquivos());
    }

    using TConfiguracoes::Assign;
    // Copies with the NF-e typed copies of Geral and Arquivos.
    void Assign(const TConfiguracoesNFe &origem);
};

} // namespace orvo
