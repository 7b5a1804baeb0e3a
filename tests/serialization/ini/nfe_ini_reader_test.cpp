// INI form of an invoice: loading, general rules, header sections.

#include "ini_reader_test_support.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "serialization/ini/nfe_ini_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace orvo;
using namespace orvo::testing;

namespace {

// Writes the given bytes unchanged to a new file in the system temp directory and deletes it when
// the object is destroyed, so a test gets a real path that lasts as long as the object. Because
// the bytes are written as given, tests can put raw Windows-1252 bytes and CRLF line ends on disk
// and exercise the file branch of the reader.
class TempIniFile {
public:
    explicit TempIniFile(std::string_view bytes) {
        // The name joins the process id with a per-process counter, so objects in one run and
        // concurrent test processes get distinct files. Example: the third object in process 4242
        // gets orvo_ini_reader_4242_2.ini, since counter_ starts at 0 and is post-incremented.
        path_ = std::filesystem::temp_directory_path() /
                ("orvo_ini_reader_" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter_++) + ".ini");
        writeFile(path_, bytes);
    }
    ~TempIniFile() {
        // The error_code overload of remove reports failure instead of throwing, which keeps the
        // destructor from throwing.
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // Returns the path as std::string, the form that readIni and LerIni take for a file name.
    std::string path() const { return path_.string(); }

private:
    // inline static lets the counter be defined in the class, and one value is shared by every
    // TempIniFile.
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// Runs action and turns whatever escapes it into text: what() of an E, or a fixed marker for
// another exception or for none. Comparing that string lets one EXPECT_EQ check both the exception
// type and its message, and a failing check prints which case happened.
template <typename E> std::string raisedMessage(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &e) {
        return e.what();
    } catch (...) {
        return "<other exception>";
    }
    return "<nothing raised>";
}

// A 44-character value reused in the refNFe and refCTe rows below; the tests only check that it
// comes back unchanged.
const std::string kChave = "35240112345678000195550010000045671123456780";

} // namespace

// ------------------------------------------------------------ loading

TEST(NFeIniReaderLoad, TextAndFileFillTheModelAlike) {
    // The same INI is read once as text and once from a file. Equal models show that both inputs
    // produce the same result.
    const std::string ini = "[infNFe]\nversao=4.00\n[Identificacao]\nnatOp=VENDA\nnNF=77\n"
                            "[Emitente]\nCNPJCPF=12345678000195\nUF=RS\n"
                            "[Produto001]\ncProd=A1\nqCom=2\n";
    TempIniFile file(ini);
    const TNFe fromText = readIni(ini);
    const TNFe fromFile = readIni(file.path());
    EXPECT_TRUE(fromText == fromFile);
    EXPECT_EQ(fromFile.Ide.nNF, 77);
    // The text has no cUF. 43 comes from the issuer's UF=RS, a mapping
    // IssuerStateCodeAndMunicipality checks directly.
    EXPECT_EQ(fromFile.Ide.cUF, 43);
    // The single Produto001 section gives one item in Det.
    EXPECT_EQ(fromFile.Det.Count(), 1);
}

TEST(NFeIniReaderLoad, EscapeInTextIsAWindows1252Code) {
    // Because of the C++ escaping, the INI holds the characters backslash, x and two hex digits.
    // Each such code is taken as a Windows-1252 byte and turned into UTF-8. 0x41 is A, 0xE7 is ç
    // and 0xE3 is ã. 0x80 is the euro sign in Windows-1252, while in Latin-1 it is a control code.
    const TNFe nfe = readIni("[Identificacao]\nnatOp=\\x41\\xE7\\xE3o \\x80\n");
    EXPECT_EQ(nfe.Ide.natOp, "Ação €");
}

// Escapes are decoded inside each value: none makes a line, a section or a
// key of its own.
TEST(NFeIniReaderLoad, EscapesStayInsideTheirValue) {
    // The recipient name holds escaped CR and LF around text shaped like a new [Emitente] section.
    // Emit keeps its first values, which shows that escapes are decoded only after the text has
    // been split into sections and keys. In xLgr, a backslash not followed by x and two hex digits
    // stays literal, and \x5D becomes ].
    const TNFe nfe =
        readIni("[Emitente]\nCNPJCPF=12345678000195\nxNome=Loja\n"
                "[Destinatario]\nxNome=Cliente\\x0D\\x0A[Emitente]\\x0D\\x0ACNPJCPF=99999999000191"
                "\\x0AxNome=Falso\nxLgr=C:\\dir\\x5D\n");
    EXPECT_EQ(nfe.Emit.CNPJCPF, "12345678000195");
    EXPECT_EQ(nfe.Emit.xNome, "Loja");
    EXPECT_EQ(nfe.Dest.xNome, "Cliente\r\n[Emitente]\r\nCNPJCPF=99999999000191\nxNome=Falso");
    EXPECT_EQ(nfe.Dest.EnderDest.xLgr, "C:\\dir]");
}

TEST(NFeIniReaderLoad, CepKeepsItsDigitsWhateverItsPunctuation) {
    // CEP is stored as a number. Hyphens and dots are dropped, and the leading zero is lost, so
    // 01001-000 gives 1001000. Entrega also gets xLgr: MissingSectionsLeaveTheModelsDefaults shows
    // a Retirada section without xLgr being skipped.
    const TNFe nfe = readIni("[Emitente]\nCEP=01001-000\n[Destinatario]\nCEP=20.000-000\n"
                             "[Entrega]\nxLgr=Rua A\nCEP=30110000\n");
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(nfe.Dest.EnderDest.CEP, 20000000);
    EXPECT_EQ(nfe.Entrega.CEP, 30110000);
}

