// The process-wide generator of document and export ids.
#include "exchange/DocumentId.h"

#include <chrono>
#include <random>

namespace exchange {
namespace {

std::mt19937_64& IdGenerator() {
  static std::mt19937_64 generator = [] {
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t entropy = static_cast<uint64_t>(static_cast<uint32_t>(std::random_device{}())) << 32;
    return std::mt19937_64(ticks ^ entropy);
  }();
  return generator;
}

}  // namespace

uint64_t NewDocumentId() {
  auto& generator = IdGenerator();
  uint64_t id = generator();
  while (id == 0) id = generator();  // 0 means "no id"
  return id;
}

}  // namespace exchange
