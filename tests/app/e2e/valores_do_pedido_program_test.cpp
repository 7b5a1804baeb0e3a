// What a host writes into a request is read as meant or refused: orvo-nfe
// run as a host runs it, against the authority simulator, with numbers
// written the way a Brazilian clerk might write them.

#include "app/e2e/programa_do_host.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class ValoresDoPedido : public testing::ProgramaDoHost {
protected:
    ValoresDoPedido() : ProgramaDoHost("orvo-valores") {}

    // The run `r` of the request `nome` was authorised: its signed XML is
    // filed under its key and holds every one of `partes`, and the authority
    // holds one invoice more than `antes`. The signed XML.
    std::string esperarAutorizado(const testing::CommandResult &r, const std::string &nome,
                                  int antes, const std::vector<std::string> &partes) const {
        EXPECT_EQ(r.exitCode, 0) << r.err << arvore();
        const std::string chave = valor(enviados() / nome, "ChaveAcesso", "id");
        const fs::path xml = enviados() / (chave + "-nfe.xml");
        EXPECT_TRUE(fs::exists(xml)) << r.err << arvore();
        const std::string assinado = fs::exists(xml) ? readFile(xml) : std::string();
        for (const std::string &parte : partes)
            EXPECT_NE(assinado.find(parte), std::string::npos) << parte << "\n" << assinado;
        EXPECT_EQ(notasNaAutoridade(), antes + 1);
        return assinado;
    }

    // The run `r` refused the request `nome` (number `numero`) before
    // anything was signed or sent: it is filed in "Não Enviados" without a
    // key, and every one of `partes` is in its error file and on standard
    // error.
    void esperarRecusado(const testing::CommandResult &r, const std::string &nome,
                         const std::string &numero, int antes,
                         const std::vector<std::string> &partes) const {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        ASSERT_TRUE(fs::exists(naoEnviados() / nome)) << r.err << arvore();
        const fs::path erro = naoEnviados() / ("ErroNota" + numero + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << arvore();
        const std::string mensagem = testing::textoDoArquivoDeErro(erro);
        for (const std::string &parte : partes) {
            EXPECT_NE(mensagem.find(parte), std::string::npos) << parte << "\n" << mensagem;
            EXPECT_NE(r.err.find(parte), std::string::npos) << parte << "\n" << r.err;
        }
        EXPECT_EQ(valor(naoEnviados() / nome, "ChaveAcesso", "id"), "");
        EXPECT_EQ(notasNaAutoridade(), antes);
    }
};

// The sample sale of one item with `linha` replaced by `troca` (an empty
// `linha` appends `troca` to the item, the last section) and its own number.
std::string pedidoCom(const std::string &linha, const std::string &troca, int nNF) {
    std::string texto = testing::readFixture("engine/nfe_rs.ini");
    texto.replace(texto.find("nNF=101\n"), 8, "nNF=" + std::to_string(nNF) + "\n");
    if (linha.empty()) {
        texto += troca;
    } else {
        // The item's line is the last one of its name.
        const auto onde = texto.rfind("\n" + linha + "\n");
        EXPECT_NE(onde, std::string::npos) << linha;
        texto.replace(onde + 1, linha.size(), troca);
    }
    return texto;
}