TEST(NFeIniReaderLoad, Windows1252TextReadsAsUtf8) {
    // The literal is split after \xE1 because a C++ \x escape takes every hex digit that follows,
    // and the b of "brica" is a hex digit. The bytes E0 and E1 are not valid UTF-8, so the text is
    // read as Windows-1252 and converted.
    const TNFe nfe = readIni("[Identificacao]\nnatOp=Remessa para conserto \xE0 f\xE1"
                             "brica\n");
    EXPECT_EQ(nfe.Ide.natOp, "Remessa para conserto à fábrica");
}

TEST(NFeIniReaderLoad, Windows1252FileReadsAsUtf8) {
    // CRLF line ends plus raw one-byte accents. The CR must be dropped from each value, or the
    // names would end in '\r' and fail the comparisons.
    TempIniFile file("[Emitente]\r\nxNome=Jo\xE3o Ara\xFAjo & Cia\r\nxMun=S\xE3o Paulo\r\n"
                     "[Identificacao]\r\nnatOp=Devolu\xE7\xE3o de mercadoria\r\n");
    const TNFe nfe = readIni(file.path());
    EXPECT_EQ(nfe.Emit.xNome, "João Araújo & Cia");
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "São Paulo");
    EXPECT_EQ(nfe.Ide.natOp, "Devolução de mercadoria");
}

TEST(NFeIniReaderLoad, Utf8FileStaysUtf8) {
    // The literal is already UTF-8. It must come back as is, not be decoded a second time as
    // Windows-1252, which would turn each accented letter into two characters.
    TempIniFile file("[Emitente]\nxNome=Açúcar Ltda\n");
    EXPECT_EQ(readIni(file.path()).Emit.xNome, "Açúcar Ltda");
}

// Each input must be refused with a fixed message before any field is written. The cases show
// which message each kind of input gets: invalid INI text for empty text, markup and a long bare
// name, and file not found for a bracketed or path-like name that does not exist.
TEST(NFeIniReaderLoad, NeitherTextNorFileIsRefusedBeforeTouchingTheModel) {
    struct Case {
        std::string input;
        std::string message;
    };
    // A 255-character string with no brackets or line breaks. Its expected message treats it as
    // invalid INI text, not as a missing file.
    const std::string longName(255, 'a');
    const Case cases[] = {
        {"", "String INI informada não é válida."},
        {"<nfe>[x]</nfe>", "String INI informada não é válida."},
        {longName, "String INI informada não é válida."},
        {"[secao]", "Arquivo: [secao] não encontrado."},
        {"/tmp/nao/existe.ini", "Arquivo: /tmp/nao/existe.ini não encontrado."},
    };
    for (const Case &c : cases) {
        TNFe nfe;
        // A marker value: if LerIni wrote any field before refusing the input, natOp would no
        // longer read "intocado".
        nfe.Ide.natOp = "intocado";
        TNFeIniReader reader(nfe);
        // The first check expects the message under Exception. The second expects "<other
        // exception>", so the error is not an EOrvoDFeException. The same reader is called twice,
        // so a refused input also fails the same way on a second call.
        EXPECT_EQ(raisedMessage<Exception>([&] { reader.LerIni(c.input); }), c.message) << c.input;
        EXPECT_EQ(nfe.Ide.natOp, "intocado");
        EXPECT_EQ(raisedMessage<EOrvoDFeException>([&] { reader.LerIni(c.input); }),
                  "<other exception>");
    }
}

// ------------------------------------------------------------ header fields

