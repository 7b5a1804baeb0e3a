/*
 * Tests the XSD validation entry points, cached and uncached, against the NF-e schema and against
 * small schemas written to a temporary folder. Signed invoices must pass with an empty message,
 * and failures must give one fixed-form message built from the last libxml error. Includes must
 * resolve only inside the schema's own folder, whatever their letter case. SchemaCache must
 * compile each file once, no matter how its path is spelled, keep no failed compilation, and serve
 * many threads. SignedNfe and SchemaFolder supply the documents and the throwaway schema trees the
 * tests work on.
 */
#include "platform/util/files.h"
#include "security/signer/schema_cache.h"
#include "security/signer/schema_validator.h"
#include "security/signer/xml_signer_core.h"
#include "support/security/signer_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace orvo::testing;

// Signs with a fresh CertificateCryptoPort on each call. The schema requires a Signature after
// infNFe, so only the signed text can pass; the "unsigned" case below fails on exactly that child.
std::string SignedNfe(const std::string &xml) {
    CertificateCryptoPort crypto(TaxpayerCertificate());
    xmlsign::SignRequest request;
    request.docElement = "NFe";
    request.infElement = "infNFe";
    return xmlsign::Sign(xml, request, crypto);
}

// A folder of small schemas for the include rules.
class SchemaFolder {
public:
    SchemaFolder() {
        // The process id and the per-instance counter make each root unique, so folders made in a
        // loop or by concurrent test processes never share files.
        root_ = fs::temp_directory_path() /
                ("orvo-schemas-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        // Creating xsd/comum up front lets the subfolder cases write their types file without
        // making directories.
        fs::create_directories(root_ / "xsd" / "comum");
    }
    // Removes the whole tree on scope exit; copying is deleted so two objects never remove the
    // same tree.
    ~SchemaFolder() { fs::remove_all(root_); }
    SchemaFolder(const SchemaFolder &) = delete;
    SchemaFolder &operator=(const SchemaFolder &) = delete;

    // Writes a schema whose root element "pedido" holds one "valor" of the
    // type "TValor", which the file `include` (when set) declares.
    std::string Main(const std::string &include) const {
        std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
        if (!include.empty())
            text += "<xs:include schemaLocation=\"" + include + "\"/>";
        text += "<xs:element name=\"pedido\"><xs:complexType><xs:sequence>"
                "<xs:element name=\"valor\" type=\"TValor\"/>"
                "</xs:sequence></xs:complexType></xs:element></xs:schema>";
        // Always written to xsd/pedido.xsd, so a relative include resolves from xsd/: for example,
        // "comum/tipos.xsd" names root/xsd/comum/tipos.xsd.
        return Write("xsd/pedido.xsd", text);
    }
    std::string Types(const std::string &relative) const {
        // TValor accepts only digits, so "123" validates and "12a" fails on the pattern facet.
        return Write(relative, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                               "<xs:simpleType name=\"TValor\"><xs:restriction base=\"xs:string\">"
                               "<xs:pattern value=\"[0-9]+\"/></xs:restriction></xs:simpleType>"
                               "</xs:schema>");
    }
    std::string Write(const std::string &relative, const std::string &text) const {
        const fs::path path = root_ / relative;
        // Binary mode writes the text byte for byte; writing the same path again replaces the
        // file, which the mended-schema test relies on.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

private:
    // Shared by every instance in the process and incremented once per construction.
    static inline int counter_ = 0;
    fs::path root_;
};

TEST(SchemaValidator, SignedInvoicesValidateAgainstTheNfeSchema) {
    for (const std::string &xml : {readFixture("signer/nfe-1-item.xml"), NfeWithItems(100),
                                   readFixture("signer/nfce.xml")}) {
        const std::string signedXml = SignedNfe(xml);
        // Seeded with a non-empty value to prove that a successful validation clears the message
        // rather than leaving stale text.
        std::string msg = "stale";
        EXPECT_TRUE(ValidarXmlComSchema(signedXml, kNfeSchema, msg)) << msg;
        EXPECT_EQ(msg, "");
        EXPECT_TRUE(ValidarXmlComSchemaSemCache(signedXml, kNfeSchema, msg)) << msg;
    }
}

TEST(SchemaValidator, InvalidDocumentsGiveTheLastLibxmlError) {
    const std::string signedXml = SignedNfe(readFixture("signer/nfe-1-item.xml"));
    struct Case {
        const char *name;
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {"unsigned", readFixture("signer/nfe-1-item.xml"),
         " --> 1871 - Element '{http://www.portalfiscal.inf.br/nfe}NFe': Missing child "
         "element(s). Expected is one of ( {http://www.portalfiscal.inf.br/nfe}infNFeSupl, "
         "{http://www.w3.org/2000/09/xmldsig#}Signature ).\n"},
        // Two errors: only the later one (the CEP of the recipient) is told.
        {"two errors",
         ReplaceFirst(ReplaceFirst(signedXml, "<cUF>35</cUF>", "<cUF>3X</cUF>"),
                      "<CEP>01310100</CEP>", "<CEP>0131</CEP>"),
         " --> 1839 - Element '{http://www.portalfiscal.inf.br/nfe}CEP': [facet 'pattern'] The "
         "value '0131' is not accepted by the pattern '[0-9]{8}'.\n"},
        // Not well-formed: the parse stops at its first error, which is told.
        {"not well-formed", "<NFe><infNFe></NFe>",
         "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> 76 - Opening and ending tag "
         "mismatch: infNFe line 1 and NFe\n"},
    };
    // Each case is checked through both entry points, which must return the identical message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string msg;
        EXPECT_FALSE(ValidarXmlComSchema(c.xml, kNfeSchema, msg));
        EXPECT_EQ(msg, c.message);
        EXPECT_FALSE(ValidarXmlComSchemaSemCache(c.xml, kNfeSchema, msg));
        EXPECT_EQ(msg, c.message);
    }
}

TEST(SchemaValidator, IncludesResolveInsideTheSchemaFolderOnly) {
    const std::string valid = "<pedido><valor>123</valor></pedido>";
    const std::string invalid = "<pedido><valor>12a</valor></pedido>";
    struct Case {
        const char *name;
        const char *include;
        const char *typesFile; // written beside, relative to the root
        bool compiles;
    };
    // The letter-case cases compile even though the include text and the file on disk differ in
    // case (TIPOS_v1.00.XSD against tipos_v1.00.xsd). The last three must be refused as an invalid
    // schema, even where a matching types file exists inside xsd/.
    const Case cases[] = {
        {"same folder", "tipos.xsd", "xsd/tipos.xsd", true},
        {"other letter case", "TIPOS_v1.00.XSD", "xsd/tipos_v1.00.xsd", true},
        {"subfolder", "Comum/Tipos.xsd", "xsd/comum/tipos.xsd", true},
        {"outside the folder", "../tipos.xsd", "tipos.xsd", false},
        {"absolute path outside", "/etc/passwd", "xsd/tipos.xsd", false},
        {"network", "http://127.0.0.1:9/tipos.xsd", "xsd/tipos.xsd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and cache for each case, so no compiled schema or file from one case is
        // seen by the next.
        SchemaFolder folder;
        folder.Types(c.typesFile);
        const std::string schema = folder.Main(c.include);
        SchemaCache cache;
        std::string msg;
        if (c.compiles) {
            EXPECT_TRUE(ValidarXmlComSchema(valid, schema, msg, &cache)) << msg;
            EXPECT_FALSE(ValidarXmlComSchema(invalid, schema, msg, &cache));
            // rfind at position 0 checks the prefix. The element name carries no namespace because
            // the small schema declares no target namespace.
            EXPECT_EQ(msg.rfind(" --> 1839 - Element 'valor': [facet 'pattern']", 0), 0u) << msg;
        } else {
            EXPECT_FALSE(ValidarXmlComSchema(valid, schema, msg, &cache));
            EXPECT_EQ(msg.rfind("Erro: Schema inválido --> ", 0), 0u) << msg;
        }
    }
}

TEST(SchemaValidator, SchemaFailuresAreReportedAndNotKept) {
    SchemaFolder folder;
    // A truncated, not well-formed schema, so compilation fails.
    const std::string schema = folder.Write("xsd/quebrado.xsd", "<xs:schema");
    SchemaCache cache;
    std::string msg;
    EXPECT_FALSE(ValidarXmlComSchema("<a/>", schema, msg, &cache));
    EXPECT_EQ(msg.rfind("Erro: Schema inválido --> ", 0), 0u) << msg;
    // Once the file is mended, the next call compiles it.
    folder.Write("xsd/quebrado.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                     "<xs:element name=\"a\"/></xs:schema>");
    // The same cache and path now succeed, which shows the failed compilation was not stored.
    EXPECT_TRUE(ValidarXmlComSchema("<a/>", schema, msg, &cache)) << msg;
}

TEST(SchemaCache, CompilesOncePerPathAndServesThreads) {
    SchemaCache cache;
    const SchemaCompilation first = cache.Get(kNfeSchema);
    ASSERT_TRUE(first.schema) << first.error;
    // Equal pointers on the second Get mean the path was compiled only once.
    EXPECT_EQ(cache.Get(kNfeSchema).schema, first.schema);

    const std::string valid = SignedNfe(readFixture("signer/nfe-1-item.xml"));
    const std::string invalid = readFixture("signer/nfe-1-item.xml");
    std::vector<std::thread> threads;
    // One int slot per thread, written only by that thread; int rather than vector<bool>, whose
    // packed bits would make neighbouring writes touch shared storage. A -1 marks a thread that
    // never finished.
    std::vector<int> results(8, -1);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            std::string msg;
            bool ok = true;
            for (int n = 0; n < 5; ++n) {
                ok = ok && ValidarXmlComSchema(valid, kNfeSchema, msg, &cache);
                // Five rounds alternating valid and invalid text on the shared compiled schema;
                // the invalid text must still report the missing-child error 1871.
                ok = ok && !ValidarXmlComSchema(invalid, kNfeSchema, msg, &cache) &&
                     msg.rfind(" --> 1871 - ", 0) == 0;
            }
            results[i] = ok ? 1 : 0;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(8, 1));
    // After the concurrent use, the cache still holds the first compilation.
    EXPECT_EQ(cache.Get(kNfeSchema).schema, first.schema);
}

TEST(SchemaCache, OneFileNamedTwoWaysIsCompiledOnce) {
    // A run compiles the install's schema ahead under one name and validates
    // under the name its settings give (the file's own letter case): both
    // must find the same compilation.
    SchemaFolder folder;
    folder.Types("xsd/comum/tipos.xsd");
    const fs::path schema = folder.Main("comum/tipos.xsd");
    const fs::path link = schema.parent_path().parent_path() / "ligacao";
    // The symlink makes ligacao/pedido.xsd a second path to the same file.
    fs::create_directory_symlink(schema.parent_path(), link);
    SchemaCache cache;
    const SchemaCompilation first = cache.Get(schema.string());
    ASSERT_TRUE(first.schema) << first.error;
    // Four other spellings of the same file: through ".", through "comum/..", through the link and
    // with the name in upper case. Each must map to the first compilation.
    for (const fs::path &outro : {schema.parent_path() / "." / "pedido.xsd",
                                  schema.parent_path() / "comum" / ".." / "pedido.xsd",
                                  link / "pedido.xsd", schema.parent_path() / "PEDIDO.xsd"})
        EXPECT_EQ(cache.Get(outro.string()).schema, first.schema) << outro;
    // Another file is another compilation.
    const std::string outroArquivo = folder.Write("xsd/outro.xsd", readFile(schema));
    // Same bytes under another path give another compilation, so the cache is keyed by file, not
    // by content.
    EXPECT_NE(cache.Get(outroArquivo).schema, first.schema);
}

} // namespace
} // namespace orvo
