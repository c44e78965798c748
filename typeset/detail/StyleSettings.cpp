// One table of house-style settings drives both reading and writing, so a
// key can never be written in a form the reader refuses.
#include "typeset/detail/StyleSettings.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace typeset::detail {
namespace {

using Words = std::span<const std::string_view>;

// Converts house-style settings between text and the fields of HouseStyle. Each row of kSettings
// ties a key to a field and to its kind of value; ApplyStyleSetting finds the row and visits it
// with Applier, and FormatStyleSetting does the same with Formatter. The style stores a word's
// position in its list, not the word, so reordering a list or inserting in the middle changes what
// stored numbers mean. The two syntaxes share the table but differ in the keys, numbers and flags
// they accept.
constexpr std::string_view kFamilies[] = {"Prose", "Technical"};
constexpr std::string_view kOpenings[] = {"Plain", "Classic", "ClassicLeft", "Numeral", "Inline",
                                          "Right", "Framed",  "Ruled",       "Display", "Flourish"};
constexpr std::string_view kSinks[] = {"None", "Sixth", "Quarter", "Third", "Half"};
constexpr std::string_view kCases[] = {"AsTyped", "SmallCaps", "AllCapsSpaced"};
constexpr std::string_view kNumberings[] = {"None", "Digits", "ChapterDigits", "ChapterWords", "Roman"};
constexpr std::string_view kOpeningLines[] = {"None",        "DropCap",      "LeadIn", "DropCapAndLeadIn",
                                              "ShortLeadIn", "DropCapAndShortLeadIn"};
constexpr std::string_view kSceneBreaks[] = {"Asterisks", "BlankLine", "Dinkus", "Fleuron", "Rule"};
constexpr std::string_view kDropCaps[] = {"Ornamental", "Plain", "Raised", "Italic", "Flourish", "Inscriptional"};
constexpr std::string_view kRunningHeads[] = {"None", "Author", "Title", "ChapterTitle", "AuthorAndTitle"};

// A scale must be above 0; a space may be 0. Both stop at 100.
enum class Range { kScale, kSpace };
// A pointer to member names a field without needing an object, so one constant table serves every
// HouseStyle passed in.
struct NumberMember {
  double HouseStyle::*member;
  Range range;
};
// T follows the integer type of the field, which differs between settings. `words` only views one
// of the static lists above, so there is nothing to free.
template <typename T>
struct EnumMember {
  T HouseStyle::*member;
  Words words;
};
using Member = std::variant<NumberMember, EnumMember<uint32_t>, EnumMember<uint8_t>, EnumMember<int32_t>,
                            bool HouseStyle::*, std::u16string HouseStyle::*>;

struct Setting {
  std::string_view key;
  Member member;
};

// The row count is written out: a new row needs it raised, and a count too high would leave a
// blank row with an empty key and a null member pointer. The row order is also the order
// StyleSettingKeys reports.
const std::array<Setting, 26> kSettings = {{
    {"family", EnumMember<uint32_t>{&HouseStyle::family, kFamilies}},
    {"paragraphScale", NumberMember{&HouseStyle::paragraphScale, Range::kScale}},
    {"opening", EnumMember<uint8_t>{&HouseStyle::opening, kOpenings}},
    {"sink", EnumMember<uint8_t>{&HouseStyle::sink, kSinks}},
    {"titleScale", NumberMember{&HouseStyle::titleScale, Range::kScale}},
    {"titleCase", EnumMember<uint8_t>{&HouseStyle::titleCase, kCases}},
    {"titleBold", &HouseStyle::titleBold},
    {"subtitleScale", NumberMember{&HouseStyle::subtitleScale, Range::kScale}},
    {"subtitleCase", EnumMember<uint8_t>{&HouseStyle::subtitleCase, kCases}},
    {"spaceBelowLines", NumberMember{&HouseStyle::spaceBelowLines, Range::kSpace}},
    {"numbering", EnumMember<uint8_t>{&HouseStyle::numbering, kNumberings}},
    {"numberScale", NumberMember{&HouseStyle::numberScale, Range::kScale}},
    {"numberCase", EnumMember<uint8_t>{&HouseStyle::numberCase, kCases}},
    {"h2Scale", NumberMember{&HouseStyle::h2Scale, Range::kScale}},
    {"h3Scale", NumberMember{&HouseStyle::h3Scale, Range::kScale}},
    {"headingCase", EnumMember<uint8_t>{&HouseStyle::headingCase, kCases}},
    {"firstLine", EnumMember<uint8_t>{&HouseStyle::firstLine, kOpeningLines}},
    {"afterBreak", EnumMember<uint8_t>{&HouseStyle::afterBreak, kOpeningLines}},
    {"sceneBreak", EnumMember<uint8_t>{&HouseStyle::sceneBreak, kSceneBreaks}},
    {"dropCap", EnumMember<uint8_t>{&HouseStyle::dropCap, kDropCaps}},
    {"sceneScale", NumberMember{&HouseStyle::sceneScale, Range::kScale}},
    {"bodyFont", &HouseStyle::bodyFont},
    {"verso", EnumMember<int32_t>{&HouseStyle::verso, kRunningHeads}},
    {"recto", EnumMember<int32_t>{&HouseStyle::recto, kRunningHeads}},
    {"titleFont", &HouseStyle::titleFont},
    {"headingFont", &HouseStyle::headingFont},
}};

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// for callers.
const Setting* FindSetting(std::string_view key) {
  for (const Setting& setting : kSettings) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One plain decimal number: optional '-' (or '+' where allowed), digits with
// at most one point (at least one digit), optional exponent. No blanks, no
// words such as "inf", nothing after it.
bool IsPlainNumber(std::string_view text, bool plusAllowed) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || (plusAllowed && text[at] == '+'))) ++at;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." fails.
  size_t digits = 0;
  while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    // An exponent mark needs digits of its own: "1e" and "1e-" are refused, "1e-3" passes.
    if (at == start) return false;
  }
  return at == text.size();
}