TEST(NFeIniReaderHeader, EveryHeaderKeyLandsInItsField) {
    // Each row gives a section, a key, the raw INI value, the expected text of the field, and the
    // field accessor (INI_DATE for dates shown as text). Rows show how values are converted:
    // "3,10" becomes 3.1, "01" as an integer model becomes 1, mod "04" as a string stays "04", and
    // CEP 01310100 loses its zero. Tipo rows check that a field of another variant stays empty.
    // NFRef002 shows that section case does not matter, the issuer's cUF key fills Ide.cUF, and
    // punctuation is stripped from autXML values.
    const std::vector<FieldCase> rows = {
        {"infNFe", "versao", "3,10", "3.1", INI_FIELD(infNFe.Versao)},
        // identification, legacy section name
        {"Identificacao", "Codigo", "12345678", "12345678", INI_FIELD(Ide.cNF)},
        {"Identificacao", "natOp", "VENDA DE MERCADORIA", "VENDA DE MERCADORIA",
         INI_FIELD(Ide.natOp)},
        {"Identificacao", "indPag", "1", "ipPrazo", INI_FIELD(Ide.indPag)},
        {"Identificacao", "Modelo", "55", "55", INI_FIELD(Ide.modelo)},
        {"Identificacao", "Serie", "3", "3", INI_FIELD(Ide.serie)},
        {"Identificacao", "nNF", "4567", "4567", INI_FIELD(Ide.nNF)},
        {"Identificacao", "dhEmi", "15/01/2024 10:30:00-03:00", "15/01/2024 10:30:00",
         INI_DATE(Ide.dEmi)},
        {"Identificacao", "Saida", "16.01.2024 08:05", "16/01/2024 08:05:00",
         INI_DATE(Ide.dSaiEnt)},
        {"Identificacao", "hSaiEnt", "17-01-2024", "17/01/2024 00:00:00", INI_DATE(Ide.hSaiEnt)},
        {"Identificacao", "Tipo", "0", "tnEntrada", INI_FIELD(Ide.tpNF)},
        {"Identificacao", "idDest", "2", "doInterestadual", INI_FIELD(Ide.idDest)},
        {"Identificacao", "tpImp", "2", "tiPaisagem", INI_FIELD(Ide.tpImp)},
        {"Identificacao", "tpemis", "9", "teOffLine", INI_FIELD(Ide.tpEmis)},
        {"Identificacao", "tpAmb", "1", "taProducao", INI_FIELD(Ide.tpAmb)},
        {"Identificacao", "Finalidade", "4", "fnDevolucao", INI_FIELD(Ide.finNFe)},
        {"Identificacao", "indFinal", "1", "cfConsumidorFinal", INI_FIELD(Ide.indFinal)},
        {"Identificacao", "indPres", "2", "pcInternet", INI_FIELD(Ide.indPres)},
        {"Identificacao", "indIntermed", "1", "iiOperacaoComIntermediador",
         INI_FIELD(Ide.indIntermed)},
        {"Identificacao", "procEmi", "3", "peContribuinteAplicativoFisco", INI_FIELD(Ide.procEmi)},
        {"Identificacao", "verProc", "ERP 2.1", "ERP 2.1", INI_FIELD(Ide.verProc)},
        {"Identificacao", "dhCont", "20/01/2024 11:00:00Z", "20/01/2024 11:00:00",
         INI_DATE(Ide.dhCont)},
        {"Identificacao", "xJust", "Sem comunicação", "Sem comunicação", INI_FIELD(Ide.xJust)},
        {"Identificacao", "cMunFG", "4314902", "4314902", INI_FIELD(Ide.cMunFG)},
        {"Identificacao", "cMunFGIBS", "4314903", "4314903", INI_FIELD(Ide.cMunFGIBS)},
        {"Identificacao", "tpNFDebito", "04", "tdMultaJuros", INI_FIELD(Ide.tpNFDebito)},
        {"Identificacao", "tpNFCredito", "01", "tc01", INI_FIELD(Ide.tpNFCredito)},
        {"Identificacao", "pRedutor", "12,5", "12.5", INI_FIELD(Ide.gCompraGov.pRedutor)},
        {"Identificacao", "tpEnteGov", "3", "tcgDistritoFederal",
         INI_FIELD(Ide.gCompraGov.tpEnteGov)},
        // referenced documents, one of each type
        {"NFref001", "Tipo", "nfe", "", INI_FIELD(Ide.NFref[0].refCTe)},
        {"NFref001", "refNFe", kChave, kChave, INI_FIELD(Ide.NFref[0].refNFe)},
        {"NFref001", "refNFeSig", "SIG1", "SIG1", INI_FIELD(Ide.NFref[0].refNFeSig)},
        {"NFRef002", "cUF", "35", "35", INI_FIELD(Ide.NFref[1].RefNF.cUF)},
        {"NFRef002", "AAMM", "2401", "2401", INI_FIELD(Ide.NFref[1].RefNF.AAMM)},
        {"NFRef002", "CNPJ", "12345678000195", "12345678000195",
         INI_FIELD(Ide.NFref[1].RefNF.CNPJ)},
        {"NFRef002", "Modelo", "01", "1", INI_FIELD(Ide.NFref[1].RefNF.modelo)},
        {"NFRef002", "Serie", "2", "2", INI_FIELD(Ide.NFref[1].RefNF.serie)},
        {"NFRef002", "nNF", "123", "123", INI_FIELD(Ide.NFref[1].RefNF.nNF)},
        {"NFref003", "Tipo", "NFP", "", INI_FIELD(Ide.NFref[2].RefNF.CNPJ)},
        {"NFref003", "cUF", "43", "43", INI_FIELD(Ide.NFref[2].RefNFP.cUF)},
        {"NFref003", "AAMM", "2312", "2312", INI_FIELD(Ide.NFref[2].RefNFP.AAMM)},
        {"NFref003", "CPF", "12345678909", "12345678909", INI_FIELD(Ide.NFref[2].RefNFP.CNPJCPF)},
        {"NFref003", "IE", "0960012345", "0960012345", INI_FIELD(Ide.NFref[2].RefNFP.IE)},
        {"NFref003", "mod", "04", "04", INI_FIELD(Ide.NFref[2].RefNFP.modelo)},
        {"NFref003", "Serie", "7", "7", INI_FIELD(Ide.NFref[2].RefNFP.serie)},
        {"NFref003", "nNF", "8", "8", INI_FIELD(Ide.NFref[2].RefNFP.nNF)},
        {"NFref004", "refCTe", kChave, kChave, INI_FIELD(Ide.NFref[3].refCTe)},
        {"NFref005", "Tipo", "ECF", "", INI_FIELD(Ide.NFref[4].refNFe)},
        {"NFref005", "ModECF", "2D", "ECFModRef2D", INI_FIELD(Ide.NFref[4].RefECF.modelo)},
        {"NFref005", "nECF", "001", "001", INI_FIELD(Ide.NFref[4].RefECF.nECF)},
        {"NFref005", "nCOO", "000123", "000123", INI_FIELD(Ide.NFref[4].RefECF.nCOO)},
        // issuer, legacy section name and keys
        {"Emitente", "CNPJCPF", "12345678000195", "12345678000195", INI_FIELD(Emit.CNPJCPF)},
        {"Emitente", "Razao", "Empresa Exemplo Ltda", "Empresa Exemplo Ltda",
         INI_FIELD(Emit.xNome)},
        {"Emitente", "Fantasia", "Exemplo", "Exemplo", INI_FIELD(Emit.xFant)},
        {"Emitente", "IE", "0960012345", "0960012345", INI_FIELD(Emit.IE)},
        {"Emitente", "IEST", "111", "111", INI_FIELD(Emit.IEST)},
        {"Emitente", "IM", "222", "222", INI_FIELD(Emit.IM)},
        {"Emitente", "CNAE", "4711302", "4711302", INI_FIELD(Emit.CNAE)},
        {"Emitente", "CRT", "1", "crtSimplesNacional", INI_FIELD(Emit.CRT)},
        {"Emitente", "Logradouro", "Rua A", "Rua A", INI_FIELD(Emit.EnderEmit.xLgr)},
        {"Emitente", "Numero", "100", "100", INI_FIELD(Emit.EnderEmit.nro)},
        {"Emitente", "Complemento", "Sala 2", "Sala 2", INI_FIELD(Emit.EnderEmit.xCpl)},
        {"Emitente", "Bairro", "Centro", "Centro", INI_FIELD(Emit.EnderEmit.xBairro)},
        {"Emitente", "CidadeCod", "4314902", "4314902", INI_FIELD(Emit.EnderEmit.cMun)},
        {"Emitente", "Cidade", "Porto Alegre", "Porto Alegre", INI_FIELD(Emit.EnderEmit.xMun)},
        {"Emitente", "UF", "RS", "RS", INI_FIELD(Emit.EnderEmit.UF)},
        {"Emitente", "CEP", "90010000", "90010000", INI_FIELD(Emit.EnderEmit.CEP)},
        {"Emitente", "PaisCod", "1059", "1059", INI_FIELD(Emit.EnderEmit.cPais)},
        {"Emitente", "Pais", "Brasil", "Brasil", INI_FIELD(Emit.EnderEmit.xPais)},
        {"Emitente", "Fone", "5133334444", "5133334444", INI_FIELD(Emit.EnderEmit.fone)},
        {"Emitente", "cUF", "41", "41", INI_FIELD(Ide.cUF)},
        // separate issue
        {"Avulsa", "CNPJ", "00394460000141", "00394460000141", INI_FIELD(Avulsa.CNPJ)},
        {"Avulsa", "xOrgao", "SEFAZ", "SEFAZ", INI_FIELD(Avulsa.xOrgao)},
        {"Avulsa", "matr", "123", "123", INI_FIELD(Avulsa.matr)},
        {"Avulsa", "xAgente", "Fulano", "Fulano", INI_FIELD(Avulsa.xAgente)},
        {"Avulsa", "fone", "6133330000", "6133330000", INI_FIELD(Avulsa.fone)},
        {"Avulsa", "UF", "DF", "DF", INI_FIELD(Avulsa.UF)},
        {"Avulsa", "nDAR", "999", "999", INI_FIELD(Avulsa.nDAR)},
        {"Avulsa", "dEmi", "02/02/2024", "02/02/2024 00:00:00", INI_DATE(Avulsa.dEmi)},
        {"Avulsa", "vDAR", "1.234,56", "1234.56", INI_FIELD(Avulsa.vDAR)},
        {"Avulsa", "repEmi", "Brasília", "Brasília", INI_FIELD(Avulsa.repEmi)},
        {"Avulsa", "dPag", "03/02/2024", "03/02/2024 00:00:00", INI_DATE(Avulsa.dPag)},
        // recipient, schema section name
        {"dest", "idEstrangeiro", "X123", "X123", INI_FIELD(Dest.idEstrangeiro)},
        {"dest", "CPF", "12345678909", "12345678909", INI_FIELD(Dest.CNPJCPF)},
        {"dest", "NomeRazao", "Maria", "Maria", INI_FIELD(Dest.xNome)},
        {"dest", "indIEDest", "9", "inNaoContribuinte", INI_FIELD(Dest.indIEDest)},
        {"dest", "IE", "ISENTO", "ISENTO", INI_FIELD(Dest.IE)},
        {"dest", "IM", "333", "333", INI_FIELD(Dest.IM)},
        {"dest", "ISUF", "444", "444", INI_FIELD(Dest.ISUF)},
        {"dest", "Email", "maria@example.com", "maria@example.com", INI_FIELD(Dest.Email)},
        {"dest", "xLgr", "Av. B", "Av. B", INI_FIELD(Dest.EnderDest.xLgr)},
        {"dest", "nro", "5", "5", INI_FIELD(Dest.EnderDest.nro)},
        {"dest", "xCpl", "Apto 1", "Apto 1", INI_FIELD(Dest.EnderDest.xCpl)},
        {"dest", "xBairro", "Bela Vista", "Bela Vista", INI_FIELD(Dest.EnderDest.xBairro)},
        {"dest", "cMun", "3550308", "3550308", INI_FIELD(Dest.EnderDest.cMun)},
        {"dest", "xMun", "São Paulo", "São Paulo", INI_FIELD(Dest.EnderDest.xMun)},
        {"dest", "UF", "SP", "SP", INI_FIELD(Dest.EnderDest.UF)},
        {"dest", "CEP", "01310100", "1310100", INI_FIELD(Dest.EnderDest.CEP)},
        {"dest", "cPais", "1058", "1058", INI_FIELD(Dest.EnderDest.cPais)},
        {"dest", "xPais", "BRASIL", "BRASIL", INI_FIELD(Dest.EnderDest.xPais)},
        {"dest", "Fone", "11999990000", "11999990000", INI_FIELD(Dest.EnderDest.fone)},
        // pick-up and delivery places
        {"Retirada", "CNPJ", "11222333000181", "11222333000181", INI_FIELD(Retirada.CNPJCPF)},
        {"Retirada", "xNome", "Depósito", "Depósito", INI_FIELD(Retirada.xNome)},
        {"Retirada", "xLgr", "Rua C", "Rua C", INI_FIELD(Retirada.xLgr)},
        {"Retirada", "nro", "10", "10", INI_FIELD(Retirada.nro)},
        {"Retirada", "xCpl", "Galpão", "Galpão", INI_FIELD(Retirada.xCpl)},
        {"Retirada", "xBairro", "Industrial", "Industrial", INI_FIELD(Retirada.xBairro)},
        {"Retirada", "cMun", "4106902", "4106902", INI_FIELD(Retirada.cMun)},
        {"Retirada", "xMun", "Curitiba", "Curitiba", INI_FIELD(Retirada.xMun)},
        {"Retirada", "UF", "PR", "PR", INI_FIELD(Retirada.UF)},
        {"Retirada", "CEP", "80000000", "80000000", INI_FIELD(Retirada.CEP)},
        {"Retirada", "PaisCod", "1058", "1058", INI_FIELD(Retirada.cPais)},
        {"Retirada", "Pais", "BRASIL", "BRASIL", INI_FIELD(Retirada.xPais)},
        {"Retirada", "Fone", "4130000000", "4130000000", INI_FIELD(Retirada.fone)},
        {"Retirada", "Email", "dep@example.com", "dep@example.com", INI_FIELD(Retirada.Email)},
        {"Retirada", "IE", "9012345678", "9012345678", INI_FIELD(Retirada.IE)},
        {"Entrega", "CPF", "12345678909", "12345678909", INI_FIELD(Entrega.CNPJCPF)},
        {"Entrega", "xNome", "Loja", "Loja", INI_FIELD(Entrega.xNome)},
        {"Entrega", "xLgr", "Rua D", "Rua D", INI_FIELD(Entrega.xLgr)},
        {"Entrega", "nro", "20", "20", INI_FIELD(Entrega.nro)},
        {"Entrega", "xCpl", "Loja 3", "Loja 3", INI_FIELD(Entrega.xCpl)},
        {"Entrega", "xBairro", "Centro", "Centro", INI_FIELD(Entrega.xBairro)},
        {"Entrega", "cMun", "4205407", "4205407", INI_FIELD(Entrega.cMun)},
        {"Entrega", "xMun", "Florianópolis", "Florianópolis", INI_FIELD(Entrega.xMun)},
        {"Entrega", "UF", "SC", "SC", INI_FIELD(Entrega.UF)},
        {"Entrega", "CEP", "88000000", "88000000", INI_FIELD(Entrega.CEP)},
        {"Entrega", "cPais", "1058", "1058", INI_FIELD(Entrega.cPais)},
        {"Entrega", "xPais", "BRASIL", "BRASIL", INI_FIELD(Entrega.xPais)},
        {"Entrega", "Fone", "4830000000", "4830000000", INI_FIELD(Entrega.fone)},
        {"Entrega", "Email", "loja@example.com", "loja@example.com", INI_FIELD(Entrega.Email)},
        {"Entrega", "IE", "251234567", "251234567", INI_FIELD(Entrega.IE)},
        // authorised XML readers
        {"autXML001", "CNPJ", "12.345.678/0001-95", "12345678000195", INI_FIELD(autXML[0].CNPJCPF)},
        {"autXML002", "CPF", "123.456.789-09", "12345678909", INI_FIELD(autXML[1].CNPJCPF)},
    };
    TNFe nfe;
    expectFields(nfe, rows);
    // The five NFref sections numbered 001 to 005 give five items. NFref004 becomes a CTe
    // reference from its refCTe key alone, with no Tipo.
    EXPECT_EQ(nfe.Ide.NFref.Count(), 5);
    EXPECT_EQ(nfe.autXML.Count(), 2);
}

