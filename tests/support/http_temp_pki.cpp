#include "support/http_temp_pki.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

extern char **environ;

namespace orvo::testing {

namespace {

// args is taken by value so the char pointers in argv stay valid until posix_spawnp has copied
// them. stdout and stderr go to /dev/null. A failed spawn skips waitpid, and the error names only
// the openssl subcommand in args[1].
void run(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl failed: " + args[1]);
}

void write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A self-signed P-256 CA with no key password, valid for 3 days and allowed to sign certificates
// and CRLs.
void makeCa(const std::string &cert, const std::string &key, const std::string &cn) {
    run({"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         key,
         "-out",
         cert,
         "-subj",
         "/CN=" + cn,
         "-days",
         "3",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
}

// The extensions are written to a file first because openssl x509 -req reads them from -extfile.
// The leaf gets a new P-256 key and CSR, signed by the given CA for 2 days; -CAcreateserial
// creates the serial file on first use.
void makeLeaf(const std::string &dir, const std::string &name, const std::string &subj,
              const std::string &ext, const std::string &caCert, const std::string &caKey) {
    const std::string key = dir + "/" + name + ".key";
    const std::string csr = dir + "/" + name + ".csr";
    const std::string extFile = dir + "/" + name + ".ext";
    write(extFile, ext);
    run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", key, "-out", csr, "-subj", subj});
    run({"openssl", "x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
         "-out", dir + "/" + name + ".crt", "-days", "2", "-extfile", extFile});
}

HttpTestPki make() {
    HttpTestPki p;
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvo-pki-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside tmpl's own buffer, so tmpl then holds the created folder.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp");
    p.dir = tmpl;
    const auto &d = p.dir;
    p.caCert = d + "/ca.crt";
    p.caKey = d + "/ca.key";
    makeCa(p.caCert, p.caKey, "Orvo Test CA");
    makeLeaf(d, "server", "/CN=127.0.0.1",
             "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n", p.caCert,
             p.caKey);
    p.serverCert = d + "/server.crt";
    p.serverKey = d + "/server.key";
    makeLeaf(d, "client", "/CN=EMPRESA TESTE LTDA:12345678000195", "extendedKeyUsage=clientAuth\n",
             p.caCert, p.caKey);
    p.clientCert = d + "/client.crt";
    p.clientKey = d + "/client.key";
    p.clientPfx = d + "/client.pfx";
    // Packs the client certificate and key into the .pfx file under a fixed export password.
    run({"openssl", "pkcs12", "-export", "-in", p.clientCert, "-inkey", p.clientKey, "-out",
         p.clientPfx, "-passout", "pass:1234"});
    const std::string rogueCa = d + "/rogue-ca.crt", rogueCaKey = d + "/rogue-ca.key";
    makeCa(rogueCa, rogueCaKey, "Rogue CA");
    makeLeaf(d, "rogue", "/CN=127.0.0.1",
             "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n", rogueCa,
             rogueCaKey);
    p.rogueCert = d + "/rogue.crt";
    p.rogueKey = d + "/rogue.key";
    makeLeaf(d, "othername", "/CN=sefaz.example",
             "subjectAltName=DNS:sefaz.example\nextendedKeyUsage=serverAuth\n", p.caCert, p.caKey);
    p.otherNameCert = d + "/othername.crt";
    p.otherNameKey = d + "/othername.key";
    return p;
}

} // namespace

const HttpTestPki &httpTestPki() {
    static const HttpTestPki pki = make();
    // Statics are destroyed in reverse order of construction, so Cleanup runs while pki and its
    // dir still exist. The error_code keeps remove_all from throwing during exit.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(pki.dir, ec);
        }
    } cleanup;
    return pki;
}

// If the file cannot be opened, the iterators meet at once and an empty string is returned instead
// of an error.
std::string readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace orvo::testing
