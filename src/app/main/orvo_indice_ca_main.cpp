// orvo-indice-ca: writes the index of a folder of CA certificates, so that
// the program looks a certificate up when a chain needs it instead of
// decoding the whole folder in every run. The build runs it on the certs/
// folder it places beside the programs; run it again after changing that
// folder by hand (until then the folder is read whole).
//
//   orvo-indice-ca <pasta>

#include "platform/http/trust_store.h"

#include <iostream>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "Uso: orvo-indice-ca <pasta>" << std::endl;
        return 2;
    }
    const auto result = orvo::http::buildTrustIndex(argv[1]);
    if (!result.ok) {
        std::cerr << "orvo-indice-ca: " << result.error << std::endl;
        return 1;
    }
    return 0;
}
