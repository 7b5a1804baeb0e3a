#pragma once
// OpenSSL set-up shared by everything that uses the library: initialised once
// per process, with the "legacy" provider loaded beside "default" so that
// PKCS#12 files exported by Windows tools (RC2-40, 3DES) open.

#include <string>

namespace orvo::certstore {

// Initialises the library on the first call (thread-safe); later calls only
// report the outcome. False when the "default" provider cannot be loaded.
bool initOpenSsl();

// True when the "legacy" provider was loaded by initOpenSsl().
bool legacyProviderLoaded();

// The most recent error of this thread's OpenSSL error queue; the queue is
// emptied. Code 0 and empty text when there was none.
struct OpenSslError {
    unsigned long code = 0;
    std::string text;
};
OpenSslError takeOpenSslError();

// Empties this thread's OpenSSL error queue.
void clearOpenSslErrors();

} // namespace orvo::certstore
