// The desktop's "open": xdg-open started on a file.
#include "platform/ui/DesktopOpen.h"

#include <wx/utils.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/Environment.h"

namespace platform::ui {
namespace {

DesktopOpener& Opener() {
  static DesktopOpener opener;
  return opener;
}

// Tries the entries in order, so the first match wins: for "/a::/b" it tests /a, skips the empty
// entry at 3, tests /b, then stops as start 7 passes size 6.
std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  const std::optional<std::string> path = GetVariable("PATH");
  if (!path) return std::nullopt;
  for (size_t start = 0; start <= path->size();) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    const std::filesystem::path candidate = std::filesystem::path(path->substr(start, end - start)) / name;
    std::error_code error;
    // With the error_code overload a missing or unreadable entry is just no match, not an
    // exception.
    if (end > start && std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool OpenWithDesktop(const std::filesystem::path& file) {
  if (Opener()) return Opener()(file);
  const std::optional<std::filesystem::path> opener = FindProgram("xdg-open");
  if (!opener) return false;
  // Both strings must outlive the call, since argv only points into them; as a separate argument,
  // a path with spaces stays whole.
  const std::string program = opener->string(), argument = file.string();
  const char* const argv[] = {program.c_str(), argument.c_str(), nullptr};
  // An asynchronous start gives the process id, or 0 on failure; xdg-open's own exit status is not
  // seen.
  return wxExecute(argv, wxEXEC_ASYNC) > 0;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
  DesktopOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace platform::ui
