// Random 64-bit ids that name a document and each of its exports.
#pragma once

#include <cstdint>

namespace exchange {

// A random non-zero id from one process-wide generator, seeded on the first
// call. Thread-safe to initialise; drawing is meant for the UI thread.
uint64_t NewDocumentId();

}  // namespace exchange
