// The NF-e services over a scripted transport: service names and SOAP header
// by layout version, the status reply's reception time and average time, the
// zipped batch bytes, and the receipt loop's calls and waits.

#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"
#include "services/documents/nota_fiscal.h"
#include "services/events/events_test_support.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/notas_limpas.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace orvo {
namespace {

using teste_servicos::ComponenteDeTeste;

// One captured transmission: the posted envelope, the URL and the SOAP action.
struct Postagem {
    std::string envelope;
    std::string url;
    std::string acao;
};

// Builds a SOAP 1.2 envelope around `conteudo` under the given body element.
std::string Soap(const std::string &elemento, const std::string &conteudo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
           elemento + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">" + conteudo + "</" +
           elemento + "></soap:Body></soap:Envelope>";
}

// Like the event fixture, but it also records each SOAP action, and waits are recorded instead of
// slept. responder has no default and is called on every post. Every test must set it before
// anything transmits, because calling an empty std::function throws.
class ServicosRoteirizados : public ::testing::Test {
protected:
    ServicosRoteirizados() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        cfg.Arquivos().Salvar = false;
        cfg.Geral().Salvar = false;
        cfg.WebServices().Salvar = false;
        c.nfe.OnTransmit = [this](const std::string &dados, const std::string &url,
                                  const std::string &acao, const std::string &, std::string &resp,
                                  int &http, int &) {
            postagens.push_back({dados, url, acao});
            resp = responder(postagens.back());
            http = 200;
        };
        // Each requested pause, in milliseconds, is appended here instead of taking place. The
        // receipt-loop test compares this list exactly.
        c.nfe.WebServices().SetEsperar([this](unsigned ms) { esperas.push_back(ms); });
    }

    // Counts posts whose action contains the fragment. "nfeAutorizacaoLote" is not a substring of
    // "nfeRetAutorizacaoLote" because of the "Ret" in between, so the two services are counted
    // apart.
    int Chamadas(const std::string &trechoDaAcao) const {
        int n = 0;
        for (const Postagem &p : postagens)
            n += p.acao.find(trechoDaAcao) != std::string::npos ? 1 : 0;
        return n;
    }

    ComponenteDeTeste c;
    std::vector<Postagem> postagens;
    std::vector<unsigned> esperas;
    std::function<std::string(const Postagem &)> responder;
};

// A retConsStatServ with the given cStat and tMed. xMotivo is "Motivo <cStat>" and xObs is "Obs".
// An empty dhRecbto is replaced by a fixed 10:00-03:00 reception time.
std::string RespostaStatus(int cStat, int tMed, const std::string &dhRecbto = "") {
    return Soap("nfeResultMsg",
                "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL</verAplic><cStat>" +
                    std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
                    "</xMotivo><cUF>35</cUF><dhRecbto>" +
                    (dhRecbto.empty() ? "2026-12-12T10:00:00-03:00" : dhRecbto) +
                    "</dhRecbto><tMed>" + std::to_string(tMed) +
                    "</tMed><xObs>Obs</xObs></retConsStatServ>");
}

// The same status call under layout 4.00 and 3.10. Under 4.00 there is no nfeCabecMsg header, and
// the action adds the operation to NFeStatusServico4. Under 3.10 a header with cUF and versaoDados
// is sent, and the action is just the service name.
TEST_F(ServicosRoteirizados, StatusPorVersaoDoLayout) {
    struct Caso {
        TpcnVersaoDF versao;
        bool cabecalho;
        const char *servico;
        const char *acao;
    };
    const char *const base = "http://www.portalfiscal.inf.br/nfe/wsdl/";
    const Caso casos[] = {
        {TpcnVersaoDF::ve400, false, "NFeStatusServico4", "NFeStatusServico4/nfeStatusServicoNF"},
        {TpcnVersaoDF::ve310, true, "NfeStatusServico2", "NfeStatusServico2"},
    };
    // An address for both versions, so that only the layout decides.
    const std::string tabela = c.pasta().texto() + "servicos.ini";
    {
        // The stream is closed at the end of the block, so the file is complete before
        // SetIniServicos points the table at it.
        std::ofstream ini(tabela);
        ini << "[NFe_SP_H]\nNfeStatusServico_3.10=https://sp.exemplo/status3\n"
               "NfeStatusServico_4.00=https://sp.exemplo/status4\n";
    }
    c.nfe.Configuracoes().Arquivos().SetIniServicos(tabela);
    // cStat 107 makes Executar return true, as the next test shows.
    responder = [](const Postagem &) { return RespostaStatus(107, 1); };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(VersaoDFParaTexto(caso.versao));
        postagens.clear();
        c.nfe.Configuracoes().Geral().VersaoDF = caso.versao;
        auto &status = c.nfe.WebServices().StatusServico();
        ASSERT_TRUE(status.Executar());
        ASSERT_EQ(postagens.size(), 1u);
        EXPECT_EQ(status.Servico(), std::string(base) + caso.servico);
        EXPECT_EQ(postagens[0].acao, std::string(base) + caso.acao);
        const std::string &env = postagens[0].envelope;
        EXPECT_EQ(env.find("<nfeCabecMsg") != std::string::npos, caso.cabecalho) << env;
        if (caso.cabecalho) {
            EXPECT_NE(env.find("<cUF>35</cUF><versaoDados>"), std::string::npos) << env;
        }
        // The header element is put back for the next call.
        EXPECT_EQ(status.HeaderElement(), "nfeCabecMsg");
        // The component goes back to idle after each call.
        EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
    }
}

