/*
 * Tests the two-way conversions between the NFe layout enums and their texts: document model codes
 * and short names, layout version texts and numbers, QR code version codes, the layout's service
 * and schema names, event schema names, event type codes and the codes of event messages. Most
 * round trips go through expectPairs from the support header. Unknown texts go through
 * expectNotFound, which is given the converter, the text and the enum's first listed member. Each
 * reader that takes an ok flag is called with ok first set to false, so a later EXPECT_TRUE shows
 * the call set it.
 */
#include "model/codes/nfe_layout_codes.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// An out-of-range value (7) still gets "NFe" from ModeloDFParaSigla, so the short-name lookup
// falls back to that name instead of returning an empty text.
TEST(ModeloDF, CodesAndShortNames) {
    using enum TpcnModeloDF;
    expectPairs<TpcnModeloDF>({{moNFe, "55"}, {moNFCe, "65"}}, ModeloDFParaCodigo,
                              CodigoParaModeloDF);
    // "57" is a code outside the two-member table, so the reverse lookup must report it as not
    // found.
    expectNotFound(CodigoParaModeloDF, "57", moNFe);
    EXPECT_EQ(ModeloDFParaSigla(moNFe), "NFe");
    EXPECT_EQ(ModeloDFParaSigla(moNFCe), "NFCe");
    EXPECT_EQ(ModeloDFParaSigla(static_cast<TpcnModeloDF>(7)), "NFe");
}

// Each version must survive text, number and number-to-member conversions. Reading back the
// member's own number must give the same member with ok set.
TEST(VersaoDF, TextsAndNumbers) {
    using enum TpcnVersaoDF;
    const std::tuple<TpcnVersaoDF, const char *, double> versoes[] = {
        {ve200, "2.00", 2.0}, {ve300, "3.00", 3.0}, {ve310, "3.10", 3.1}, {ve400, "4.00", 4.0}};
    for (const auto &[versao, texto, numero] : versoes) {
        EXPECT_EQ(VersaoDFParaTexto(versao), texto);
        EXPECT_EQ(VersaoDFParaNumero(versao), numero);
        bool ok = false;
        EXPECT_EQ(NumeroParaVersaoDF(ok, VersaoDFParaNumero(versao)), versao);
        EXPECT_TRUE(ok);
    }
    // A value outside the listed members has neither a number (0.0) nor a text (""), rather than
    // borrowing a neighbour's.
    EXPECT_EQ(VersaoDFParaNumero(static_cast<TpcnVersaoDF>(4)), 0.0);
    EXPECT_EQ(VersaoDFParaTexto(static_cast<TpcnVersaoDF>(4)), "");
}

// NumeroParaVersaoDF picks the highest version whose number is at or below the input. For example,
// 3.09 gives ve300 and 3.10 gives ve310. Everything under 3.0, including 0 and -1, reads as ve200,
// and everything from 4.0 up reads as ve400. ok is true in every case, so no number is refused.
TEST(VersaoDF, NumberThresholds) {
    using enum TpcnVersaoDF;
    const std::pair<double, TpcnVersaoDF> cases[] = {
        {0.0, ve200},  {1.0, ve200},  {2.0, ve200},  {2.99, ve200}, {3.0, ve300}, {3.05, ve300},
        {3.09, ve300}, {3.10, ve310}, {3.99, ve310}, {4.0, ve400},  {5.0, ve400}, {-1.0, ve200}};
    for (const auto &[numero, versao] : cases) {
        bool ok = false;
        EXPECT_EQ(NumeroParaVersaoDF(ok, numero), versao) << numero;
        EXPECT_TRUE(ok);
    }
}

// QR code versions are whole-digit codes ("0" to "3"), unlike the "2.00" style of the layout
// version texts.
TEST(VersaoQrCode, TextsAndNumbers) {
    using enum TpcnVersaoQrCode;
    const std::tuple<TpcnVersaoQrCode, const char *, double> versoes[] = {
        {veqr000, "0", 0.0}, {veqr100, "1", 1.0}, {veqr200, "2", 2.0}, {veqr300, "3", 3.0}};
    for (const auto &[versao, texto, numero] : versoes) {
        EXPECT_EQ(VersaoQrCodeParaCodigo(versao), texto);
        EXPECT_EQ(VersaoQrCodeParaNumero(versao), numero);
    }
}

