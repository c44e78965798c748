// User folders from HOME, the XDG variables and user-dirs.dirs.
#include "platform/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/TextConvert.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// An environment variable that names an absolute path, else nothing.
std::optional<fs::path> AbsoluteFromEnvironment(const char* name) {
  const std::optional<std::string> value = GetVariable(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// Removes `prefix` from the front of `text` when it is there; otherwise `text` stays as it was, so
// alternatives can be tried one after another.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or an
// absolute path in the quotes, with backslash escapes as the shell reads them.
std::optional<fs::path> ParseDocumentsLine(std::string_view line, const fs::path& home) {
  SkipBlanks(line);
  if (!Consume(line, "XDG_DOCUMENTS_DIR")) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "=")) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "\"")) return std::nullopt;

  // The slash after the variable is left in `line`, so the next check can tell "$HOME/x" from
  // "$HOMEX/x", which is refused. A bare "$HOME" must be followed directly by the closing quote.
  const bool underHome = Consume(line, "$HOME") || Consume(line, "${HOME}");
  if (underHome ? !(line.starts_with('/') || line.starts_with('"')) : !line.starts_with('/')) {
    return std::nullopt;
  }
  std::string value;
  for (std::size_t i = 0;; ++i) {
    if (i >= line.size()) return std::nullopt;  // no closing quote
    if (line[i] == '"') break;
    // A backslash is dropped and the character after it is taken literally, so an escaped quote
    // does not end the value.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value.push_back(line[i]);
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  // The loop above strips trailing slashes but keeps a lone "/", so the root folder stays a valid
  // absolute value.
  if (!underHome) return fs::path(value);
  while (!value.empty() && value.front() == '/') value.erase(0, 1);
  // Leading slashes had to go first: joining `home` with "/Documents" would discard `home`,
  // because an absolute right-hand side replaces the left. "$HOME/" leaves nothing and means the
  // home folder itself.
  return value.empty() ? home : home / value;
}

std::optional<fs::path> DocumentsFromUserDirs(const fs::path& home) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadFileBytes(RoamingAppDataFolder() / "user-dirs.dirs", 64 * 1024);
  } catch (const std::system_error&) {
    // A file that cannot be read counts as one without an assignment, and DocumentsFolder falls
    // back to its default.
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<fs::path> found;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the text, and `start` passes
    // the end and stops the loop.
    if (end == std::string_view::npos) end = text.size();
    // A later valid line replaces an earlier one, while a line that does not parse leaves the
    // earlier result in place.
    if (auto path = ParseDocumentsLine(text.substr(start, end - start), home)) found = std::move(path);
    start = end + 1;
  }
  return found;
}

}  // namespace

fs::path HomeFolder() {
  if (const std::optional<std::string> home = GetVariable("HOME"); home && !home->empty()) return fs::path(*home);

  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system states no limit, so a fixed size stands in.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked. The
  // strings of `entry` lie in `buffer`, which must live until the path has been built from them.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && *result->pw_dir != '\0') {
    return fs::path(result->pw_dir);
  }
  throw std::runtime_error("the home folder is unknown: HOME is not set and the user has no password entry");
}

fs::path ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

fs::path DocumentsFolder() {
  const fs::path home = HomeFolder();
  if (auto documents = DocumentsFromUserDirs(home)) return *documents;
  return home / "Documents";
}

fs::path LocalAppDataFolder() {
  if (auto path = AbsoluteFromEnvironment("XDG_DATA_HOME")) return *path;
  return HomeFolder() / ".local" / "share";
}

fs::path RoamingAppDataFolder() {
  if (auto path = AbsoluteFromEnvironment("XDG_CONFIG_HOME")) return *path;
  return HomeFolder() / ".config";
}

fs::path TempFolder() {
  if (auto path = AbsoluteFromEnvironment("TMPDIR")) return *path;
  return "/tmp";
}

std::string CreateFolders(const fs::path& base, const fs::path& below, bool privateFolder) {
  std::error_code error;
  // The error is not looked at, because the open below fails with its own reason if the folder is
  // still missing.
  fs::create_directories(base, error);
  int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return "\"" + PathForDisplayUtf8(base) + "\" cannot be opened: " + std::strerror(errno);
  fs::path reached = base;
  for (auto part = below.begin(); part != below.end(); ++part) {
    if (part->empty()) continue;
    reached /= *part;
    // Each part is made and opened relative to the descriptor of its parent, so renaming or
    // replacing a folder higher up meanwhile cannot redirect the walk. An existing folder makes
    // mkdirat fail with EEXIST, which is fine as long as openat succeeds.
    const bool created = ::mkdirat(folder, part->c_str(), 0700) == 0;
    // Saved at once, since openat and close may overwrite errno.
    const int mkdirError = errno;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (privateFolder ? O_NOFOLLOW : 0);
    const int next = ::openat(folder, part->c_str(), flags);
    const int openError = errno;
    ::close(folder);
    if (next < 0) {
      struct stat info {};
      // The path is looked at again only to choose a clearer message; the refusal itself came from
      // openat.
      if (::lstat(reached.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return "\"" + PathForDisplayUtf8(reached) + "\" is a symbolic link";
      }
      // A real mkdirat failure explains more than the openat failure that follows it: in a folder
      // without write permission it gives "Permission denied" rather than "No such file or
      // directory". After EEXIST or a successful mkdirat, the openat error is the reason.
      return "\"" + PathForDisplayUtf8(reached) + "\" cannot be created: " +
             std::strerror(!created && mkdirError != EEXIST ? mkdirError : openError);
    }
    folder = next;
    const bool last = std::next(part) == below.end();
    // The umask can take bits away from the mode given to mkdirat, so a new folder is set again
    // through its descriptor. Existing folders on the way keep their mode.
    if ((created || (privateFolder && last)) && ::fchmod(folder, 0700) != 0) {
      const int chmodError = errno;
      ::close(folder);
      return "\"" + PathForDisplayUtf8(reached) + "\" cannot be made private: " + std::strerror(chmodError);
    }
  }
  ::close(folder);
  return {};
}

}  // namespace platform
