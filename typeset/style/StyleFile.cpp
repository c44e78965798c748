// Writing and strictly reading the house-style file.
#include "typeset/style/StyleFile.h"

#include <optional>
#include <set>
#include <vector>

#include "model/HouseStyles.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "typeset/detail/StyleSettings.h"

namespace typeset {
namespace {

// Writes a house style as key=value lines under a version line, and reads such text back strictly.
// Both directions walk the same list from StyleSettingKeys, so a key added there is written and
// from then on also required when reading. The Reader checks the version first, since it decides
// which keys may be absent, then applies each line, and last looks for missing keys.
// ParseStyleFile hands over the results only when all of this succeeds.
constexpr std::string_view kMagic = "quillfern-style ";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// There is at least one line even for empty text, which lets Run read lines[0] unchecked.
// "a\r\nb\n" gives "a", "b" and a last empty line that ReadSetting skips. The views point into
// `text`.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Version 1 files predate dropCap and the title and heading fonts; version 2
// files predate the two fonts.
bool MayBeMissing(std::string_view key, int version) {
  // A key added in a later version needs an entry here, or CheckComplete refuses the older files
  // that lack it.
  if (key == "dropCap") return version == 1;
  if (key == "titleFont" || key == "headingFont") return version <= 2;
  return false;
}

// The parse in progress; `Fail` records the first message and ends it.
class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}

  bool Run(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (!ReadVersion(lines[0])) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (!ReadSetting(lines[i], i + 1)) return false;
    }
    return CheckComplete();
  }

  std::u16string name;
  HouseStyle style;

 private:
  bool Fail(std::string message, size_t line = 0) {
    if (error_ != nullptr) {
      const std::string where = "line " + platform::FormatInt(static_cast<int64_t>(line)) + ": ";
      *error_ = line == 0 ? std::move(message) : where + message;
    }
    return false;
  }

  bool ReadVersion(std::string_view line) {
    if (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    if (!line.starts_with(kMagic)) {
      return Fail("not an quillfern style file (the first line must be \"quillfern-style 1\")", 1);
    }
    const std::string_view rest = line.substr(kMagic.size());
    if (rest != "1" && rest != "2" && rest != "3") return Fail("unsupported style file version " + Quoted(rest), 1);
    version_ = rest[0] - '0';
    // Set before any setting is read, so a dropCap line in the file still replaces it.
    if (version_ == 1) style.dropCap = model::kDropCapOrnamental;
    return true;
  }

  bool ReadSetting(std::string_view line, size_t number) {
    // Nothing is trimmed here: a line holding only blanks is not empty and fails for lack of an
    // equals sign.
    if (line.empty()) return true;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail("expected key=value", number);
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // The set keeps views into the parsed text, which must therefore outlive the reader.
    if (!seen_.emplace(key).second) return Fail("repeated key " + Quoted(key), number);
    if (key == "name") {
      std::optional<std::u16string> decoded = detail::DecodeStyleText(value);
      if (!decoded || decoded->empty()) return Fail("bad value for \"name\"", number);
      name = std::move(*decoded);
      return true;
    }
    switch (detail::ApplyStyleSetting(key, value, style)) {
      case detail::SettingResult::kApplied: return true;
      case detail::SettingResult::kBadValue: return Fail("bad value for " + Quoted(key), number);
      case detail::SettingResult::kUnknownKey: break;
    }
    return Fail("unknown key " + Quoted(key), number);
  }

  bool CheckComplete() {
    if (!seen_.contains("name")) return Fail("missing key \"name\" (the file is incomplete)");
    for (std::string_view key : detail::StyleSettingKeys()) {
      if (!seen_.contains(key) && !MayBeMissing(key, version_)) {
        return Fail("missing key " + Quoted(key) + " (the file is incomplete)");
      }
    }
    // The id is derived from the name and not read from the file: the name "Plain" gives
    // "user:Plain".
    style.id = "user:" + platform::Utf16ToUtf8(name);
    return true;
  }

  std::string* error_;
  int version_ = 0;
  std::set<std::string_view, std::less<>> seen_;
};

}  // namespace

// The version written here must be one that ReadVersion accepts.
std::string WriteStyleFile(std::u16string_view displayName, const HouseStyle& style) {
  std::string text = "quillfern-style 3\nname=" + detail::EncodeStyleText(displayName) + "\n";
  for (std::string_view key : detail::StyleSettingKeys()) {
    text.append(key).append("=").append(detail::FormatStyleSetting(key, style)).append("\n");
  }
  return text;
}

// On failure `displayName` and `style` stay as they were, because the reader fills its own copies.
bool ParseStyleFile(std::string_view text, std::u16string& displayName, HouseStyle& style, std::string* error) {
  Reader reader(error);
  if (!reader.Run(text)) return false;
  displayName = std::move(reader.name);
  style = std::move(reader.style);
  return true;
}

}  // namespace typeset