TEST_F(ValoresDoPedido, NumeroMalEscritoRecusaOPedidoAntesDeAssinar) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const std::string ponto = "' não é um número válido (o separador decimal é o ponto)";
    const struct {
        std::string linha; // the line of the sample sale that changes
        std::string troca;
        std::string mensagem;
    } casos[] = {
        {"vUnCom=29.90", "vUnCom=29,90", "[det nItem=1] vUnCom: '29,90" + ponto},
        {"vNF=29.90", "vNF=70,00", "[ICMSTot] vNF: '70,00" + ponto},
        {"vTotTrib=5.00", "vTotTrib=12,00", "[det nItem=1] vTotTrib: '12,00" + ponto},
        {"qCom=1", "qCom=1,5", "[det nItem=1] qCom: '1,5" + ponto},
        {"", "\n[vol]\nqVol=abc\nesp=CAIXA\n", "[vol] qVol: 'abc' não é um número válido"},
        {"", "ndi=2401234567\ndDI=2024-03-01\ndDesemb=2024-03-02\nnAdicao=abc\n",
         "[det nItem=1] nAdicao: 'abc' não é um número válido"},
    };
    int nNF = 500;
    for (const auto &c : casos) {
        ++nNF;
        const std::string nome = "pedido" + std::to_string(nNF) + ".ini";
        const fs::path pedido = raiz / "pedidos" / nome;
        writeFile(pedido, pedidoCom(c.linha, c.troca, nNF));

        const auto r = rodar({"-opENVIAR", "-ini" + pedido.string()});
        EXPECT_EQ(r.exitCode, 1) << c.troca << "\n" << r.err;
        // Filed as not sent, with the section and key in its error file.
        const fs::path arquivado = naoEnviados() / nome;
        ASSERT_TRUE(fs::exists(arquivado)) << c.troca << "\n" << r.err;
        const fs::path erro = naoEnviados() / ("ErroNota" + std::to_string(nNF) + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << c.troca;
        EXPECT_NE(testing::textoDoArquivoDeErro(erro).find(c.mensagem), std::string::npos)
            << testing::textoDoArquivoDeErro(erro);
        // No invoice was built: no key written back, no XML filed.
        EXPECT_EQ(ProfileFile(arquivado).ReadString("ChaveAcesso", "id", ""), "") << c.troca;
        for (const auto &entrada : fs::directory_iterator(naoEnviados()))
            EXPECT_FALSE(entrada.path().string().ends_with("-nfe.xml")) << entrada.path();
    }
    // Nothing reached the authority.
    std::string estado = sim.state();
    std::erase_if(estado, [](char c) { return c == ' ' || c == '\n'; });
    EXPECT_NE(estado.find("\"invoices\":{}"), std::string::npos) << estado;
    EXPECT_NE(estado.find("\"prot\":0,"), std::string::npos) << estado;
}

// A code the host writes is the code it means, or the request is refused
// before anything is signed: never another code of the table, never a
// production invoice under AMBIENTENFE=2.
TEST_F(ValoresDoPedido, CodigoLidoComoEscritoOuRecusado) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    using testing::Modelo;
    const std::string codigo = "' não é um código válido";
    const struct {
        Modelo modelo;
        std::string linha;  // the line of the sample request that changes
        std::string troca;  // appended to the item when `linha` is empty
        std::string lido;   // read: what the signed XML holds
        std::string recusa; // refused: the start of the message
    } casos[] = {
        {Modelo::NFe, "tpAmb=2", "tpAmb=02", "<tpAmb>2</tpAmb>", ""},
        {Modelo::NFe, "tpAmb=2", "tpAmb=x", "", "[ide] tpAmb: 'x" + codigo + " (válidos: 1, 2)"},
        {Modelo::NFe, "tPag=3", "tPag=3", "<tPag>03</tPag>", ""},
        {Modelo::NFe, "tPag=3", "tPag=abc", "", "[DadosNota] tPag: 'abc" + codigo},
        {Modelo::NFCe, "tPag=3", "tPag=17", "<tPag>17</tPag>", ""},
        {Modelo::NFe, "", "\n[transp]\nmodFrete=x\n", "", "[transp] modFrete: 'x" + codigo},
        {Modelo::NFe, "ICMS_orig=0", "ICMS_orig=x", "", "[det nItem=1] ICMS_orig: 'x" + codigo},
        {Modelo::NFe, "finNFe=1", "finNFe=7", "", "[ide] finNFe: '7" + codigo},
    };
    int nNF = 600;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.troca);
        const std::string numero = std::to_string(++nNF);
        const std::string nome = "codigo" + numero + ".ini";
        const fs::path arquivo = pedido(nome, numero, c.modelo);
        std::string texto = readFile(arquivo);
        if (c.linha.empty())
            texto += c.troca;
        else
            substituir(texto, "\n" + c.linha + "\n", "\n" + c.troca + "\n");
        writeFile(arquivo, texto);
        const int antes = notasNaAutoridade();

        const auto r = rodar({"-opENVIAR", "-ini" + arquivo.string()});
        if (!c.lido.empty()) {
            // Authorised with the code meant, in homologation.
            const std::string assinado = esperarAutorizado(r, nome, antes, {c.lido});
            EXPECT_EQ(ocorrencias(assinado, "<tpAmb>1</tpAmb>"), 0) << assinado;
            EXPECT_NE(assinado.find("<tpAmb>2</tpAmb><finNFe>"), std::string::npos) << assinado;
            continue;
        }
        esperarRecusado(r, nome, numero, antes, {c.recusa});
    }
}