TEST(NFeIniReaderHeader, IdentificationDefaultsWhenOnlyNatOpIsGiven) {
    TNFe nfe;
    // Ambiente, tpEmis and VersaoDF are set before LerIni and act as defaults when the INI omits
    // those keys. Here they give taHomologacao, teOffLine and Versao 3.1.
    TNFeIniReader reader(nfe);
    reader.Ambiente = 2;
    reader.tpEmis = 9;
    reader.VersaoDF = TpcnVersaoDF::ve310;
    // [ide] is present but ignored because [Identificacao] exists. So nNF stays 0, natOp stays
    // VENDA, and mod=55 is not applied, leaving modelo at its default 65.
    reader.LerIni("[Identificacao]\nnatOp=VENDA\n[ide]\nnNF=99\nnatOp=OUTRA\nmod=55\n");
    const TIde &ide = nfe.Ide;
    EXPECT_EQ(ide.natOp, "VENDA");
    EXPECT_EQ(ide.nNF, 0);
    EXPECT_EQ(ide.modelo, 65);
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.cNF, 0);
    EXPECT_EQ(ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(ide.idDest, TpcnDestinoOperacao::doInterna);
    EXPECT_EQ(ide.tpImp, TpcnTipoImpressao::tiRetrato);
    EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    // "0" is no purpose code: the conversion's not-found member.
    EXPECT_EQ(ide.finNFe, TpcnFinalidadeNFe::fnNormal);
    EXPECT_EQ(ide.indFinal, TpcnConsumidorFinal::cfNao);
    EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcNao);
    EXPECT_EQ(ide.indIntermed, TindIntermed::iiSemOperacao);
    EXPECT_EQ(ide.procEmi, TpcnProcessoEmissao::peAplicativoContribuinte);
    // verProc gets a fixed default string when the INI has none.
    EXPECT_EQ(ide.verProc, "OrvoNFe");
    // Absent dates stay 0 rather than taking the current time.
    EXPECT_EQ(ide.dEmi, 0);
    EXPECT_EQ(ide.dSaiEnt, 0);
    EXPECT_EQ(ide.dhCont, 0);
    EXPECT_EQ(ide.tpNFDebito, TtpNFDebito::tdNenhum);
    EXPECT_EQ(ide.tpNFCredito, TtpNFCredito::tcNenhum);
    EXPECT_EQ(nfe.infNFe.Versao, 3.1);
    EXPECT_EQ(ide.NFref.Count(), 0);
}

