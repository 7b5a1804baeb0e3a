// The settings files: company data, the program's own keys, the certificate
// password that is read but never written, the configuration list and the
// program started at close.

#include "app/forms/program_settings.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Shared by the three fixture aliases below: each test gets a new folder of its own from mkdtemp,
// and the destructor deletes it with everything inside.
class PastaTemporaria : public ::testing::Test {
protected:
    PastaTemporaria() {
        // mkdtemp replaces the six X's in place with a unique suffix, so the template must be a
        // writable string; that is why data() is taken from a non-const std::string.
        std::string modelo = (fs::temp_directory_path() / "orvo-config-XXXXXX").string();
        pasta = ::mkdtemp(modelo.data());
    }
    ~PastaTemporaria() override { fs::remove_all(pasta); }

    // Writing the same name again overwrites the file, so looping tests reuse one path and read
    // each case before the next overwrite.
    fs::path escrever(const std::string &nome, const std::string &texto) {
        const fs::path arquivo = pasta / nome;
        writeFile(arquivo, texto);
        return arquivo;
    }

    fs::path pasta;
};

using ConfiguracaoEmpresa = PastaTemporaria;

TEST_F(ConfiguracaoEmpresa, ChavesDoConfigIni) {
    const auto arquivo = escrever("config.ini", "[CONFIG]\r\nCNPJ=11222333000181\r\nIE=123\r\n"
                                                "RAZAO=Empresa Teste\r\nNOME=Loja\r\n"
                                                "FONE/FAX=5133334444\r\nESTADO=SP\r\n"
                                                "CODIGOMUNICIPIO=3550308\r\nAMBIENTENFE=1\r\n");
    // The file uses CRLF line ends; the keys map to differently named fields, for example NOME to
    // Fantasia, FONE/FAX to Fone and CODIGOMUNICIPIO to CodCidade.
    const TInternalConfig c = LerConfiguracaoEmpresa(arquivo);
    EXPECT_EQ(c.CNPJ, "11222333000181");
    EXPECT_EQ(c.IE, "123");
    EXPECT_EQ(c.Razao, "Empresa Teste");
    EXPECT_EQ(c.Fantasia, "Loja");
    EXPECT_EQ(c.Fone, "5133334444");
    EXPECT_EQ(c.UF, "SP");
    EXPECT_EQ(c.CodCidade, "3550308");
    EXPECT_EQ(c.Ambiente, 1);
}

TEST_F(ConfiguracaoEmpresa, AmbienteSemChaveEHomologacao) {
    // A missing key, an empty value, a padded " 2 ", a leading-zero "02" and an empty file all
    // give 2 (homologação); only an explicit 1 gives production.
    const std::pair<const char *, int> casos[] = {
        {"[CONFIG]\nCNPJ=1\n", 2},         {"[CONFIG]\nAMBIENTENFE=\n", 2},
        {"[CONFIG]\nAMBIENTENFE=1\n", 1},  {"[CONFIG]\nAMBIENTENFE= 2 \n", 2},
        {"[CONFIG]\nAMBIENTENFE=02\n", 2}, {"", 2},
    };
    for (const auto &[texto, ambiente] : casos)
        EXPECT_EQ(LerConfiguracaoEmpresa(escrever("config.ini", texto)).Ambiente, ambiente)
            << texto;
    // A file that does not exist is not an error and also falls back to 2.
    EXPECT_EQ(LerConfiguracaoEmpresa(pasta / "nao-existe.ini").Ambiente, 2);
}

