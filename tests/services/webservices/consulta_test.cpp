// The query service's key setter and the way it takes the processed events
// out of an answer text.

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// A valid key of state 35 with the test issuer's CNPJ.
const std::string kChave = "35261211222333000181550010000000011000000010";

TEST(ConsultaChave, GuardaOsDigitosEMensagemComOValorComoVeio) {
    ComponenteDeTeste c;
    TNFeConsulta &consulta = c.nfe.WebServices().Consulta();
    std::string chave = kChave;
    int digito = 0;
    ASSERT_TRUE(DigitoChaveAcesso(chave.substr(0, 43), digito));
    chave[43] = static_cast<char>('0' + digito);

    consulta.SetNFeChave("NFe" + chave);
    EXPECT_EQ(consulta.NFeChave(), chave);

    std::string errada = chave;
    errada[43] = static_cast<char>('0' + (digito + 1) % 10);
    const std::vector<std::string> invalidas = {errada, chave.substr(0, 43),
                                                "35 " + chave.substr(2) + "1", "abc"};
    for (const std::string &valor : invalidas) {
        SCOPED_TRACE(valor);
        try {
            consulta.SetNFeChave(valor);
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoNFeException &e) {
            EXPECT_EQ(std::string(e.what()), "Chave \"" + valor + "\" inválida.");
        }
        EXPECT_EQ(consulta.NFeChave(), chave);
    }
}

TEST(EventosDaResposta, SoElementosInteirosEmOrdemSemBrancos) {
    const std::string a = "<procEventoNFe versao=\"1.00\"><evento>A</evento></procEventoNFe>";
    const std::string b = "<procEventoNFe versao=\"1.00\"><evento>B</evento></procEventoNFe>";
    struct Caso {
        std::string texto;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"<ret>" + a + b + "</ret>", {a, b}},
        {"<ret>\r\n  " + a + "\r\n  " + b + " \r\n </ret>", {a, b}},
        {"<ret>" + a + "\n \n", {a}},
        {"<ret>" + a + b.substr(0, 30), {a}},
        {"<ret><procEventoNFeX/></ret>", {}},
        {"", {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(EventosProcessadosDoTexto(caso.texto), caso.esperado);
    }
}

} // namespace
} // namespace orvo