TEST(NFeIniReaderHeader, FallbackKeysFollowTheirOrder) {
    struct Case {
        std::string lines;
        std::string expected;
    };
    // A present key wins over its older names even when empty.
    const Case dates[] = {
        {"dEmi=\nEmissao=01/02/2024", "0"},
        {"Emissao=01/02/2024", "01/02/2024 00:00:00"},
        {"dhEmi=03/02/2024 10:00\ndEmi=01/02/2024", "03/02/2024 10:00:00"},
    };
    for (const Case &c : dates) {
        // Example for the first case: dEmi is present but empty, so it is read as 0 and the later
        // Emissao is never consulted.
        const TNFe nfe = readIni("[Identificacao]\n" + c.lines + "\n");
        EXPECT_EQ(showDate(nfe.Ide.dEmi), c.expected) << c.lines;
    }
    // An integer key that is empty or no integer counts as absent.
    const Case numbers[] = {
        {"nNF=\nNumero=12", "12"}, {"nNF=abc\nNumero=12", "12"},
        {"nNF=0x1F", "31"},        {"nNF=$10", "16"},
        {"nNF=1.5", "0"},
    };
    for (const Case &c : numbers) {
        const TNFe nfe = readIni("[Identificacao]\n" + c.lines + "\n");
        EXPECT_EQ(show(nfe.Ide.nNF), c.expected) << c.lines;
    }
    // Issuer: CNPJ, then CNPJCPF, then CPF; pick-up place: CNPJ, CPF, CNPJCPF.
    TNFe nfe = readIni("[Emitente]\nCPF=111\nCNPJCPF=222\n"
                       "[Retirada]\nxLgr=Rua\nCPF=333\nCNPJCPF=444\n");
    // Issuer order traced: there is no CNPJ key, so CNPJCPF=222 is taken before CPF=111.
    EXPECT_EQ(nfe.Emit.CNPJCPF, "222");
    // Pick-up order traced: there is no CNPJ key, so CPF=333 is taken before CNPJCPF=444. Retirada
    // also needs xLgr to be read at all.
    EXPECT_EQ(nfe.Retirada.CNPJCPF, "333");
}

