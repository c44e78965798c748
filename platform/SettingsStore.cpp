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
#include "platform/HeapMemory.h"
#include "platform/Folders.h"
#include "platform/KeptFiles.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace platform {
namespace {

constexpr std::size_t kMaxFileBytes = 16 << 20;

// "16,777,216 bytes": an exact count with its thousands grouped.
std::string GroupedBytes(std::size_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits + " bytes";
}

// Where a piece of text goes in a line decides which characters would be
// misread there.
enum class Role { Section, Name, Value };

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Folded(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldAscii(c);
  return folded;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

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
  if (text.size() - pos < static_cast<std::size_t>(digits)) return -1;
  long value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = HexDigit(text[pos + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool IsMisread(char16_t c, std::size_t index, Role role) {
  switch (role) {
    case Role::Section: return c == u']';
    case Role::Name: return c == u'=' || (index == 0 && (c == u';' || c == u'#' || c == u'['));
    case Role::Value: return false;
  }
  return false;
}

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
      AppendHex(out, c, 2);
    } else {
      if (IsMisread(c, i, role)) out.push_back(u'\\');
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::u16string> Unescape(std::u16string_view raw) {
  std::u16string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'\\') {
      out.push_back(raw[i]);
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    long code = raw[i];
    switch (raw[i]) {
      case u'n': code = u'\n'; break;
      case u'r': code = u'\r'; break;
      case u't': code = u'\t'; break;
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
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
    } else if (text[i] == c) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view TrimLeft(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string AsciiToUtf16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

void CreateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST && !std::filesystem::is_directory(partial)) {
      throw std::system_error(errno, std::generic_category(),
                              "creating the folder \"" + PathForDisplayUtf8(partial) + "\" failed");
    }
  }
}

// The sections read so far, found by name without regard to ASCII case: a
// set of their indexes, each hashed and compared through the section's name,
// so that an index costs a small node and no copy of the name.
template <typename Sections>
struct SectionNameHash {
  using is_transparent = void;
  const Sections* sections;
  std::size_t operator()(std::u16string_view name) const noexcept {
    std::size_t hash = 14695981039346656037ull;
    for (char16_t c : name) hash = (hash ^ FoldAscii(c)) * 1099511628211ull;
    return hash;
  }
  std::size_t operator()(std::size_t index) const noexcept { return (*this)((*sections)[index].name); }
};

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

SettingsStore::SettingsStore(std::filesystem::path path) : path_(std::move(path)) {}

SettingsStore::~SettingsStore() {
  // A file of many sections frees as busily as it was parsed.
  const HeapThroughputScope freeingChurn;
  sections_ = {};
}

bool SettingsStore::Load() {
  // A file of many sections allocates and frees at a high rate while it is
  // parsed: freed pages stay for reuse until it is done.
  const HeapThroughputScope parsingChurn;
  std::vector<std::uint8_t> bytes;
  unread_.reset();
  try {
    bytes = ReadFileBytes(path_, kMaxFileBytes);
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::no_such_file_or_directory) {
      lastError_ = error.what();
      // Every save writes the whole file: the settings it holds would go.
      unread_ = lastError_;
      KeepUnreadFile(nullptr);
      return false;
    }
  }
  std::size_t damaged = 0;
  sections_ = ParseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), damaged);
  dirty_ = false;
  lastError_.clear();
  if (damaged > 0) {
    unread_ = std::to_string(damaged) + (damaged == 1 ? " line" : " lines") + " of it cannot be read";
    KeepUnreadFile(nullptr);
  }
  return true;
}

bool SettingsStore::KeepUnreadFile(std::string* error) {
  if (!unread_) return true;
  if (!KeepFileBeside(path_, KeepReason::kUnreadable, "the settings file", *unread_, error)) return false;
  unread_.reset();
  return true;
}

bool SettingsStore::Save() {
  if (!KeepUnreadFile(&lastError_)) return false;
  try {
    const std::string text = FormatText();
    // Load refuses a larger file, so writing it would lose every setting.
    if (text.size() > kMaxFileBytes) {
      lastError_ = "the settings would take " + GroupedBytes(text.size()) + ", more than the " +
                   GroupedBytes(kMaxFileBytes) + " a settings file may hold; they were not saved";
      return false;
    }
    CreateFolders(path_.parent_path());
    WriteFileAtomically(path_, text, kPrivateLinkedFileOptions);
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return false;
  }
  dirty_ = false;
  lastError_.clear();
  return true;
}

bool SettingsStore::Flush() { return !dirty_ || Save(); }

void SettingsStore::LoadText(std::string_view text) {
  std::size_t damaged = 0;
  sections_ = ParseText(text, damaged);
  dirty_ = false;
}