// Never production by default: a value that is neither 1 nor 2 stops the
// start, named with its file and key.
TEST_F(ConfiguracaoEmpresa, AmbienteQueNaoEUmNemDoisRecusado) {
    // Forms that look numeric but are not exactly 1 or 2, such as "+2", "2,0" and "1.0", are
    // refused, while " 2 " and "02" above are accepted.
    for (const char *valor : {"3", "0", "x", "2,0", "1.0", "-1", "+2", "258", "homologacao"}) {
        const fs::path arquivo =
            escrever("config.ini", std::string("[CONFIG]\nAMBIENTENFE=") + valor + "\nESTADO=RS\n");
        try {
            LerConfiguracaoEmpresa(arquivo);
            // ADD_FAILURE records the failure without leaving the loop, so one accepted value does
            // not hide the others.
            ADD_FAILURE() << valor << " aceito";
        } catch (const EOrvoException &e) {
            // The message is the file path, the section and the key, then the value in quotes and
            // the two allowed choices.
            EXPECT_EQ(std::string(e.what()),
                      arquivo.string() + " [CONFIG] AMBIENTENFE: '" + valor +
                          "' não é um ambiente válido (use 1 produção ou 2 homologação).");
        }
    }
}

using ConfiguracaoDoPrograma = PastaTemporaria;

TEST_F(ConfiguracaoDoPrograma, SecoesDoPrograma) {
    const auto arquivo = escrever("orvo-nfe.ini", "[Certificado]\nNumSerie=00AB12\n"
                                                  "[WebServices]\nIniServicos=/t/ws.ini\n"
                                                  "ArquivoCA=/t/ca.pem\n[NFCe]\nCSC=ABC\n"
                                                  "IdCSC=000002\n[RespTec]\nCNPJ=99888777000166\n"
                                                  "xContato=Fulano\nemail=a@b.c\nfone=5199\n"
                                                  "[Impressao]\nImprimirEmPDF=1\n"
                                                  "[Encerramento]\nPrograma=/usr/bin/true\n");
    // ImprimirEmPDF=1 reads as true; a file that does not exist gives false, as the last check
    // shows.
    const ConfiguracaoPrograma c = LerConfiguracaoPrograma(arquivo);
    EXPECT_EQ(c.NumSerie, "00AB12");
    EXPECT_EQ(c.IniServicos, "/t/ws.ini");
    EXPECT_EQ(c.ArquivoCA, "/t/ca.pem");
    EXPECT_EQ(c.CSC, "ABC");
    EXPECT_EQ(c.IdCSC, "000002");
    EXPECT_EQ(c.RespTecCNPJ, "99888777000166");
    EXPECT_EQ(c.RespTecContato, "Fulano");
    EXPECT_EQ(c.RespTecEmail, "a@b.c");
    EXPECT_EQ(c.RespTecFone, "5199");
    EXPECT_TRUE(c.ImprimirEmPDF);
    EXPECT_EQ(c.ProgramaEncerramento, "/usr/bin/true");
    EXPECT_FALSE(LerConfiguracaoPrograma(pasta / "nada.ini").ImprimirEmPDF);
}

TEST_F(ConfiguracaoDoPrograma, GravarNumeroSerieDeixaASenhaComoEstava) {
    const std::string original = "; configuracao\r\n[Certificado]\r\nNumSerie=\r\n"
                                 "Senha=segredo antigo\r\n\r\n[Outra]\r\nX=1\r\n";
    const auto arquivo = escrever("orvo-nfe.ini", original);
    // Only the NumSerie value changes: the comment line, the CRLF ends, the blank line, the Senha
    // line and the other section stay byte for byte.
    GravarNumeroSerie(arquivo, "009F2B3C4D5E6F7081");
    const std::string depois = readFile(arquivo);
    EXPECT_EQ(depois, "; configuracao\r\n[Certificado]\r\nNumSerie=009F2B3C4D5E6F7081\r\n"
                      "Senha=segredo antigo\r\n\r\n[Outra]\r\nX=1\r\n");

    // A file without the key gets it, and still no password line.
    const auto novo = pasta / "novo.ini";
    // novo.ini does not exist yet, so the call creates it with just the serial.
    GravarNumeroSerie(novo, "0A");
    EXPECT_EQ(readFile(novo).find("Senha"), std::string::npos);
    EXPECT_EQ(LerConfiguracaoPrograma(novo).NumSerie, "0A");
}

