// Filing of results (MoverArquivos), the working folder at start-up
// (ClearTempDir), error files, and the helpers that split a key and draw a
// numeric code.

#include "app/engine/engine_test_support.h"

#include "model/validation/access_key.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_motor::Ler;
using teste_motor::MotorDeTeste;

struct CasoDePasta {
    std::string trabalho;
    bool falha;
    std::string esperado;
};

TEST(PastaResultado, TrocaOUltimoComponenteDaPastaDeTrabalho) {
    const std::vector<CasoDePasta> casos = {
        {"/dados/NFE/Temp/", false, "/dados/NFE/Enviados/"},
        {"/dados/NFE/Temp/", true, "/dados/NFE/Não Enviados/"},
        {"/dados/NFE/TEMP", false, "/dados/NFE/Enviados/"},
        // A parent holding "temp" is not touched.
        {"/home/ana/templates/NFE/Temp/", false, "/home/ana/templates/NFE/Enviados/"},
        {"/tmp/temporario/NFE/temp/", true, "/tmp/temporario/NFE/Não Enviados/"},
        // A working folder named otherwise: its siblings all the same.
        {"/dados/trabalho/", false, "/dados/Enviados/"},
    };
    MotorDeTeste t;
    for (const CasoDePasta &caso : casos) {
        SCOPED_TRACE(caso.trabalho);
        t.motor->OrvoNFePrincipal().Configuracoes().Arquivos().SetPathSalvar(caso.trabalho);
        EXPECT_EQ(t.motor->PastaResultado(caso.falha), caso.esperado);
    }
}

struct CasoDeArquivamento {
    TipoArquivo tipo;
    bool falha;
    std::string xml;  // the result XML's name in the working folder
    bool moveOPedido; // kinds 0 and 2 file the request INI
};

TEST(MoverArquivos, MoveOXmlDoTipoOPedidoEOArquivoDeErro) {
    const std::string chave = "43240311222333000181550010000001011123456789";
    const std::vector<CasoDeArquivamento> casos = {
        {TipoArquivo::Nota, false, chave + "-nfe.xml", true},
        {TipoArquivo::Nota, true, chave + "-nfe.xml", true},
        {TipoArquivo::Cancelamento, false, chave + "-can.xml", false},
        {TipoArquivo::Cancelamento, true, chave + "-can.xml", false},
        {TipoArquivo::Evento, false, chave + "-procEventoNFe.xml", true},
        {TipoArquivo::Evento, true, chave + "-procEventoNFe.xml", true},
    };
    for (const CasoDeArquivamento &caso : casos) {
        SCOPED_TRACE(caso.xml + (caso.falha ? " falha" : " sucesso"));
        MotorDeTeste t;
        writeFile(t.temp() / caso.xml, "<xml/>");
        // A result of another kind stays where it is.
        writeFile(t.temp() / (chave + "-outro.xml"), "x");
        const std::string erro = (t.temp() / "ErroNota101-1.txt").string();
        writeFile(erro, "erro");
        const std::string pedido = t.PedidoDeTexto("nota.ini", "[ide]\r\nnNF=101\r\n");

        const std::string arquivado =
            t.motor->MoverArquivos(caso.falha, chave, caso.tipo, erro, pedido);

        const fs::path destino = caso.falha ? t.naoEnviados() : t.enviados();
        EXPECT_EQ(arquivado, (destino / "nota.ini").string());
        EXPECT_EQ(Ler(destino / caso.xml), "<xml/>");
        EXPECT_FALSE(fs::exists(t.temp() / caso.xml));
        EXPECT_EQ(Ler(destino / "ErroNota101-1.txt"), "erro");
        EXPECT_TRUE(fs::exists(t.temp() / (chave + "-outro.xml")));
        EXPECT_EQ(fs::exists(destino / "nota.ini"), caso.moveOPedido);
        EXPECT_EQ(fs::exists(pedido), !caso.moveOPedido);
        EXPECT_TRUE(t.host.log.empty());
    }
}

