// The INI settings file: escaping, parsing, formatting and the value store.
#include "platform/SettingsStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/KeptFiles.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace platform {
namespace {

// 16 << 20 is 16,777,216 bytes. Load and Save both read with this limit, and Save also measures
// its finished text against it, so the two must keep sharing one constant.
constexpr std::size_t kMaxFileBytes = 16 << 20;

// "16,777,216 bytes": an exact count with its thousands grouped.
std::string GroupedBytes(std::size_t count) {
  std::string digits = std::to_string(count);
  // Commas go in from the right, so the positions still to be visited do not shift: "16777216"
  // becomes "16777,216" at 8, then "16,777,216" at 5, and the loop stops at 2.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits + " bytes";
}

// Where a piece of text goes in a line decides which characters would be
// misread there.
enum class Role { Section, Name, Value };

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Folds A to Z and nothing else, whatever the locale, so "Width" matches "WIDTH" while accented
// letters in different case stay different names.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Makes the key for ParseText's per-section value index. It must fold exactly as SameName does, or
// a long section would match names differently from a short one.
std::u16string Folded(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldAscii(c);
  return folded;
}

// Compares in place without building folded copies; names of different length are unequal.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// Writes the highest digit first: with two digits the shifts are 4 and 0, so 0x1F gives "1F". Bits
// above the digits asked for are dropped, so the caller picks a width that holds the value.
void AppendHex(std::u16string& out, unsigned value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos`, or answers -1.
long ReadHex(std::u16string_view text, std::size_t pos, int digits) {
  // Needs `pos` to be at most text.size(), since the subtraction is unsigned. Unescape meets this
  // by passing the index just after a character it has already found.
  if (text.size() - pos < static_cast<std::size_t>(digits)) return -1;
  long value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = HexDigit(text[pos + i]);
    if (digit < 0) return -1;
    // Four digits reach at most 0xFFFF, so a value read can neither overflow nor be taken for the
    // -1 of a failure.
    value = value * 16 + digit;
  }
  return value;
}

// A name ends at its first bare '=', so that mark is escaped anywhere in it, while ';', '#' and
// '[' matter only as the first character of a line. A value needs none of this: it follows the '='
// that split the line, and ReadLine looks for no further one.
bool IsMisread(char16_t c, std::size_t index, Role role) {
  switch (role) {
    case Role::Section: return c == u']';
    case Role::Name: return c == u'=' || (index == 0 && (c == u';' || c == u'#' || c == u'['));
    case Role::Value: return false;
  }
  return false;
}

// Turns text into a form that ReadLine and Unescape read back unchanged. A name "a=b" becomes
// "a\=b", and a value " x" becomes "\x20x".
std::u16string Escape(std::u16string_view text, Role role) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      out += u"\\u";
      AppendHex(out, c, 4);
    } else if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < 0x20 || c == 0x7F || (c == u' ' && (i == 0 || i + 1 == text.size()))) {
      // Line trimming would eat an edge space; control characters would make
      // the file hard to read.
      out += u"\\x";
      // Two digits are enough, as the characters that get here are control characters, 0x7F or a
      // space: an edge space is written as \x20.
      AppendHex(out, c, 2);
    } else {
      if (IsMisread(c, i, role)) out.push_back(u'\\');
      out.push_back(c);
    }
  }
  return out;
}

// Undoes Escape, and also takes hand-written escapes it does not know as the character itself. A
// backslash at the very end or bad hex digits give nullopt, which makes ReadLine call the whole
// line damaged.
std::optional<std::u16string> Unescape(std::u16string_view raw) {
  std::u16string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'\\') {
      out.push_back(raw[i]);
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    // The escaped character stands for itself unless a case below replaces it; this is how "\=",
    // "\]" and "\\" are read.
    long code = raw[i];
    switch (raw[i]) {
      case u'n': code = u'\n'; break;
      case u'r': code = u'\r'; break;
      case u't': code = u'\t'; break;
      // The digits are read before the index moves. Adding 2 leaves it on the last digit and the
      // loop steps past it: in "\x41b" the next character read is 'b'. After a failed read the
      // index may lie past the end, but the check below returns before it is used.
      case u'x': code = ReadHex(raw, i + 1, 2), i += 2; break;
      case u'u': code = ReadHex(raw, i + 1, 4), i += 4; break;
      default: break;
    }
    if (code < 0) return std::nullopt;
    out.push_back(static_cast<char16_t>(code));
  }
  return out;
}

// The first `c` at or after `from` that is not escaped.
std::size_t FindUnescaped(std::u16string_view text, char16_t c, std::size_t from = 0) {
  // A backslash takes the next character out of the search, so in "a\=b=c" the '=' found is the
  // one at index 4. `from` must not point into the middle of an escape.
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
    } else if (text[i] == c) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// '\r' counts as blank because lines are split at '\n' alone, so a file with CRLF line ends reads
// the same as one with LF.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view TrimLeft(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Widens each char on its own, which is right for ASCII only; WriteInt passes it the digits and
// sign of a formatted integer.
std::u16string AsciiToUtf16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A value's text as an integer, read as a 32-bit word (so "4294967295" is
// -1, as a DWORD reads); nothing when it is not a decimal integer in range.
std::optional<int> IntFromText(std::u16string_view text) {
  if (text.empty() || text.size() > 24) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    // Checked before the cast, which keeps only the low byte: U+0131 would otherwise turn into
    // 0x31, the digit '1'.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  long long number = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  // from_chars stops at the first character that is no digit, so the end must be compared as well:
  // "12px" parses as 12 but is refused here.
  if (error != std::errc{} || end != ascii.data() + ascii.size()) return std::nullopt;
  if (number < INT_MIN || number > static_cast<long long>(UINT_MAX)) return std::nullopt;
  // Going through unsigned maps the upper half of the range onto negative numbers: 4294967295
  // becomes -1, while -5 becomes 4294967291 and then -5 again.
  return static_cast<int>(static_cast<unsigned>(number));
}

// Reads two hex digits a byte in either case, so "0aFF" gives 0x0A and 0xFF. Empty text is a valid
// value of no bytes, distinct from the nullopt for an odd length or a character that is not hex.
std::optional<std::vector<std::uint8_t>> BytesFromText(std::u16string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const long byte = ReadHex(text, i, 2);
    if (byte < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return bytes;
}

// One line of the file as Load reads it.
struct LineRead {
  enum Kind {
    kSkipped,    // blank or a comment
    kHeader,     // a good section header: `name`
    kBadHeader,  // a damaged one: values up to the next good header are skipped
    kValue,      // `name` and `value`
    kDamaged,    // anything else
  };
  Kind kind = kSkipped;
  std::u16string name;
  std::u16string value;
};

// ParseText, MergedText and HoldsLine all read lines through here, so loading, saving and looking
// for a line agree on what each one means. The line comes without its '\n' and, on the first line
// of a file, without the byte order mark.
LineRead ReadLine(std::u16string_view line) {
  line = TrimRight(TrimLeft(line));
  if (line.empty() || line.front() == u';' || line.front() == u'#') return {};
  if (line.front() == u'[') {
    const std::size_t close = FindUnescaped(line, u']', 1);
    if (close == std::u16string_view::npos) return {LineRead::kBadHeader, {}, {}};
    // Only blanks or a comment may follow the bracket: "[Main] ; note" is a good header, "[Main]x"
    // a damaged one.
    const std::u16string_view rest = TrimLeft(line.substr(close + 1));
    if (!rest.empty() && rest.front() != u';' && rest.front() != u'#') return {LineRead::kBadHeader, {}, {}};
    // The name is taken as it stands between the brackets, without trimming, so "[ Main ]" names
    // another section than "[Main]".
    auto name = Unescape(line.substr(1, close - 1));
    if (!name) return {LineRead::kBadHeader, {}, {}};
    return {LineRead::kHeader, std::move(*name), {}};
  }
  // The first unescaped '=' splits the line, so "path=a=b" has the value "a=b".
  const std::size_t equals = FindUnescaped(line, u'=');
  if (equals == std::u16string_view::npos) return {LineRead::kDamaged, {}, {}};
  // Blanks around the '=' are trimmed before unescaping. In the other order a space written as
  // \x20 would already be a plain space and be trimmed away.
  auto name = Unescape(TrimRight(line.substr(0, equals)));
  auto value = Unescape(TrimLeft(line.substr(equals + 1)));
  if (!name || !value) return {LineRead::kDamaged, {}, {}};
  return {LineRead::kValue, std::move(*name), std::move(*value)};
}

void CreateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  // mkdir makes one level at a time, so each prefix of the path is tried from the top. A level
  // that exists is no error, and one that mkdir refuses for another reason still passes if it is a
  // folder already. An empty path does nothing.
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST && !std::filesystem::is_directory(partial)) {
      throw std::system_error(errno, std::generic_category(),
                              "creating the folder \"" + PathForDisplayUtf8(partial) + "\" failed");
    }
  }
}

// The view borrows the vector's bytes, so the vector must outlive it and stay unchanged meanwhile.
std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether `text` holds a line of exactly `bytes` in the section `section`.
bool HoldsLine(std::string_view text, std::u16string_view section, std::string_view bytes) {
  bool inSection = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // The raw bytes are compared, not the parsed value, because MergedText hands over the line
    // exactly as it stood in the file.
    if (inSection && line == bytes) return true;
    if (start == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const LineRead read = ReadLine(Utf8ToUtf16(line));
    // A second header of the same name opens the section again, as it does in ParseText.
    if (read.kind == LineRead::kHeader) inSection = SameName(read.name, section);
    if (read.kind == LineRead::kBadHeader) inSection = false;
    start = end + 1;
  }
  return false;
}

// The sections read so far, found by name without regard to ASCII case: a
// set of their indexes, each hashed and compared through the section's name,
// so that an index costs a small node and no copy of the name.
template <typename Sections>
struct SectionNameHash {
  using is_transparent = void;
  // Points at the vector itself and not at its elements, so it stays good when the vector grows
  // and moves them. The vector must outlive the set.
  const Sections* sections;
  std::size_t operator()(std::u16string_view name) const noexcept {
    std::size_t hash = 14695981039346656037ull;
    // Each character is folded before it is mixed in, so names that SameName calls equal get equal
    // hashes, which the set relies on.
    for (char16_t c : name) hash = (hash ^ FoldAscii(c)) * 1099511628211ull;
    return hash;
  }
  // Hashes an index by its section's name, so a lookup by name lands in the same bucket. The
  // section must be in the vector before its index is inserted.
  std::size_t operator()(std::size_t index) const noexcept { return (*this)((*sections)[index].name); }
};

// With is_transparent in both this and the hash, find() takes a plain name without a section
// having to be made for it. The Name overloads bring an index and a name to the same type for
// comparing.
template <typename Sections>
struct SectionNameEqual {
  using is_transparent = void;
  const Sections* sections;
  std::u16string_view Name(std::size_t index) const { return (*sections)[index].name; }
  std::u16string_view Name(std::u16string_view name) const { return name; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return SameName(Name(a), Name(b));
  }
};

template <typename Sections>
using SectionSet = std::unordered_set<std::size_t, SectionNameHash<Sections>, SectionNameEqual<Sections>>;

}  // namespace

std::filesystem::path DefaultSettingsPath() { return RoamingAppDataFolder() / "Corvantique" / "Quillfern.ini"; }

// Reads nothing from the disk. Until Load runs the store is empty and no file bytes are held.
SettingsStore::SettingsStore(std::filesystem::path path) : path_(std::move(path)) {}

// Whatever an earlier Load left in unread_ and loaded_ is dropped first, since Save decides from
// these two whether and from what to make a copy. A missing file leaves `bytes` empty, which
// parses to no sections.
bool SettingsStore::Load() {
  std::vector<std::uint8_t> bytes;
  unread_.reset();
  loaded_.reset();
  try {
    bytes = ReadFileBytes(path_, kMaxFileBytes);
    // A copy, since `bytes` is parsed below. It is set only once the whole read succeeded, so a
    // missing or unread file leaves it without a value.
    loaded_ = bytes;
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::no_such_file_or_directory) {
      lastError_ = error.what();
      // A save would write over settings never read.
      unread_ = lastError_;
      // The answer can be ignored: if the copy fails, unread_ stays set and Save tries again
      // before it writes. lastError_ is not passed, so it still tells why the read failed.
      KeepUnreadFile(nullptr);
      return false;
    }
  }
  // Lines that cannot be read stay in the file: a save writes over only the
  // lines of the values it writes, and keeps the file first when one of
  // those cannot be read.
  sections_ = ParseText(AsText(bytes));
  pending_.clear();
  deletedSections_.clear();
  lastError_.clear();
  return true;
}

// unread_ is both the reason and the mark that a copy is owed. It is cleared only after the copy
// succeeds, so later saves neither skip a failed copy nor repeat a good one.
bool SettingsStore::KeepUnreadFile(std::string* error) {
  if (!unread_) return true;
  if (!KeepFileBeside(path_, KeepReason::kUnreadable, "the settings file", *unread_, error)) return false;
  unread_.reset();
  return true;
}

bool SettingsStore::KeepBeforeWritingOver(const Unreadable& unreadable) {
  // Dereferences loaded_, so the test of loaded_ below has to come before all_of.
  const auto loadedHolds = [this](const std::pair<std::u16string, std::string>& line) {
    return HoldsLine(AsText(*loaded_), line.first, line.second);
  };
  // A bad line that Load already saw is kept from the loaded bytes. If even one was put into the
  // file after Load, those bytes lack it, and the file as it stands on disk is copied instead.
  if (loaded_ && std::ranges::all_of(unreadable.lines, loadedHolds)) {
    return KeepReadBytesBeside(path_, *loaded_, KeepReason::kUnreadable, "the settings file", unreadable.why,
                               &lastError_);
  }
  return KeepFileBeside(path_, KeepReason::kUnreadable, "the settings file", unreadable.why, &lastError_);
}

// Rehearses the merge a save would do, against the loaded bytes, only to learn which unreadable
// lines it would replace. The values stay marked for the real save.
bool SettingsStore::KeepIfWritingOverUnreadable() {
  if (!loaded_) return true;
  Unreadable unreadable;
  MergedText(AsText(*loaded_), unreadable);
  return unreadable.lines.empty() || KeepBeforeWritingOver(unreadable);
}

bool SettingsStore::Save() {
  // Must succeed before anything else: if Load could not read the file and no copy can be made,
  // writing would destroy its only content.
  if (!KeepUnreadFile(&lastError_)) return false;
  try {
    // What the file holds now: lines changed by hand since Load, comments and
    // values the program does not know all stay.
    std::vector<std::uint8_t> bytes;
    bool readNow = true;
    try {
      bytes = ReadFileBytes(path_, kMaxFileBytes);
    } catch (const std::system_error& error) {
      // With no file there, `bytes` stays empty and the merge below starts a new one.
      if (error.code() != std::errc::no_such_file_or_directory && error.code() != std::errc::not_a_directory) {
        // A file that cannot be read now is kept, and every setting written.
        if (!KeepFileBeside(path_, KeepReason::kUnreadable, "the settings file", error.what(), &lastError_)) {
          return false;
        }
        readNow = false;
      }
    }
    Unreadable unreadable;
    // Merging needs the present lines. Without them the marked values alone would make a file
    // lacking all the others, so the whole store is written instead.
    const std::string text = readNow ? MergedText(AsText(bytes), unreadable) : FormatText();
    // Load refuses a larger file, so writing it would lose every setting.
    if (text.size() > kMaxFileBytes) {
      lastError_ = "the settings would take " + GroupedBytes(text.size()) + ", more than the " +
                   GroupedBytes(kMaxFileBytes) + " a settings file may hold; they were not saved";
      return false;
    }
    // Comes after the merge, which is what finds these lines, and before the write, which removes
    // them from the file.
    if (!unreadable.lines.empty() && !KeepBeforeWritingOver(unreadable)) return false;
    CreateFolders(path_.parent_path());
    WriteFileAtomically(path_, text, kPrivateLinkedFileOptions);
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return false;
  }
  // The marks go only after the write has succeeded, so a failed save can be tried again. loaded_
  // is left alone: it goes on holding what Load read, not what was just written.
  pending_.clear();
  deletedSections_.clear();
  lastError_.clear();
  return true;
}

bool SettingsStore::Flush() { return !IsDirty() || Save(); }

// The loaded bytes are dropped because the values in memory no longer come from them. unread_
// stays, so a copy still owed for the file on disk is made by the next save.
void SettingsStore::LoadText(std::string_view text) {
  loaded_.reset();
  sections_ = ParseText(text);
  pending_.clear();
  deletedSections_.clear();
}

std::vector<SettingsStore::Section> SettingsStore::ParseText(std::string_view text) {
  // Left in place, the byte order mark would stand before the '[' of a header on the first line,
  // and that line would not be read as a header.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Section> sections;
  // Where each section already is, by name, so a file of many names parses
  // in linear time. A section's values are searched in turn while it has few
  // (most have one or two, and a million sections must not pay for a
  // million indexes); one that grows past that gets an index of its own.
  constexpr std::size_t kIndexedFrom = 16;
  SectionSet<std::vector<Section>> sectionAt(0, SectionNameHash<std::vector<Section>>{&sections},
                                             SectionNameEqual<std::vector<Section>>{&sections});
  std::unordered_map<std::size_t, std::unordered_map<std::u16string, std::size_t>> valueAt;
  // The pointer given back leads into the section's vector and is good only until a value is added
  // there.
  const auto findValue = [&](std::size_t section, std::u16string_view name) -> Value* {
    std::vector<Value>& values = sections[section].values;
    if (values.size() < kIndexedFrom) {
      const auto found = std::ranges::find_if(values, [&](const Value& v) { return SameName(v.name, name); });
      return found == values.end() ? nullptr : &*found;
    }
    auto& index = valueAt[section];
    // index.size() is the number of values already indexed, because names within a section are
    // unique here and each adds one entry. At 16 values the first lookup indexes 0 to 15; once a
    // 17th is added, the next lookup indexes only number 16.
    for (std::size_t i = index.size(); i < values.size(); ++i) index.emplace(Folded(values[i].name), i);
    const auto found = index.find(Folded(name));
    return found == index.end() ? nullptr : &values[found->second];
  };
  // npos while no good section header has been read: values there are skipped.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t current = kNone;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    LineRead line = ReadLine(Utf8ToUtf16(text.substr(start, end - start)));
    start = end + 1;
    switch (line.kind) {
      case LineRead::kSkipped: break;
      case LineRead::kHeader:
        if (const auto known = sectionAt.find(std::u16string_view(line.name)); known != sectionAt.end()) {
          // A repeated header goes on with the section already read, so its values join the
          // earlier ones.
          current = *known;
        } else {
          current = sections.size();
          sections.push_back({std::move(line.name), {}});
          // Has to follow the push_back, since inserting the index hashes the name of the section
          // it points to.
          sectionAt.insert(current);
        }
        break;
      case LineRead::kBadHeader: current = kNone; break;
      case LineRead::kValue:
        if (current == kNone) break;
        if (Value* known = findValue(current, line.name)) {
          // Only the text is replaced: the value keeps its place and the spelling of its name from
          // the first line.
          known->text = std::move(line.value);
        } else {
          sections[current].values.push_back({std::move(line.name), std::move(line.value), Kind::kString});
        }
        break;
      case LineRead::kDamaged: break;
    }
  }
  return sections;
}

// Answers an index rather than a reference, because a later push_back may move the sections.
std::size_t SettingsStore::SectionIndex(std::vector<Section>& sections, std::u16string_view name) {
  auto found = std::ranges::find_if(sections, [&](const Section& s) { return SameName(s.name, name); });
  if (found != sections.end()) return static_cast<std::size_t>(found - sections.begin());
  sections.push_back({std::u16string(name), {}});
  return sections.size() - 1;
}

std::string SettingsStore::FormatText() const {
  std::u16string text = u"; Quillfern settings\n";
  for (const Section& section : sections_) {
    text += u"\n[" + Escape(section.name, Role::Section) + u"]\n";
    for (const Value& value : section.values) {
      text += Escape(value.name, Role::Name) + u'=' + Escape(value.text, Role::Value) + u'\n';
    }
  }
  return Utf16ToUtf8(text);
}

// The pointer leads into sections_ and holds only until the store is next changed.
const SettingsStore::Value* SettingsStore::FindValue(std::u16string_view section, std::u16string_view name) const {
  auto s = std::ranges::find_if(sections_, [&](const Section& x) { return SameName(x.name, section); });
  if (s == sections_.end()) return nullptr;
  auto v = std::ranges::find_if(s->values, [&](const Value& x) { return SameName(x.name, name); });
  return v == s->values.end() ? nullptr : &*v;
}

void SettingsStore::SetText(std::u16string_view section, std::u16string_view name, std::u16string text, Kind kind) {
  std::vector<Value>& values = sections_[SectionIndex(sections_, section)].values;
  auto found = std::ranges::find_if(values, [&](const Value& v) { return SameName(v.name, name); });
  if (found == values.end()) {
    values.push_back({std::u16string(name), std::move(text), kind});
  } else if (found->text != text) {
    found->text = std::move(text);
    found->kind = kind;
  } else {
    // Writing the same text marks nothing for saving. The kind is still brought up to date, since
    // MergedText uses it to judge whether the line being replaced was readable.
    found->kind = kind;
    return;
  }
  Resave(section, name);
}

// Goes by the text and not by the kind, so a string "12" written earlier or read from the file
// answers 12.
int SettingsStore::GetInt(std::u16string_view section, std::u16string_view name, int defaultValue) const {
  const Value* value = FindValue(section, name);
  return value ? IntFromText(value->text).value_or(defaultValue) : defaultValue;
}

std::u16string SettingsStore::GetString(std::u16string_view section, std::u16string_view name,
                                        std::u16string_view defaultValue) const {
  const Value* value = FindValue(section, name);
  return value ? value->text : std::u16string(defaultValue);
}

std::optional<std::vector<std::uint8_t>> SettingsStore::GetBinary(std::u16string_view section,
                                                                  std::u16string_view name) const {
  const Value* value = FindValue(section, name);
  return value ? BytesFromText(value->text) : std::nullopt;
}

void SettingsStore::WriteInt(std::u16string_view section, std::u16string_view name, int value) {
  SetText(section, name, AsciiToUtf16(FormatInt(value)), Kind::kInt);
}

void SettingsStore::WriteString(std::u16string_view section, std::u16string_view name,
                                std::u16string_view value) {
  SetText(section, name, std::u16string(value), Kind::kString);
}

void SettingsStore::WriteBinary(std::u16string_view section, std::u16string_view name,
                                std::span<const std::uint8_t> value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(value.size() * 2);
  // The high half of each byte comes first, so 0x0A is written "0a", the order in which
  // BytesFromText reads it.
  for (std::uint8_t byte : value) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  SetText(section, name, std::move(text), Kind::kBinary);
}

void SettingsStore::DeleteValue(std::u16string_view section, std::u16string_view name) {
  auto s = std::ranges::find_if(sections_, [&](const Section& x) { return SameName(x.name, section); });
  if (s == sections_.end()) return;
  // The value is marked only if memory held it. MergedText then finds it marked but missing from
  // memory and takes its lines out of the file. The section stays, even when left empty.
  if (std::erase_if(s->values, [&](const Value& v) { return SameName(v.name, name); }) > 0) Resave(section, name);
}

void SettingsStore::DeleteSection(std::u16string_view section) {
  if (std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); }) == 0) return;
  // Marks for values of this section are no longer needed, since the whole section leaves the
  // file. A value written to it afterwards is marked afresh, and MergedText applies deletions
  // first, so that value survives in a new section.
  std::erase_if(pending_, [&](const PendingValue& p) { return SameName(p.section, section); });
  if (std::ranges::none_of(deletedSections_, [&](const std::u16string& s) { return SameName(s, section); })) {
    deletedSections_.emplace_back(section);
  }
}

// Records only the names, each pair once; the text is taken from memory when the save runs, so
// several writes to one value save just the last.
void SettingsStore::Resave(std::u16string_view section, std::u16string_view name) {
  const bool known = std::ranges::any_of(
      pending_, [&](const PendingValue& p) { return SameName(p.section, section) && SameName(p.name, name); });
  if (!known) pending_.push_back({std::u16string(section), std::u16string(name)});
}

std::string SettingsStore::MergedText(std::string_view text, Unreadable& unreadable) const {
  // The file's lines as they stand, each with what Load reads in it.
  struct Line {
    std::string bytes;
    LineRead read;
  };
  std::vector<Line> lines;
  if (text.empty()) lines.push_back({"; Quillfern settings", {}});
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view bytes = text.substr(start, end - start);
    start = end + 1;
    // The mark stays in the line's bytes and so returns to the file; only the text given to
    // ReadLine goes without it.
    if (lines.empty() && bytes.starts_with("\xEF\xBB\xBF")) {
      lines.push_back({std::string(bytes), ReadLine(Utf8ToUtf16(bytes.substr(3)))});
    } else {
      lines.push_back({std::string(bytes), ReadLine(Utf8ToUtf16(bytes))});
    }
  }
  // Calls `visit` (line index, the section it stands in or null) for every
  // line; values under a damaged header stand in none.
  const auto walk = [&lines](const auto& visit) {
    // Points at a name inside `lines`, so a visitor must not add or remove lines. Both uses below
    // only note indexes and change the lines after the walk.
    const std::u16string* section = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const LineRead& read = lines[i].read;
      if (read.kind == LineRead::kHeader) section = &read.name;
      if (read.kind == LineRead::kBadHeader) section = nullptr;
      visit(i, section);
    }
  };
  const auto isHeader = [](const Line& line) {
    return line.read.kind == LineRead::kHeader || line.read.kind == LineRead::kBadHeader;
  };

  // Deletions run before the marked values, so a section deleted and then written again loses its
  // old lines and keeps the new ones.
  for (const std::u16string& gone : deletedSections_) {
    std::vector<Line> kept;
    bool inside = false;
    for (Line& line : lines) {
      // Each header of that name starts the removal, and the next header of another name, or a
      // damaged one, ends it. Comments in between go with the section.
      if (isHeader(line)) inside = line.read.kind == LineRead::kHeader && SameName(line.read.name, gone);
      if (!inside) kept.push_back(std::move(line));
    }
    lines = std::move(kept);
  }

  for (const PendingValue& change : pending_) {
    std::vector<std::size_t> found;
    walk([&](std::size_t i, const std::u16string* section) {
      if (section && lines[i].read.kind == LineRead::kValue && SameName(*section, change.section) &&
          SameName(lines[i].read.name, change.name)) {
        found.push_back(i);
      }
    });
    const Value* value = FindValue(change.section, change.name);
    if (!value) {
      // All duplicates go, or an earlier one would come back at the next Load. Removing from the
      // last to the first keeps the remaining indexes right.
      for (auto i = found.rbegin(); i != found.rend(); ++i) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*i));
      }
      continue;
    }
    std::string line = Utf16ToUtf8(Escape(value->name, Role::Name) + u'=' + Escape(value->text, Role::Value));
    if (!found.empty()) {
      // The value read last is the one replaced; one the program cannot read
      // as what it writes there goes only once the file is kept.
      Line& old = lines[found.back()];
      // A string may replace any line of valid UTF-8; an integer or binary value also needs the
      // old text to read as its kind. Writing 5 over "Width=wide" therefore counts as unreadable,
      // and writing a string over it does not.
      const bool readable = IsValidUtf8(old.bytes) && (value->kind != Kind::kInt || IntFromText(old.read.value)) &&
                            (value->kind != Kind::kBinary || BytesFromText(old.read.value));
      if (!readable) {
        if (unreadable.lines.empty()) {
          unreadable.why = "the value \"" + Utf16ToUtf8(old.read.name) + "\" of [" + Utf16ToUtf8(change.section) +
                           "] cannot be read";
        }
        unreadable.lines.emplace_back(change.section, old.bytes);
      }
      // The new line is parsed before its text is moved away, so the stored reading matches the
      // stored bytes.
      LineRead read = ReadLine(Utf8ToUtf16(line));
      old = {std::move(line), std::move(read)};
      continue;
    }
    // A new value goes after the last value of its section's last header.
    std::optional<std::size_t> after;
    walk([&](std::size_t i, const std::u16string* section) {
      if (lines[i].read.kind == LineRead::kHeader && SameName(lines[i].read.name, change.section)) {
        after = i;
      } else if (after && section && SameName(*section, change.section) && lines[i].read.kind == LineRead::kValue) {
        after = i;
      }
    });
    Line added{line, ReadLine(Utf8ToUtf16(line))};
    if (after) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*after + 1), std::move(added));
      continue;
    }
    // The section is certain to be found, because `value` was just found in it.
    const Section& owner =
        *std::ranges::find_if(sections_, [&](const Section& x) { return SameName(x.name, change.section); });
    const std::string header = Utf16ToUtf8(u"[" + Escape(owner.name, Role::Section) + u"]");
    lines.push_back({"", {}});
    // Parsed like a line of the file, so the next marked value of this section finds the header
    // and goes below it instead of adding another.
    lines.push_back({header, ReadLine(Utf8ToUtf16(header))});
    lines.push_back(std::move(added));
  }

  std::string merged;
  // Each line gets its '\n' back, so a last line that had none gains one.
  for (const Line& line : lines) merged += line.bytes + '\n';
  return merged;
}

}  // namespace platform
