// Reading and writing script files.
#include "script/ScriptFile.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/KeptFiles.h"
#include "platform/TextConvert.h"
#include "script/ScriptLexer.h"

namespace script {

// Moves script text between UTF-8 files and the UTF-16 strings the program works on. Reading
// converts the bytes, strips a leading byte-order mark and remembers that it was there, so that
// writing can put it back. A caller about to overwrite a file first asks
// KeepScriptFileBeforeWriting, which has the old file kept aside when reading and rewriting it
// would lose part of it.
std::u16string DecodeScriptBytes(std::string_view bytes) {
  return std::u16string(StripScriptByteOrderMark(platform::Utf8ToUtf16(bytes)));
}

std::optional<ScriptFileText> ReadScriptFile(const std::filesystem::path& path) {
  try {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(path, kMaxScriptFileBytes);
    const std::u16string text =
        platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const std::u16string_view unmarked = StripScriptByteOrderMark(text);
    // `unmarked` is a view into `text`, so it is copied out here; a shorter view means that a mark
    // was dropped.
    return ScriptFileText{std::u16string(unmarked), unmarked.size() != text.size()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::u16string> LoadScriptFile(const std::filesystem::path& path) {
  std::optional<ScriptFileText> file = ReadScriptFile(path);
  if (!file) return std::nullopt;
  return std::move(file->text);
}

void WriteScriptFile(const std::filesystem::path& path, const ScriptFileText& file) {
  platform::WriteFileAtomically(path, (file.byteOrderMark ? "\xEF\xBB\xBF" : "") + platform::Utf16ToUtf8(file.text));
}

bool KeepScriptFileBeforeWriting(const std::filesystem::path& path, std::string_view what) {
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(path, kMaxScriptFileBytes);
  } catch (const std::system_error& failure) {
    // A missing file has nothing to lose, so writing may go ahead.
    if (failure.code() == std::errc::no_such_file_or_directory) return true;
    return platform::KeepFileBeside(path, platform::KeepReason::kUnreadable, what, failure.what());
  }
  // The raw bytes are tested, since the conversion would hide the bad ones behind U+FFFD.
  if (!platform::IsValidUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
    return platform::KeepFileBeside(path, platform::KeepReason::kUnreadable, what, "it holds bytes that are not UTF-8");
  }
  // The editor ends its text at a NUL byte, so what follows one would not
  // be written back.
  if (std::find(bytes.begin(), bytes.end(), uint8_t{0}) == bytes.end()) return true;
  return platform::KeepFileBeside(path, platform::KeepReason::kHoldsMore, what,
                                  "it holds a NUL byte, where the editor's text ends");
}

}  // namespace script