// cStat 108 makes Executar return false rather than throw, and Msg joins xMotivo and xObs with
// CRLF. With adjustment off, AguardarConsultaRet keeps 777. With it on, the value becomes tMed
// seconds in milliseconds, capped at 60000: 3→3000, 60→60000, and 3600 also →60000 rather than
// 3600000.
TEST_F(ServicosRoteirizados, StatusParadoNaoEhExcecaoETMedTemLimite) {
    auto &ws = c.nfe.Configuracoes().WebServices();
    auto &status = c.nfe.WebServices().StatusServico();
    responder = [](const Postagem &) { return RespostaStatus(108, 3); };
    ws.AguardarConsultaRet = 777;
    ws.AjustaAguardaConsultaRet = false;
    EXPECT_FALSE(status.Executar());
    EXPECT_EQ(status.cStat(), 108);
    EXPECT_EQ(status.Msg(), "Motivo 108\r\nObs");
    EXPECT_EQ(ws.AguardarConsultaRet, 777u);

    ws.AjustaAguardaConsultaRet = true;
    for (const auto &[tMed, espera] : {std::pair{3, 3000u}, {60, 60000u}, {3600, 60000u}}) {
        // tMed is copied into the lambda, so each round answers with its own value.
        responder = [tMed = tMed](const Postagem &) { return RespostaStatus(107, tMed); };
        EXPECT_TRUE(status.Executar());
        EXPECT_EQ(ws.AguardarConsultaRet, espera) << tMed;
    }
}

