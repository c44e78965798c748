// The process-wide DPI source.
#include "platform/Dpi.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& SourceMutex() {
  static std::mutex mutex;
  return mutex;
}

DpiSource& Source() {
  static DpiSource source;
  return source;
}

}  // namespace

int CurrentDpi() {
  DpiSource source;
  {
    // The lock covers only the copy. The source runs after it is released, so a source that calls
    // SetDpiSource itself does not deadlock.
    std::lock_guard lock(SourceMutex());
    source = Source();
  }
  const int dpi = source ? source() : 96;
  // A zero or negative reading also counts as 96.
  return dpi > 0 ? dpi : 96;
}

void SetDpiSource(DpiSource source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

}  // namespace platform
