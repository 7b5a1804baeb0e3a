/*
 * Maps the embedded table's name to its bytes and reads one service key from a section. The lookup
 * falls back from the exact version to the highest lower one, then to the bare key. Versions are
 * compared only in hundredths, so float noise in a given or parsed version never splits a tie.
 */
#include "security/frame/webservice_table.h"

#include "platform/exceptions.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <cmath>
#include <cstddef>

namespace orvo::recursos {
extern const unsigned char OrvoNFeServicos[];
extern const std::size_t OrvoNFeServicosTamanho;
} // namespace orvo::recursos

namespace orvo {

namespace {

// Versions are written with two decimals: compare them in hundredths.
long long centesimos(double v) {
    // llround absorbs binary rounding: 3.999999 and 4.0 both give 400.
    return std::llround(v * 100.0);
}

} // namespace

std::string_view RecursoServicos(std::string_view nome) {
    if (equalsIgnoreCaseAscii(nome, "OrvoNFeServicos"))
        return {reinterpret_cast<const char *>(recursos::OrvoNFeServicos),
                recursos::OrvoNFeServicosTamanho};
    throw EOrvoException("Recurso não encontrado: " + std::string(nome));
}

std::string LerChaveDaSecao(const IniFile &tabela, const std::string &secao,
                            const std::string &servico, double &versao) {
    if (!tabela.SectionExists(secao))
        return {};

    const std::string prefixo = upperAscii(servico) + "_";
    std::string chave = prefixo + formatDecimal(versao, 2, '.');
    double encontrada = 0;
    if (!tabela.ReadString(secao, chave, "").empty())
        encontrada = versao;

    if (encontrada == 0) {
        for (const std::string &nome : tabela.ReadSection(secao)) {
            const std::string maiuscula = upperAscii(nome);
            if (maiuscula.rfind(prefixo, 0) != 0)
                continue;
            // An unparsable suffix counts as 0, which can never beat the starting 0.
            const double v =
                tryParseDecimal(std::string_view(maiuscula).substr(prefixo.size())).value_or(0);
            // With versao 4.10 and keys _3.10 and _4.00, 310 is taken first, then 400 replaces it
            // because 310 < 400 <= 410. The strict > keeps the first of equal versions.
            if (centesimos(v) > centesimos(encontrada) && centesimos(v) <= centesimos(versao)) {
                encontrada = v;
                chave = maiuscula;
            }
        }
    }

    versao = encontrada;
    if (versao > 0)
        return tabela.ReadString(secao, chave, "");
    return tabela.ReadString(secao, servico, "");
}

} // namespace orvo
