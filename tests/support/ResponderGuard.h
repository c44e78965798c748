// Process-wide test hooks (message-box and file-dialog responders, dialog
// runners) set for a guard's life: the guard puts back the hook that was set
// before it, so a test never switches off the "unexpected message box"
// failure, or another fixture's answers, for the tests that run after it.
#pragma once

#include <utility>

namespace testing_support {

// `Set` installs a hook and returns the one it replaced.
template <typename Hook, Hook (*Set)(Hook)>
class ResponderGuard {
 public:
  explicit ResponderGuard(Hook hook) : previous_(Set(std::move(hook))) {}
  ~ResponderGuard() { Set(std::move(previous_)); }
  ResponderGuard(const ResponderGuard&) = delete;
  ResponderGuard& operator=(const ResponderGuard&) = delete;

 private:
  Hook previous_;
};

}  // namespace testing_support