// Every run ends by storing the serial: a file that already holds it is not
// saved again (an atomic save would give it a new inode), any other is.
TEST_F(ConfiguracaoDoPrograma, GravarNumeroSerieSoGravaQuandoMuda) {
    // regrava is whether the file must be replaced, which the loop detects by a change of inode.
    struct Caso {
        const char *nome;
        std::string texto;
        bool regrava;
    };
    // Section and key match regardless of case, and quotes and surrounding blanks are ignored when
    // comparing, but the value is compared with its case: "0a1b" counts as a different number and
    // is rewritten.
    const Caso casos[] = {
        {"mesmo número", "[Certificado]\r\nNumSerie=0A1B\r\nSenha=x\r\n", false},
        {"mesmo número entre aspas e brancos", "[certificado]\nNUMSERIE = \"0A1B\" \n", false},
        {"outro número", "[Certificado]\r\nNumSerie=0A1C\r\nSenha=x\r\n", true},
        {"letras de outra caixa", "[Certificado]\r\nNumSerie=0a1b\r\n", true},
        {"número vazio", "[Certificado]\r\nNumSerie=\r\n", true},
        {"sem a chave", "[Certificado]\r\nSenha=x\r\n", true},
        {"sem a seção", "[Outra]\r\nNumSerie=0A1B\r\n", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto arquivo = escrever("orvo-nfe.ini", c.texto);
        struct stat antes {};
        ASSERT_EQ(::stat(arquivo.c_str(), &antes), 0);
        GravarNumeroSerie(arquivo, "0A1B");
        struct stat depois {};
        ASSERT_EQ(::stat(arquivo.c_str(), &depois), 0);
        // A skipped save keeps the inode, and then the bytes must also be unchanged, CRLF and
        // Senha line included.
        EXPECT_EQ(depois.st_ino != antes.st_ino, c.regrava);
        if (!c.regrava) {
            EXPECT_EQ(readFile(arquivo), c.texto);
        }
        EXPECT_EQ(LerConfiguracaoPrograma(arquivo).NumSerie, "0A1B");
    }

    // A file that cannot be read is still an error, not a skipped write.
    const auto pastaNoLugar = pasta / "pasta.ini";
    fs::create_directory(pastaNoLugar);
    // With a directory at the file's path the read fails, and the failure is thrown rather than
    // taken as a file that needs writing.
    EXPECT_THROW(GravarNumeroSerie(pastaNoLugar, "0A1B"), Exception);
}

// 0644 lets the group and others read the file, so a stored password is flagged; 0600 leaves it to
// the owner only.
TEST_F(ConfiguracaoDoPrograma, SenhaLegivelPorOutrosEAvisada) {
    const auto arquivo = escrever("orvo-nfe.ini", "[Certificado]\nNumSerie=0A\nSenha=x\n");
    ::chmod(arquivo.c_str(), 0644);
    EXPECT_TRUE(LerConfiguracaoPrograma(arquivo).senhaLegivelPorOutros);
    ::chmod(arquivo.c_str(), 0600);
    EXPECT_FALSE(LerConfiguracaoPrograma(arquivo).senhaLegivelPorOutros);
    // Without a password there is nothing to warn about.
    const auto semSenha = escrever("sem.ini", "[Certificado]\nNumSerie=0A\nSenha=  \n");
    ::chmod(semSenha.c_str(), 0644);
    // A Senha made only of blanks counts as no password, so there is no warning even at 0644.
    EXPECT_FALSE(LerConfiguracaoPrograma(semSenha).senhaLegivelPorOutros);
}

// Only some fields are set; the rest print their label with an empty value, and an unset ambiente
// shows as 2.
TEST(ListaConfiguracao, LinhasNaOrdem) {
    DadosListaConfiguracao d;
    d.numeroSerie = "0A1B";
    d.empresa.CNPJ = "11222333000181";
    d.empresa.UF = "RS";
    d.formaEmissao = "1";
    d.pastaXml = "/dados/NFE/Temp/";
    d.arquivoDados = "/p/nota.ini";
    const auto linhas = LinhasConfiguracao(d);
    // 21 lines: the issuer block up to the state, a blank separator at 15, then the four NF-e
    // lines.
    ASSERT_EQ(linhas.size(), 21u);
    EXPECT_EQ(linhas[0], "Dados do Emitente");
    EXPECT_EQ(linhas[1], "- Número Série Certificado: 0A1B");
    EXPECT_EQ(linhas[2], "- CNPJ: 11222333000181");
    EXPECT_EQ(linhas[11], "- Bairro: ");
    EXPECT_EQ(linhas[12], "- Cód. Municipio: ");
    EXPECT_EQ(linhas[14], "- Estado: RS");
    EXPECT_EQ(linhas[15], "");
    EXPECT_EQ(linhas[16], "Dados da NF-e");
    EXPECT_EQ(linhas[17], "- Ambiente: 2");
    EXPECT_EQ(linhas[18], "- Forma de Emissão: Normal (Default)");
    EXPECT_EQ(linhas[19], "- Diretório XML Gerados: /dados/NFE/Temp/");
    EXPECT_EQ(linhas[20], "- Arquivo de Dados NFe: /p/nota.ini");
}

// Codes 1 to 5 have names; any other numeric code is echoed back as its integer, so "09" becomes
// "9", and a non-numeric code throws EConvertError.
TEST(ListaConfiguracao, TextoDaFormaDeEmissao) {
    const std::pair<const char *, const char *> casos[] = {
        {"1", "Normal (Default)"},
        {"2", "Contingência"},
        {"3", "SCAN"},
        {"4", "DPEC"},
        {"5", "FSDA"},
        {"9", "9"},
        {"09", "9"},
    };
    for (const auto &[codigo, texto] : casos)
        EXPECT_EQ(TextoFormaEmissao(codigo), texto) << codigo;
    EXPECT_THROW(TextoFormaEmissao("X"), EConvertError);
}

using ProgramaDeEncerramento = PastaTemporaria;

// Mode 0755 is accepted; 0777 and 0775 are refused as writable by others or by the group, and 0644
// as not executable.
TEST_F(ProgramaDeEncerramento, SoProgramaSeguroEAceito) {
    const auto bom = escrever("fim.sh", "#!/bin/sh\n");
    ::chmod(bom.c_str(), 0755);
    EXPECT_FALSE(MotivoRecusaProgramaEncerramento(bom).has_value());

    const auto gravavel = escrever("gravavel.sh", "#!/bin/sh\n");
    ::chmod(gravavel.c_str(), 0777);
    const auto grupo = escrever("grupo.sh", "#!/bin/sh\n");
    ::chmod(grupo.c_str(), 0775);
    const auto naoExecutavel = escrever("texto.sh", "#!/bin/sh\n");
    ::chmod(naoExecutavel.c_str(), 0644);

    // The relative "fim.sh" is refused for not being absolute whether or not it exists; a missing
    // path and a directory each get their own reason.
    const std::pair<fs::path, const char *> recusados[] = {
        {gravavel, "pode ser alterado"},          {grupo, "pode ser alterado"},
        {naoExecutavel, "não é executável"},      {"fim.sh", "não é absoluto"},
        {pasta / "nao-existe", "não encontrado"}, {pasta, "não é um arquivo comum"},
    };
    for (const auto &[caminho, motivo] : recusados) {
        const auto recusa = MotivoRecusaProgramaEncerramento(caminho);
        ASSERT_TRUE(recusa.has_value()) << caminho;
        EXPECT_NE(recusa->find(motivo), std::string::npos) << *recusa;
    }
}

} // namespace
} // namespace orvo
