#pragma once
// Runs an external program for a test (the openssl command line, xmlsec1...)
// with an argument vector, never through a shell.

#include <string>
#include <string_view>
#include <vector>

namespace orvo::testing {

struct CommandResult {
    int exitCode = -1; // -1 when the program could not be started or was killed
    std::string out;   // standard output
    std::string err;   // standard error
};

// argv[0] is looked up on PATH. `input` is written to the program's standard
// input, which is then closed.
CommandResult runCommand(const std::vector<std::string> &argv, std::string_view input = {});

// The openssl command line with these arguments; its standard output. An exit
// code other than 0 fails the running test, with the program's standard error.
std::string openssl(const std::vector<std::string> &args, std::string_view input = {});

// The value after "key=" in openssl output, up to the line break; empty when
// the key is not there.
std::string opensslField(const std::string &out, const std::string &key);

// Read from a PEM certificate file by the openssl command line: the serial
// number in hexadecimal as the certificate store keeps it (an even number of
// digits, with a 00 byte in front of a number whose top bit is set), and the
// SHA-1 fingerprint in hexadecimal without colons.
std::string opensslSerial(const std::string &pem);
std::string opensslSha1Fingerprint(const std::string &pem);

} // namespace orvo::testing
