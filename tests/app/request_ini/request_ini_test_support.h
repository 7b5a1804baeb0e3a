#pragma once
// One request INI text read into a fresh invoice, configuration and context.

#include "app/request_ini/request_ini_reader.h"
#include "platform/types/clock.h"
#include "platform/types/profile_file.h"

#include <string>

namespace orvo::teste {

// Mid-afternoon on 2024-03-15, Brasília time.
inline TDateTime AgoraDoTeste() {
    return EncodeDateTime(2024, 3, 15, 15, 42, 17);
}

struct PedidoLido {
    explicit PedidoLido(const std::string &texto)
        : ini(ProfileFile::FromBytes(texto)), relogio(AgoraDoTeste()) {
        contexto.Relogio = &relogio;
        contexto.CodigoNumerico = 12345678;
    }

    RequestIniReader Leitor() { return RequestIniReader(ini, nfe, configuracoes, contexto); }
    // Every reader, in the order issuing runs them.
    PedidoLido &LerTudo() {
        Leitor().readAll();
        return *this;
    }

    ProfileFile ini;
    FixedClock relogio;
    TNFe nfe;
    TConfiguracoesNFe configuracoes;
    RequestIniContext contexto;
};

} // namespace orvo::teste