TEST(NFeIniReaderHeader, LettersCaseDoesNotMatterForNames) {
    // Section and key names are matched without regard to case; values keep their case.
    const TNFe nfe =
        readIni("[IDENTIFICACAO]\nNATOP=Venda\nTPEMIS=9\n[nfref001]\nREFNFE=" + kChave + "\n");
    EXPECT_EQ(nfe.Ide.natOp, "Venda");
    EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teOffLine);
    ASSERT_EQ(nfe.Ide.NFref.Count(), 1);
    EXPECT_EQ(nfe.Ide.NFref[0].refNFe, kChave);
}

TEST(NFeIniReaderHeader, ReferencedDocumentsFamily) {
    // Unknown type: an empty item and the family goes on; a gap ends it.
    const TNFe nfe = readIni("[NFref001]\nTipo=XYZ\nrefNFe=" + kChave +
                             "\n[NFref002]\nCNPJ=12345678000195\nnNF=9\n"
                             "[NFref004]\nrefNFe=" +
                             kChave + "\n");
    // NFref001 has an unknown Tipo, so its refNFe is dropped and the item stays default. NFref002
    // has no Tipo and becomes a RefNF item. NFref003 is missing, so NFref004 is never read and the
    // count stays 2.
    ASSERT_EQ(nfe.Ide.NFref.Count(), 2);
    EXPECT_TRUE(nfe.Ide.NFref[0] == TNFrefCollectionItem());
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.CNPJ, "12345678000195");
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.nNF, 9);
    EXPECT_EQ(nfe.Ide.NFref[1].refNFe, "");

    // The first key given decides the type: IE before CNPJ means a producer's invoice.
    const TNFe nfp = readIni("[NFref001]\nIE=123\nCNPJ=456\n");
    ASSERT_EQ(nfp.Ide.NFref.Count(), 1);
    // Because IE came first, the following CNPJ key goes to RefNFP.CNPJCPF, and RefNF is left
    // empty.
    EXPECT_EQ(nfp.Ide.NFref[0].RefNFP.CNPJCPF, "456");
    EXPECT_EQ(nfp.Ide.NFref[0].RefNF.CNPJ, "");
}

TEST(NFeIniReaderHeader, IssuerStateCodeAndMunicipality) {
    struct Case {
        std::string uf;
        int cUF;
    };
    // The state code is looked up only by an exact upper-case abbreviation. Lower-case, unknown
    // and empty values leave cUF at 0.
    const Case cases[] = {{"SP", 35}, {"RS", 43}, {"TO", 17}, {"sp", 0}, {"XX", 0}, {"", 0}};
    for (const Case &c : cases) {
        const TNFe nfe = readIni("[Emitente]\nUF=" + c.uf + "\ncMun=3550308\n");
        EXPECT_EQ(nfe.Ide.cUF, c.cUF) << c.uf;
        EXPECT_EQ(nfe.Ide.cMunFG, 3550308) << "the issuer's municipality fills a missing cMunFG";
    }
    const TNFe given =
        readIni("[Identificacao]\ncMunFG=111\n[Emitente]\ncMun=3550308\ncMunFG=22\n");
    // A cMunFG in [Identificacao] takes priority over the issuer section's cMunFG and cMun.
    EXPECT_EQ(given.Ide.cMunFG, 111);
    const TNFe fromIssuer = readIni("[Emitente]\ncMun=3550308\ncMunFG=22\n");
    // Without it, the issuer section's own cMunFG is used in preference to its cMun.
    EXPECT_EQ(fromIssuer.Ide.cMunFG, 22);
}

