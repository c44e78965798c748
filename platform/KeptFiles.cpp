// Copies of the user's files kept beside them, and what the user is told.
#include "platform/KeptFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"

namespace platform {
namespace {

// Far more than a person keeps; past it the folder is not the user's own.
constexpr int kMaxKeptNames = 1000;

// One thing to tell the user: a file kept (its kept name given) or one that
// could not be.
struct Notice {
  std::u16string sentence;
  std::u16string keptName;
};

struct Notices {
  std::mutex mutex;
  std::vector<Notice> pending;
  std::set<std::string> failures;  // said once each: the file and the reason
};

std::atomic<const AtomicFileOps*> keptCopyOps{nullptr};

Notices& NoticeQueue() {
  static Notices notices;
  return notices;
}

std::string_view Word(KeepReason reason) { return reason == KeepReason::kUnreadable ? "unreadable" : "earlier"; }

std::string_view Finding(KeepReason reason) {
  return reason == KeepReason::kUnreadable ? "could not be read" : "holds more than the program writes back";
}

std::filesystem::path KeptName(const std::filesystem::path& file, KeepReason reason, int number) {
  std::string name = file.stem().string() + "." + std::string(Word(reason));
  if (number > 1) name += "-" + std::to_string(number);
  return file.parent_path() / (name + file.extension().string());
}

bool HoldsBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return false;
  if (std::filesystem::file_size(file, error) != bytes.size() || error) return false;
  try {
    return std::ranges::equal(ReadFileBytes(file, bytes.size()), bytes);
  } catch (const std::system_error&) {
    return false;
  }
}

// The name the copy of `bytes` went to, or the earlier copy of the same
// bytes (then `copied` stays false). Throws std::system_error when it cannot
// be kept.
std::filesystem::path CopyBeside(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, mode_t mode,
                                 KeepReason reason, bool& copied) {
  // The copy is as private as the file: a server list may hold keys.
  const AtomicWriteOptions options{
      .mode = mode, .keepExistingMode = false, .followLinks = false, .ops = keptCopyOps.load()};
  for (int number = 1; number <= kMaxKeptNames; ++number) {
    const std::filesystem::path kept = KeptName(file, reason, number);
    std::error_code error;
    if (std::filesystem::symlink_status(kept, error).type() != std::filesystem::file_type::not_found) {
      if (HoldsBytes(kept, bytes)) return kept;
      continue;
    }
    WriteFileAtomically(kept, bytes, options);
    copied = true;
    return kept;
  }
  throw std::system_error(EEXIST, std::generic_category(),
                          "every name from \"" + PathForDisplayUtf8(KeptName(file, reason, 1).filename()) + "\" to \"" +
                              PathForDisplayUtf8(KeptName(file, reason, kMaxKeptNames).filename()) + "\" is taken");
}

std::u16string Sentence(std::string_view what) {
  std::u16string text = Utf8ToUtf16(what);
  if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
  return text;
}

void Enqueue(Notice notice) {
  Notices& notices = NoticeQueue();
  std::lock_guard lock(notices.mutex);
  notices.pending.push_back(std::move(notice));
}

// Keeps the file at `path`, or `asRead` (what it held when read) when given.
bool Keep(const std::filesystem::path& path, const std::vector<std::uint8_t>* asRead, KeepReason reason,
          std::string_view what, std::string_view why, std::string* error) {
  const std::string found = std::string(what) + " \"" + PathForDisplayUtf8(path) + "\" " + std::string(Finding(reason));
  const std::u16string said = Sentence(what) + u" " + Utf8ToUtf16(Finding(reason));
  try {
    const std::filesystem::path file = ResolveWriteTarget(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
      if (errno == ENOENT) return true;
      throw std::system_error(errno, std::generic_category(), "reading \"" + PathForDisplayUtf8(file) + "\" failed");
    }
    // A file larger than this is no settings file of the program's; it is
    // left alone rather than held in memory whole.
    const std::vector<std::uint8_t> now = asRead ? std::vector<std::uint8_t>() : ReadFileBytes(file, kDefaultReadLimit);
    bool copied = false;
    const std::filesystem::path kept =
        CopyBeside(file, asRead ? *asRead : now, static_cast<mode_t>(info.st_mode & 0777), reason, copied);
    if (copied) {
      LogNotice(found + " (" + std::string(why) + "); it is kept as \"" + PathForDisplayUtf8(kept) + "\"");
      const std::u16string name = PathForDisplay(kept.filename());
      Enqueue({said + u"; it is kept as \"" + name + u"\".", name});
    }
    return true;
  } catch (const std::exception& failure) {
    const std::string because = failure.what();
    if (error) *error = found + " and cannot be kept beside itself (" + because + "), so it is not written over";
    {
      Notices& notices = NoticeQueue();
      std::lock_guard lock(notices.mutex);
      if (!notices.failures.insert(PathForDisplayUtf8(path) + "\n" + std::string(Word(reason))).second) return false;
    }
    LogNotice(found + " (" + std::string(why) + ") and cannot be kept beside itself (" + because +
              "); it is not written over");
    Enqueue({said + u" and cannot be kept beside itself, so it is not written over.", {}});
    return false;
  }
}

}  // namespace

bool KeepFileBeside(const std::filesystem::path& path, KeepReason reason, std::string_view what,
                    std::string_view why, std::string* error) {
  return Keep(path, nullptr, reason, what, why, error);
}

bool KeepReadBytesBeside(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, KeepReason reason,
                         std::string_view what, std::string_view why, std::string* error) {
  return Keep(path, &bytes, reason, what, why, error);
}

void QueueFileNotice(std::u16string sentence) { Enqueue({std::move(sentence), {}}); }

void SetKeptCopyOps(const AtomicFileOps* ops) { keptCopyOps.store(ops); }

std::u16string TakeKeptFileNotices() {
  Notices& notices = NoticeQueue();
  std::vector<Notice> pending;
  {
    std::lock_guard lock(notices.mutex);
    pending = std::exchange(notices.pending, {});
  }
  // Several kept files (all of them at start, say) are named in one short
  // line, so that the status line shows every name.
  std::u16string kept;
  std::size_t keptCount = 0;
  for (const Notice& notice : pending) {
    if (notice.keptName.empty()) continue;
    kept += (keptCount++ == 0 ? u"Files kept as they were: \"" : u", \"") + notice.keptName + u"\"";
  }
  std::u16string text = keptCount > 1 ? kept + u"." : std::u16string();
  for (const Notice& notice : pending) {
    if (keptCount > 1 && !notice.keptName.empty()) continue;
    if (!text.empty()) text += u' ';
    text += notice.sentence;
  }
  return text;
}

}  // namespace platform