// Each layout maps to a web service name, a schema and that schema's name. The three event layouts
// share "RecepcaoEvento" and schenvEvento. The three URL layouts have an empty service name and
// schErro.
TEST(LayOut, ServiceNamesSchemasAndSchemaNames) {
    using enum TLayOut;
    using enum TSchemaNFe;
    const std::tuple<TLayOut, const char *, TSchemaNFe, const char *> layouts[] = {
        {LayNfeRecepcao, "NfeRecepcao", schNfe, "Nfe"},
        {LayNfeRetRecepcao, "NfeRetRecepcao", schconsReciNFe, "consReciNFe"},
        {LayNfeCancelamento, "NfeCancelamento", schcancNFe, "cancNFe"},
        {LayNfeInutilizacao, "NfeInutilizacao", schInutNFe, "InutNFe"},
        {LayNfeConsulta, "NfeConsultaProtocolo", schconsSitNFe, "consSitNFe"},
        {LayNfeStatusServico, "NfeStatusServico", schconsStatServ, "consStatServ"},
        {LayNfeCadastro, "NfeConsultaCadastro", schconsCad, "consCad"},
        {LayNFeCCe, "RecepcaoEvento", schenvEvento, "envEvento"},
        {LayNFeEvento, "RecepcaoEvento", schenvEvento, "envEvento"},
        {LayNFeEventoAN, "RecepcaoEvento", schenvEvento, "envEvento"},
        {LayNFeConsNFeDest, "NfeConsultaDest", schconsNFeDest, "consNFeDest"},
        {LayNFeDownloadNFe, "NfeDownloadNF", schdownloadNFe, "downloadNFe"},
        {LayNfeAutorizacao, "NfeAutorizacao", schNfe, "Nfe"},
        {LayNfeRetAutorizacao, "NfeRetAutorizacao", schretEnviNFe, "retEnviNFe"},
        {LayAdministrarCSCNFCe, "AdministrarCSCNFCe", schadmCscNFCe, "admCscNFCe"},
        {LayDistDFeInt, "NFeDistribuicaoDFe", schdistDFeInt, "distDFeInt"},
        {LayNFCeEPEC, "EventoEPEC", scheventoEPEC, "eventoEPEC"},
        {LayNFeURLQRCode, "", schErro, "Erro"},
        {LayURLConsultaNFe, "", schErro, "Erro"},
        {LayURLConsultaNFCe, "", schErro, "Erro"},
    };
    // The row count must equal the TLayOut member count, so a member added without a row fails
    // here before any lookup is checked.
    ASSERT_EQ(std::size(layouts), enumNames(TLayOut{}).size());
    for (const auto &[layout, servico, schema, nome] : layouts) {
        SCOPED_TRACE(servico);
        EXPECT_EQ(LayOutParaServico(layout), servico);
        EXPECT_EQ(LayOutParaSchemaNFe(layout), schema);
        // SchemaNFeParaNome drops the "sch" prefix and keeps the rest as written, e.g.
        // schconsReciNFe gives "consReciNFe".
        EXPECT_EQ(SchemaNFeParaNome(LayOutParaSchemaNFe(layout)), nome);
    }
}