TEST(MoverArquivos, AnteriorDeMesmoNomeFicaAoLadoSoQuandoHaUmNovo) {
    MotorDeTeste t;
    const std::string chave = "43240311222333000181550010000001011123456789";
    fs::create_directories(t.enviados());
    // An earlier result of the same name moves aside for the new one...
    writeFile(t.enviados() / (chave + "-nfe.xml"), "antigo");
    writeFile(t.temp() / (chave + "-nfe.xml"), "novo");
    // ...but a filed request and error file stay put when nothing new comes.
    writeFile(t.enviados() / "nota.ini", "pedido arquivado");
    writeFile(t.enviados() / "ErroNota101-1.txt", "erro arquivado");

    t.motor->MoverArquivos(false, chave, TipoArquivo::Nota,
                           (t.temp() / "ErroNota101-1.txt").string(),
                           (t.pedidos() / "nota.ini").string());

    const fs::path anterior = t.enviados() / (chave + "-nfe_20240315-154217.xml");
    EXPECT_EQ(Ler(t.enviados() / (chave + "-nfe.xml")), "novo");
    EXPECT_EQ(Ler(anterior), "antigo");
    EXPECT_EQ(Ler(t.enviados() / "nota.ini"), "pedido arquivado");
    EXPECT_EQ(Ler(t.enviados() / "ErroNota101-1.txt"), "erro arquivado");
    int arquivos = 0;
    for ([[maybe_unused]] const auto &entrada : fs::directory_iterator(t.enviados()))
        ++arquivos;
    EXPECT_EQ(arquivos, 4);
    // The log says where the earlier one went.
    ASSERT_EQ(t.host.log.size(), 1u);
    EXPECT_NE(t.host.log[0].find(anterior.string()), std::string::npos) << t.host.log[0];
}

// A host that names every request nota.ini: each filing keeps every earlier
// request, result and error file, in both result folders, the newest under
// the name the host reads.
TEST(MoverArquivos, OMesmoNomeArquivadoVariasVezesGuardaTodos) {
    MotorDeTeste t;
    const std::string chave = "43240311222333000181550010000001011123456789";
    for (const bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "Não Enviados" : "Enviados");
        const fs::path destino = falha ? t.naoEnviados() : t.enviados();
        for (int vez = 1; vez <= 3; ++vez) {
            const std::string marca = std::to_string(vez);
            writeFile(t.temp() / (chave + "-nfe.xml"), "xml " + marca);
            writeFile(t.temp() / "ErroNota101-1.txt", "erro " + marca);
            const std::string pedido = t.PedidoDeTexto("nota.ini", "pedido " + marca);
            t.motor->MoverArquivos(falha, chave, TipoArquivo::Nota,
                                   (t.temp() / "ErroNota101-1.txt").string(), pedido);
        }
        const struct {
            std::string nome;
            std::string conteudo;
        } esperados[] = {
            {"nota.ini", "pedido 3"},
            {"nota_20240315-154217.ini", "pedido 1"},
            {"nota_20240315-154217-2.ini", "pedido 2"},
            {chave + "-nfe.xml", "xml 3"},
            {chave + "-nfe_20240315-154217.xml", "xml 1"},
            {chave + "-nfe_20240315-154217-2.xml", "xml 2"},
            {"ErroNota101-1.txt", "erro 3"},
            {"ErroNota101-1_20240315-154217.txt", "erro 1"},
            {"ErroNota101-1_20240315-154217-2.txt", "erro 2"},
        };
        for (const auto &e : esperados)
            EXPECT_EQ(Ler(destino / e.nome), e.conteudo) << e.nome;
    }
}

