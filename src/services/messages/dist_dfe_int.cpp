/*
 * Builds the distDFeInt request through the TGerador field writer. NSU texts become 15-digit
 * zero-padded numbers, and the query mode is chosen from which fields are filled. Alerts from the
 * writer or from the key check decide the result.
 */
#include "services/messages/dist_dfe_int.h"

#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "serialization/field_values.h"

namespace orvo {

using enum TpcnTipoCampo;

// Blanks are trimmed first, and the 15-digit limit keeps stoll in range. Example: " 123 " gives
// 123, while "12a" or a 16-digit text gives 0.
std::int64_t NSUParaNumero(std::string_view texto) {
    const std::string numero = trim(texto);
    if (numero.empty() || numero.size() > 15 || !ConferirSoDigitos(numero))
        return 0;
    return std::stoll(numero);
}

TDistDFeInt::TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                         std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)), FtagconsChDFe(std::move(AtagconsChDFe)),
      FtagchDFe(std::move(AtagchDFe)), FGerarcUFAutor(AGerarcUFAutor) {}

bool TDistDFeInt::GerarXML() {
    // The writer is reset so that a repeated call writes a fresh request.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.ReiniciarNiveis();

    // The optional wrapping group is opened before distDFeInt and closed after it.
    if (!FtagGrupoMsg.empty())
        Gerador.wGrupo(FtagGrupoMsg);
    Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteParaCodigo(tpAmb),
                   "Identificação do Ambiente");
    if (FGerarcUFAutor)
        Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
    Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);

    if (!NSU.empty()) {
        Gerador.wGrupo("consNSU");
        // An unreadable NSU still yields a field of fifteen zeros. "123" gives 000000000000123.
        Gerador.wCampo(tcStr, "A10", "NSU", 1, 15, 1,
                       InteiroParaTextoComZeros(NSUParaNumero(NSU), 15), "NSU específico");
        Gerador.wGrupo("/consNSU");
    } else if (!Chave.empty()) {
        Gerador.wGrupo(FtagconsChDFe);
        Gerador.wCampo(tcStr, "A12", FtagchDFe, 44, 44, 1, Chave, "Chave do DFe");
        // Besides the field's 44-character limits, ConferirChaveAcesso may add an alert of its
        // own, which makes GerarXML return false.
        if (!ConferirChaveAcesso(Chave))
            Gerador.wAlerta("A12", FtagchDFe, "Chave do DFe", "Chave do DFe inválida");
        Gerador.wGrupo("/" + FtagconsChDFe);
    } else {
        Gerador.wGrupo("distNSU");
        Gerador.wCampo(tcStr, "A08", "ultNSU", 1, 15, 1,
                       InteiroParaTextoComZeros(NSUParaNumero(ultNSU), 15),
                       "Último NSU recebido pela Empresa");
        Gerador.wGrupo("/distNSU");
    }

    Gerador.wGrupo("/distDFeInt");
    if (!FtagGrupoMsg.empty())
        Gerador.wGrupo("/" + FtagGrupoMsg);
    return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo(const Clock &relogio) const {
    return formatDateTime("yyyymmddhhnnss", relogio.Now()) + "-con-dist-dfe.xml";
}

} // namespace orvo
