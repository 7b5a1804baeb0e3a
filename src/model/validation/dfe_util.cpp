/*
 * Helpers shared by the DFe documents: the CSRT hash, municipality lookups, cutting a group with a
 * namespace out of an XML text, the current time in the configured UTC offset, and the dotted
 * invoice number. The municipality functions go through PrepararConsultaMunicipios, which holds
 * one process-wide TOrvoIBGE. Each call re-points that lookup's cache file to the given folder, so
 * the last folder used applies to later calls. The XML helpers work on text, not on a parsed tree,
 * and match element names case-insensitively through the private tag scanners.
 */
#include "model/validation/dfe_util.h"

#include "model/validation/document_checks.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"

#include <cmath>
#include <string_view>

namespace orvo {

namespace {

std::string pastaOuPrograma(const std::string &pasta) {
    // A blank folder means the program's folder; a non-blank one is returned untrimmed.
    return trim(pasta).empty() ? programFolder().string() : pasta;
}

// Position of the first start tag of `nome` (case-insensitive), and of the end
// of that start tag; with `prefixado` the tag must carry a namespace prefix.
bool acharInicioTag(const std::string &xml, const std::string &nome, bool prefixado,
                    std::size_t &inicio, std::size_t &fimTag) {
    // conteudoDoElemento also uses the positions found in this lowered copy on the original text,
    // which relies on lowerAscii keeping the length.
    const std::string xmlMin = lowerAscii(xml);
    const std::string nomeMin = lowerAscii(nome);
    for (std::size_t pos = xmlMin.find('<'); pos != std::string::npos;
         pos = xmlMin.find('<', pos + 1)) {
        std::size_t p = pos + 1;
        if (prefixado) {
            const auto doisPontos = xmlMin.find(':', p);
            const auto fim = xmlMin.find_first_of(" \t\r\n/>", p);
            // A prefix needs at least one character, and its colon must come before any blank, '/'
            // or '>'. This also skips end tags, whose '/' comes first.
            if (doisPontos == std::string::npos || doisPontos == p ||
                (fim != std::string::npos && doisPontos > fim))
                continue;
            p = doisPontos + 1;
        }
        if (xmlMin.compare(p, nomeMin.size(), nomeMin) != 0)
            continue;
        const std::size_t depois = p + nomeMin.size();
        // The name must end here, so a search for "nfe" does not stop at "<nfeProc".
        if (depois >= xmlMin.size() ||
            std::string_view(" \t\r\n/>").find(xmlMin[depois]) == std::string_view::npos)
            continue;
        const auto fecha = xmlMin.find('>', depois);
        // A start tag with no closing '>' ends the search instead of trying later tags.
        if (fecha == std::string::npos)
            return false;
        inicio = pos;
        fimTag = fecha;
        return true;
    }
    return false;
}

// Inner text of the first element `nome` (case-insensitive, a prefixed one
// when no plain one exists).
std::string conteudoDoElemento(const std::string &xml, const std::string &nome) {
    // The prefixed form is tried only when no plain start tag exists. A plain start tag without an
    // end tag gives an empty result.
    for (bool prefixado : {false, true}) {
        std::size_t inicio = 0;
        std::size_t fimTag = 0;
        if (!acharInicioTag(xml, nome, prefixado, inicio, fimTag))
            continue;
        if (xml[fimTag - 1] == '/')
            return {}; // empty element
        // The end tag carries the same (possibly prefixed) name as the start tag.
        const auto fimNome = xml.find_first_of(" \t\r\n/>", inicio + 1);
        const std::string nomeCompleto = lowerAscii(xml.substr(inicio + 1, fimNome - inicio - 1));
        // The first matching end tag after the start tag closes the element.
        const auto fim = lowerAscii(xml).find("</" + nomeCompleto + ">", fimTag + 1);
        if (fim == std::string::npos)
            return {};
        return xml.substr(fimTag + 1, fim - fimTag - 1);
    }
    return {};
}

} // namespace

std::string HashCSRTEmBase64(const std::string &csrt, const std::string &chave) {
    // The CSRT and the key are joined and turned into Windows-1252 bytes. Those bytes are hashed
    // with SHA-1, and the digest is Base64-encoded.
    return base64Encode(sha1(utf8ToWin1252(csrt + chave)));
}

TOrvoIBGE &PrepararConsultaMunicipios(const std::string &pasta) {
    // Created on first use and kept for the rest of the process.
    static TOrvoIBGE consulta;
    // Only the file name of the current cache path is kept, so a folder set by an earlier call is
    // replaced rather than nested.
    std::string arquivo = std::filesystem::path(consulta.CacheArquivo).filename().string();
    if (arquivo.empty())
        arquivo = "OrvoIBGE.txt";
    const std::string folder = pastaOuPrograma(pasta);
    consulta.CacheArquivo = (std::filesystem::path(folder) / arquivo).string();
    return consulta;
}

void NomeMunicipioPorCodigo(int codigo, const std::string &pasta, bool gerarErro, std::string &uf,
                            std::string &municipio) {
    uf.clear();
    municipio.clear();
    // The first two digits must be a valid UF code; 3550308 is checked as 35. A failing code
    // leaves both outputs empty without any lookup.
    if (!CodigoUFValido(parseIntDef(std::to_string(codigo).substr(0, 2), 0)))
        return;
    try {
        TOrvoIBGE &consulta = PrepararConsultaMunicipios(pastaOuPrograma(pasta));
        // Only the first match is used.
        if (consulta.BuscarPorCodigo(codigo) > 0) {
            uf = consulta.Cidades().front().UF;
            municipio = consulta.Cidades().front().Municipio;
        }
    } catch (const std::exception &e) {
        uf.clear();
        municipio.clear();
        // Without gerarErro, a failing lookup just leaves both outputs empty.
        if (gerarErro)
            throw EOrvoDFeException(e.what());
    }
}

int CodigoMunicipioPorNome(const std::string &municipio, const std::string &uf,
                           const std::string &pasta) {
    // Unlike NomeMunicipioPorCodigo, this function does not catch exceptions from the lookup. No
    // match gives 0.
    TOrvoIBGE &consulta = PrepararConsultaMunicipios(pastaOuPrograma(pasta));
    if (consulta.BuscarPorNome(municipio, uf, false) > 0)
        return consulta.Cidades().front().CodMunicipio;
    return 0;
}

std::string IsolarGrupoComNamespace(const std::string &xml, const std::string &nome,
                                    const std::string &ns) {
    const std::string declaracao(leadingXmlDeclaration(xml));

    std::string resultado;
    const std::string abertura = "<" + nome + " xmlns";
    const std::string fechamento = "</" + nome + ">";
    // First choice is an element that already declares xmlns, matched case-sensitively. It is
    // kept, with its declaration, from the opening up to the first "</nome>".
    if (const auto inicio = xml.find(abertura); inicio != std::string::npos) {
        const auto depois = inicio + abertura.size();
        if (const auto fim = xml.find(fechamento, depois); fim != std::string::npos) {
            const std::string meio = xml.substr(depois, fim - depois);
            if (!meio.empty())
                resultado = abertura + meio + fechamento;
        }
    }
    // Fallback: the inner text of the first element nome, prefixed or not, wrapped in a new
    // element that declares ns. Empty content, including a self-closing element, gives an empty
    // result.
    if (resultado.empty()) {
        const std::string conteudo = conteudoDoElemento(xml, nome);
        if (!conteudo.empty())
            resultado = "<" + nome + " xmlns=\"" + ns + "\">" + conteudo + fechamento;
    }
    // The leading XML declaration is put back only when a group was found.
    return resultado.empty() ? resultado : declaracao + resultado;
}

bool XmlContemAssinatura(const std::string &xml) {
    // The match is case-insensitive, and only an unprefixed Signature start tag matches.
    return lowerAscii(xml).find("<signature") != std::string::npos;
}

TDateTime AgoraNoFusoConfigurado(const WebServicesConfFuso &webServices, const Clock &relogio) {
    const TDateTime local = relogio.Now();
    const TTimeZoneConf &fuso = webServices.TimeZoneConf();
    // With system detection, the clock's local time is used as it is.
    if (fuso.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema)
        return local;

    // Sets the process-wide time-zone configuration before the offset is read.
    setProcessTimeZoneConf(fuso);
    const std::string deslocamento = utcOffsetTextFor(fuso, webServices.UF(), local);
    // The system's own offset, in whole minutes, as the clock gives it.
    const auto offsetSistema = static_cast<std::int64_t>(
        std::llround(static_cast<double>(DateTimeToMilliseconds(local) -
                                         DateTimeToMilliseconds(relogio.UtcNow())) /
                     60'000.0));
    // The system offset is the clock's local time minus its UTC time, rounded to minutes. Removing
    // it gives UTC, and the configured offset is then added. Example: local 12:00 with UTC 15:00
    // gives -180, so UTC is 15:00, and "-04:00" then makes it 11:00.
    const TDateTime utc = IncMinute(local, -offsetSistema);
    return IncMinute(utc, utcOffsetMinutes(deslocamento));
}

std::string NumeroNFComPontos(const std::string &numero) {
    // Example: " 1234 " trims to "1234", fills to "000001234" and becomes "000.001.234".
    const std::string texto = zeroFill(trim(numero), 9);
    return texto.substr(0, 3) + "." + texto.substr(3, 3) + "." + texto.substr(6, 3);
}

} // namespace orvo
