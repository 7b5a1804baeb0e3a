/*
 * Base component shared by the document services. It builds the configuration tree and a security
 * facade seeded with the tree's values, and keeps the integrator link. Logs and errors go through
 * OnGerarLog; GerarException and Gravar raise only when the hook leaves a message unhandled.
 * Gravar writes XML files as UTF-8 after checking their names. LerServicoDeParams resolves a
 * service's address, namespace and action from the parameters table, following "Usar"
 * redirections, and LocalizarArquivoSchema picks the best versioned schema file from a cached
 * listing of the schema folder.
 */
#include "security/frame/orvo_dfe.h"
#include "security/integrator/orvo_integrador.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "security/frame/orvo_dfe_ssl.h"
#include "security/frame/webservice_table.h"
#include "security/ssl_facade.h"

#include <algorithm>
#include <filesystem>

namespace orvo {

namespace {

// The UTF-8 declaration that PrepararXmlUtf8 and Gravar put in front of content.
constexpr const char *kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Uses foldIniName, the table's own name folding, so "nfe_sp_p" and "NFe_SP_P" count as one
// section.
bool igualSemCaixa(const std::string &a, const std::string &b) {
    return foldIniName(a) == foldIniName(b);
}

} // namespace

// Looks only at the first 50 characters, lower-cased, for "encoding" followed later by "utf-8".
// encoding="UTF-8" gives true; encoding="ISO-8859-1" or no declaration gives false.
bool DeclaraUtf8(std::string_view conteudo) {
    const std::string inicio = lowerAscii(utf8Left(conteudo, 50));
    const auto p = inicio.find("encoding");
    return p != std::string::npos && inicio.find("utf-8", p) != std::string::npos;
}

// Used by the constructor when it receives no facade.
std::unique_ptr<FrameSecurityFacade> CriarFachadaSegurancaPadrao() {
    return std::make_unique<SslDoComponente>();
}

// Content already declaring UTF-8 comes back unchanged. Anything else is converted from UTF-8 or
// Windows-1252, loses its own declaration and gets the UTF-8 one.
std::string PrepararXmlUtf8(std::string_view conteudo) {
    if (DeclaraUtf8(conteudo))
        return std::string(conteudo);
    return kDeclaracaoUtf8 + withoutXmlDeclaration(toUtf8FromUtf8OrWin1252(conteudo));
}

// --- Construction ---------------------------------------------------------------

TOrvoDFe::TOrvoDFe()
    : TOrvoDFe([](TOrvoDFe &dono) { return std::make_unique<TConfiguracoes>(&dono); }, "",
               nullptr) {}

// The tree is built first, with this object as its owner, because the facade is seeded from it.
// Any setter may raise; the constructor then fails and the facade is destroyed, since FSSL is
// assigned only after all setters have run.
TOrvoDFe::TOrvoDFe(const FabricaConfiguracoes &criarConfiguracoes, const std::string &nameSpaceURI,
                   std::unique_ptr<FrameSecurityFacade> ssl) {
    FPConfiguracoes = criarConfiguracoes(*this);
    auto facade = ssl ? std::move(ssl) : CriarFachadaSegurancaPadrao();

    // The facade starts from the tree's values.
    const auto &cert = FPConfiguracoes->Certificados();
    const auto &ws = FPConfiguracoes->WebServices();
    const auto &geral = FPConfiguracoes->Geral();
    facade->SetURLPFX(cert.URLPFX());
    facade->SetArquivoPFX(cert.ArquivoPFX());
    facade->SetDadosPFX(cert.DadosPFX());
    facade->SetNameSpaceURI(nameSpaceURI);
    facade->SetNumeroSerie(cert.NumeroSerie());
    facade->SetSenha(cert.Senha());
    facade->SetProxyHost(ws.ProxyHost());
    facade->SetProxyPort(ws.ProxyPort());
    facade->SetProxyUser(ws.ProxyUser());
    facade->SetProxyPass(ws.ProxyPass());
    facade->SetTimeOut(ws.TimeOut());
    facade->SetTimeOutPorThread(ws.TimeOutPorThread());
    facade->SetSSLCryptLib(geral.SSLCryptLib());
    facade->SetSSLHttpLib(geral.SSLHttpLib());
    facade->SetSSLXmlSignLib(geral.SSLXmlSignLib());
    FSSL = std::move(facade);

    // Fixes the default of the override file with the tree's resource name.
    FPIniParamsArquivo = FPConfiguracoes->Arquivos().IniServicos();
    // False so the first address lookup loads the table.
    FPIniParamsCarregado = false;
}

// Unlinking removes the destroy listener, so the integrator cannot call back into a destroyed
// component.
TOrvoDFe::~TOrvoDFe() {
    SetIntegrador(nullptr);
}

// Setting the same integrator again does nothing. The old integrator's listener is removed before
// switching. The new integrator gets a listener that clears the link when it is destroyed, so
// integrador_ becomes null once the integrator goes away.
void TOrvoDFe::SetIntegrador(TOrvoIntegrador *Value) {
    if (Value == integrador_)
        return;
    if (integrador_ != nullptr)
        integrador_->RemoveDestroyListener(integradorOuvinte_);
    integrador_ = Value;
    integradorOuvinte_ = 0;
    if (integrador_ != nullptr)
        integradorOuvinte_ = integrador_->AddDestroyListener([this] {
            integrador_ = nullptr;
            integradorOuvinte_ = 0;
        });
}

// --- Hooks ----------------------------------------------------------------------

std::function<void(std::string &, const std::string &, const std::string &, const std::string &,
                   const std::string &, const std::string &)>
TOrvoDFe::OnAntesDeAssinar() const {
    // The hook lives on the facade object. When Fachada is null, the getter returns an empty hook
    // and the setter drops the hook.
    if (TDFeSSL *fachada = FSSL->Fachada())
        return fachada->AntesDeAssinar;
    return nullptr;
}

void TOrvoDFe::SetOnAntesDeAssinar(
    std::function<void(std::string &, const std::string &, const std::string &, const std::string &,
                       const std::string &, const std::string &)>
        hook) {
    if (TDFeSSL *fachada = FSSL->Fachada())
        fachada->AntesDeAssinar = std::move(hook);
}

// The pointer is stored even without a facade object. The picker and PIN callbacks capture the raw
// pointer, so the interface must stay alive until it is replaced or set to null, which removes
// both callbacks.
void TOrvoDFe::SetInterfaceUsuario(DFeUserInterface *ui) {
    interfaceUsuario_ = ui;
    if (TDFeSSL *fachada = FSSL->Fachada()) {
        if (ui) {
            fachada->setCertificatePicker([ui](const certstore::CertificatePickerRequest &pedido) {
                return ui->SelecionarCertificado(pedido);
            });
            fachada->setPinRequester([ui](const std::string &token, const std::string &aviso) {
                return ui->PedirPinCartao(token, aviso);
            });
        } else {
            fachada->setCertificatePicker(nullptr);
            fachada->setPinRequester(nullptr);
        }
    }
}

// Tratado is reset first so a value left by the caller never counts; an empty message or a missing
// hook leaves it false.
void TOrvoDFe::FazerLog(const std::string &Msg, bool &Tratado) {
    Tratado = false;
    if (!Msg.empty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

// With Msg "Erro ao salvar." and an exception saying "disk full", the text is "Erro ao
// salvar.\r\ndisk full"; an empty Msg uses the exception text alone. The hook sees it with an
// "ERRO: " prefix, and when the hook handles it this returns without raising.
void TOrvoDFe::GerarException(const std::string &Msg, const std::exception *E) {
    std::string texto = Msg;
    if (E)
        texto = Msg.empty() ? std::string(E->what()) : Msg + "\r\n" + E->what();
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado)
        throw EOrvoDFeException(texto);
}

void TOrvoDFe::EnviarEmail(const std::string &, const std::string &,
                           const std::vector<std::string> &, const std::vector<std::string> &,
                           const std::vector<std::string> &, const std::string *,
                           const std::string &, const std::vector<std::string> &,
                           const std::vector<std::string> &) {
    // Raises on every call, whatever the arguments.
    throw EOrvoDFeException("Componente OrvoMail não associado");
}

// --- Saving ---------------------------------------------------------------------

// The folder part of NomeArquivo, else aPath, else Arquivos.PathSalvar. Names
// may come from the authority's answers, so a name with a ".." component is
// refused: it could lead outside the folder meant.
bool TOrvoDFe::Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML,
                      const std::string &aPath, bool ConteudoEhUTF8) {
    // Every failure inside ends in the log hook or an exception; false comes back only when the
    // hook handled it.
    try {
        const std::filesystem::path nome(NomeArquivo);
        const std::string arquivo = nome.filename().string();
        if (arquivo.empty())
            throw EOrvoDFeException("Nome de arquivo não informado");
        // Each path component is checked: "../x.xml" and "a/../x.xml" are refused, while "..x.xml"
        // passes because its component is not "..".
        for (const auto &parte : nome)
            if (parte == "..")
                throw EOrvoDFeException("Nome de arquivo inválido: " + NomeArquivo);
        if (!isSafeFileName(arquivo))
            throw EOrvoDFeException("Nome de arquivo inválido: " + NomeArquivo);

        // "lotes/123-env.xml" is written to "lotes/"; a bare "123-env.xml" goes to aPath, or to
        // PathSalvar when aPath is empty.
        std::string pasta = nome.parent_path().string();
        if (pasta.empty())
            pasta = aPath;
        if (pasta.empty())
            pasta = FPConfiguracoes->Arquivos().PathSalvar();
        pasta = ComBarraFinal(trim(pasta));

        // Every "<-><->" sequence is removed before the encoding step.
        std::string conteudo = replaceAll(ConteudoXML, "<-><->", "");
        // Content not flagged as UTF-8, or already declaring UTF-8, goes through PrepararXmlUtf8,
        // which converts the first kind and leaves the second as it is. Flagged UTF-8 content only
        // gets the declaration.
        if (!ConteudoEhUTF8 || DeclaraUtf8(conteudo))
            conteudo = PrepararXmlUtf8(conteudo);
        else if (trimLeft(conteudo).rfind("<?xml", 0) == 0)
            // A declaration of another encoding is replaced, never stacked
            // under ours (two declarations make the file unreadable).
            conteudo = kDeclaracaoUtf8 + withoutXmlDeclaration(conteudo);
        else
            conteudo = kDeclaracaoUtf8 + conteudo;

        // The folder is created before writing when it is missing.
        if (!pasta.empty() && !forceDirectories(pasta))
            throw Exception("Não foi possível criar a pasta: " + pasta);
        writeFileAtomic(pasta + arquivo, conteudo);
        return true;
    } catch (const EOrvoDFeException &e) {
        bool tratado = false;
        FazerLog(std::string("ERRO: ") + e.what(), tratado);
        if (!tratado)
            throw;
    } catch (const std::exception &e) {
        GerarException("Erro ao salvar.", &e);
    }
    return false;
}

// --- Address table --------------------------------------------------------------

void TOrvoDFe::CarregarParamsServicos(bool SomenteSeNaoCarregado) {
    // With SomenteSeNaoCarregado false the table is reloaded on every call. The parameters are
    // read from the configuration only when its list is empty, then copied as text into
    // FPIniParams.
    if (SomenteSeNaoCarregado && FPIniParamsCarregado)
        return;
    auto &ws = FPConfiguracoes->WebServices();
    if (ws.Params.Empty())
        ws.LerParams();
    FPIniParams.LoadFromText(ws.Params.Text());
    FPIniParamsCarregado = true;
}

void TOrvoDFe::LerServicoChaveDeParams(const std::string &NomeSessao,
                                       const std::string &NomeServico, double &Versao,
                                       std::string &URL) {
    URL.clear();
    CarregarParamsServicos(true);
    URL = LerChaveDaSecao(FPIniParams, NomeSessao, NomeServico, Versao);
}

// The first section name joins model, UF and environment with '_': model "NFe" and UF "SP" give
// "NFe_SP_P" in production and "NFe_SP_H" otherwise. The version is read into a local copy, so
// each redirection restarts from the caller's version.
void TOrvoDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                  TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                  double &Versao, std::string &URL, std::string &Servico,
                                  std::string &SoapAction) {
    if (ModeloDFe.empty())
        throw EOrvoDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty())
        throw EOrvoDFeException("UF não pode ser vazia");

    const std::string recurso = FPConfiguracoes->WebServices().ResourceName;
    std::string sessao =
        ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TpcnTipoAmbiente::taProducao ? "P" : "H");
    double versao = Versao;

    // Reads the service's address from section s. The section's WSDL and SoapAction keys, when
    // present, name further sections in which the same service key gives the namespace and the
    // action. Servico and SoapAction are emptied first so an earlier section's values do not
    // survive a redirection.
    auto lerTres = [&](const std::string &s) {
        LerServicoChaveDeParams(s, NomeServico, versao, URL);
        Servico.clear();
        SoapAction.clear();
        const std::string wsdl = FPIniParams.ReadString(s, "WSDL", "");
        if (!wsdl.empty())
            LerServicoChaveDeParams(wsdl, NomeServico, versao, Servico);
        const std::string action = FPIniParams.ReadString(s, "SoapAction", "");
        if (!action.empty())
            LerServicoChaveDeParams(action, NomeServico, versao, SoapAction);
    };

    lerTres(sessao);
    // Sections already visited, compared as the table compares names: a
    // redirection back to one of them, in any letter case, is a loop.
    std::vector<std::string> visitadas;
    // Follows "Usar" until a section gives a URL. With A using B and B using "a", the visited list
    // holds A and B, and "a" matches A, so the loop raises instead of running forever. A missing
    // section, or one with neither a URL nor "Usar", raises.
    while (URL.empty()) {
        if (std::any_of(visitadas.begin(), visitadas.end(),
                        [&](const std::string &v) { return igualSemCaixa(v, sessao); }))
            throw EOrvoDFeException("Redirecionamento circular detectado: Sessão \"" + sessao +
                                    "\" no arquivo \"" + recurso + "\"");
        visitadas.push_back(sessao);
        if (!FPIniParams.SectionExists(sessao))
            throw EOrvoDFeException("Sessão \"" + sessao + "\", não encontrada no arquivo \"" +
                                    recurso + "\"");
        const std::string usar = FPIniParams.ReadString(sessao, "Usar", "");
        if (usar.empty())
            throw EOrvoDFeException("URL para o serviço \"" + NomeServico +
                                    "\" não encontrada na sessão \"" + sessao + "\" no arquivo \"" +
                                    recurso + "\"");
        sessao = usar;
        versao = Versao;
        lerTres(sessao);
    }

    // When the service has a schema, the version becomes the highest schema file version not above
    // the caller's Versao, overriding the table's. When nothing matches, LocalizarArquivoSchema
    // leaves 0 and the table's version stays.
    const std::string schema = NomeSchemaDoServico(NomeServico);
    if (!schema.empty()) {
        double versaoSchema = Versao;
        std::string arquivo;
        LocalizarArquivoSchema(schema, versaoSchema, arquivo);
        if (versaoSchema > 0)
            versao = versaoSchema;
    }
    // Versao is written back only when positive, so the caller's value survives when neither the
    // table nor the schemas gave a version.
    if (versao > 0)
        Versao = versao;
}

void TOrvoDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                  TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                  double &Versao, std::string &URL) {
    std::string servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TOrvoDFe::LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                   TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                   double VersaoBase) {
    // VersaoBase is a copy, so the resolved version comes back by value and the caller's variable
    // is untouched.
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

std::string TOrvoDFe::LerURLDeParams(const std::string &ModeloDFe, const std::string &UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                     double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// --- Schemas --------------------------------------------------------------------

std::string TOrvoDFe::NomeSchemaDoServico(const std::string &) {
    // The base names no schema, so LerServicoDeParams skips its schema step unless a service
    // overrides this.
    return {};
}
std::string TOrvoDFe::GetNomeModeloDFe() {
    return {};
}
std::string TOrvoDFe::GetNameSpaceURI() {
    // With this empty base value, MontarURLWsdl gives just "/wsdl/".
    return {};
}

// Two decimals with a point: 4 gives "4.00" and 3.1 gives "3.10"; zero or a negative value gives
// empty text. Versioned schema file names are built with this text.
std::string TOrvoDFe::VersaoNumeroParaTexto(double Versao) {
    return Versao > 0 ? formatDecimal(Versao, 2, '.') : std::string();
}

// Empty or unparsable text gives 0, which the schema search treats as no version.
double TOrvoDFe::VersaoTextoParaNumero(const std::string &Texto) {
    if (Texto.empty())
        return 0;
    return tryParseDecimal(Texto).value_or(0);
}

// Takes the text between the first FPSeparadorVersaoSchema and ".xsd": with separator S, "nfe" + S
// + "4.00.xsd" gives "4.00". Without ".xsd" it drops the last character; with no separator it
// gives empty text.
std::string TOrvoDFe::VersaoTextoDoArquivoSchema(const std::string &NomeArquivo) {
    const auto p = NomeArquivo.find(FPSeparadorVersaoSchema);
    if (p == std::string::npos)
        return {};
    const auto inicio = p + FPSeparadorVersaoSchema.size();
    const auto fim = NomeArquivo.find(".xsd", inicio);
    if (fim != std::string::npos)
        return NomeArquivo.substr(inicio, fim - inicio);
    // Without ".xsd": up to the character before the last.
    if (NomeArquivo.size() < inicio + 1)
        return {};
    return NomeArquivo.substr(inicio, NomeArquivo.size() - 1 - inicio);
}

// An empty name returns at once and leaves Versao and ArqSchema untouched. Otherwise Versao ends
// as the found file's version or 0, and ArqSchema as the folder plus the file name, or empty.
void TOrvoDFe::LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao,
                                      std::string &ArqSchema) {
    if (NomeSchema.empty())
        return;
    ArqSchema.clear();
    double encontrada = 0;

    const std::string pasta = FPConfiguracoes->Arquivos().PathSchemas();
    // The listing is cached per folder and rebuilt when PathSchemas changes.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.empty()) {
        // With an error code the iteration stops quietly, so a missing or unreadable folder ends
        // in the "Nenhum arquivo de Schema" error rather than a filesystem exception.
        std::error_code ec;
        for (std::filesystem::directory_iterator it(FPathSchemas, ec), fim; !ec && it != fim;
             it.increment(ec)) {
            const std::string nome = it->path().filename().string();
            // The extension match ignores case, so "NFe.XSD" is kept; a bare ".xsd" is not, since
            // the name must be longer than four characters.
            if (nome.size() > 4 && equalsIgnoreCaseAscii(nome.substr(nome.size() - 4), ".xsd"))
                FListaDeSchemas.push_back(nome);
        }
        if (FListaDeSchemas.empty())
            throw EOrvoDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end(),
                  [](const std::string &a, const std::string &b) {
                      return lowerAscii(a) < lowerAscii(b);
                  });
    }

    // Version 0 asks for the unversioned file; otherwise the exact versioned name, such as name +
    // S + "4.00.xsd", is sought, compared ignoring case.
    const std::string procurado =
        Versao == 0 ? NomeSchema + ".xsd"
                    : NomeSchema + FPSeparadorVersaoSchema + VersaoNumeroParaTexto(Versao) + ".xsd";
    const auto achado =
        std::find_if(FListaDeSchemas.begin(), FListaDeSchemas.end(),
                     [&](const std::string &n) { return equalsIgnoreCaseAscii(n, procurado); });
    if (achado != FListaDeSchemas.end()) {
        ArqSchema = *achado;
        encontrada = Versao;
    } else if (Versao > 0) {
        const std::string prefixo = NomeSchema + FPSeparadorVersaoSchema;
        for (const std::string &n : FListaDeSchemas) {
            if (n.rfind(prefixo, 0) != 0)
                continue;
            const double v = VersaoTextoParaNumero(VersaoTextoDoArquivoSchema(n));
            if (v > 0 && v > encontrada && v <= Versao + 1e-9) {
                encontrada = v;
                ArqSchema = n;
            }
        }
    }

    Versao = encontrada;
    // The folder text is joined as it is, without adding a separator.
    if (!ArqSchema.empty())
        ArqSchema = pasta + ArqSchema;
}

} // namespace orvo
