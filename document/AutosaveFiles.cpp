// Autosave names and their locks: the untitled autosave's owner, spare
// names, and the backups left behind by sessions that ended.
#include "document/AutosaveFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "document/DocumentLifecycle.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"

namespace fs = std::filesystem;

namespace document {
namespace {

// How many names the untitled autosave tries.
constexpr int kUntitledAutosaveNames = 8;

bool Exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool NameLeadsTo(const fs::path& path, const struct stat& file) {
  struct stat named {};
  return ::lstat(path.c_str(), &named) == 0 && named.st_ino == file.st_ino && named.st_dev == file.st_dev;
}

fs::path LockOf(const fs::path& file) { return PathWithSuffix(file, ".lock"); }

// Whether a backup a session left lies under the autosave name `file`.
bool HasLeftFiles(const fs::path& file) {
  if (Exists(file)) return true;
  for (int number = 1; number <= kSpareAutosaveNames; ++number) {
    if (Exists(SpareAutosaveName(file, number))) return true;
  }
  return false;
}

// The process's hold on the untitled autosave.
struct UntitledLock {
  std::mutex mutex;
  NameLock name;
  fs::path filePath;
};

UntitledLock& TheUntitledLock() {
  static UntitledLock lock;
  return lock;
}

}  // namespace

NameLock::NameLock(NameLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

NameLock& NameLock::operator=(NameLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

NameLock::Outcome NameLock::Take(const fs::path& path, int& error) {
  Release();
  // An instance ending removes its lock file while it holds it: a lock taken
  // on the file it removed is no lock, and the name is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      error = fd < 0 ? errno : EINVAL;
      if (fd >= 0) ::close(fd);
      return Outcome::kRefused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return Outcome::kBusy;
    }
    if (NameLeadsTo(path, info)) {
      fd_ = fd;
      path_ = path;
      return Outcome::kTaken;
    }
    ::close(fd);
  }
  return Outcome::kBusy;
}

void NameLock::Release() {
  if (fd_ < 0) return;
  // Someone may have removed the file and another instance locked a new one
  // under the name since: that one is left alone.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && NameLeadsTo(path_, info)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool IsNameLocked(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

fs::path SpareAutosaveName(const fs::path& autosave, int number) {
  std::string name = autosave.stem().string() + ".spare";
  if (number > 1) name += "-" + std::to_string(number);
  return autosave.parent_path() / (name + autosave.extension().string());
}

std::optional<SpareAutosave> TakeFreeSpareAutosave(const fs::path& autosave, int& error) {
  error = 0;
  for (int number = 1; number <= kSpareAutosaveNames; ++number) {
    SpareAutosave spare{SpareAutosaveName(autosave, number), {}};
    // A file there holds an earlier session's words or another instance's.
    if (Exists(spare.path)) continue;
    int refusal = 0;
    switch (spare.lock.Take(LockOf(spare.path), refusal)) {
      case NameLock::Outcome::kRefused: error = refusal; continue;
      case NameLock::Outcome::kBusy: continue;
      case NameLock::Outcome::kTaken: break;
    }
    // Written and left by an instance between the look and the lock.
    if (Exists(spare.path)) continue;
    return spare;
  }
  return std::nullopt;
}

std::optional<SpareAutosave> TakeSpareAutosave(const fs::path& spare) {
  SpareAutosave taken{spare, {}};
  int error = 0;
  if (taken.lock.Take(LockOf(spare), error) != NameLock::Outcome::kTaken) return std::nullopt;
  return taken;
}

std::vector<LeftAutosave> FindLeftAutosaves(const fs::path& autosave) {
  std::vector<LeftAutosave> left;
  const auto add = [&](const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return;
    const fs::file_time_type time = fs::last_write_time(file, error);
    left.push_back({file, error ? std::nullopt : std::optional(time)});
  };
  add(autosave);
  for (int number = 1; number <= kSpareAutosaveNames; ++number) {
    const fs::path spare = SpareAutosaveName(autosave, number);
    if (!IsNameLocked(LockOf(spare))) add(spare);
  }
  std::stable_sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) { return a.time > b.time; });
  return left;
}

fs::path GetUntitledAutosavePath() {
  fs::path base;
  try {
    base = platform::LocalAppDataFolder();
  } catch (const std::exception&) {
    return {};
  }
  if (base.empty()) return {};
  const fs::path folder = base / "Quillfern" / "autosave";

  UntitledLock& lock = TheUntitledLock();
  std::lock_guard guard(lock.mutex);
  if (lock.name.Held() && lock.filePath.parent_path() == folder) return lock.filePath;
  lock.name.Release();
  lock.filePath.clear();
  if (const std::string problem = platform::CreateFolders(base, fs::path("Quillfern") / "autosave", true);
      !problem.empty()) {
    platform::LogNotice("no autosave for untitled documents: " + problem);
    return {};
  }
  NameLock chosen;
  fs::path chosenFile;
  for (int number = 1; number <= kUntitledAutosaveNames; ++number) {
    std::string name = "Untitled";
    if (number > 1) name += "-" + std::to_string(number);
    const fs::path file = folder / (name + ".qfk.autosave");
    const bool left = HasLeftFiles(file);
    if (chosen.Held() && !left) continue;
    NameLock candidate;
    int error = 0;
    switch (candidate.Take(LockOf(file), error)) {
      case NameLock::Outcome::kRefused:
        // Anything but a plain file in place of a lock (a planted link above
        // all) is left alone, and the autosave moves to the next name.
        platform::LogNotice("the autosave lock \"" + platform::PathForDisplayUtf8(LockOf(file)) + "\" is refused: " +
                            (error == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(error))));
        continue;
      case NameLock::Outcome::kBusy: continue;  // another running instance owns this name
      case NameLock::Outcome::kTaken: break;
    }
    chosen = std::move(candidate);
    chosenFile = file;
    if (left) break;
  }
  if (!chosen.Held()) {
    platform::LogNotice("no autosave for untitled documents: every name in \"" + platform::PathForDisplayUtf8(folder) +
                        "\" is taken");
    return {};
  }
  lock.name = std::move(chosen);
  lock.filePath = chosenFile;
  return chosenFile;
}

void ReleaseUntitledAutosaveLock() {
  UntitledLock& lock = TheUntitledLock();
  std::lock_guard guard(lock.mutex);
  lock.name.Release();
  lock.filePath.clear();
}

}  // namespace document