// The codes a host writes are the NF-e layout's own, through orvo-nfe
// against the authority: a three-character CST of the normal regime carries
// the goods' origin; a code the layout lacks, or an intermediary for a sale
// in person, refuses the request before anything is signed, naming the key
// (and the key it clashes with); the request's spellings of the repass and
// shared groups still reach their groups.
TEST_F(ValoresDoPedido, CodigosDoLeiauteNaEmissao) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const std::string codigo = "' não é um código válido";
    const struct {
        std::string ide;                 // added to [ide]
        std::string item;                // the item's ICMS keys, regime normal
        std::vector<std::string> lido;   // authorised: what the signed XML holds
        std::vector<std::string> recusa; // refused: parts of the message
        std::string grupo = "";          // read into this group, which the schema check
                                         // turns down: the partition's own fields are no key
    } casos[] = {
        {"", "ICMS_CST=200\n", {"<ICMS00><orig>2</orig><CST>00</CST>"}, {}},
        {"", "ICMS_CST=200\nICMS_orig=2\n", {"<ICMS00><orig>2</orig><CST>00</CST>"}, {}},
        {"",
         "ICMS_CST=41rep\nICMS_orig=1\nICMS_vBCSTRet=10\nICMS_vICMSSTRet=1.8\n",
         {"<ICMSST><orig>1</orig><CST>41</CST><vBCSTRet>10.00</vBCSTRet>"},
         {}},
        {"",
         "ICMS_CST=500\nICMS_orig=2\n",
         {},
         {"[det nItem=1] ICMS_CST: '500' não combina com ICMS_orig: '2'"}},
        {"", "ICMS_CST=x00\n", {}, {"[det nItem=1] ICMS_CST: 'x00" + codigo}},
        {"tpEmis=8\n",
         "ICMS_CST=00\n",
         {},
         {"[ide] tpEmis: '8" + codigo + " (válidos: 1, 2, 3, 4, 5, 6, 7, 9)"}},
        {"",
         "ICMS_CST=00\nICMS_orig=9\n",
         {},
         {"[det nItem=1] ICMS_orig: '9" + codigo + " (válidos: 0, 1, 2, 3, 4, 5, 6, 7, 8)"}},
        {"", "ICMS_CST=45\n", {}, {"[det nItem=1] ICMS_CST: '45" + codigo}},
        {"", "ICMS_CST=91\n", {}, {"[det nItem=1] ICMS_CST: '91" + codigo}},
        {"", "ICMS_CST=SN\n", {}, {"[det nItem=1] ICMS_CST: 'SN" + codigo}},
        {"indPres=1\nindIntermed=1\n",
         "ICMS_CST=00\n",
         {},
         {"[ide] indIntermed: '1' não combina com indPres: '1'"}},
        {"", "ICMS_CST=10part\nICMS_orig=0\n", {}, {}, "ICMSPart"},
    };
    int nNF = 800;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ide + c.item);
        const std::string numero = std::to_string(++nNF);
        const std::string nome = "leiaute" + numero + ".ini";
        const fs::path arquivo = pedido(nome, numero);
        std::string texto = readFile(arquivo);
        substituir(texto, "\nCRT=1\n", "\nCRT=3\n");
        substituir(texto, "ICMS_CST=102\nICMS_orig=0\n", c.item);
        substituir(texto, "[ide]\n", "[ide]\n" + c.ide);
        writeFile(arquivo, texto);
        const int antes = notasNaAutoridade();

        const auto r = rodar({"-opENVIAR", "-ini" + arquivo.string()});
        if (!c.grupo.empty()) {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            const fs::path erro = naoEnviados() / ("ErroNota" + numero + "-1.txt");
            ASSERT_TRUE(fs::exists(erro)) << arvore();
            const std::string mensagem = testing::textoDoArquivoDeErro(erro);
            EXPECT_EQ(mensagem.find("não é um código válido"), std::string::npos) << mensagem;
            EXPECT_NE(mensagem.find("'{http://www.portalfiscal.inf.br/nfe}" + c.grupo + "'"),
                      std::string::npos)
                << mensagem;
            EXPECT_EQ(notasNaAutoridade(), antes);
            continue;
        }
        if (!c.lido.empty()) {
            esperarAutorizado(r, nome, antes, c.lido);
            continue;
        }
        esperarRecusado(r, nome, numero, antes, c.recusa);
    }
}