// A request named as long as the folder takes, filed again and again: each
// earlier one moves aside under a name the folder takes too (its stem cut
// short, never inside a character; the date, the counter and the extension
// whole), so that every filing is done and the newest keeps the name. An
// extension that leaves no room is cut with the stem.
TEST(MoverArquivos, NomeLongoArquivadoDeNovoFicaAoLadoDentroDoLimiteDaPasta) {
    const struct {
        const char *descricao;
        std::string inicio; // before the long run of letters
        std::string fim;    // after it: what every name beside keeps at its end
    } casos[] = {
        {"radical longo", "", ".ini"},
        {"extensão longa", "nota.", ""},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.descricao);
        MotorDeTeste t;
        fs::create_directories(t.enviados());
        const long limite = ::pathconf(t.enviados().c_str(), _PC_NAME_MAX);
        ASSERT_GT(limite, 40);
        const std::size_t maximo = static_cast<std::size_t>(limite);
        // "ç" takes two bytes: an "n" before them, where needed, puts the last
        // byte that fits beside "_20240315-154217" + the end (and "-2" more)
        // in the middle of one.
        const std::size_t corte = maximo - 16 - caso.fim.size() - caso.inicio.size();
        std::string nome = caso.inicio + (corte % 2 == 0 ? "n" : "");
        while (nome.size() + 2 + caso.fim.size() <= maximo)
            nome += "ç";
        nome += caso.fim;

        for (int vez = 1; vez <= 3; ++vez) {
            const std::string pedido = t.PedidoDeTexto(nome, "pedido " + std::to_string(vez));
            t.motor->MoverArquivos(false, "", TipoArquivo::Nota, "", pedido);
            EXPECT_FALSE(fs::exists(pedido)) << "não arquivado da vez " << vez;
        }

        EXPECT_EQ(Ler(t.enviados() / nome), "pedido 3");
        const struct {
            std::string sufixo;
            std::string conteudo;
        } aoLado[] = {
            {"_20240315-154217" + caso.fim, "pedido 1"},
            {"_20240315-154217-2" + caso.fim, "pedido 2"},
        };
        std::vector<std::string> nomes;
        for (const auto &entrada : fs::directory_iterator(t.enviados()))
            nomes.push_back(entrada.path().filename().string());
        EXPECT_EQ(nomes.size(), 3u);
        for (const auto &e : aoLado) {
            SCOPED_TRACE(e.sufixo);
            const auto achado = std::find_if(nomes.begin(), nomes.end(), [&](const std::string &n) {
                return n.size() > e.sufixo.size() && n.ends_with(e.sufixo);
            });
            ASSERT_TRUE(achado != nomes.end()) << "nenhum nome com o sufixo";
            const std::string &lado = *achado;
            EXPECT_TRUE(isValidUtf8(lado)) << lado;
            EXPECT_LE(lado.size(), maximo);
            // Only what does not fit is cut: less than one character.
            EXPECT_GT(lado.size() + 4, maximo);
            EXPECT_TRUE(nome.starts_with(lado.substr(0, lado.size() - e.sufixo.size()))) << lado;
            EXPECT_EQ(Ler(t.enviados() / lado), e.conteudo);
        }
    }
}