TEST_F(ServicosRoteirizados, NomesDeServicoECabecalhoDeCadaServicoPorVersao) {
    // Configured in MG; the queried key and the registry state are of SP, so
    // the header's cUF shows whose state each service names.
    c.nfe.Configuracoes().WebServices().SetUF("MG");
    const std::string tabela = c.pasta().texto() + "servicos.ini";
    {
        std::ofstream ini(tabela);
        // Two homologation sections, SP and MG. Each has five services in both versions, with URLs
        // built from section, service and version.
        for (const char *secao : {"NFe_SP_H", "NFe_MG_H"}) {
            ini << "[" << secao << "]\n";
            for (const char *servico :
                 {"NfeStatusServico", "NfeRetAutorizacao", "NfeConsultaProtocolo",
                  "NfeInutilizacao", "NfeConsultaCadastro"})
                for (const char *versao : {"3.10", "4.00"})
                    ini << servico << "_" << versao << "=https://" << secao << ".exemplo/"
                        << servico << versao << "\n";
        }
    }
    c.nfe.Configuracoes().Arquivos().SetIniServicos(tabela);
    auto &ws = c.nfe.WebServices();
    const std::string chaveSP = events_test::Chave(55, 1, 10);
    struct Caso {
        const char *nome;
        std::function<void()> chamada;
        TpcnVersaoDF versao;
        const char *servico; // after the WSDL base
        const char *acao;    // after the WSDL base
        const char *cUF;     // of the header, when there is one
    };
    using enum TpcnVersaoDF;
    // Under 4.00 no header is sent, and nfeDadosMsg's xmlns names the service. Under 3.10 the
    // header's cUF is 31 for the receipt and the voiding, which follow the configured MG. It is 35
    // for the key query and the registry lookup, which follow SP.
    const Caso casos[] = {
        {"recibo 4.00", [&] { ws.Recibo().SetRecibo("351000000000001"), ws.Recibo().Executar(); },
         ve400, "NFeRetAutorizacao4", "NFeRetAutorizacao4/nfeRetAutorizacaoLote", ""},
        {"recibo 3.10", [&] { ws.Recibo().SetRecibo("351000000000001"), ws.Recibo().Executar(); },
         ve310, "NfeRetAutorizacao", "NfeRetAutorizacao", "31"},
        {"consulta 4.00", [&] { c.nfe.Consultar(chaveSP); }, ve400, "NFeConsultaProtocolo4",
         "NFeConsultaProtocolo4/nfeConsultaNF", ""},
        {"consulta 3.10", [&] { c.nfe.Consultar(chaveSP); }, ve310, "NfeConsulta2", "NfeConsulta2",
         "35"},
        {"inutilização 4.00",
         [&] { ws.Inutiliza("11222333000181", "Numeracao pulada por erro", 26, 55, 1, 5, 6); },
         ve400, "NFeInutilizacao4", "NFeInutilizacao4/nfeInutilizacaoNF", ""},
        {"inutilização 3.10",
         [&] { ws.Inutiliza("11222333000181", "Numeracao pulada por erro", 26, 55, 1, 5, 6); },
         ve310, "NfeInutilizacao2", "NfeInutilizacao2", "31"},
        {"cadastro 4.00",
         [&] {
             ws.ConsultaCadastro().SetUF("SP");
             ws.ConsultaCadastro().SetCNPJ("11222333000181");
             ws.ConsultaCadastro().Executar();
         },
         ve400, "CadConsultaCadastro4", "CadConsultaCadastro4/consultaCadastro", ""},
        {"cadastro 3.10",
         [&] {
             ws.ConsultaCadastro().SetUF("SP");
             ws.ConsultaCadastro().SetCNPJ("11222333000181");
             ws.ConsultaCadastro().Executar();
         },
         ve310, "CadConsultaCadastro2", "CadConsultaCadastro2", "35"},
    };
    const std::string base = "http://www.portalfiscal.inf.br/nfe/wsdl/";
    // Every reply is empty, so each call throws after its post is recorded; only what was posted
    // is checked.
    responder = [](const Postagem &) { return std::string(); };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        postagens.clear();
        c.nfe.Configuracoes().Geral().VersaoDF = caso.versao;
        EXPECT_ANY_THROW(caso.chamada()); // the empty answer
        ASSERT_EQ(postagens.size(), 1u);
        EXPECT_EQ(postagens[0].acao, base + caso.acao);
        const std::string &env = postagens[0].envelope;
        const std::string cabecalho = std::string("<nfeCabecMsg xmlns=\"") + base + caso.servico +
                                      "\"><cUF>" + caso.cUF + "</cUF><versaoDados>";
        // An empty cUF marks the cases that must have no header.
        if (*caso.cUF) {
            EXPECT_NE(env.find(cabecalho), std::string::npos) << env;
        } else {
            EXPECT_EQ(env.find("nfeCabecMsg"), std::string::npos) << env;
            EXPECT_NE(env.find("<nfeDadosMsg xmlns=\"" + base + caso.servico + "\">"),
                      std::string::npos)
                << env;
        }
        // Idle even after the exception.
        EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
    }
}

