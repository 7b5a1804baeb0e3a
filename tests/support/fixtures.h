#pragma once
// The files under tests/fixtures/: long expected outputs and sample inputs.

#include <string>

namespace orvo::testing {

// The bytes of a file under tests/fixtures/, named by its path below that
// folder ("reader/nfe55_proc_ns.xml"). Throws when the file cannot be read,
// so a missing fixture fails the test that asked for it.
std::string readFixture(const std::string &relativePath);

} // namespace orvo::testing