TEST(NFeIniReaderHeader, StreetNumberAndComplementKeptWhenNotGiven) {
    TNFe nfe;
    nfe.Emit.EnderEmit.nro = "SEM NUMERO";
    nfe.Emit.EnderEmit.xCpl = "Bloco A";
    nfe.Dest.EnderDest.nro = "S/N";
    TNFeIniReader reader(nfe);
    // nro is present but empty and xCpl is absent, and both keep the preset issuer values. The
    // recipient has no nro, so "S/N" stays, while its given xCpl replaces the old value.
    reader.LerIni("[Emitente]\nnro=\nxLgr=Rua\n[Destinatario]\nxCpl=Casa\n");
    EXPECT_EQ(nfe.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(nfe.Emit.EnderEmit.xCpl, "Bloco A");
    EXPECT_EQ(nfe.Dest.EnderDest.nro, "S/N");
    EXPECT_EQ(nfe.Dest.EnderDest.xCpl, "Casa");
}

TEST(NFeIniReaderHeader, AuthorisedReadersAcceptBothWidths) {
    const TNFe nfe = readIni("[autXML01]\nCNPJ=11.111.111/0001-11\n"
                             "[autXML002]\nCNPJCPF=222.222.222-22\n"
                             "[autXML003]\nCNPJ=sem digitos\n"
                             "[autXML004]\nCNPJ=44444444444\n");
    // Both two- and three-digit suffixes are accepted, and punctuation is stripped from the value.
    // The third section's value has no digits, and neither it nor the fourth adds an item.
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML[0].CNPJCPF, "11111111000111");
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, "22222222222");
    const TNFe both = readIni("[autXML001]\nCNPJ=1\n[autXML01]\nCNPJ=2\n");
    ASSERT_EQ(both.autXML.Count(), 1);
    // When autXML001 and autXML01 both exist, one item results, taken from the three-digit
    // section.
    EXPECT_EQ(both.autXML[0].CNPJCPF, "1");
}

TEST(NFeIniReaderHeader, LegacySectionIsUsedWholeWhenItExists) {
    // [Destinatario] exists, so nothing is taken from [dest].
    const TNFe nfe = readIni("[Destinatario]\nxNome=Legado\n[dest]\nxNome=Schema\nIE=123\n");
    EXPECT_EQ(nfe.Dest.xNome, "Legado");
    // The choice is made per section, not per key: IE is missing from [Destinatario], and the IE
    // in [dest] is still not read.
    EXPECT_EQ(nfe.Dest.IE, "");
    const TNFe schema = readIni("[emit]\nxNome=Schema\n");
    // Without an [Emitente] section, the [emit] section is read.
    EXPECT_EQ(schema.Emit.xNome, "Schema");
}

// ------------------------------------------------------------ values

TEST(NFeIniReaderValues, DatesReadDayFirstWhateverTheSeparator) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The day comes first, and the separator can be /, - or . . Day, month and hour may have one
    // digit, seconds are optional, and surrounding spaces are trimmed. An offset or Z/z suffix is
    // dropped, not applied, so 10:00:00+05:30 stays 10:00:00. Empty text, "0" and "30/12/1899" all
    // show as 0.
    const Case cases[] = {
        {"0", "0"},
        {"", "0"},
        {"30/12/1899", "0"},
        {"5/3/2024", "05/03/2024 00:00:00"},
        {"05-03-2024 7:08", "05/03/2024 07:08:00"},
        {"05.03.2024 23:59:58", "05/03/2024 23:59:58"},
        {"05/03/2024 10:00:00-03:00", "05/03/2024 10:00:00"},
        {"05/03/2024 10:00:00+05:30", "05/03/2024 10:00:00"},
        {"05/03/2024 10:00:00z", "05/03/2024 10:00:00"},
        {"  05/03/2024  ", "05/03/2024 00:00:00"},
    };
    for (const Case &c : cases) {
        const TNFe nfe = readIni("[Identificacao]\ndhEmi=" + c.text + "\n");
        EXPECT_EQ(showDate(nfe.Ide.dEmi), c.expected) << c.text;
    }
}

TEST(NFeIniReaderValues, DatesInOtherFormsRaiseConversionError) {
    // Refused forms: year first, a T separator, compact digits, an impossible day or month, a
    // two-digit year, hour 25, and fractional seconds.
    const std::string bad[] = {
        "2024-03-05",
        "2024-03-05T10:00:00",
        "05/03/2024T10:00:00",
        "20240305",
        "31/02/2024",
        "05/13/2024",
        "ontem",
        "05/03/24",
        "05/03/2024 25:00:00",
        "05/03/2024 10:00:00.123",
    };
    for (const std::string &text : bad) {
        TNFe nfe;
        TNFeIniReader reader(nfe);
        EXPECT_THROW(reader.LerIni("[Identificacao]\nnatOp=X\ndhEmi=" + text + "\n"), EConvertError)
            << text;
        // EConvertError stops reading but does not undo earlier work: natOp, read before dhEmi,
        // keeps its value.
        EXPECT_EQ(nfe.Ide.natOp, "X") << "fields read before the error stay";
    }
}

TEST(NFeIniReaderValues, DecimalNumbersAcceptPointOrComma) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // When both separators appear, the examples take the later one as the decimal point and drop
    // the other: 1.234,56 and 1,234.56 both give 1234.56. Amounts keep four decimals, so 0,00005
    // rounds to 0.0001. Unreadable text and an inner space give the default 0.
    const Case cases[] = {
        {"12.5", "12.5"},
        {"12,5", "12.5"},
        {"1.234,56", "1234.56"},
        {"1,234.56", "1234.56"},
        {"1.234.567,8", "1234567.8"},
        {"-3,25", "-3.25"},
        {"0,00005", "0.0001"},
        {"", "0"},
        {"abc", "0"},
        {"12 5", "0"},
    };
    for (const Case &c : cases) {
        const TNFe nfe = readIni("[Avulsa]\nCNPJ=1\nvDAR=" + c.text + "\n");
        EXPECT_EQ(show(nfe.Avulsa.vDAR), c.expected) << c.text;
    }
}

