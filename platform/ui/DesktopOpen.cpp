// The desktop's "open": xdg-open, watched until it ends so that a desktop
// without an application for the file's type is reported, not ignored.
#include "platform/ui/DesktopOpen.h"

#include <wx/process.h>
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

// Deletes itself when xdg-open ends, after reporting a failure.
class OpenerProcess final : public wxProcess {
 public:
  explicit OpenerProcess(std::function<void()> onFailed) : onFailed_(std::move(onFailed)) {}
  void OnTerminate(int, int status) override {
    const std::function<void()> onFailed = std::move(onFailed_);
    delete this;
    if (status != 0 && onFailed) onFailed();
  }

 private:
  std::function<void()> onFailed_;
};

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  const std::optional<std::string> path = GetVariable("PATH");
  if (!path) return std::nullopt;
  for (size_t start = 0; start <= path->size();) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    const std::filesystem::path candidate = std::filesystem::path(path->substr(start, end - start)) / name;
    std::error_code error;
    if (end > start && std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool OpenWithDesktop(const std::filesystem::path& file, std::function<void()> onFailed) {
  if (Opener()) return Opener()(file);
  const std::optional<std::filesystem::path> opener = FindProgram("xdg-open");
  if (!opener) return false;
  const std::string program = opener->string(), argument = file.string();
  const char* const argv[] = {program.c_str(), argument.c_str(), nullptr};
  auto* process = new OpenerProcess(std::move(onFailed));
  if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
    delete process;
    return false;
  }
  return true;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
  DesktopOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace platform::ui
