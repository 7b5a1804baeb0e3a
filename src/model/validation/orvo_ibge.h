#pragma once
// Municipality lookup over a local cache file ("OrvoIBGE.txt"): one
// municipality per line, "code;state;name" (UTF-8, or Windows-1252 from older
// hosts). Blank lines and lines starting with "#" are skipped; any other line
// that is not of that form makes the search raise EOrvoDFeException. Nothing
// is fetched from the network: without the file every search finds nothing.

#include <string>
#include <vector>

namespace orvo {

struct IbgeCidade {
    int CodMunicipio = 0;
    std::string Municipio;
    std::string UF;
};

class TOrvoIBGE {
public:
    // Path of the cache file.
    std::string CacheArquivo;

    // Number of municipalities found; the list holds them.
    int BuscarPorCodigo(int codigo);
    // Search by name within a state (empty: every state). Not exact: case,
    // accents and repeated blanks are ignored. Raises EOrvoDFeException for an
    // empty name or an unknown state abbreviation.
    int BuscarPorNome(const std::string &cidade, const std::string &uf = "", bool exata = false);

    const std::vector<IbgeCidade> &Cidades() const { return cidades_; }

private:
    std::vector<IbgeCidade> carregar() const;
    std::vector<IbgeCidade> cidades_;
};

} // namespace orvo
