// The memory the system has available, from /proc/meminfo.
#include "platform/SystemMemory.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Built on the first call, so it is ready even for callers during static initialisation.
std::mutex& SourceMutex() {
  static std::mutex mutex;
  return mutex;
}

AvailableMemorySource& Source() {
  static AvailableMemorySource source;
  return source;
}

// "MemAvailable:   16384000 kB"
std::uint64_t KernelAvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    constexpr std::string_view kField = "MemAvailable:";
    if (!line.starts_with(kField)) continue;
    std::string_view value = std::string_view(line).substr(kField.size());
    while (value.starts_with(' ')) value.remove_prefix(1);
    std::uint64_t kib = 0;
    // from_chars stops at the space before "kB"; the shift turns 16384000 KiB into 16777216000
    // bytes.
    if (std::from_chars(value.data(), value.data() + value.size(), kib).ec == std::errc()) return kib << 10;
    break;
  }
  // Reached also when the file cannot be opened, as the loop body then never runs.
  return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

std::uint64_t AvailableMemoryBytes() {
  AvailableMemorySource source;
  {
    // Only the copy is made under the lock; the source runs outside it, so a slow one holds nobody
    // up and one that calls SetAvailableMemorySource does not deadlock.
    std::lock_guard lock(SourceMutex());
    source = Source();
  }
  return source ? source() : KernelAvailableBytes();
}

void SetAvailableMemorySource(AvailableMemorySource source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

}  // namespace platform
