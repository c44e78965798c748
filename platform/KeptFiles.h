// Keeping a user's file beside itself before the program writes over it: a
// file that could not be read whole, or that holds more than the program
// writes back, stays under a name of its own, and the user is told once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AtomicFileOps;

// Why a file is kept, and the word its kept name carries.
enum class KeepReason {
  kUnreadable,  // it could not be read whole: "<stem>.unreadable<ext>"
  kHoldsMore,   // it holds more than the program writes back: "<stem>.earlier<ext>"
};

// Keeps a copy of the file at `path` (a link there is followed to its file)
// beside it, under the first free name of "<stem>.<word><ext>",
// "<stem>.<word>-2<ext>", "<stem>.<word>-3<ext>" and so on, with the file's
// permissions, so that writing a new file at `path` loses nothing. When one
// of those names already holds the same bytes the file was kept before:
// nothing is copied and nothing said. Otherwise the copy is logged and a
// notice for the status line queued (TakeKeptFileNotices); `what` names the
// file for the user ("the prompt library") and `why` says what was found.
// False when the file cannot be kept, said the same way once per file and
// reason, with `error` (when given) saying why: the caller must then not
// write over it. A missing file needs no keeping: true.
bool KeepFileBeside(const std::filesystem::path& path, KeepReason reason, std::string_view what,
                    std::string_view why, std::string* error = nullptr);

// KeepFileBeside for `bytes`, what the file at `path` held when the program
// read it, in place of what it holds now: for a file the program has written
// since. The copy takes the file's permissions; a file gone since needs no
// keeping.
bool KeepReadBytesBeside(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, KeepReason reason,
                         std::string_view what, std::string_view why, std::string* error = nullptr);

// Queues `sentence` for the status line beside the kept-file notices: for
// what the user must know about where their words go meanwhile.
void QueueFileNotice(std::u16string sentence);

// The file calls kept copies are written with; null (the default) means the
// system's. Tests make a copy fail through it.
void SetKeptCopyOps(const AtomicFileOps* ops);

// The status-line notices queued since the last call, joined by a blank
// (several kept files are named in one line: "Files kept as they were:
// "a.unreadable.json", "b.earlier.json"."); empty when there are none. Safe
// on any thread.
std::u16string TakeKeptFileNotices();

}  // namespace platform