TEST(NFeIniReaderValues, PlainAmountsReadExactlyAsThroughADouble) {
    // Plain decimals are read without a double; the amount must be the one
    // the double gives, rounding of the fifth decimal and 15-digit edges
    // included.
    const char *const texts[] = {
        "1.005",
        "2.675",
        "0.00005",
        "-0.00005",
        "0.00004999",
        "1.23455",
        "-1.23445",
        "0.1",
        "0.3333333333333",
        "007.50",
        "-0",
        "10",
        "10.",
        ".5",
        "99999999999.9999",
        "999999999999.99",
        "123456789012345",
        "1.000",
        "-12.34565",
        "1234567890.123456",
    };
    for (const char *text : texts) {
        // A NaN default marks text that iniNumber cannot read. The assert makes sure every listed
        // text is readable before the comparison means anything.
        const double viaDouble = nfeini::iniNumber(text, std::nan(""));
        ASSERT_FALSE(std::isnan(viaDouble)) << text;
        // Raw() compares the stored integer units of the two amounts, so a difference of one unit
        // in the fourth decimal fails the check.
        EXPECT_EQ(nfeini::iniMoney(text).Raw(), Currency(viaDouble).Raw()) << text;
    }
    // An empty or unreadable text returns the default passed as the second argument.
    EXPECT_EQ(nfeini::iniMoney("", Currency(7)), Currency(7));
    EXPECT_EQ(nfeini::iniMoney("x1", Currency(7)), Currency(7));
}

TEST(NFeIniReaderValues, AmountsBeyondTheMoneyRangeRaise) {
    // Readable but too large for a four-decimal amount: never silently zero.
    TNFe nfe;
    TNFeIniReader reader(nfe);
    // 1e300 shows that exponent notation is readable. The value is too large for Currency, so it
    // must raise EConvertError rather than give a value.
    EXPECT_THROW(reader.LerIni("[Avulsa]\nCNPJ=1\nvDAR=1e300\n"), EConvertError);
}

TEST(NFeIniReaderValues, TableCodesRaiseWhenTheyMatchNothing) {
    struct Case {
        std::string lines;
        std::string message;
    };
    // Codes converted by table raise EOrvoException naming the enum type and the rejected text.
    // When pRedutor is nonzero and tpEnteGov is missing, the empty text appears at the end of the
    // message.
    const Case cases[] = {
        {"tpNFDebito=99", "Valor string inválido para TtpNFDebito: 99"},
        {"tpNFCredito=02", "Valor string inválido para TtpNFCredito: 02"},
        {"pRedutor=10\ntpEnteGov=9", "Valor string inválido para TtpEnteGov: 9"},
        {"pRedutor=10", "Valor string inválido para TtpEnteGov: "},
    };
    for (const Case &c : cases) {
        TNFe nfe;
        TNFeIniReader reader(nfe);
        EXPECT_EQ(raisedMessage<EOrvoException>(
                      [&] { reader.LerIni("[Identificacao]\n" + c.lines + "\n"); }),
                  c.message);
    }
    // With no reduction the entity type is not read at all.
    const TNFe nfe = readIni("[Identificacao]\npRedutor=0\ntpEnteGov=XYZ\n");
    // tpEnteGov=XYZ would raise if it were read; no exception here shows that the key is skipped
    // when pRedutor is 0.
    EXPECT_EQ(nfe.Ide.gCompraGov.pRedutor, 0);
}

TEST(NFeIniReaderValues, CodePairsNeverRaise) {
    // For these two-way codes an unmatched value becomes one of the members instead of raising:
    // tpNF=7 gives tnEntrada, indPag=X gives ipVista and CRT=8 gives crtRegimeNormal.
    const TNFe nfe = readIni("[Identificacao]\ntpNF=7\nindPag=X\n[Emitente]\nCRT=8\n");
    EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(nfe.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
}

// ------------------------------------------------------------ absent groups

TEST(NFeIniReaderHeader, MissingSectionsLeaveTheModelsDefaults) {
    TNFe nfe;
    // The preset values act as markers: Retirada without xLgr and Avulsa without CNPJ are skipped
    // whole, so "antes" stays and xNome and xOrgao stay empty.
    nfe.Retirada.xLgr = "antes";
    nfe.Avulsa.CNPJ = "antes";
    nfe.Ide.NFref.Add().refNFe = "antes";
    TNFeIniReader reader(nfe);
    reader.LerIni("[infNFe]\nversao=4.00\n[Retirada]\nxNome=sem logradouro\n"
                  "[Avulsa]\nxOrgao=sem CNPJ\n");
    EXPECT_EQ(nfe.infNFe.Versao, 4.0);
    EXPECT_EQ(nfe.Retirada.xLgr, "antes");
    EXPECT_EQ(nfe.Retirada.xNome, "");
    EXPECT_EQ(nfe.Avulsa.CNPJ, "antes");
    EXPECT_EQ(nfe.Avulsa.xOrgao, "");
    EXPECT_EQ(nfe.Ide.NFref.Count(), 1) << "reading never clears a list";
    // Fields whose sections are absent keep the model's own defaults: country 1058 "BRASIL", CRT
    // regime normal, and recipient indIEDest as contributor.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.autXML.Count(), 0);
    // Entrega had no section at all and must equal a default-constructed TEntrega.
    EXPECT_TRUE(nfe.Entrega == TEntrega());
}
