// The DANFE viewer as the program starts it: orvo-danfe in a process of its
// own, without a screen, given the request INI filed beside the processed
// invoice. It writes the PDF and prints its path, or ends with 1 and a
// message.

#include "platform/util/datetime_text.h"
#include "platform/util/files.h"
#include "printing/base/documento_impresso.h"
#include "support/run_command.h"
#include "support/security/signer_test_support.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class VisualizadorDANFE : public ::testing::Test {
protected:
    VisualizadorDANFE() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-danfe-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "Enviados");
    }
    ~VisualizadorDANFE() override { fs::remove_all(raiz); }

    // A signed invoice of model 55 or 65 filed as key + "-nfe.xml" in
    // Enviados/, and a request naming it; returns the key.
    std::string arquivar(bool nfce) {
        teste_servicos::ComponenteDeTeste componente;
        NotaFiscal &nota = nfce ? componente.AdicionarNFCe() : componente.AdicionarNFe();
        nota.Assinar();
        const std::string chave = nota.NumID();
        EXPECT_TRUE(nota.GravarXML(chave + "-nfe.xml", (raiz / "Enviados").string() + "/"));
        pedido(chave);
        return chave;
    }

    // A signed NF-e filed as the authority returns it: the invoice and a
    // protocol whose time the authority wrote in UTC, one minute after the
    // emission. Returns the key; `emissao` gets the emission time as written.
    std::string arquivarProcessada(TDateTime &emissao) {
        teste_servicos::ComponenteDeTeste componente;
        NotaFiscal &nota = componente.AdicionarNFe();
        nota.Assinar();
        const std::string chave = nota.NumID();
        std::string nfe = nota.XMLOriginal();
        if (nfe.rfind("<?xml", 0) == 0)
            nfe.erase(0, nfe.find("?>") + 2);
        emissao = nota.NFe().Ide.dEmi;
        const std::optional<int> fuso = FusoDoCampo(nfe, "dhEmi");
        EXPECT_TRUE(fuso.has_value());
        const TDateTime utc = IncMinute(emissao, 1 - fuso.value_or(0));
        writeFile(raiz / "Enviados" / (chave + "-nfe.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                  "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                      nfe +
                      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM"
                      "</verAplic><chNFe>" +
                      chave + "</chNFe><dhRecbto>" + dateTimeToIsoWithOffset(utc, "+00:00") +
                      "</dhRecbto><nProt>135240000000077</nProt><digVal>AAAA</digVal>"
                      "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                      "</protNFe></nfeProc>");
        pedido(chave);
        return chave;
    }

    // The accepted cancellation of `chave` as the program files it.
    static std::string cancelamento(const std::string &chave) {
        return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
               chave + "01\"><chNFe>" + chave +
               "</chNFe><tpEvento>110111</tpEvento></infEvento></evento><retEvento "
               "versao=\"1.00\"><infEvento><cStat>135</cStat><chNFe>" +
               chave +
               "</chNFe><tpEvento>110111</tpEvento><nProt>135260000000001</nProt></infEvento>"
               "</retEvento></procEventoNFe>";
    }

    // Runs the viewer on the filed request (the NAME=value settings of
    // `ambiente` first, then `opcoes`) and expects it to end with `saida`;
    // the text of its PDF.
    std::string pdfDoPedido(testing::CommandResult &r,
                            const std::vector<std::string> &ambiente = {}, int saida = 0,
                            const std::vector<std::string> &opcoes = {}) const {
        std::vector<std::string> argumentos = ambiente;
        argumentos.insert(argumentos.end(), opcoes.begin(), opcoes.end());
        argumentos.push_back((raiz / "Enviados" / "pedido.ini").string());
        r = rodar(argumentos, ambiente.size());
        EXPECT_EQ(r.exitCode, saida) << r.err;
        if (r.out.empty())
            return {};
        return textoDoPdf(r.out.substr(0, r.out.find('\n')));
    }

    fs::path pedido(const std::string &chave) const {
        const fs::path arquivo = raiz / "Enviados" / "pedido.ini";
        writeFile(arquivo, "[ChaveAcesso]\r\nid=" + chave + "\r\n");
        return arquivo;
    }

    // The first `variaveis` arguments are NAME=value settings of the
    // environment; the rest go to the program.
    testing::CommandResult rodar(const std::vector<std::string> &argumentos,
                                 std::size_t variaveis = 0) const {
        std::vector<std::string> argv = {"env", "QT_QPA_PLATFORM=offscreen",
                                         "ORVO_NFE_DIR=" + (raiz / "dados").string()};
        argv.insert(argv.end(), argumentos.begin(),
                    argumentos.begin() + static_cast<std::ptrdiff_t>(variaveis));
        for (const std::string &parte : {std::string("timeout"), std::string("120"),
                                         (programFolder() / "orvo-danfe").string()})
            argv.push_back(parte);
        argv.insert(argv.end(), argumentos.begin() + static_cast<std::ptrdiff_t>(variaveis),
                    argumentos.end());
        return testing::runCommand(argv);
    }

    static std::string textoDoPdf(const std::string &pdf) {
        return testing::runCommand({"pdftotext", "-layout", pdf, "-"}).out;
    }

    static std::string emGruposDeQuatro(const std::string &chave) {
        std::string texto;
        for (std::size_t i = 0; i < chave.size(); i += 4)
            texto += (i ? " " : "") + chave.substr(i, 4);
        return texto;
    }

    fs::path raiz;
};

TEST_F(VisualizadorDANFE, NotaEModeloDoCupomViramPdf) {
    for (const bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        const std::string chave = arquivar(nfce);
        const auto r = rodar({(raiz / "Enviados" / "pedido.ini").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_FALSE(r.out.empty());
        const std::string pdf = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(fs::path(pdf).filename().string(), chave + "-nfe.pdf");
        // Under the data folder, by the print components' naming.
        EXPECT_EQ(pdf.rfind((raiz / "dados").string(), 0), 0u) << pdf;
        ASSERT_TRUE(fs::exists(pdf));
        const std::string texto = textoDoPdf(pdf);
        if (nfce)
            EXPECT_NE(texto.find("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR"),
                      std::string::npos);
        else
            EXPECT_NE(texto.find(emGruposDeQuatro(chave)), std::string::npos) << texto;
    }
}

// Hosts read the viewer's standard error: a good print leaves it empty, with
// none of Qt's own English lines (the runtime folder it picks when
// XDG_RUNTIME_DIR is not set, a missing session bus), and a tampered file
// leaves only the program's own line.
TEST_F(VisualizadorDANFE, SaidaDeErroSoComAsLinhasDoPrograma) {
    const std::string chave = arquivar(false);
    const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
    const auto rodarSemAmbienteDeSessao = [&] {
        return testing::runCommand({"env", "-u", "XDG_RUNTIME_DIR", "-u",
                                    "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM=offscreen",
                                    "ORVO_NFE_DIR=" + (raiz / "dados").string(), "timeout", "120",
                                    (programFolder() / "orvo-danfe").string(),
                                    (raiz / "Enviados" / "pedido.ini").string()});
    };
    const auto bom = rodarSemAmbienteDeSessao();
    EXPECT_EQ(bom.exitCode, 0) << bom.err;
    EXPECT_EQ(bom.err, "");

    std::string texto = readFile(xml);
    const std::size_t vNF = texto.find("<vNF>");
    ASSERT_NE(vNF, std::string::npos);
    texto.insert(vNF + 5, "1");
    writeFile(xml, texto);
    const auto alterado = rodarSemAmbienteDeSessao();
    EXPECT_EQ(alterado.exitCode, 4) << alterado.err;
    EXPECT_EQ(alterado.err.find("QStandardPaths"), std::string::npos) << alterado.err;
    EXPECT_EQ(alterado.err.rfind("Assinatura inválida em " + xml.string(), 0), 0u) << alterado.err;
}

// A filed invoice edited after signing (its total changed, so the digest no
// longer matches; or its signature value changed) is still printed, but with
// the mark on its page and a line on standard error, and the viewer ends
// with 4 so that a host can tell it from a good reprint; the intact one
// without either, ending with 0.
TEST_F(VisualizadorDANFE, XmlAlteradoSaiComAMarcaDeAssinaturaInvalida) {
    const std::string chave = arquivar(false);
    const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
    const std::string original = readFile(xml);
    enum class Alteracao { Nenhuma, Total, ValorDaAssinatura };
    for (const Alteracao alteracao :
         {Alteracao::Nenhuma, Alteracao::Total, Alteracao::ValorDaAssinatura}) {
        SCOPED_TRACE(static_cast<int>(alteracao));
        const bool alterado = alteracao != Alteracao::Nenhuma;
        std::string texto = original;
        if (alteracao == Alteracao::Total) {
            const std::size_t inicio = texto.find("<vNF>");
            ASSERT_NE(inicio, std::string::npos);
            const std::size_t fim = texto.find("</vNF>", inicio);
            texto.replace(inicio, fim - inicio, "<vNF>7.00");
        } else if (alteracao == Alteracao::ValorDaAssinatura) {
            const std::size_t valor = texto.find("<SignatureValue>");
            ASSERT_NE(valor, std::string::npos);
            char &letra = texto[valor + std::string("<SignatureValue>").size() + 10];
            letra = letra == 'A' ? 'B' : 'A';
        }
        ASSERT_EQ(texto != original, alterado);
        writeFile(xml, texto);
        testing::CommandResult r;
        const std::string pdf = pdfDoPedido(r, {}, alterado ? 4 : 0);
        EXPECT_EQ(pdf.find("DOCUMENTO COM ASSINATURA INVÁLIDA") != std::string::npos, alterado)
            << pdf;
        EXPECT_EQ(r.err.find("Assinatura inválida em " + xml.string()) != std::string::npos,
                  alterado)
            << r.err;
        if (alteracao == Alteracao::Total) {
            EXPECT_NE(pdf.find("7,00"), std::string::npos);
        }
    }
}

// A processing instruction inside infNFe is part of what the signature
// covers, as it is for any verifier of Canonical XML: one added after
// signing marks the invoice, one signed with it does not.
TEST_F(VisualizadorDANFE, InstrucaoDentroDaNotaContaNaAssinatura) {
    const std::string chave = arquivar(false);
    const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
    const std::string assinada = readFile(xml);
    const std::string comInstrucao =
        testing::ReplaceFirst(assinada, "</infNFe>", "<?pi x?></infNFe>");
    teste_servicos::ComponenteDeTeste componente;
    struct Caso {
        const char *nome;
        std::string texto;
        bool valida;
    };
    const Caso casos[] = {
        {"acrescentada depois de assinar", comInstrucao, false},
        {"assinada com ela",
         componente.nfe.SSL().Assinar(comInstrucao, "NFe", "infNFe", "", "", "", "", ""), true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_NE(caso.texto.find("<?pi x?></infNFe>"), std::string::npos);
        std::string saidaXmlsec;
        EXPECT_EQ(testing::XmlsecVerify(caso.texto, "infNFe", saidaXmlsec) == 0, caso.valida)
            << saidaXmlsec;
        writeFile(xml, caso.texto);
        testing::CommandResult r;
        const std::string pdf = pdfDoPedido(r, {}, caso.valida ? 0 : 4);
        EXPECT_EQ(pdf.find("DOCUMENTO COM ASSINATURA INVÁLIDA") == std::string::npos, caso.valida)
            << pdf;
        EXPECT_EQ(r.err.find("Assinatura inválida em " + xml.string()) == std::string::npos,
                  caso.valida)
            << r.err;
    }
}

// An invoice whose cancellation is known is reprinted with the mark, from
// the key's "-can.xml" beside it or from the event appended to its file.
TEST_F(VisualizadorDANFE, NotaCanceladaSaiComAMarca) {
    struct Caso {
        const char *nome;
        bool aoLado;
        bool anexado;
    };
    for (const Caso &caso :
         {Caso{"sem cancelamento", false, false}, Caso{"-can.xml ao lado", true, false},
          Caso{"anexado ao arquivo", false, true}}) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(raiz / "Enviados");
        fs::create_directories(raiz / "Enviados");
        TDateTime emissao = 0;
        const std::string chave = arquivarProcessada(emissao);
        const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
        if (caso.aoLado)
            writeFile(raiz / "Enviados" / (chave + "-can.xml"), cancelamento(chave));
        if (caso.anexado)
            writeFile(xml, readFile(xml) + cancelamento(chave));
        testing::CommandResult r;
        const std::string pdf = pdfDoPedido(r);
        EXPECT_EQ(pdf.find("NF-e CANCELADA") != std::string::npos, caso.aoLado || caso.anexado)
            << pdf;
        // The key still reads: the mark lies beside, not on, its text.
        EXPECT_NE(pdf.find(emGruposDeQuatro(chave)), std::string::npos);
    }
}

// The authority's answer to a cancellation, as other systems keep it inside
// nfeProc after protNFe: the cancellation is known when the event is a
// registered 110111 (135, or 155 out of time) of this key, in every form;
// a refused one, another event or another key's cancellation marks nothing.
TEST_F(VisualizadorDANFE, RetEventoNoNfeProcMarcaCancelamentoEmTodaForma) {
    const auto retEvento = [](const std::string &chave, const std::string &tipo,
                              const std::string &situacao) {
        return "<retEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<infEvento Id=\"ID135260000000001\"><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
               "<cOrgao>35</cOrgao><cStat>" +
               situacao + "</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
               chave + "</chNFe><tpEvento>" + tipo +
               "</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
               "<dhRegEvento>2026-12-13T10:00:00-03:00</dhRegEvento><nProt>135260000000001"
               "</nProt></infEvento></retEvento>";
    };
    struct Caso {
        const char *nome;
        const char *tipo;
        const char *situacao;
        bool outraChave;
        bool cancelada;
    };
    for (const Caso &caso : {Caso{"registrado", "110111", "135", false, true},
                             Caso{"registrado fora do prazo", "110111", "155", false, true},
                             Caso{"rejeitado", "110111", "573", false, false},
                             Caso{"carta de correção", "110110", "135", false, false},
                             Caso{"de outra nota", "110111", "135", true, false}}) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(raiz / "Enviados");
        fs::create_directories(raiz / "Enviados");
        TDateTime emissao = 0;
        const std::string chave = arquivarProcessada(emissao);
        const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
        std::string texto = readFile(xml);
        const std::size_t fim = texto.rfind("</nfeProc>");
        ASSERT_NE(fim, std::string::npos);
        const std::string outra = chave.substr(0, 43) + (chave[43] == '1' ? "2" : "1");
        texto.insert(fim, retEvento(caso.outraChave ? outra : chave, caso.tipo, caso.situacao));
        writeFile(xml, texto);
        for (const char *forma : {"retrato", "paisagem", "simplificado"}) {
            SCOPED_TRACE(forma);
            testing::CommandResult r;
            const std::string pdf = pdfDoPedido(r, {}, 0, {"--forma", forma});
            EXPECT_EQ(pdf.find("NF-e CANCELADA") != std::string::npos, caso.cancelada) << pdf;
            EXPECT_NE(pdf.find(emGruposDeQuatro(chave)), std::string::npos);
        }
    }
}

// On a machine whose clock runs in UTC, an invoice issued at its own offset
// and authorised by an authority that answered in UTC prints both times at
// the invoice's offset: the authorisation one minute after the emission.
TEST_F(VisualizadorDANFE, HorariosNoFusoDoEmitente) {
    TDateTime emissao = 0;
    const std::string chave = arquivarProcessada(emissao);
    testing::CommandResult r;
    const std::string pdf = pdfDoPedido(r, {"TZ=UTC"});
    const std::string autorizacao = "135240000000077 " + dateTimeToBr(IncMinute(emissao, 1));
    EXPECT_NE(pdf.find(autorizacao), std::string::npos) << autorizacao << "\n" << pdf;
    EXPECT_NE(pdf.find(dateToBr(emissao)), std::string::npos);
    EXPECT_FALSE(chave.empty());
}

// A display that does not answer (a session that inherited a closed
// desktop's DISPLAY or WAYLAND_DISPLAY) never aborts the viewer: it writes
// the PDF as without a display, and says in Portuguese why.
TEST_F(VisualizadorDANFE, TelaQueNaoRespondeViraPdf) {
    const std::string chave = arquivar(false);
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X7913"));
    const std::string wayland = (raiz / "sem-wayland").string();
    const struct {
        std::vector<std::string> ambiente;
        std::string tela;
    } casos[] = {
        {{"QT_QPA_PLATFORM=", "DISPLAY=:7913"}, "DISPLAY=:7913"},
        {{"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=" + wayland},
         "WAYLAND_DISPLAY=" + wayland},
        {{"QT_QPA_PLATFORM=xcb", "DISPLAY=:7913"}, "DISPLAY=:7913"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ambiente.back() + " " + c.ambiente.front());
        testing::CommandResult r;
        const std::string pdf = pdfDoPedido(r, c.ambiente);
        EXPECT_NE(pdf.find(emGruposDeQuatro(chave)), std::string::npos) << pdf;
        EXPECT_NE(r.err.find("Aviso: a tela " + c.tela + " não responde"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("could not connect"), std::string::npos) << r.err;
    }
}

// --forma prints an NF-e in the form asked for: A4 portrait, A4 landscape,
// or the simplified DANFE on its narrow paper.
TEST_F(VisualizadorDANFE, FormaPedidaNaLinhaDeComando) {
    const std::string chave = arquivar(false);
    struct Caso {
        const char *forma;
        const char *tamanho;
    };
    for (const Caso &caso :
         {Caso{"retrato", "595.276 x 841.89"}, Caso{"paisagem", "841.89 x 595.276"},
          Caso{"simplificado", "255.118"}}) {
        SCOPED_TRACE(caso.forma);
        const auto r = rodar({"--forma", caso.forma, (raiz / "Enviados" / "pedido.ini").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string pdf = r.out.substr(0, r.out.find('\n'));
        const std::string info = testing::runCommand({"pdfinfo", pdf}).out;
        const std::size_t linha = info.find("Page size:");
        ASSERT_NE(linha, std::string::npos) << info;
        const std::string tamanho = info.substr(linha, info.find('\n', linha) - linha);
        EXPECT_NE(tamanho.find(caso.tamanho), std::string::npos) << tamanho;
    }
    const auto r = rodar({"--forma", "etiqueta", (raiz / "Enviados" / "pedido.ini").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Uso: orvo-danfe"), std::string::npos) << r.err;
    EXPECT_FALSE(chave.empty());
}

// A form asked for other than the invoice's own is written under a name of
// its own (key + "-nfe-" + form + ".pdf"), so that runs in several forms
// leave one PDF each; the invoice's own form keeps key + "-nfe.pdf".
TEST_F(VisualizadorDANFE, FormaPedidaTemPdfProprio) {
    const std::string chave = arquivar(false);
    const fs::path pedidoArquivado = raiz / "Enviados" / "pedido.ini";
    struct Caso {
        std::vector<std::string> opcoes;
        std::string nome;
    };
    std::vector<std::string> gerados;
    for (const Caso &caso :
         {Caso{{}, chave + "-nfe.pdf"}, Caso{{"--forma", "retrato"}, chave + "-nfe.pdf"},
          Caso{{"--forma", "paisagem"}, chave + "-nfe-paisagem.pdf"},
          Caso{{"--forma", "simplificado"}, chave + "-nfe-simplificado.pdf"}}) {
        SCOPED_TRACE(caso.nome);
        std::vector<std::string> argumentos = caso.opcoes;
        argumentos.push_back(pedidoArquivado.string());
        const auto r = rodar(argumentos);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string pdf = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(fs::path(pdf).filename().string(), caso.nome);
        gerados.push_back(pdf);
    }
    // Every file is still there, each in the page size of its form.
    const std::vector<std::string> tamanhos = {"595.276 x 841.89", "595.276 x 841.89",
                                               "841.89 x 595.276", "255.118"};
    for (std::size_t i = 0; i < gerados.size(); ++i) {
        SCOPED_TRACE(gerados[i]);
        ASSERT_TRUE(fs::exists(gerados[i]));
        const std::string info = testing::runCommand({"pdfinfo", gerados[i]}).out;
        const std::size_t linha = info.find("Page size:");
        ASSERT_NE(linha, std::string::npos) << info;
        EXPECT_NE(info.substr(linha, info.find('\n', linha) - linha).find(tamanhos[i]),
                  std::string::npos)
            << info;
    }
}

TEST_F(VisualizadorDANFE, EntradasRecusadas) {
    const std::string chave = arquivar(false);
    const fs::path xml = raiz / "Enviados" / (chave + "-nfe.xml");
    const fs::path pedidoArquivado = raiz / "Enviados" / "pedido.ini";
    // What "--help" prints: the usage that follows the cause of a wrong
    // command line.
    const testing::CommandResult ajuda = rodar({"--help"});
    ASSERT_EQ(ajuda.exitCode, 0) << ajuda.err;
    ASSERT_EQ(ajuda.out.rfind("Uso: orvo-danfe <pedido arquivado>", 0), 0u) << ajuda.out;
    // Standard error says why, in one line naming the file or the argument
    // (for a wrong command line, the usage after it); a file the parser
    // refuses gets its reason alone.
    struct Caso {
        const char *nome;
        std::function<std::vector<std::string>()> preparar;
        std::string mensagem;
        bool comUso = false;
    };
    const std::vector<Caso> casos = {
        {"sem argumento", [] { return std::vector<std::string>{}; }, "Falta o pedido arquivado",
         true},
        {"--forma sem o pedido",
         [] {
             return std::vector<std::string>{"--forma", "retrato"};
         },
         "Falta o pedido arquivado", true},
        {"dois argumentos",
         [&] {
             return std::vector<std::string>{pedidoArquivado.string(), "x"};
         },
         "Argumento a mais: x", true},
        {"dois pedidos depois de --forma",
         [&] {
             return std::vector<std::string>{"--forma", "paisagem", pedidoArquivado.string(),
                                             "extra.ini"};
         },
         "Argumento a mais: extra.ini", true},
        {"--forma depois do pedido",
         [&] {
             return std::vector<std::string>{pedidoArquivado.string(), "--forma", "paisagem"};
         },
         "A opção --forma deve vir antes do pedido arquivado", true},
        {"--forma repetida",
         [&] {
             return std::vector<std::string>{"--forma", "retrato", "--forma", "paisagem",
                                             pedidoArquivado.string()};
         },
         "A opção --forma foi dada mais de uma vez", true},
        {"--forma repetida depois do pedido",
         [&] {
             return std::vector<std::string>{"--forma", "retrato", pedidoArquivado.string(),
                                             "--forma", "retrato"};
         },
         "A opção --forma foi dada mais de uma vez", true},
        {"opção desconhecida sozinha", [] { return std::vector<std::string>{"--xyz"}; },
         "Opção desconhecida: --xyz", true},
        {"opção desconhecida depois do pedido",
         [&] {
             return std::vector<std::string>{pedidoArquivado.string(), "-x"};
         },
         "Opção desconhecida: -x", true},
        {"--forma sem valor", [] { return std::vector<std::string>{"--forma"}; },
         "A opção --forma pede um valor: retrato, paisagem ou simplificado.", true},
        {"--forma sem valor depois do pedido",
         [&] {
             return std::vector<std::string>{pedidoArquivado.string(), "--forma"};
         },
         "A opção --forma pede um valor: retrato, paisagem ou simplificado.", true},
        {"--forma esquecida antes do pedido",
         [&] {
             return std::vector<std::string>{"--forma", pedidoArquivado.string()};
         },
         "--forma: '" + pedidoArquivado.string() + "' não é retrato, paisagem ou simplificado",
         true},
        {"--forma desconhecida",
         [&] {
             return std::vector<std::string>{"--forma", "xyz", pedidoArquivado.string()};
         },
         "--forma: 'xyz' não é retrato, paisagem ou simplificado", true},
        {"pedido inexistente",
         [&] { return std::vector<std::string>{(raiz / "nada.ini").string()}; },
         "Arquivo não encontrado: " + (raiz / "nada.ini").string()},
        {"pasta no lugar do pedido",
         [&] {
             fs::create_directories(raiz / "pasta.ini");
             return std::vector<std::string>{(raiz / "pasta.ini").string()};
         },
         "É uma pasta, não um arquivo: " + (raiz / "pasta.ini").string()},
        // Read as root too: the kernel refuses to read this process's memory
        // at address 0, a cause the viewer names.
        {"pedido que não se deixa ler", [] { return std::vector<std::string>{"/proc/self/mem"}; },
         "Não foi possível ler o arquivo: /proc/self/mem: "},
        {"pedido sem a chave",
         [&] {
             writeFile(pedidoArquivado, "[ChaveAcesso]\r\nid=  \r\n");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "O pedido " + pedidoArquivado.string() + " não tem a chave de acesso ([ChaveAcesso] id)."},
        {"chave de 43 dígitos",
         [&] {
             pedido(chave.substr(1));
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Chave de acesso inválida em " + pedidoArquivado.string() +
             " ([ChaveAcesso] id): " + chave.substr(1)},
        {"chave com letra",
         [&] {
             pedido(chave.substr(0, 43) + "A");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Chave de acesso inválida em " + pedidoArquivado.string() +
             " ([ChaveAcesso] id): " + chave.substr(0, 43) + "A"},
        {"XML ausente",
         [&] {
             pedido(chave);
             fs::rename(xml, raiz / "guardado.xml");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Arquivo não encontrado: " + xml.string()},
        {"pasta no lugar do XML",
         [&] {
             pedido(chave);
             fs::create_directories(xml);
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "É uma pasta, não um arquivo: " + xml.string()},
        {"XML que não é de nota",
         [&] {
             fs::remove(xml);
             writeFile(xml, "<?xml version=\"1.0\"?><retConsStatServ><cStat>107</cStat>"
                            "</retConsStatServ>");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Erro ao ler " + xml.string() + ": O XML informado não é de nota fiscal eletrônica."},
        {"arquivo que não é XML",
         [&] {
             writeFile(xml, "isto não é XML");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Erro ao ler " + xml.string() + ": "},
        {"XML com DTD",
         [&] {
             writeFile(xml, "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY e \"x\">]><NFe>&e;"
                            "</NFe>");
             return std::vector<std::string>{pedidoArquivado.string()};
         },
         "Erro ao ler " + xml.string() + ": Documento XML com DTD"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto r = rodar(caso.preparar());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        if (caso.comUso) {
            EXPECT_EQ(r.err, caso.mensagem + "\n" + ajuda.out);
        } else {
            EXPECT_EQ(r.err.rfind(caso.mensagem, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            if (caso.mensagem.ends_with(": ")) {
                EXPECT_GT(r.err.size(), caso.mensagem.size() + 1) << r.err;
            }
        }
        const bool naoENota = caso.mensagem.find("não é de nota") != std::string::npos;
        EXPECT_EQ(r.err.find("não é de nota") != std::string::npos, naoENota) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

} // namespace
} // namespace orvo