std::vector<SettingsStore::Section> SettingsStore::ParseText(std::string_view text, std::size_t& damaged) {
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
  const auto findValue = [&](std::size_t section, std::u16string_view name) -> Value* {
    std::vector<Value>& values = sections[section].values;
    if (values.size() < kIndexedFrom) {
      const auto found = std::ranges::find_if(values, [&](const Value& v) { return SameName(v.name, name); });
      return found == values.end() ? nullptr : &*found;
    }
    auto& index = valueAt[section];
    for (std::size_t i = index.size(); i < values.size(); ++i) index.emplace(Folded(values[i].name), i);
    const auto found = index.find(Folded(name));
    return found == index.end() ? nullptr : &values[found->second];
  };
  // npos while no good section header has been read: values there are skipped.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t current = kNone;
  // Takes one line that is neither blank nor a comment; false when it cannot
  // be read (a header or value line that is damaged, or a value line under
  // no good header).
  const auto take = [&](std::u16string_view line) {
    if (line.front() == u'[') {
      current = kNone;
      const std::size_t close = FindUnescaped(line, u']', 1);
      if (close == std::u16string_view::npos) return false;
      const std::u16string_view rest = TrimLeft(line.substr(close + 1));
      if (!rest.empty() && rest.front() != u';' && rest.front() != u'#') return false;
      auto name = Unescape(line.substr(1, close - 1));
      if (!name) return false;
      if (const auto known = sectionAt.find(std::u16string_view(*name)); known != sectionAt.end()) {
        current = *known;
      } else {
        current = sections.size();
        sections.push_back({std::move(*name), {}});
        sectionAt.insert(current);
      }
      return true;
    }
    if (current == kNone) return false;
    const std::size_t equals = FindUnescaped(line, u'=');
    if (equals == std::u16string_view::npos) return false;
    auto name = Unescape(TrimRight(line.substr(0, equals)));
    auto value = Unescape(TrimLeft(line.substr(equals + 1)));
    if (!name || !value) return false;
    if (Value* known = findValue(current, *name)) {
      known->text = std::move(*value);
    } else {
      sections[current].values.push_back({std::move(*name), std::move(*value)});
    }
    return true;
  };
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view bytes = text.substr(start, end - start);
    const std::u16string wide = Utf8ToUtf16(bytes);
    start = end + 1;
    const std::u16string_view line = TrimRight(TrimLeft(wide));
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    // Bytes that are not UTF-8 would come back as U+FFFD when written.
    if (!take(line) || !IsValidUtf8(bytes)) ++damaged;
  }
  return sections;
}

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

const SettingsStore::Value* SettingsStore::FindValue(std::u16string_view section, std::u16string_view name) const {
  auto s = std::ranges::find_if(sections_, [&](const Section& x) { return SameName(x.name, section); });
  if (s == sections_.end()) return nullptr;
  auto v = std::ranges::find_if(s->values, [&](const Value& x) { return SameName(x.name, name); });
  return v == s->values.end() ? nullptr : &*v;
}

void SettingsStore::SetText(std::u16string_view section, std::u16string_view name, std::u16string text) {
  std::vector<Value>& values = sections_[SectionIndex(sections_, section)].values;
  auto found = std::ranges::find_if(values, [&](const Value& v) { return SameName(v.name, name); });
  if (found == values.end()) {
    values.push_back({std::u16string(name), std::move(text)});
  } else if (found->text != text) {
    found->text = std::move(text);
  } else {
    return;
  }
  dirty_ = true;
}

int SettingsStore::GetInt(std::u16string_view section, std::u16string_view name, int defaultValue) const {
  const Value* value = FindValue(section, name);
  if (value == nullptr || value->text.empty() || value->text.size() > 24) return defaultValue;
  std::string ascii;
  for (char16_t c : value->text) {
    if (c > 0x7F) return defaultValue;
    ascii.push_back(static_cast<char>(c));
  }
  long long number = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  if (error != std::errc{} || end != ascii.data() + ascii.size()) return defaultValue;
  if (number < INT_MIN || number > static_cast<long long>(UINT_MAX)) return defaultValue;
  return static_cast<int>(static_cast<unsigned>(number));
}

std::u16string SettingsStore::GetString(std::u16string_view section, std::u16string_view name,
                                        std::u16string_view defaultValue) const {
  const Value* value = FindValue(section, name);
  return value ? value->text : std::u16string(defaultValue);
}

std::optional<std::vector<std::uint8_t>> SettingsStore::GetBinary(std::u16string_view section,
                                                                  std::u16string_view name) const {
  const Value* value = FindValue(section, name);
  if (value == nullptr || value->text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->text.size() / 2);
  for (std::size_t i = 0; i < value->text.size(); i += 2) {
    const long byte = ReadHex(value->text, i, 2);
    if (byte < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return bytes;
}

void SettingsStore::WriteInt(std::u16string_view section, std::u16string_view name, int value) {
  SetText(section, name, AsciiToUtf16(FormatInt(value)));
}

void SettingsStore::WriteString(std::u16string_view section, std::u16string_view name,
                                std::u16string_view value) {
  SetText(section, name, std::u16string(value));
}

void SettingsStore::WriteBinary(std::u16string_view section, std::u16string_view name,
                                std::span<const std::uint8_t> value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(value.size() * 2);
  for (std::uint8_t byte : value) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  SetText(section, name, std::move(text));
}

void SettingsStore::DeleteValue(std::u16string_view section, std::u16string_view name) {
  auto s = std::ranges::find_if(sections_, [&](const Section& x) { return SameName(x.name, section); });
  if (s == sections_.end()) return;
  if (std::erase_if(s->values, [&](const Value& v) { return SameName(v.name, name); }) > 0) dirty_ = true;
}

void SettingsStore::DeleteSection(std::u16string_view section) {
  if (std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); }) > 0) dirty_ = true;
}

}  // namespace platform
