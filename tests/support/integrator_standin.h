#pragma once
// Runs the stand-in fiscal integrator (integrator_standin.py) on a pair of
// folders for the length of a test.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace orvo::testing {

struct IntegratorStandInOptions {
    std::filesystem::path input;
    std::filesystem::path output;
    std::string mode = "answer";   // see the modes in integrator_standin.py
    double delaySeconds = 1.0;     // for "late"
    std::filesystem::path payload; // for "seven" and "parts"
    std::filesystem::path record;  // copies of the taken commands, when set
};

class IntegratorStandIn {
public:
    explicit IntegratorStandIn(const IntegratorStandInOptions &options);
    ~IntegratorStandIn();
    IntegratorStandIn(const IntegratorStandIn &) = delete;
    IntegratorStandIn &operator=(const IntegratorStandIn &) = delete;

private:
    pid_t pid_ = -1;
};

} // namespace orvo::testing
