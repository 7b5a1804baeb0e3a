// The NF-e component's frame: classifications, schema names, status and the
// link with a print component.

#include "platform/types/datetime.h"
#include "platform/util/encoding.h"
#include "services/danfe_report_base.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvo {
namespace {

// A print component that prints nothing and says so.
class ImpressaoFalsa : public DANFeReportBase {
public:
    // Only the class name is overridden. Every print operation falls through to the base class,
    // which raises with the operation and this name, as the last test checks.
    std::string NomeClasse() const override { return "ImpressaoFalsa"; }
};

TEST(OrvoNFeFrameTest, EhAutorizacao) {
    struct Caso {
        TpcnVersaoDF versao;
        TpcnModeloDF modelo;
        int uf;
        bool esperado;
    };
    using enum TpcnVersaoDF;
    using enum TpcnModeloDF;
    // Version 3.10 NFC-e counts as authorization in state 35 but not in 13. Version 4.00 counts
    // for both models, 3.10 NF-e counts, and versions 3.00 and 2.00 never do in these cases.
    for (const Caso c : {Caso{ve310, moNFCe, 13, false}, Caso{ve310, moNFCe, 35, true},
                         Caso{ve400, moNFCe, 13, true}, Caso{ve310, moNFe, 13, true},
                         Caso{ve300, moNFe, 35, false}, Caso{ve200, moNFCe, 35, false},
                         Caso{ve400, moNFe, 43, true}}) {
        SCOPED_TRACE(std::string(enumName(c.versao)) + " " + std::string(enumName(c.modelo)) + " " +
                     std::to_string(c.uf));
        EXPECT_EQ(TOrvoNFe::EhAutorizacao(c.versao, c.modelo, c.uf), c.esperado);
    }
}

TEST(OrvoNFeFrameTest, IdentificaSchema) {
    // The event code is padded with spaces, so IdentificaSchema must trim the tpEvento text before
    // comparing it.
    const auto evento = [](const std::string &tp) {
        return "<envEvento><evento><infEvento Id=\"x\"><tpEvento> " + tp +
               " </tpEvento></infEvento></evento></envEvento>";
    };
    using enum TSchemaNFe;
    // Codes 210200 and 210240 both map to the receipt-confirmation schema. The unknown code 999999
    // falls back to schEnvCCe, and an unrecognized root such as consStatServ falls back to schNfe.
    const std::pair<std::string, TSchemaNFe> casos[] = {
        {"<NFe><infNFe Id=\"NFe1\"></infNFe></NFe>", schNfe},
        {"<cancNFe><infCanc Id=\"x\"/></cancNFe>", schcancNFe},
        {"<inutNFe><infInut Id=\"x\"/></inutNFe>", schInutNFe},
        {"<consStatServ/>", schNfe},
        {evento("110111"), schEnvEventoCancNFe},
        {evento("210200"), schEnvConfRecebto},
        {evento("210240"), schEnvConfRecebto},
        {evento("110140"), schEnvEPEC},
        {evento("110110"), schEnvCCe},
        {evento("999999"), schEnvCCe},
    };
    for (const auto &[xml, esperado] : casos)
        EXPECT_EQ(TOrvoNFe::IdentificaSchema(xml), esperado) << xml;
}

TEST(OrvoNFeFrameTest, SchemaNames) {
    TOrvoNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas("/esquemas");
    nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    // With the NFC-e model, the EPEC name gains the "NFCe" part but the CCe name does not. Version
    // 0 yields an empty name.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0),
              "/esquemas/e110140NFCe_v1.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 1.0),
              "/esquemas/e110110_v1.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 0), "");

    // Only known service names map to a schema name. The QR-code key and unknown names give "".
    EXPECT_EQ(nfe.NomeSchemaDoServico("NfeAutorizacao"), "Nfe");
    EXPECT_EQ(nfe.NomeSchemaDoServico("NfeStatusServico"), "consStatServ");
    EXPECT_EQ(nfe.NomeSchemaDoServico("URL-QRCode"), "");
    EXPECT_EQ(nfe.NomeSchemaDoServico("ServicoQualquer"), "");
}

TEST(OrvoNFeFrameTest, SchemaFileOfAServiceIsFoundInTheSchemaFolder) {
    TOrvoNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(ORVO_SCHEMAS_DIR);
    // The layout's schema file is looked up in the real schema folder. A layout with no schema,
    // such as the QR-code URL, gives "".
    EXPECT_EQ(nfe.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4.0),
              std::string(ORVO_SCHEMAS_DIR) + "/nfe_v4.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchema(TLayOut::LayNFeURLQRCode, 4.0), "");
}

TEST(OrvoNFeFrameTest, ModelNameAndServiceAddress) {
    TOrvoNFe nfe;
    EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");
    EXPECT_EQ(nfe.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
    nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFCe");

    auto &ws = nfe.Configuracoes().WebServices();
    // Two sections each hold a status URL for version 4.00. LerServicoDeParams chooses the section
    // from model, state and environment, and reads the version from the "_4.00" key suffix as 4.0.
    for (const char *linha : {"[NFCe_SP_H]", "NfeStatusServico_4.00=https://sp.example/status",
                              "[NFCe_SVC-RS_H]", "NfeStatusServico_4.00=https://svc.example/st"})
        ws.Params.Add(linha);
    ws.SetUF("SP");
    ws.Ambiente = TpcnTipoAmbiente::taHomologacao;
    double versao = 0;
    std::string url, servico, acao;
    nfe.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(url, "https://sp.example/status");
    EXPECT_EQ(versao, 4.0);
    EXPECT_EQ(nfe.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");

    // With the SVC-RS emission form, the SVC-RS section is used even though the state stays SP.
    nfe.Configuracoes().Geral().FormaEmissao = TpcnTipoEmissao::teSVCRS;
    nfe.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(url, "https://svc.example/st");
}

TEST(OrvoNFeFrameTest, CstatClasses) {
    // Codes 100 and 150 count as confirmed and processed. Codes 101, 135, 151 and 155 count as
    // cancelled, and 110 is not confirmed.
    for (int c : {100, 150}) {
        EXPECT_TRUE(TOrvoNFe::CstatConfirmada(c));
        EXPECT_TRUE(TOrvoNFe::CstatProcessado(c));
        EXPECT_FALSE(TOrvoNFe::CstatCancelada(c));
    }
    for (int c : {101, 135, 151, 155}) {
        EXPECT_TRUE(TOrvoNFe::CstatCancelada(c));
        EXPECT_FALSE(TOrvoNFe::CstatConfirmada(c));
    }
    EXPECT_FALSE(TOrvoNFe::CstatConfirmada(110));
}

TEST(OrvoNFeFrameTest, SetStatusCallsTheHookOnlyOnAChange) {
    TOrvoNFe nfe;
    std::vector<TStatusOrvoNFe> vistos;
    // The hook reads Status() itself, so by the time it runs the new status must already be
    // stored.
    nfe.OnStatusChange = [&] { vistos.push_back(nfe.Status()); };
    // Setting stIdle first records nothing, which shows the starting status is already stIdle. The
    // repeated stNFeRecepcao also records nothing, leaving two entries.
    nfe.SetStatus(TStatusOrvoNFe::stIdle);
    nfe.SetStatus(TStatusOrvoNFe::stNFeRecepcao);
    nfe.SetStatus(TStatusOrvoNFe::stNFeRecepcao);
    nfe.SetStatus(TStatusOrvoNFe::stIdle);
    EXPECT_EQ(vistos,
              (std::vector<TStatusOrvoNFe>{TStatusOrvoNFe::stNFeRecepcao, TStatusOrvoNFe::stIdle}));
}

TEST(OrvoNFeFrameTest, MailRaisesWithItsStatusAroundTheCall) {
    TOrvoNFe nfe;
    std::vector<TStatusOrvoNFe> vistos;
    nfe.OnStatusChange = [&] { vistos.push_back(nfe.Status()); };
    try {
        // No mail component is linked. The status must still move to stNFeEmail before the
        // exception and come back to stIdle as the exception leaves the call.
        nfe.EnviarEmail("a@b.example", "Assunto", {"corpo"});
        ADD_FAILURE() << "no exception";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Componente OrvoMail não associado");
    }
    EXPECT_EQ(vistos,
              (std::vector<TStatusOrvoNFe>{TStatusOrvoNFe::stNFeEmail, TStatusOrvoNFe::stIdle}));
}

// A print component whose event PDF is a file name, and a component whose
// mail keeps what it was given.
class ImpressaoDeEventos : public DANFeReportBase {
public:
    std::string NomeClasse() const override { return "ImpressaoDeEventos"; }
    // Events are printed with no document, so a null pointer is expected. Each call counts itself
    // and sets a numbered PDF name, which the mail then attaches.
    void ImprimirEVENTOPDF(TNFe *ANFe) override {
        EXPECT_EQ(ANFe, nullptr);
        ++impressos;
        SetArquivoPDF("/pdf/evento-" + std::to_string(impressos) + ".pdf");
    }
    int impressos = 0;
};

struct Correio {
    std::string para, assunto, xml, nome;
    std::vector<std::string> mensagem, cc, anexos, responderA, bcc;
};

// Overriding the full EnviarEmail overload captures every argument instead of sending. A null
// stream is recorded as "<nenhum>" so its absence can be told apart from an empty stream.
class ComponenteComCorreio : public TOrvoNFe {
public:
    void EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                     const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC,
                     const std::vector<std::string> &Anexos, const std::string *StreamNFe,
                     const std::string &NomeArq, const std::vector<std::string> &sReplyTo,
                     const std::vector<std::string> &sBCC) override {
        enviado = Correio{sPara,   sAssunto,  StreamNFe ? *StreamNFe : "<nenhum>",
                          NomeArq, sMensagem, sCC,
                          Anexos,  sReplyTo,  sBCC};
    }
    Correio enviado;
};

// Adds one correction-letter event with sequence number 2 to the component's event batch. The mail
// file name later carries the event code and this sequence as two digits.
void CartaDeCorrecao(TOrvoNFe &nfe, const std::string &chave) {
    TInfEvento &ev = nfe.EventoNFe().Evento.New().InfEvento;
    ev.tpEvento = TpcnTpEvento::teCCe;
    ev.chNFe = chave;
    ev.CNPJ = events_test::kCnpjEmitente;
    ev.nSeqEvento = 2;
    ev.dhEvento = EncodeDateTime(2024, 5, 20, 10, 0, 0, 0);
    ev.detEvento.xCorrecao = "Correção do endereço do destinatário";
}

TEST(OrvoNFeFrameTest, EventMailCarriesTheBatchXmlItsPdfAndTheCallersFiles) {
    ComponenteComCorreio nfe;
    ImpressaoDeEventos impressao;
    nfe.SetDANFE(&impressao);
    const std::string chave = events_test::Chave(55, 1, 321);
    CartaDeCorrecao(nfe, chave);

    // BCC is not passed, so it must arrive empty.
    nfe.EnviarEmailEvento("dest@exemplo.com.br", "Carta de correção", {"<p>Segue</p>"},
                          {"copia@exemplo.com.br"}, {"/anexos/contrato.pdf"},
                          {"resposta@exemplo.com.br"});
    const Correio &c = nfe.enviado;
    EXPECT_EQ(impressao.impressos, 1);
    EXPECT_EQ(c.para, "dest@exemplo.com.br");
    EXPECT_EQ(c.assunto, "Carta de correção");
    EXPECT_EQ(c.mensagem, std::vector<std::string>{"<p>Segue</p>"});
    EXPECT_EQ(c.cc, std::vector<std::string>{"copia@exemplo.com.br"});
    // The caller's attachments come first, and the generated event PDF is appended after them.
    EXPECT_EQ(c.anexos, (std::vector<std::string>{"/anexos/contrato.pdf", "/pdf/evento-1.pdf"}));
    EXPECT_EQ(c.responderA, std::vector<std::string>{"resposta@exemplo.com.br"});
    EXPECT_TRUE(c.bcc.empty());
    // The file name is the event code 110110, then the key, then the sequence padded to "02", then
    // the procEventoNFe suffix.
    EXPECT_EQ(c.nome, "110110" + chave + "02-procEventoNFe.xml");
    // The batch XML as GravarStream gives it: generated, single-byte text.
    ASSERT_FALSE(nfe.EventoNFe().XmlEnvio().empty());
    // The stream carries the batch XML generated by the send call, converted from UTF-8 to
    // Windows-1252, so the accented text arrives as single bytes.
    EXPECT_EQ(c.xml, utf8ToWin1252(nfe.EventoNFe().XmlEnvio()));
    EXPECT_NE(c.xml.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
}

TEST(OrvoNFeFrameTest, EventMailNeedsThePrintComponentAndHasNoMailComponent) {
    TOrvoNFe nfe;
    CartaDeCorrecao(nfe, events_test::Chave(55, 1, 322));
    const auto mensagem = [&nfe] {
        try {
            nfe.EnviarEmailEvento("dest@exemplo.com.br", "Evento");
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("sem exceção");
    };
    // Without a print component, the call raises before anything is printed.
    EXPECT_EQ(mensagem(), "Componente DANFE não associado.");

    ImpressaoDeEventos impressao;
    nfe.SetDANFE(&impressao);
    // With a print component, the PDF is printed once before the missing mail component raises,
    // and the status ends at stIdle.
    EXPECT_EQ(mensagem(), "Componente OrvoMail não associado");
    EXPECT_EQ(impressao.impressos, 1);
    EXPECT_EQ(nfe.Status(), TStatusOrvoNFe::stIdle);
}

TEST(OrvoNFeFrameTest, PrintComponentLinkStaysConsistentOnBothSides) {
    TOrvoNFe nfe;
    ImpressaoFalsa a, b;

    // Linking from the component side also sets the print component's back-pointer.
    nfe.SetDANFE(&a);
    EXPECT_EQ(nfe.DANFE(), &a);
    EXPECT_EQ(a.OrvoNFe(), &nfe);

    // Relinking from the component side unlinks the old print component.
    nfe.SetDANFE(&b);
    EXPECT_EQ(nfe.DANFE(), &b);
    EXPECT_EQ(b.OrvoNFe(), &nfe);
    EXPECT_EQ(a.OrvoNFe(), nullptr);

    // And from the print component's side.
    a.SetOrvoNFe(&nfe);
    EXPECT_EQ(nfe.DANFE(), &a);
    EXPECT_EQ(b.OrvoNFe(), nullptr);

    // Unlinking with nullptr also clears the back-pointer of the print component linked at that
    // point.
    nfe.SetDANFE(nullptr);
    EXPECT_EQ(a.OrvoNFe(), nullptr);
}

TEST(OrvoNFeFrameTest, EitherSideDestroyedFirstClearsTheOtherSidesLink) {
    TOrvoNFe nfe;
    {
        // Destroying the print component clears the component's pointer. Printing then raises
        // instead of using a dead object.
        ImpressaoFalsa temporaria;
        nfe.SetDANFE(&temporaria);
    }
    EXPECT_EQ(nfe.DANFE(), nullptr);
    EXPECT_THROW(nfe.NotasFiscais().Imprimir(), EOrvoNFeException);

    ImpressaoFalsa impressao;
    {
        // Destroying the component first clears the print component's pointer in the same way.
        auto componente = std::make_unique<TOrvoNFe>();
        impressao.SetOrvoNFe(componente.get());
    }
    EXPECT_EQ(impressao.OrvoNFe(), nullptr);
}

TEST(OrvoNFeFrameTest, BasePrintOperationsNameThemselvesAndTheClass) {
    ImpressaoFalsa impressao;
    try {
        impressao.ImprimirINUTILIZACAO();
        ADD_FAILURE() << "no exception";
    } catch (const EOrvoNFeException &e) {
        EXPECT_STREQ(e.what(), "ImprimirINUTILIZACAO não implementado em: ImpressaoFalsa");
    }
    EXPECT_THROW(impressao.ImprimirDANFECancelado(), EOrvoNFeException);
    // The failed cancelled-print call leaves Cancelada false.
    EXPECT_FALSE(impressao.Cancelada);
}

} // namespace
} // namespace orvo