constexpr double kMostInFile = 100;

std::optional<double> ReadNumber(std::string_view text, Range range, SettingSyntax syntax) {
  const bool spec = syntax == SettingSyntax::kSpec;
  // The form is checked before parsing, so what is accepted does not depend on any extra forms the
  // parser may know.
  if (!IsPlainNumber(text, spec)) return std::nullopt;
  // A plus can only be here in the spec syntax, since the check above has already refused it in a
  // file.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const std::optional<double> value = platform::ParseDouble(text);
  // A well-formed number can still be too large for a double, such as 1e999.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // Zero is refused for a scale but passes for a space. In a file 100 itself still passes the
  // limit below and 100.5 does not.
  if (range == Range::kScale ? *value <= 0 : *value < 0) return std::nullopt;
  // Only the file has an upper limit.
  if (!spec && *value > kMostInFile) return std::nullopt;
  return value;
}

// Returns the position in the list, which is the value to store: "Quarter" among kSinks gives 2.
std::optional<size_t> ReadWord(std::string_view text, Words words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == text) return i;
  }
  return std::nullopt;
}

// Has an overload for each alternative of Member; a new alternative must be handled here and in
// Formatter before the visits compile. Each overload writes its field only after the value has
// been read in full, so a refused value leaves the style as it was. It holds views and a
// reference, so it must not outlive the call's arguments.
struct Applier {
  std::string_view value;
  HouseStyle& style;
  SettingSyntax syntax;

  bool operator()(const NumberMember& number) const {
    const std::optional<double> read = ReadNumber(value, number.range, syntax);
    if (read) style.*number.member = *read;
    return read.has_value();
  }
  template <typename T>
  bool operator()(const EnumMember<T>& choice) const {
    const std::optional<size_t> read = ReadWord(value, choice.words);
    if (read) style.*choice.member = static_cast<T>(*read);
    return read.has_value();
  }
  bool operator()(bool HouseStyle::*member) const {
    const bool spec = syntax == SettingSyntax::kSpec;
    // A file accepts just the two words, in lower case; a spec may also use 1 and 0.
    const bool on = value == "true" || (spec && value == "1");
    const bool off = value == "false" || (spec && value == "0");
    if (!on && !off) return false;
    style.*member = on;
    return true;
  }
  bool operator()(std::u16string HouseStyle::*member) const {
    std::optional<std::u16string> read = DecodeStyleText(value);
    // A forced style may leave the title and heading fonts empty, not the body.
    if (read && read->empty() && syntax == SettingSyntax::kSpec && member == &HouseStyle::bodyFont) return false;
    if (read) style.*member = std::move(*read);
    return read.has_value();
  }
};

struct Formatter {
  const HouseStyle& style;

