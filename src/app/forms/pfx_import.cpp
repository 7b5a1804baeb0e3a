/*
 * Reads the PFX file's bytes, opens the current user's "My" store and passes the bytes and
 * password to importPfx, whose certificate is returned.
 */
#include "app/forms/pfx_import.h"

#include "platform/certstore/cert_store.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"

namespace orvo {

certstore::Certificate ImportarPfx(const std::filesystem::path &arquivo, const std::string &senha) {
    const std::string dados = readFile(arquivo);
    auto store = certstore::CertStore::open(certstore::StoreScope::currentUser, "My");
    // A store that cannot be opened raises before any import is tried.
    if (!store)
        throw EOrvoException("Não foi possível abrir o repositório de certificados do usuário.");
    return store->importPfx(dados, senha);
}

} // namespace orvo
