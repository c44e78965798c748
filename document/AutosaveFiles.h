// The names and locks of autosave files: the untitled autosave that one
// running instance owns, the spare names a document writes to while its
// usual autosave is kept as it was, and the backups sessions left behind.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace document {

// A lock on a name, held while the object holds it: an exclusive flock on
// the plain file at the name (made with mode 0600 when missing). Giving it up
// removes that file while still holding it, and only when the name still
// leads to the file locked, so no other instance's lock is ever removed.
class NameLock {
 public:
  enum class Outcome {
    kTaken,
    kBusy,     // another open of the file (another running instance) holds it
    kRefused,  // the name is no plain file (a link is never followed) or cannot be made
  };
  NameLock() = default;
  NameLock(NameLock&& other) noexcept;
  NameLock& operator=(NameLock&& other) noexcept;
  ~NameLock() { Release(); }

  // Gives up any lock held and takes the one at `path`; on kRefused `error`
  // holds the errno (ELOOP for a link, EINVAL for anything but a plain file).
  Outcome Take(const std::filesystem::path& path, int& error);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Whether another open of the lock file at `path` holds its lock now.
bool IsNameLocked(const std::filesystem::path& path);

// How many spare names a document tries beside its autosave.
inline constexpr int kSpareAutosaveNames = 9;
// "Novel.qfk.spare.autosave", "Novel.qfk.spare-2.autosave" and so on beside
// "Novel.qfk.autosave", `number` counted from 1.
std::filesystem::path SpareAutosaveName(const std::filesystem::path& autosave, int number);

// A spare name one document writes its autosaves to, locked (the name
// followed by ".lock") so that no other instance takes it or offers its file
// as a backup left behind.
struct SpareAutosave {
  std::filesystem::path path;
  NameLock lock;
  // The user was told that new backups go here since it was last emptied.
  bool announced = false;
};
// The first spare name beside `autosave` that holds no file and that no
// other instance has taken; nullopt when there is none, `error` then the
// errno of the last name that could not be locked (0 when all were taken).
std::optional<SpareAutosave> TakeFreeSpareAutosave(const std::filesystem::path& autosave, int& error);
// The spare `spare` itself, a backup a session left that a document goes on
// from; nullopt when another instance holds it.
std::optional<SpareAutosave> TakeSpareAutosave(const std::filesystem::path& spare);

// A backup left under an autosave name: the file itself or one of its
// spares, with its last-write time (none when it cannot be read).
struct LeftAutosave {
  std::filesystem::path path;
  std::optional<std::filesystem::file_time_type> time;
};
// The backups under `autosave` that exist and that no running instance is
// writing, newest first.
std::vector<LeftAutosave> FindLeftAutosaves(const std::filesystem::path& autosave);

// The never-saved document's autosave, "Untitled.qfk.autosave" in the
// "Quillfern/autosave" folder (mode 0700, created) of the local application
// data folder. Belongs to one running instance: the first call takes a lock
// beside the file for the life of the process. Names another live instance
// owns are passed over, as are locks that are not plain files (a symbolic
// link; logged), for "Untitled-2.qfk.autosave" and so on; of the names left,
// one whose backups an ended session left is taken before the first, so that
// start-up offers them. Empty when the folder cannot be found or used (a
// symbolic link in place of the autosave folder is neither followed nor
// changed; logged) or every name is taken (logged).
std::filesystem::path GetUntitledAutosavePath();
// Gives up the lock and removes its file (at exit, and in tests that play a
// second instance). A lock file left by a crash holds no lock; the next
// instance takes it.
void ReleaseUntitledAutosaveLock();

}  // namespace document