// The reception time is 12:00 at -03:00, i.e. 15:00 UTC. For the SVRS address, "now" 51 minutes
// later moves the result back one hour to 11:00, while 50 minutes leaves it alone. The machine's
// own offset does not change this, and another authority's address is never moved.
TEST(RecebimentoDoStatus, SVRSUmaHoraAtrasComparandoInstantes) {
    const std::string svrs = "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico4.asmx";
    const TDateTime recebido = EncodeDateTime(2026, 7, 10, 12, 0, 0, 0); // 12:00-03:00
    struct Caso {
        const char *nome;
        std::string url;
        int minutosDepois;   // now, in minutes after the reception instant
        int offsetDoRelogio; // the machine's own offset
        bool recua;
    };
    const Caso casos[] = {
        {"51 minutos", svrs, 51, -180, true},
        {"50 minutos", svrs, 50, -180, false},
        {"máquina em UTC, mesma hora", svrs, 0, 0, false},
        {"máquina em UTC, 51 minutos", svrs, 51, 0, true},
        {"outra autoridade", "https://nfe.fazenda.sp.gov.br/ws", 120, -180, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The clock's local reading in its own zone for UTC 15:00 + minutes.
        const TDateTime utc =
            IncMinute(EncodeDateTime(2026, 7, 10, 15, 0, 0, 0), caso.minutosDepois);
        // The clock reads in its own zone: at offset -180 and 51 minutes, 15:51 UTC reads as
        // 12:51.
        FixedClock relogio(IncMinute(utc, caso.offsetDoRelogio), caso.offsetDoRelogio);
        // The other arguments are the same in every case, so only the URL and the clock vary.
        const TDateTime r = RecebimentoDoStatus(caso.url, recebido, -180, true, 43, relogio);
        EXPECT_EQ(r, caso.recua ? IncHour(recebido, -1) : recebido);
    }
}

// Adds a builder for filled NF-e documents and a retEnviNFe reply wrapper to the scripted services
// fixture.
class LoteRoteirizado : public ServicosRoteirizados {
protected:
    // Appends a document filled by PreencherNFeLimpa at the default clock's current time, sets its
    // number and homologation, and returns a reference into the collection.
    NotaFiscal &NFe(int numero) {
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        teste::PreencherNFeLimpa(nota.NFe(), DefaultClock().Now());
        nota.NFe().Ide.nNF = numero;
        nota.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        return nota;
    }

    // Wraps the given elements in a retEnviNFe with tpAmb 2, inside a SOAP reply.
    static std::string RetEnvi(const std::string &corpo) {
        return Soap("nfeResultMsg",
                    "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                    "<tpAmb>2</tpAmb><verAplic>X</verAplic>" +
                        corpo + "</retEnviNFe>");
    }
};

// The fourth argument to Enviar selects the zipped submission, as the expected ZIP action shows.
// The 225 reply makes Enviar throw only after the post is recorded.
TEST_F(LoteRoteirizado, LoteZipadoEhGzipEmBase64DaDeclaracaoComOEnviNFe) {
    NFe(1);
    responder = [](const Postagem &) {
        return RetEnvi("<cStat>225</cStat><xMotivo>Falha no Schema</xMotivo><cUF>35</cUF>");
    };
    EXPECT_THROW(c.nfe.Enviar(5, false, false, true), EOrvoDFeException);
    ASSERT_EQ(postagens.size(), 1u);
    const Postagem &p = postagens[0];
    EXPECT_EQ(p.acao,
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
    const std::string abre = "<nfeDadosMsgZip xmlns=\"";
    const std::size_t ini = p.envelope.find(abre);
    ASSERT_NE(ini, std::string::npos) << p.envelope;
    // The payload starts after the '>' that closes the opening tag and ends at the closing tag.
    const std::size_t dados = p.envelope.find('>', ini) + 1;
    const std::string base64 =
        p.envelope.substr(dados, p.envelope.find("</nfeDadosMsgZip>") - dados);
    const std::string gzip = base64Decode(base64);
    // More than the 10-byte gzip header, so the bytes checked below exist.
    ASSERT_GT(gzip.size(), 10u);
    // ID1 ID2 CM FLG MTIME(4) XFL OS: deflate, no name, time 0, OS unknown.
    EXPECT_EQ(static_cast<unsigned char>(gzip[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(gzip[1]), 0x8B);
    EXPECT_EQ(gzip[2], 8);
    EXPECT_EQ(gzip[3], 0);
    EXPECT_EQ(gzip.substr(4, 4), std::string(4, '\0'));
    EXPECT_EQ(static_cast<unsigned char>(gzip[9]), 0xFF);
    // The decompressed payload is the whole batch document: the XML declaration, then enviNFe with
    // idLote 5 and indSinc 0, immediately followed by the first NFe.
    const std::string xml = decompress(gzip);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe xmlns=\"", 0), 0u);
    EXPECT_NE(xml.find("<idLote>5</idLote><indSinc>0</indSinc><NFe"), std::string::npos);
}

// The submission returns receipt 351000000000001, every receipt query returns 105, and every
// situation query returns 217. The loop ends in an undetermined-situation exception naming the key
// and the receipt, and the document's cStat stays 0.
TEST_F(LoteRoteirizado, Recibo105SemFimFazTentativasMaisUmaChamadaComIntervaloMinimo) {
    NotaFiscal &nota = NFe(2);
    auto &ws = c.nfe.Configuracoes().WebServices();
    ws.SetTentativas(5);
    ws.SetIntervaloTentativas(200); // below the floor
    ws.AguardarConsultaRet = 2500;
    // Dispatched by action fragment: the submission, then the receipt query, and anything else is
    // the situation query.
    responder = [](const Postagem &p) -> std::string {
        if (p.acao.find("nfeAutorizacaoLote") != std::string::npos)
            return RetEnvi("<cStat>103</cStat><xMotivo>Lote recebido</xMotivo><cUF>35</cUF>"
                           "<infRec><nRec>351000000000001</nRec><tMed>1</tMed></infRec>");
        if (p.acao.find("nfeRetAutorizacaoLote") != std::string::npos)
            return Soap("nfeResultMsg",
                        "<retConsReciNFe versao=\"4.00\" "
                        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
                        "<verAplic>X</verAplic><nRec>351000000000001</nRec><cStat>105</cStat>"
                        "<xMotivo>Lote em processamento</xMotivo><cUF>35</cUF>"
                        "</retConsReciNFe>");
        return Soap("nfeResultMsg",
                    "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                    "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>217</cStat>"
                    "<xMotivo>NF-e não consta na base de dados da SEFAZ</xMotivo><cUF>35</cUF>"
                    "</retConsSitNFe>");
    };
    try {
        c.nfe.Enviar(6, false, false);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeSituacaoIndefinida &e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find(nota.NumID()), std::string::npos) << texto;
        EXPECT_NE(texto.find("351000000000001"), std::string::npos) << texto;
        EXPECT_EQ(e.Chaves(), std::vector<std::string>{nota.NumID()});
    }
    // Six receipt calls for five tries.
    EXPECT_EQ(Chamadas("nfeRetAutorizacaoLote"), 6);
    EXPECT_EQ(Chamadas("nfeConsultaNF"), 5); // one query a round, Tentativas rounds
    // First the configured wait, then the 1000 ms floor between the six
    // receipt calls and between the five query rounds.
    std::vector<unsigned> esperado = {2500, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    EXPECT_EQ(esperas, esperado);
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

// Digest checking is off, yet a protocol whose digVal differs from the signed document is never
// accepted. The inline protocol and the one from the single situation query both carry the same
// foreign digest. The result is an undetermined-situation exception, no cStat and no nfeProc.
TEST_F(LoteRoteirizado, ProtocoloComOutroDigestNuncaViraNfeProc) {
    NotaFiscal &nota = NFe(3);
    c.nfe.Configuracoes().WebServices().SetTentativas(1);
    c.nfe.Configuracoes().Geral().ValidarDigest = false;
    // Builds the same protNFe for both replies, with a fixed digVal that is not the document's
    // own.
    const auto protocolo = [&nota] {
        return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" +
               nota.NumID() +
               "</chNFe><dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><nProt>135260000000009"
               "</nProt><digVal>b3V0cm8gZGlnZXN0ZSBxdWFscXVlcj0=</digVal><cStat>100</cStat>"
               "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    };
    responder = [&](const Postagem &p) -> std::string {
        if (p.acao.find("nfeAutorizacaoLote") != std::string::npos)
            return RetEnvi("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                           "<dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto>" +
                           protocolo());
        return Soap("nfeResultMsg",
                    "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                    "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>100</cStat>"
                    "<xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF><chNFe>" +
                        nota.NumID() + "</chNFe>" + protocolo() + "</retConsSitNFe>");
    };
    try {
        c.nfe.Enviar(7, false, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoNFeSituacaoIndefinida &e) {
        const std::string texto = e.what();
        // The message must begin with the digest mismatch for this key and must also carry the
        // protocol number.
        EXPECT_EQ(texto.rfind("DigestValue do documento " + nota.NumID() + " não confere.", 0), 0u)
            << texto;
        EXPECT_NE(texto.find("135260000000009"), std::string::npos) << texto;
    }
    EXPECT_EQ(Chamadas("nfeConsultaNF"), 1);
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
}

// The batch size is checked before anything is posted. For NF-e, 51 documents exceed the maximum
// of 50. With model NFC-e and Envia(9, true), two documents already exceed the maximum of 1 named
// in the message.
TEST_F(LoteRoteirizado, TamanhoDoLoteEhConferidoAntesDeEnviar) {
    responder = [](const Postagem &) { return std::string(); };
    for (int i = 0; i < 51; ++i)
        NFe(100 + i);
    try {
        c.nfe.Enviar(8, false, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        EXPECT_EQ(std::string(e.what()), "Conjunto de NF-e transmitidas (máximo de 50 NF-e) "
                                         "excedido. Quantidade atual: 51");
    }

    c.nfe.NotasFiscais().Clear();
    c.nfe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    NFe(200);
    NFe(201);
    try {
        c.nfe.WebServices().Envia(9, true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        EXPECT_NE(std::string(e.what()).find("(máximo de 1 NFC-e) excedido. Quantidade atual: 2"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(postagens.empty());
}

TEST_F(LoteRoteirizado, MensagemDe512000CaracteresSegueEUmAMaisNao) {
    NFe(300).Assinar();
    responder = [](const Postagem &) {
        return RetEnvi("<cStat>225</cStat><xMotivo>Falha no Schema</xMotivo><cUF>35</cUF>");
    };
    // The batch number goes into idLote as it stands, so trailing blanks
    // bring the message to the size wanted.
    auto &envio = c.nfe.WebServices().Enviar();
    // The batch number is passed as text here; the 225 reply makes the call throw after posting.
    // This run only measures the message size with idLote "1".
    EXPECT_ANY_THROW(c.nfe.WebServices().Envia("1", true));
    ASSERT_EQ(postagens.size(), 1u);
    const std::size_t base = envio.DadosMsg().size();
    ASSERT_LT(base, TNFeRecepcao::kTamanhoMaximo);

    struct Caso {
        std::size_t tamanho;
        bool enviado;
    };
    for (const Caso &caso : {Caso{512000, true}, Caso{512001, false}}) {
        SCOPED_TRACE(caso.tamanho);
        postagens.clear();
        // Spaces pad idLote so DadosMsg reaches exactly the size wanted. If the base were 9000,
        // the first round would add 503000 spaces.
        const std::string lote = "1" + std::string(caso.tamanho - base, ' ');
        std::string mensagem;
        try {
            c.nfe.WebServices().Envia(lote, true);
        } catch (const std::exception &e) {
            mensagem = e.what();
        }
        // DadosMsg is built even when the send is refused, so its size is checked in both rounds.
        EXPECT_EQ(envio.DadosMsg().size(), caso.tamanho);
        EXPECT_EQ(postagens.size(), caso.enviado ? 1u : 0u);
        if (!caso.enviado) {
            // 512000 is 500 × 1024, and 512001 also reads as 500 whole Kbytes.
            EXPECT_EQ(mensagem,
                      "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
        }
    }
}

// "ABC" is not numeric, and the loop's receipt has 14 digits. Both receipts are refused with an
// EOrvoNFeException that quotes the receipt, and nothing is posted.
TEST_F(LoteRoteirizado, ReciboQueOEscritorRecusaNaoEhConsultado) {
    auto &ws = c.nfe.WebServices();
    responder = [](const Postagem &) { return std::string(); };
    struct Caso {
        const char *nome;
        std::string recibo;
        std::function<void()> chamada;
    };
    const Caso casos[] = {
        {"consulta avulsa", "ABC",
         [&] {
             ws.Recibo().SetRecibo("ABC");
             ws.Recibo().Executar();
         }},
        {"laço do recibo", "35100000000000",
         [&] {
             ws.Retorno().SetRecibo("35100000000000"); // 14 digits
             ws.Retorno().Executar();
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        postagens.clear();
        try {
            caso.chamada();
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoNFeException &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Pedido de consulta do recibo inválido: recibo \"" + caso.recibo + "\".");
        }
        EXPECT_TRUE(postagens.empty());
        EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
    }
}

// The DigestValue of the first NFe in a posted envelope.
std::string DigestEnviado(const std::string &envelope) {
    // Returns an empty string when the envelope has no DigestValue.
    const std::size_t p = envelope.find("<DigestValue>");
    if (p == std::string::npos)
        return {};
    // 13 is the length of "<DigestValue>".
    const std::size_t ini = p + 13;
    return envelope.substr(ini, envelope.find("</DigestValue>", ini) - ini);
}

// The reply protocol copies the posted DigestValue, so it always matches the document. cStat 100
// and 150 authorize and 539 rejects. Each case checks whether the default-named file and the
// document's own loaded file hold an nfeProc.
TEST_F(LoteRoteirizado, GravacaoDoNfeProcPeloNomeDaNotaEPeloNomePadrao) {
    struct Caso {
        const char *nome;
        bool salvar;
        bool apenasProcessadas;
        int cStat;             // of the protocol
        bool comNomeArq;       // an existing file the document was loaded from
        bool padraoGravado;    // the default file holds the nfeProc
        bool nomeArqRegravado; // the document's own file holds the nfeProc
    };
    // Nothing is written without Salvar. The default file is always written when saving an
    // authorized document. The document's own file is rewritten only when it exists. With only
    // processed documents saved, a 539 rejection writes neither.
    const Caso casos[] = {
        {"sem salvar", false, false, 100, true, false, false},
        {"só o nome padrão", true, false, 100, false, true, false},
        {"nome da nota e padrão", true, false, 100, true, true, true},
        {"apenas processadas, autorizada", true, true, 150, true, true, true},
        {"apenas processadas, rejeitada", true, true, 539, true, false, false},
    };
    // Incremented each case, so every document gets its own number, file and protocol number.
    int numero = 400;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        c.nfe.NotasFiscais().Clear();
        auto &arquivos = c.nfe.Configuracoes().Arquivos();
        arquivos.Salvar = caso.salvar;
        arquivos.SalvarApenasNFeProcessadas = caso.apenasProcessadas;
        NotaFiscal &nota = NFe(++numero);
        const std::filesystem::path proprio =
            c.pasta().caminho() / "carregadas" / (std::to_string(numero) + ".xml");
        if (caso.comNomeArq) {
            nota.Assinar(); // its key is known, as for a document loaded from a file
            std::filesystem::create_directories(proprio.parent_path());
            // The file starts as "<antigo/>", so finding nfeProc in it later proves it was
            // rewritten.
            std::ofstream(proprio) << "<antigo/>";
            nota.SetNomeArq(proprio.string());
        }
        // nota and numero are captured by reference and read when the post arrives, so the reply
        // names this round's key.
        responder = [&](const Postagem &p) {
            return RetEnvi("<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                           "<dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><protNFe versao=\"4.00\">"
                           "<infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" +
                           nota.NumID() +
                           "</chNFe><dhRecbto>2026-12-12T10:00:00-03:00</dhRecbto><nProt>"
                           "135260000000" +
                           std::to_string(numero) + "</nProt><digVal>" + DigestEnviado(p.envelope) +
                           "</digVal><cStat>" + std::to_string(caso.cStat) +
                           "</cStat><xMotivo>Motivo " + std::to_string(caso.cStat) +
                           "</xMotivo></infProt></protNFe>");
        };
        // Only 539 is a rejection here, and Enviar throws for it.
        const bool autorizada = caso.cStat != 539;
        if (autorizada)
            EXPECT_TRUE(c.nfe.Enviar(10, false, true));
        else
            EXPECT_THROW(c.nfe.Enviar(10, false, true), EOrvoDFeException);
        const std::string padrao = nota.CalcularNomeArquivoCompleto();
        // The two names must differ, or the two file checks would read the same file.
        ASSERT_NE(padrao, proprio.string());
        // Reads the whole file; a missing file gives empty text and so false.
        const auto temNfeProc = [](const std::filesystem::path &arquivo) {
            std::ifstream in(arquivo);
            std::stringstream texto;
            texto << in.rdbuf();
            return texto.str().find("<nfeProc") != std::string::npos;
        };
        EXPECT_EQ(temNfeProc(padrao), caso.padraoGravado);
        if (caso.comNomeArq) {
            EXPECT_EQ(temNfeProc(proprio), caso.nomeArqRegravado);
        }
        // The in-memory XML holds an nfeProc exactly when the protocol authorized, whether or not
        // anything was saved.
        EXPECT_EQ(nota.XMLOriginal().find("<nfeProc") != std::string::npos, autorizada);
    }
}

} // namespace
} // namespace orvo