// An item of CFOP 5929 makes the sale in person: a remote sale with an
// intermediary is refused before signing, naming the intermediary and the
// CFOP; without the intermediary the same sale is authorised in person.
TEST_F(ValoresDoPedido, Cfop5929SemIntermediador) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const struct {
        std::string ide;
        std::vector<std::string> lido, recusa;
    } casos[] = {
        {"indPres=2\nindIntermed=1\ninfIntermed_CNPJ=99888777000166\n",
         {},
         {"[ide] indIntermed: '1' não combina com [det nItem=1] CFOP: '5929'", "indPres 1"}},
        {"indPres=2\n", {"<indPres>1</indPres>", "<CFOP>5929</CFOP>"}, {}},
    };
    int nNF = 900;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ide);
        const std::string numero = std::to_string(++nNF);
        const std::string nome = "cfop" + numero + ".ini";
        const fs::path arquivo = pedido(nome, numero);
        std::string texto = readFile(arquivo);
        substituir(texto, "\nCFOP=5102\n", "\nCFOP=5929\n");
        substituir(texto, "[ide]\n", "[ide]\n" + c.ide);
        writeFile(arquivo, texto);
        const int antes = notasNaAutoridade();

        const auto r = rodar({"-opENVIAR", "-ini" + arquivo.string()});
        if (c.recusa.empty()) {
            const std::string assinado = esperarAutorizado(r, nome, antes, c.lido);
            EXPECT_EQ(assinado.find("infIntermed"), std::string::npos) << assinado;
            continue;
        }
        esperarRecusado(r, nome, numero, antes, c.recusa);
    }
}

// A correction letter refused for a value answers in the error file of its
// number, whichever value it was, and tells the cause on standard error;
// nothing is sent.
TEST_F(ValoresDoPedido, CartaDeCorrecaoRecusadaNoArquivoDoSeuNumero) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const struct {
        std::string linha, troca, mensagem;
    } casos[] = {
        {"cceAmb=2", "cceAmb=2,0", "[cce] cceAmb: '2,0' não é um código válido (válidos: 1, 2)"},
        {"cceUF=43", "cceUF=RS", "[cce] cceUF: 'RS' não é um número válido"},
    };
    int nNF = 700;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.troca);
        const std::string numero = std::to_string(++nNF);
        const std::string nome = "cce" + numero + ".ini";
        const std::string arquivo =
            pedidoCCe(nome, "43240311222333000181550010000007011000007015", numero);
        std::string texto = readFile(arquivo);
        substituir(texto, c.linha + "\n", c.troca + "\n");
        writeFile(arquivo, texto);

        const auto r = rodar({"-opCCE", "-ini" + arquivo});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const fs::path erro = naoEnviados() / ("ErroCCE" + numero + ".txt");
        ASSERT_TRUE(fs::exists(erro)) << arvore();
        EXPECT_NE(testing::textoDoArquivoDeErro(erro).find(c.mensagem), std::string::npos)
            << testing::textoDoArquivoDeErro(erro);
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(naoEnviados() / nome)) << arvore();
    }
    EXPECT_EQ(eventosNaAutoridade(), 0);
    EXPECT_FALSE(fs::exists(naoEnviados() / "ErroCCE.txt"));
}

