// The official schema set is complete: nfe_v4.00.xsd and every schema it
// includes compile with libxml2.
#include <gtest/gtest.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <memory>

namespace {

TEST(OfficialSchemas, NFeSchemaCompiles) {
    const std::filesystem::path xsd = std::filesystem::path(ORVO_SCHEMAS_DIR) / "nfe_v4.00.xsd";
    ASSERT_TRUE(std::filesystem::exists(xsd)) << xsd;
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctx(
        xmlSchemaNewParserCtxt(xsd.c_str()), xmlSchemaFreeParserCtxt);
    ASSERT_NE(ctx, nullptr);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(ctx.get()),
                                                                xmlSchemaFree);
    EXPECT_NE(schema, nullptr);
}

} // namespace
