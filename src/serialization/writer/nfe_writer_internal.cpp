/*
 * Opens observation groups whose name attribute is escaped in the XML but must reach the TXT
 * output as held, and alerts on bad observation names. AbrirGrupoObservacao swaps the generator's
 * TXT sink for a short-lived wrapper for a single wGrupo call. The wrapper passes levels through
 * unchanged and replaces any field value with the held name. The original sink is then put back.
 */
#include "serialization/writer/nfe_writer_internal.h"

#include "platform/util/encoding.h"
#include "platform/util/xml_text.h"

#include <utility>

namespace orvo::nfew {

namespace {

// Hands the TXT form the observation name as held, where the XML carries it
// escaped.
class SaidaNomeObservacao final : public SaidaTXTDoGerador {
public:
    // Keeps a reference to the real sink, so it is only valid while that sink lives; here it lives
    // for one wGrupo call.
    SaidaNomeObservacao(SaidaTXTDoGerador &destino, std::string nome)
        : destino_(destino), nome_(std::move(nome)) {}
    void Nivel(TGerador &gerador, const std::string &ID) override { destino_.Nivel(gerador, ID); }
    // Whatever value the generator hands over is dropped and the held, unescaped name is written
    // under the same tag.
    void Campo(TGerador &gerador, const std::string &Tag, const std::string &) override {
        destino_.Campo(gerador, Tag, nome_);
    }

private:
    SaidaTXTDoGerador &destino_;
    std::string nome_;
};

} // namespace

void AbrirGrupoObservacao(TGerador &g, std::string_view grupo, const std::string &xCampo,
                          const std::string &idGrupo) {
    const std::string abertura = std::string(grupo) + " xCampo=\"" + xmlEscape(xCampo) + "\"";
    if (g.SaidaTXT) {
        // The caller's sink is saved so it can be put back once the group is open; later fields go
        // to it directly.
        SaidaTXTDoGerador *original = g.SaidaTXT;
        SaidaNomeObservacao saida(*original, xCampo);
        g.SaidaTXT = &saida;
        g.wGrupo(abertura, idGrupo);
        g.SaidaTXT = original;
    } else {
        // With no TXT sink there is nothing to redirect, and the XML gets the escaped attribute as
        // usual.
        g.wGrupo(abertura, idGrupo);
    }
}

void AlertarNomeObservacao(TGerador &g, const std::string &idCampo, std::string_view xCampo) {
    const std::string nome = trim(xCampo);
    // The length counts UTF-8 characters, not bytes: "Observação" is 10 characters in 12 bytes and
    // passes the limit of 20.
    if (nome.empty())
        g.wAlerta(idCampo, "xCampo", "Identificação do Campo", std::string(ERR_MSG_VAZIO));
    else if (utf8Length(nome) > 20)
        g.wAlerta(idCampo, "xCampo", "Identificação do Campo", std::string(ERR_MSG_MAIOR));
}

} // namespace orvo::nfew