// A run repeated after its outcome was filed brings the same record again:
// "Enviados" keeps the one it has, alone. Blanks between tags and line ends
// do not make another record; any other difference does.
TEST(MoverArquivos, RegistroJaArquivadoComOMesmoConteudoNaoEhArquivadoDeNovo) {
    const std::string chave = "43240311222333000181550010000001011123456789";
    const struct {
        const char *descricao;
        std::string arquivado;
        std::string novo;
        bool mesmo;
    } casos[] = {
        {"os mesmos bytes", "<nfeProc><vNF>70.00</vNF></nfeProc>",
         "<nfeProc><vNF>70.00</vNF></nfeProc>", true},
        {"quebras de linha e recuo entre as tags",
         "<?xml version=\"1.0\"?>\n<nfeProc>\n  <vNF>70.00</vNF>\n</nfeProc>\n",
         "<?xml version=\"1.0\"?>\r\n<nfeProc><vNF>70.00</vNF></nfeProc>", true},
        {"outro valor", "<nfeProc><vNF>70.00</vNF></nfeProc>",
         "<nfeProc><vNF>72.00</vNF></nfeProc>", false},
        {"espaços dentro de um valor", "<nfeProc><xNome>A B</xNome></nfeProc>",
         "<nfeProc><xNome>A  B</xNome></nfeProc>", false},
        {"espaço no começo de um valor", "<nfeProc><xNome>A</xNome></nfeProc>",
         "<nfeProc><xNome> A</xNome></nfeProc>", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        MotorDeTeste t;
        fs::create_directories(t.enviados());
        const std::string xml = chave + "-can.xml";
        writeFile(t.enviados() / xml, c.arquivado);
        writeFile(t.temp() / xml, c.novo);

        t.motor->MoverArquivos(false, chave, TipoArquivo::Cancelamento, "", "");

        EXPECT_FALSE(fs::exists(t.temp() / xml));
        std::vector<std::string> nomes;
        for (const auto &entrada : fs::directory_iterator(t.enviados()))
            nomes.push_back(entrada.path().filename().string());
        if (c.mesmo) {
            EXPECT_EQ(nomes, std::vector<std::string>{xml});
            EXPECT_EQ(Ler(t.enviados() / xml), c.arquivado);
        } else {
            EXPECT_EQ(nomes.size(), 2u);
            EXPECT_EQ(Ler(t.enviados() / xml), c.novo);
            EXPECT_EQ(Ler(t.enviados() / (chave + "-can_20240315-154217.xml")), c.arquivado);
        }
    }
}

// A request run again from the place it was filed to is not moved onto
// itself (which would leave it only under a suffixed name).
TEST(MoverArquivos, PedidoJaArquivadoFicaOndeEsta) {
    MotorDeTeste t;
    fs::create_directories(t.enviados());
    const fs::path pedido = t.enviados() / "cce.ini";
    writeFile(pedido, "[cce]\r\n");
    const std::string arquivado =
        t.motor->MoverArquivos(false, "", TipoArquivo::Evento, "", pedido.string());
    EXPECT_EQ(arquivado, pedido.string());
    EXPECT_EQ(Ler(pedido), "[cce]\r\n");
    int arquivos = 0;
    for ([[maybe_unused]] const auto &entrada : fs::directory_iterator(t.enviados()))
        ++arquivos;
    EXPECT_EQ(arquivos, 1);
}

TEST(MoverArquivos, CriaAsPastasDeResultado) {
    MotorDeTeste t;
    ASSERT_FALSE(fs::exists(t.naoEnviados()));
    const std::string pedido = t.PedidoDeTexto("nota.ini", "[ide]\r\n");
    t.motor->MoverArquivos(true, "", TipoArquivo::Nota, "", pedido);
    EXPECT_TRUE(fs::exists(t.naoEnviados() / "nota.ini"));
}

TEST(MoverArquivos, MovimentoQueFalhaVaiAoLogEAoArquivoDeErro) {
    MotorDeTeste t;
    const std::string chave = "43240311222333000181550010000001011123456789";
    writeFile(t.temp() / (chave + "-nfe.xml"), "<nfe/>");
    // A folder where the XML should go: the move cannot replace it.
    fs::create_directories(t.naoEnviados() / (chave + "-nfe.xml") / "ocupado");
    const std::string erro = (t.temp() / "ErroNota101-1.txt").string();
    writeFile(erro, utf8ToWin1252("Rejeição\r\n"));

    t.motor->MoverArquivos(true, chave, TipoArquivo::Nota, erro, "");

    ASSERT_EQ(t.host.log.size(), 1u);
    EXPECT_NE(t.host.log[0].find("Não foi possível mover o arquivo"), std::string::npos);
    EXPECT_NE(t.host.log[0].find(chave + "-nfe.xml"), std::string::npos);
    // The XML is still in the working folder; the error file tells why.
    EXPECT_EQ(Ler(t.temp() / (chave + "-nfe.xml")), "<nfe/>");
    const std::string texto = win1252ToUtf8(Ler(t.naoEnviados() / "ErroNota101-1.txt"));
    EXPECT_EQ(texto.rfind("Rejeição\r\nNão foi possível mover o arquivo ", 0), 0u) << texto;
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
}

TEST(ClearTempDir, ApagaOTrabalhoERecuperaResultadosNaoArquivados) {
    MotorDeTeste t;
    const std::string chave = "43240311222333000181550010000001011123456789";
    const std::vector<std::string> resultados = {
        chave + "-nfe.xml", chave + "-can.xml", "110110" + chave + "01-procEventoNFe.xml",
        "43240311222333000181550010000001010000000101-procInutNFe.xml"};
    const std::vector<std::string> descartaveis = {"1-env-lot.xml", "1-rec.xml", "ErroNota1-1.txt"};
    for (const std::string &nome : resultados)
        writeFile(t.temp() / nome, nome);
    for (const std::string &nome : descartaveis)
        writeFile(t.temp() / nome, nome);
    writeFile(t.temp() / ".oculto", "fica");
    fs::create_directories(t.temp() / "sub");
    writeFile(t.temp() / "sub" / "dentro.xml", "fica");
    // A file of the same name recovered at an earlier start is kept too.
    fs::create_directories(t.dados() / "NFE" / "Recuperados");
    writeFile(t.dados() / "NFE" / "Recuperados" / (chave + "-nfe.xml"), "anterior");

    t.motor->ClearTempDir();

    const fs::path recuperados = t.dados() / "NFE" / "Recuperados";
    for (const std::string &nome : descartaveis)
        EXPECT_FALSE(fs::exists(t.temp() / nome)) << nome;
    for (const std::string &nome : resultados)
        EXPECT_FALSE(fs::exists(t.temp() / nome)) << nome;
    // The newest takes the name, the earlier one moves aside by the filing rule.
    EXPECT_EQ(Ler(recuperados / (chave + "-nfe.xml")), chave + "-nfe.xml");
    EXPECT_EQ(Ler(recuperados / (chave + "-nfe_20240315-154217.xml")), "anterior");
    for (std::size_t i = 1; i < resultados.size(); ++i)
        EXPECT_EQ(Ler(recuperados / resultados[i]), resultados[i]);
    EXPECT_EQ(Ler(t.temp() / ".oculto"), "fica");
    EXPECT_EQ(Ler(t.temp() / "sub" / "dentro.xml"), "fica");
}

TEST(ClearTempDir, PastaQueNaoExisteNaoEhErro) {
    MotorDeTeste t;
    fs::remove_all(t.temp());
    EXPECT_NO_THROW(t.motor->ClearTempDir());
}

TEST(AddLogAndSave, MemoComAMensagemEArquivoEmWindows1252ComCrLf) {
    MotorDeTeste t;
    t.host.memoRespostas = "anterior";
    const fs::path arquivo = t.dados() / "NFE" / "Temp" / "ErroNota7-1.txt";
    t.motor->AddLogAndSave(arquivo.string(), "Rejeição: duplicidade\nsegunda linha");
    EXPECT_EQ(t.host.memoRespostas, "Rejeição: duplicidade\nsegunda linha");
    EXPECT_EQ(Ler(arquivo), utf8ToWin1252("Rejeição: duplicidade\r\nsegunda linha\r\n"));
    // Written again: replaced, not appended.
    t.motor->AddLogAndSave(arquivo.string(), "outra");
    EXPECT_EQ(Ler(arquivo), "outra\r\n");
}

TEST(SepararChave, PartesPelaPosicao) {
    const TChaveAcesso c =
        TProcessoNFe::SepararChave("43240311222333000181550010000001011123456789");
    EXPECT_EQ(c.Chave, "43240311222333000181550010000001011123456789");
    EXPECT_EQ(c.CodigoNumerico, "12345678");
    EXPECT_EQ(c.DV, "9");
    const TChaveAcesso curta = TProcessoNFe::SepararChave("4324031122233300018155001000000101112");
    EXPECT_EQ(curta.CodigoNumerico, "12");
    EXPECT_EQ(curta.DV, "");
    EXPECT_EQ(TProcessoNFe::SepararChave("123").CodigoNumerico, "");
}

TEST(GerarCodigoAleatorio, NoveDigitosPermitidosParaONumero) {
    MotorDeTeste t;
    for (const int nNF : {1, 101, 12345678, 99999999}) {
        SCOPED_TRACE(nNF);
        for (int i = 0; i < 50; ++i) {
            const std::string codigo = t.motor->GerarCodigoAleatorio(nNF);
            ASSERT_EQ(codigo.size(), 9u);
            ASSERT_EQ(codigo[0], '0');
            const int valor = std::stoi(codigo);
            EXPECT_LT(valor, 99999999);
            EXPECT_TRUE(CodigoNumericoPermitido(valor, nNF)) << codigo;
        }
    }
}

// The processed voiding filed in "Enviados" under its own name: from the
// working folder where the service wrote it, or from its text; an earlier
// record of that name moved aside, the same one not filed twice, and an
// answer that the range was voided already (563) never taking the name of
// the accepted voiding's record.
TEST(ArquivarInutilizacao, ArquivaEmEnviadosSemPerderORegistroAceito) {
    const std::string nome = "43261122233300018155007000000010000000012-procInutNFe.xml";
    const auto documento = [](int cStat, const std::string &nProt) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe/><retInutNFe "
               "versao=\"4.00\"><infInut><tpAmb>2</tpAmb><cStat>" +
               std::to_string(cStat) + "</cStat>" + nProt + "</infInut></retInutNFe></ProcInutNFe>";
    };
    const std::string aceita = documento(102, "<nProt>143260000000001</nProt>");
    const std::string outraAceita = documento(102, "<nProt>143260000000002</nProt>");
    const std::string repetida = documento(563, "");
    struct Caso {
        const char *nome;
        std::string anterior; // in "Enviados" under the name; empty: none
        std::string novo;
        bool gravadoNoTemp;   // the service wrote it; else only its text is given
        bool novoNoNome;      // the new one takes the name
        std::size_t arquivos; // files in "Enviados" afterwards
    };
    const Caso casos[] = {
        {"primeiro, do Temp", "", aceita, true, true, 1},
        {"primeiro, só o texto", "", aceita, false, true, 1},
        {"o mesmo de novo", aceita, aceita, true, true, 1},
        {"outro aceito afasta o anterior", aceita, outraAceita, true, true, 2},
        {"aceito depois de um 563", repetida, aceita, true, true, 2},
        {"563 não toma o nome do aceito", aceita, repetida, true, false, 2},
        {"563 sem aceito anterior", "", repetida, false, true, 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MotorDeTeste t;
        fs::create_directories(t.temp());
        fs::create_directories(t.enviados());
        const fs::path noNome = t.enviados() / nome;
        if (!caso.anterior.empty())
            writeFile(noNome, caso.anterior);
        if (caso.gravadoNoTemp)
            writeFile(t.temp() / nome, caso.novo);
        std::string falhas;
        const std::string arquivado =
            t.motor->ArquivarInutilizacao((t.temp() / nome).string(), caso.novo, falhas);
        EXPECT_EQ(falhas, "");
        EXPECT_EQ(Ler(arquivado), caso.novo);
        EXPECT_EQ(arquivado == noNome.string(), caso.novoNoNome) << arquivado;
        EXPECT_EQ(Ler(noNome), caso.novoNoNome ? caso.novo : caso.anterior);
        EXPECT_EQ(fs::path(arquivado).parent_path(), t.enviados());
        EXPECT_FALSE(fs::exists(t.temp() / nome));
        std::size_t arquivos = 0;
        for (const auto &f : fs::directory_iterator(t.enviados())) {
            ++arquivos;
            // Nothing is lost: the earlier record is kept beside.
            if (!caso.anterior.empty() && f.path() != arquivado) {
                EXPECT_EQ(Ler(f.path()), caso.anterior) << f.path();
            }
        }
        EXPECT_EQ(arquivos, caso.arquivos);
    }

    // A name that is no processed voiding is refused, nothing moved.
    MotorDeTeste t;
    fs::create_directories(t.temp());
    writeFile(t.temp() / "nota.ini", "x");
    std::string falhas;
    EXPECT_EQ(t.motor->ArquivarInutilizacao((t.temp() / "nota.ini").string(), "x", falhas), "");
    EXPECT_NE(falhas.find("nota.ini"), std::string::npos) << falhas;
    EXPECT_TRUE(fs::exists(t.temp() / "nota.ini"));
    EXPECT_FALSE(fs::exists(t.enviados() / "nota.ini"));
}

} // namespace
} // namespace orvo