// ServicoParaLayOut keeps the last layout whose service name matches. "RecepcaoEvento" is shared
// by LayNFeCCe, LayNFeEvento and LayNFeEventoAN, so it yields LayNFeEventoAN, the last of them.
TEST(LayOut, ServiceNameToLayoutTakesTheLastOfRepeatedNames) {
    using enum TLayOut;
    bool ok = false;
    EXPECT_EQ(ServicoParaLayOut(ok, "RecepcaoEvento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // The service name is matched without regard to letter case.
    EXPECT_EQ(ServicoParaLayOut(ok, "recepcaoevento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ServicoParaLayOut(ok, "NfeAutorizacao"), LayNfeAutorizacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ServicoParaLayOut(ok, "EventoEPEC"), LayNFCeEPEC);
    EXPECT_TRUE(ok);
    // A longer text that starts with a known name is not a match, so the whole name must be equal.
    expectNotFound(ServicoParaLayOut, "NfeRecepcao2", LayNfeRecepcao);
    // The URL layouts have no service name: an empty text is not one of them.
    expectNotFound(ServicoParaLayOut, "", LayNfeRecepcao);
}

// The enum has 35 members. The value 35, equal to the count, is outside them and gets an empty
// name.
TEST(SchemaNFe, NamesWithoutTheirPrefix) {
    using enum TSchemaNFe;
    EXPECT_EQ(enumNames(TSchemaNFe{}).size(), 35u);
    EXPECT_EQ(SchemaNFeParaNome(schErro), "Erro");
    EXPECT_EQ(SchemaNFeParaNome(schEnvEventoCancNFe), "EnvEventoCancNFe");
    EXPECT_EQ(SchemaNFeParaNome(schCancConcFinanceira), "CancConcFinanceira");
    EXPECT_EQ(SchemaNFeParaNome(static_cast<TSchemaNFe>(35)), "");
}

// Only event schemas have an event name: "e" followed by the six-digit event code. The loop below
// checks that no other member has one.
TEST(SchemaNFe, EventSchemaNames) {
    using enum TSchemaNFe;
    const std::pair<TSchemaNFe, const char *> eventos[] = {
        {schEnvCCe, "e110110"},
        {schcancNFe, "e110111"},
        {schCancSubst, "e110112"},
        {schEnvEPEC, "e110140"},
        {schPedProrrog1, "e111500"},
        {schPedProrrog2, "e111501"},
        {schCanPedProrrog1, "e111502"},
        {schCanPedProrrog2, "e111503"},
        {schManifDestConfirmacao, "e210200"},
        {schManifDestCiencia, "e210210"},
        {schManifDestDesconhecimento, "e210220"},
        {schManifDestOperNaoRealizada, "e210240"},
        {schCompEntrega, "e110130"},
        {schCancCompEntrega, "e110131"},
        {schAtorInteressadoNFe, "e110150"},
        {schInsucessoEntregaNFe, "e110192"},
        {schCancInsucessoEntregaNFe, "e110193"},
        {schConcFinanceira, "e110750"},
        {schCancConcFinanceira, "e110751"},
    };
    int comNome = 0;
    for (const auto &[schema, nome] : eventos)
        EXPECT_EQ(SchemaEventoParaNome(schema), nome);
    // This walks every ordinal from 0 to the member count. It counts each schema with a non-empty
    // event name, so a name added to any schema outside the table changes the total.
    for (std::size_t i = 0; i < enumNames(TSchemaNFe{}).size(); ++i)
        if (!SchemaEventoParaNome(static_cast<TSchemaNFe>(i)).empty())
            ++comNome;
    // 19 equals the number of rows above, which makes that table the complete set of named event
    // schemas.
    EXPECT_EQ(comNome, 19);
    // schEnvEventoCancNFe has no event name, even though schcancNFe maps to "e110111".
    EXPECT_EQ(SchemaEventoParaNome(schEnvEventoCancNFe), "");
    EXPECT_EQ(SchemaEventoParaNome(schNfe), "");
}

// Every code, including "-99999" for teNaoMapeado, reads with ok set. So the not-mapped member has
// a code of its own, and it is also what expectNotFound is given for unknown codes.
TEST(TipoEventoNFe, ReadsTheNFeCodes) {
    using enum TpcnTpEvento;
    const std::pair<const char *, TpcnTpEvento> codigos[] = {
        {"-99999", teNaoMapeado},
        {"110110", teCCe},
        {"110111", teCancelamento},
        {"110112", teCancSubst},
        {"110140", teEPECNFe},
        {"111500", tePedProrrog1},
        {"111501", tePedProrrog2},
        {"111502", teCanPedProrrog1},
        {"111503", teCanPedProrrog2},
        {"210200", teManifDestConfirmacao},
        {"210210", teManifDestCiencia},
        {"210220", teManifDestDesconhecimento},
        {"210240", teManifDestOperNaoRealizada},
        {"610600", teRegistroCTe},
        {"610614", teMDFeAutorizadoComCTe},
        {"790700", teAverbacaoExportacao},
        {"990900", teVistoriaSuframa},
        {"990910", teConfInternalizacao},
        {"110180", teComprEntrega},
        {"610554", teRegPasAutMDFeComCte},
        {"610510", teRegPasNfeProMDFe},
        {"610615", teCancelamentoMDFeAutComCTe},
        {"610610", teMDFeAutorizado},
        {"110130", teComprEntregaNFe},
        {"110131", teCancComprEntregaNFe},
        {"110150", teAtorInteressadoNFe},
        {"610130", teComprEntregaCTe},
        {"610131", teCancComprEntregaCTe},
        {"610601", teCTeCancelado},
        {"110192", teInsucessoEntregaNFe},
        {"110193", teCancInsucessoEntregaNFe},
        {"610514", teRegPasNfeProMDFeCte},
        {"610500", teRegistroPassagemNFe},
        {"110750", teConcFinanceira},
        {"110751", teCancConcFinanceira},
        {"510630", teRegistroPassagemMDFe},
    };
    for (const auto &[codigo, evento] : codigos) {
        bool ok = false;
        EXPECT_EQ(CodigoParaTipoEventoNFe(ok, codigo), evento) << codigo;
        EXPECT_TRUE(ok) << codigo;
    }
    // These include an empty text and "11011", a prefix of a known code, so only whole codes
    // match.
    for (const char *codigo : {"110113", "110115", "240140", "", "11011"})
        expectNotFound(CodigoParaTipoEventoNFe, codigo, teNaoMapeado);
}

TEST(EventMessageCodes, PairsAndNotFound) {
    using enum TpcnTipoAutor;
    expectPairs<TpcnTipoAutor>({{taEmpresaEmitente, "1"},
                                {taEmpresaDestinataria, "2"},
                                {taEmpresa, "3"},
                                {taFisco, "5"},
                                {taRFB, "6"},
                                {taOutros, "9"}},
                               TipoAutorParaCodigo, CodigoParaTipoAutor);
    // "4" lies between the listed codes "3" and "5" and belongs to no author type.
    expectNotFound(CodigoParaTipoAutor, "4", taEmpresaEmitente);
    using enum TAutorizacao;
    // taNaoInformar pairs with the empty text, so an empty code is valid for this enum while "2"
    // is not.
    expectPairs<TAutorizacao>({{taNaoPermite, "0"}, {taPermite, "1"}, {taNaoInformar, ""}},
                              AutorizacaoParaCodigo, CodigoParaAutorizacao);
    expectNotFound(CodigoParaAutorizacao, "2", taNaoPermite);
    using enum TtpMotivo;
    expectPairs<TtpMotivo>(
        {{tmNaoEncontrado, "1"}, {tmRecusa, "2"}, {tmInexistente, "3"}, {tmOutro, "4"}},
        MotivoInsucessoParaCodigo, CodigoParaMotivoInsucesso);
    expectNotFound(CodigoParaMotivoInsucesso, "5", tmNaoEncontrado);
    using enum TpcnIndOperacao;
    expectPairs<TpcnIndOperacao>({{ioConsultaCSC, "1"}, {ioNovoCSC, "2"}, {ioRevogaCSC, "3"}},
                                 OperacaoCSCParaCodigo, CodigoParaOperacaoCSC);
    expectNotFound(CodigoParaOperacaoCSC, "0", ioConsultaCSC);
}

} // namespace
} // namespace orvo