// A file that is no correction-letter request (an invoice's filed request,
// a file without [cce], one without cceChave) is refused before anything is
// signed, says which section and key it lacks in the error file of its
// number, and stays where it was. A real correction letter the authority
// rejects still goes to "Não Enviados".
TEST_F(ValoresDoPedido, ArquivoQueNaoECartaDeCorrecaoFicaOndeEsta) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const std::string nota = pedido("nota950.ini", "950");
    ASSERT_EQ(rodar({"-opENVIAR", "-ini" + nota}).exitCode, 0);
    const fs::path notaArquivada = enviados() / "nota950.ini";
    const std::string chave = valor(notaArquivada, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u) << arvore();
    const int notas = notasNaAutoridade();

    const std::string semSecao = "falta a seção [cce] com a chave de acesso da NF-e em cceChave";
    const std::string semChave = "[cce] cceChave (a chave de acesso da NF-e) não foi informada";
    const struct {
        std::string descricao;
        fs::path arquivo;
        std::string texto; // written to `arquivo`; empty: the file as it stands
        std::string numero, mensagem;
    } casos[] = {
        {"o pedido arquivado da nota", notaArquivada, "", "0", semSecao},
        {"sem [cce]", raiz / "pedidos" / "outro.ini", "[ide]\nnNF=951\n[CCE_]\ncceNumNF=951\n", "0",
         semSecao},
        {"sem cceChave", raiz / "pedidos" / "semchave.ini",
         "[cce]\ncceNumNF=952\ncceUF=43\ncceCorrecao=Correcao do endereco\n", "952", semChave},
        {"cceChave em branco", raiz / "pedidos" / "embranco.ini",
         "[cce]\ncceNumNF=953\ncceChave=   \ncceCorrecao=Correcao do endereco\n", "953", semChave},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        if (!c.texto.empty())
            writeFile(c.arquivo, c.texto);
        const std::string antes = readFile(c.arquivo);
        fs::remove(naoEnviados() / ("ErroCCE" + c.numero + ".txt"));

        const auto r = rodar({"-opCCE", "-ini" + c.arquivo.string()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
        const fs::path erro = naoEnviados() / ("ErroCCE" + c.numero + ".txt");
        ASSERT_TRUE(fs::exists(erro)) << arvore();
        EXPECT_NE(testing::textoDoArquivoDeErro(erro).find(c.mensagem), std::string::npos)
            << testing::textoDoArquivoDeErro(erro);
        // Left where it was, as it was.
        ASSERT_TRUE(fs::exists(c.arquivo)) << arvore();
        EXPECT_EQ(readFile(c.arquivo), antes);
        EXPECT_FALSE(fs::exists(naoEnviados() / c.arquivo.filename())) << arvore();
    }
    EXPECT_EQ(eventosNaAutoridade(), 0);
    EXPECT_EQ(notasNaAutoridade(), notas);

    // A correction letter of the invoice that the authority rejects: filed
    // as not sent with its answer.
    sim.fault("RecepcaoEvento", "cstat", 1, "before",
              R"("cStat":217,"xMotivo":"Rejeição: NF-e não consta na base de dados da SEFAZ",)"
              R"("target":"protocol")");
    const std::string cce = pedidoCCe("cce954.ini", chave, "954");
    const auto r = rodar({"-opCCE", "-ini" + cce});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(fs::exists(cce));
    EXPECT_TRUE(fs::exists(naoEnviados() / "cce954.ini")) << arvore();
    const fs::path erro = naoEnviados() / "ErroCCE954.txt";
    ASSERT_TRUE(fs::exists(erro)) << arvore();
    EXPECT_NE(testing::textoDoArquivoDeErro(erro).find("217 - "), std::string::npos)
        << testing::textoDoArquivoDeErro(erro);
}

} // namespace
} // namespace orvo
