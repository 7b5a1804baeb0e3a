/*
 * Reads the municipality cache file anew on each search and keeps the matches in cidades_, which
 * Cidades() shows until the next search clears it. carregar turns each line into a code, a name
 * and an upper-cased state. BuscarPorCodigo filters by code; BuscarPorNome filters by state and by
 * an exact or normalized name.
 */
#include "model/validation/orvo_ibge.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace orvo {

namespace {

// Pipe-delimited so that only whole abbreviations match; a query holding '|' is refused before the
// search.
constexpr std::string_view kUFs =
    "|AC|AL|AP|AM|BA|CE|DF|ES|GO|MA|MT|MS|MG|PA|PB|PR|PE|PI|RJ|RN|RS|RO|RR|SC|SP|SE|TO|EX|";

// Upper case, without accents, blanks collapsed: "São  Paulo " -> "SAO PAULO".
std::string nomeComparavel(std::string_view nome) {
    const std::string texto = upperAscii(removeAccents(nome));
    std::string resultado;
    bool espaco = false;
    // Only the space character counts as a blank, and trim has already removed the leading and
    // trailing ones.
    for (char c : trim(texto)) {
        if (c == ' ') {
            espaco = true;
            continue;
        }
        if (espaco)
            resultado += ' ';
        espaco = false;
        resultado += c;
    }
    return resultado;
}

} // namespace

std::vector<IbgeCidade> TOrvoIBGE::carregar() const {
    std::vector<IbgeCidade> cidades;
    std::error_code erro;
    // An empty path or a missing regular file gives an empty list with no error, so searches then
    // find nothing. The error_code keeps is_regular_file from throwing.
    if (CacheArquivo.empty() || !std::filesystem::is_regular_file(CacheArquivo, erro))
        return cidades;

    std::string conteudo;
    try {
        // Any failure to read or convert the file becomes an EOrvoDFeException naming the file.
        conteudo = toUtf8FromUtf8OrWin1252(readFile(CacheArquivo));
    } catch (const std::exception &) {
        throw EOrvoDFeException("Não foi possível ler o arquivo de municípios: " + CacheArquivo);
    }

    std::size_t inicio = 0;
    int numeroLinha = 0;
    while (inicio < conteudo.size()) {
        ++numeroLinha;
        auto fim = conteudo.find('\n', inicio);
        if (fim == std::string::npos)
            fim = conteudo.size();
        const std::string linha = trim(std::string_view(conteudo).substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (linha.empty() || linha[0] == '#')
            continue;
        // The code is the text before the first ';', the state lies between the first two, and the
        // name is everything after the second, so a name may itself hold ';'. A line with fewer
        // than two ';' or a non-numeric code stops the whole load, reporting the line number.
        const auto p1 = linha.find(';');
        const auto p2 = p1 == std::string::npos ? p1 : linha.find(';', p1 + 1);
        const auto codigo =
            p2 == std::string::npos ? std::nullopt : tryParseInt(trim(linha.substr(0, p1)));
        if (!codigo)
            throw EOrvoDFeException("Arquivo de municípios inválido: " + CacheArquivo + " (linha " +
                                    std::to_string(numeroLinha) + ")");
        // Fields follow IbgeCidade's order: code, name, state.
        cidades.push_back({*codigo, trim(linha.substr(p2 + 1)),
                           upperAscii(trim(linha.substr(p1 + 1, p2 - p1 - 1)))});
    }
    return cidades;
}

// Every call rereads the file, and the count returned equals Cidades().size().
int TOrvoIBGE::BuscarPorCodigo(int codigo) {
    cidades_.clear();
    for (auto &cidade : carregar())
        if (cidade.CodMunicipio == codigo)
            cidades_.push_back(std::move(cidade));
    return static_cast<int>(cidades_.size());
}

int TOrvoIBGE::BuscarPorNome(const std::string &cidade, const std::string &uf, bool exata) {
    cidades_.clear();
    if (trim(cidade).empty())
        throw EOrvoDFeException("Nome do município não informado.");
    const std::string estado = upperAscii(trim(uf));
    if (!estado.empty() && (estado.find('|') != std::string::npos ||
                            kUFs.find("|" + estado + "|") == std::string_view::npos))
        throw EOrvoDFeException("UF inválida para a busca de municípios: " + uf);

    // Exact mode compares the trimmed query with the stored name as it is, case and accents
    // included. Otherwise both sides go through nomeComparavel.
    const std::string procurado = exata ? trim(cidade) : nomeComparavel(cidade);
    for (auto &encontrada : carregar()) {
        if (!estado.empty() && encontrada.UF != estado)
            continue;
        const bool igual = exata ? encontrada.Municipio == procurado
                                 : nomeComparavel(encontrada.Municipio) == procurado;
        if (igual)
            cidades_.push_back(std::move(encontrada));
    }
    return static_cast<int>(cidades_.size());
}

} // namespace orvo
