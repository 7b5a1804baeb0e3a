/*
 * Gives the signer tests an in-memory crypto port over one certificate, a builder for NF-e texts
 * with many items, a check by the xmlsec1 tool, and text helpers. CertificateCryptoPort signs with
 * signer_ and verifies against loaded_. LoadPublicCertificate sets loaded_ and UnloadCertificate
 * clears it, so CheckSignature can succeed only between those two calls. SerializedRoot writes
 * through libxml's save API into a string by way of the two callbacks at the top.
 */
#include "support/security/signer_test_support.h"

#include "platform/certstore/crypto_core.h"
#include "platform/certstore/pkcs12.h"
#include "platform/exceptions.h"
#include "platform/util/crypto.h"
#include "serialization/dom/libxml_support.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace orvo::testing {

namespace {

// Write callback for xmlSaveToIO. Each line feed byte becomes &#10;, so the serialised root stays
// on one line. Returning size tells libxml that every byte was taken.
int AppendOneLine(void *context, const char *bytes, int size) {
    auto &out = *static_cast<std::string *>(context);
    for (int i = 0; i < size; ++i) {
        if (bytes[i] == '\n')
            out += "&#10;";
        else
            out += bytes[i];
    }
    return size;
}

// The output string belongs to the caller, so closing has nothing to release.
int CloseNothing(void *) {
    return 0;
}

std::string DigestName(TSSLDgst digest) {
    switch (digest) {
    case TSSLDgst::dgstSHA256:
        return "sha256";
    case TSSLDgst::dgstSHA512:
        return "sha512";
    // Any digest other than SHA-256 and SHA-512 is computed as SHA-1.
    default:
        return "sha1";
    }
}

} // namespace

std::string CertificateCryptoPort::DigestBase64(const std::string &bytes, TSSLDgst digest) {
    auto value = certstore::digestOf(DigestName(digest), bytes);
    // Throws invalid_argument when digestOf yields nothing for the name.
    if (!value)
        throw std::invalid_argument("digest");
    return base64Encode(*value);
}

std::string CertificateCryptoPort::SignatureBase64(const std::string &bytes, TSSLDgst digest) {
    auto value = certstore::digestOf(DigestName(digest), bytes);
    if (!value)
        throw std::invalid_argument("digest");
    // The signature is made over the digest just computed, not over the raw bytes. An empty result
    // from signDigest is reported as invalid_argument.
    auto signature = certstore::signDigest(signer_, DigestName(digest), *value);
    if (!signature)
        throw std::invalid_argument("no private key");
    return base64Encode(*signature);
}

std::string CertificateCryptoPort::CertificateBase64() {
    return base64Encode(signer_.der());
}

bool CertificateCryptoPort::CheckDigest(const std::string &bytes, TSSLDgst digest,
                                        const std::string &digestValue) {
    auto value = certstore::digestOf(DigestName(digest), bytes);
    // The digest from digestOf is compared with digestValue as it stands, without base64 encoding.
    return value && *value == digestValue;
}

bool CertificateCryptoPort::LoadPublicCertificate(const std::string &base64) {
    // Cleared first, so a failed load leaves no certificate and a later CheckSignature returns
    // false.
    loaded_ = certstore::Certificate();
    try {
        auto cert = certstore::Certificate::fromDer(base64Decode(base64));
        if (!cert)
            return false;
        loaded_ = std::move(*cert);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

bool CertificateCryptoPort::CheckSignature(const std::string &bytes, TSSLDgst digest,
                                           const std::string &signature) {
    auto value = certstore::digestOf(DigestName(digest), bytes);
    return value && !loaded_.empty() &&
           certstore::verifyDigestSignature(loaded_, DigestName(digest), *value, signature);
}

void CertificateCryptoPort::UnloadCertificate() {
    loaded_ = certstore::Certificate();
}

std::string NfeWithItems(int items) {
    std::string nfe = readFixture("signer/nfe-1-item.xml");
    const std::string open = "<det nItem=\"1\">";
    const auto start = nfe.find(open);
    // The first det block runs from its start tag to the next </det>, which is six characters
    // long, hence + 6. The block is copied items times with nItem renumbered. Example: items 3
    // gives nItem 1, 2 and 3 in place of the single block, and items 0 removes it.
    const auto end = nfe.find("</det>", start) + 6;
    const std::string det = nfe.substr(start, end - start);
    std::string all;
    for (int i = 1; i <= items; ++i) {
        std::string one = det;
        one.replace(0, open.size(), "<det nItem=\"" + std::to_string(i) + "\">");
        all += one;
    }
    nfe.replace(start, end - start, all);
    return nfe;
}

certstore::Certificate TaxpayerCertificate() {
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    const certstore::Pkcs12Contents contents = certstore::readPkcs12(tc.pfxBytes(), tc.password);
    // EXPECT_NE marks the test failed but goes on. Without a certificate that has a key, an empty
    // Certificate is returned.
    EXPECT_NE(contents.withPrivateKey(), nullptr);
    return contents.withPrivateKey() ? *contents.withPrivateKey() : certstore::Certificate();
}

int XmlsecVerify(const std::string &xml, const std::string &idNode, std::string &output) {
    // The pid and the shared atomic counter make each file name different across processes and
    // across calls.
    static std::atomic<int> counter{0};
    const auto file =
        orvo::testing::testCertificatesDir() /
        ("signed-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".xml");
    {
        // The stream closes at the end of this block, so the whole text is on disk before xmlsec1
        // reads it.
        std::ofstream out(file, std::ios::binary);
        out << xml;
    }
    std::vector<std::string> argv{"xmlsec1", "--verify", "--trusted-pem",
                                  orvo::testing::testRootCa().certPem.string()};
    if (!idNode.empty()) {
        // Tells xmlsec1 which element's Id attribute a same-document reference names.
        argv.push_back("--id-attr:Id");
        argv.push_back(idNode);
    }
    argv.push_back(file.string());
    const auto result = orvo::testing::runCommand(argv);
    // Both streams go into output together. The file is removed whatever the result.
    output = result.out + result.err;
    std::filesystem::remove(file);
    return result.exitCode;
}

std::string ReplaceFirst(std::string text, const std::string &from, const std::string &to) {
    const auto pos = text.find(from);
    // When from is absent, the test fails and text comes back unchanged.
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

int Count(const std::string &text, const std::string &what) {
    int n = 0;
    // Searching again from pos + 1 counts overlapping matches: aa in aaa counts 2.
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

std::string SerializedRoot(const std::string &xml) {
    // NONET keeps the parser off the network, and the two NO flags keep its messages quiet. A
    // parse failure fails the test and gives an empty text.
    libxml::DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    EXPECT_TRUE(doc) << xml;
    if (!doc)
        return {};
    std::string out;
    // NO_EMPTY writes each empty element as a start tag and an end tag. NO_DECL leaves out the XML
    // declaration.
    libxml::SaveCtxtPtr ctxt(xmlSaveToIO(AppendOneLine, CloseNothing, &out, "UTF-8",
                                         XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL));
    // Only the root element is saved, so nodes outside it are left out. The flush pushes buffered
    // output into out before out is returned.
    xmlSaveTree(ctxt.get(), xmlDocGetRootElement(doc.get()));
    xmlSaveFlush(ctxt.get());
    return out;
}

} // namespace orvo::testing