  std::string operator()(const NumberMember& number) const { return platform::FormatDouble(style.*number.member); }
  template <typename T>
  std::string operator()(const EnumMember<T>& choice) const {
    const T value = style.*choice.member;
    // A negative value becomes huge in the unsigned cast and so fails the range test too. A number
    // outside the list is written as the first word, which the reader accepts: a sink of 7 comes
    // out as "None".
    bool known = static_cast<uint64_t>(value) < choice.words.size();
    if constexpr (std::is_signed_v<T>) known = known && value >= 0;
    return std::string(choice.words[known ? static_cast<size_t>(value) : 0]);
  }
  std::string operator()(bool HouseStyle::*member) const { return style.*member ? "true" : "false"; }
  std::string operator()(std::u16string HouseStyle::*member) const { return EncodeStyleText(style.*member); }
};

// The length of the UTF-8 sequence a lead byte opens and the smallest code
// point it may carry (to refuse overlong forms); 0 for a bad lead byte.
struct Lead {
  int length;
  char32_t bits;
  char32_t minimum;
};
// The masks strip the length marker and keep the payload: 0xC3 gives length 2 and bits 3. A stray
// continuation byte such as 0x80 matches no row and gets length 0. Leads 0xF5 to 0xF7 pass here
// and are refused later by the 0x10FFFF limit.
Lead ReadLead(unsigned char byte) {
  if (byte < 0x80) return {1, byte, 0};
  if ((byte & 0xE0) == 0xC0) return {2, char32_t{byte} & 0x1F, 0x80};
  if ((byte & 0xF0) == 0xE0) return {3, char32_t{byte} & 0x0F, 0x800};
  if ((byte & 0xF8) == 0xF0) return {4, char32_t{byte} & 0x07, 0x10000};
  return {0, 0, 0};
}

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::span<const std::string_view> StyleSettingKeys() {
  // Built once, on the first call; being static, it keeps the returned span valid after the
  // function returns.
  static const std::array<std::string_view, kSettings.size()> keys = [] {
    std::array<std::string_view, kSettings.size()> result{};
    for (size_t i = 0; i < kSettings.size(); ++i) result[i] = kSettings[i].key;
    return result;
  }();
  return keys;
}

SettingResult ApplyStyleSetting(std::string_view key, std::string_view value, HouseStyle& style,
                                SettingSyntax syntax) {
  if (syntax == SettingSyntax::kSpec) {
    // In a spec the running heads are reported as unknown keys, and "scene" is a second name for
    // "sceneBreak". The renaming must come before the lookup, as the table holds only the long
    // name.
    if (key == "verso" || key == "recto") return SettingResult::kUnknownKey;
    if (key == "scene") key = "sceneBreak";
  }
  const Setting* setting = FindSetting(key);
  if (setting == nullptr) return SettingResult::kUnknownKey;
  return std::visit(Applier{value, style, syntax}, setting->member) ? SettingResult::kApplied
                                                                    : SettingResult::kBadValue;
}

// An unknown key gives an empty string, but so does an empty font name, so the result alone cannot
// tell them apart. The short key "scene" is not translated here.
std::string FormatStyleSetting(std::string_view key, const HouseStyle& style) {
  const Setting* setting = FindSetting(key);
  return setting == nullptr ? std::string() : std::visit(Formatter{style}, setting->member);
}

std::optional<std::u16string> DecodeStyleText(std::string_view bytes) {
  std::u16string text;
  // The byte count is enough room, since no UTF-8 sequence yields more UTF-16 units than it has
  // bytes.
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Lead lead = ReadLead(static_cast<unsigned char>(bytes[at]));
    // The length test also keeps the continuation loop below from reading past the end of a
    // cut-off sequence.
    if (lead.length == 0 || bytes.size() - at < static_cast<size_t>(lead.length)) return std::nullopt;
    char32_t c = lead.bits;
    for (int i = 1; i < lead.length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    // Checked on the finished code point: C0 80 decodes to 0, below the minimum 0x80 for two
    // bytes, and is refused as overlong. One bad character refuses the whole text.
    if (c < lead.minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || IsControl(c)) return std::nullopt;
    platform::AppendUtf16(text, c);
    at += static_cast<size_t>(lead.length);
  }
  return text;
}

// Replaces what DecodeStyleText would refuse instead of failing: controls become spaces and lone
// surrogates U+FFFD. A changed character is therefore not restored on reading back.
std::string EncodeStyleText(std::u16string_view text) {
  std::u16string clean;
  clean.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // The decoder moves `at` forward itself; the loop has no step of its own.
    const char32_t c = platform::DecodeUtf16At(text, at);
    if (IsControl(c)) {
      clean.push_back(u' ');
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean.push_back(u'\uFFFD');
    } else {
      platform::AppendUtf16(clean, c);
    }
  }
  return platform::Utf16ToUtf8(clean);
}

}  // namespace typeset::detail
