/*
 * Checks base64, hex and digest helpers against fixed expected outputs. It then checks the
 * compression helpers: each stream format is detected from its leading bytes, streams made by
 * another tool are read, and round trips work. Truncated, unpacked or oversize input is rejected.
 */
#include "platform/exceptions.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

TEST(Crypto, Base64KnownVectors) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE\x3F", 4), "AP/+Pw=="},
    };
    // Every vector is checked both ways, so encoding must pad with '=' to a multiple of four
    // characters.
    for (const auto &c : cases) {
        EXPECT_EQ(base64Encode(c.plain), c.encoded);
        EXPECT_EQ(base64Decode(c.encoded), c.plain);
    }
}

TEST(Crypto, Base64DecodeToleratesBreaksAndRejectsGarbage) {
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(base64Decode("Zm9vYg"), "foob"); // fill left out
    // These are refused: a character outside the alphabet, a lone character or a length of 4n+1,
    // data after '=', three '=', more '=' than the data before them allows, and '-' from the
    // URL-safe alphabet.
    for (const char *bad : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "Zg===", "Zm8==", "Zm-v"})
        EXPECT_THROW(base64Decode(bad), EConvertError) << bad;
}

TEST(Crypto, DigestsOfKnownTexts) {
    EXPECT_EQ(toHex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(toHex(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(toHex(sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(toHex(sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(toHex(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // Digests are raw bytes, 20 for SHA-1, which is why the comparisons go through toHex.
    EXPECT_EQ(sha1("abc").size(), 20u);
}

TEST(Crypto, Hex) {
    EXPECT_EQ(toHex(std::string("\x00\x0A\xFF", 3)), "000aff");
    // Passing true selects upper-case digits. fromHex accepts either case.
    EXPECT_EQ(toHex(std::string("\x00\x0A\xFF", 3), true), "000AFF");
    EXPECT_EQ(fromHex("000aFF"), std::string("\x00\x0A\xFF", 3));
    EXPECT_EQ(fromHex(""), "");
    // An odd number of digits or a non-hex character throws.
    EXPECT_THROW(fromHex("abc"), EConvertError);
    EXPECT_THROW(fromHex("zz"), EConvertError);
}

TEST(Compress, ReadsEachFormatMadeElsewhere) {
    const std::string plain = "NF-e NF-e NF-e 1234567890";
    const std::string zlibData("\x78\x9C\xF3\x73\xD3\x4D\x55\xF0\x83\x13\x86\x46\xC6\x26\xA6\x66"
                               "\xE6\x16\x96\x06\x00\x50\xB6\x05\xE0",
                               25);
    // zlib wraps raw deflate in a 2-byte header and a 4-byte Adler-32 trailer. So the 25 - 2 - 4 =
    // 19 bytes from offset 2 are the bare deflate stream.
    const std::string rawData = zlibData.substr(2, 19);
    const std::string gzipData("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\xF3\x73\xD3\x4D\x55\xF0"
                               "\x83\x13\x86\x46\xC6\x26\xA6\x66\xE6\x16\x96\x06\x00\x91\xB8\x26"
                               "\xDF\x19\x00\x00\x00",
                               37);
    EXPECT_EQ(detectCompressFormat(zlibData), CompressFormat::Zlib);
    EXPECT_EQ(detectCompressFormat(rawData), CompressFormat::RawDeflate);
    EXPECT_EQ(detectCompressFormat(gzipData), CompressFormat::Gzip);
    EXPECT_EQ(decompress(zlibData), plain);
    EXPECT_EQ(decompress(rawData), plain);
    EXPECT_EQ(decompress(gzipData), plain);
}

TEST(Compress, RoundTripAndFailures) {
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "<det nItem=\"" + std::to_string(i) + "\"><prod/></det>";
    for (auto format : {CompressFormat::Gzip, CompressFormat::Zlib, CompressFormat::RawDeflate}) {
        const auto packed = compress(big, format);
        // The text is highly repetitive, so every format must pack it below a quarter of its size.
        EXPECT_LT(packed.size(), big.size() / 4);
        EXPECT_EQ(detectCompressFormat(packed), format);
        EXPECT_EQ(decompress(packed), big);
        // A stream cut in half must fail rather than yield partial output.
        EXPECT_THROW(decompress(packed.substr(0, packed.size() / 2)), Exception);
    }
    EXPECT_EQ(decompress(compress("")), "");
    // Bytes that form no known format are rejected.
    EXPECT_THROW(decompress("isto não está compactado"), Exception);
    // With 1000 as the second argument, unpacking the same data, hundreds of kilobytes once
    // expanded, must fail.
    EXPECT_THROW(decompress(compress(big), 1000), Exception);
}

} // namespace
} // namespace orvo
