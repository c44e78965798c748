// Display name, size and tag rules for model identifiers.
#include "llm/ModelNames.h"

#include <array>
#include <utility>

#include "platform/Unicode.h"

namespace llm {
namespace {

// Derives display texts from a model identifier by plain text rules, with no table of known
// models. The name and the size label first drop the vendor part through StripVendorPrefix, while
// the tags are searched in the whole identifier. Matching ignores case, and an identifier that
// fits no rule gives its unchanged name or an empty label.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The length test must come first: the unsigned subtraction would wrap for a shorter text and
// substr would throw.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::unicode::ToLower(text.substr(text.size() - suffix.size())) == platform::unicode::ToLower(suffix);
}

constexpr std::array<std::u16string_view, 5> kRemovedSuffixes = {u"-it", u"-instruct", u"-chat", u"-turbo", u"-preview"};

// The order here is the order of the labels in the result, not their order in the identifier.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 27> kTagPatterns = {{
    {u":free", u"Free"},         {u"-gguf", u"GGUF"},          {u"_gguf", u"GGUF"},
    {u"-think", u"Think"},       {u"_think", u"Think"},        {u"-flash", u"Flash"},
    {u"_flash", u"Flash"},       {u"-codex", u"Codex"},        {u"_codex", u"Codex"},
    {u"_mini", u"Mini"},         {u"-mini", u"Mini"},          {u"-image", u"Image"},
    {u"_image", u"Image"},       {u"_vl", u"Visual"},          {u"-vl", u"Visual"},
    {u"-instruct", u"Instruct"}, {u"_instruct", u"Instruct"},  {u"_small", u"Small"},
    {u"-small", u"Small"},       {u"-medium", u"Medium"},      {u"_medium", u"Medium"},
    {u"-large", u"Large"},       {u"_large", u"Large"},        {u"_preview", u"Preview"},
    {u"-preview", u"Preview"},   {u"-reasoning", u"Reasoning"}, {u"_reasoning", u"Reasoning"},
}};

}  // namespace

std::u16string StripVendorPrefix(std::u16string_view id) {
  const size_t slash = id.find(u'/');
  // Cuts at the first slash only, so "a/b/c" becomes "b/c".
  return std::u16string(slash == std::u16string_view::npos ? id : id.substr(slash + 1));
}

std::u16string PrettyModelName(std::u16string_view id) {
  std::u16string name = StripVendorPrefix(id);
  for (std::u16string_view suffix : kRemovedSuffixes) {
    if (EndsWithNoCase(name, suffix)) {
      name.resize(name.size() - suffix.size());
      // At most one suffix is removed: "m-chat-preview" becomes "m-chat".
      break;
    }
  }
  return name;
}

std::u16string ModelSizeLabel(std::u16string_view id) {
  const std::u16string text = platform::unicode::ToLower(StripVendorPrefix(id));
  const size_t n = text.size();
  // Tries every digit as a start and takes the first number followed directly by "b" or "m". In
  // "llama-3.1-8b" the tries at "3.1" and "1" stop at a hyphen, and the next one gives "8b".
  for (size_t start = 0; start < n; ++start) {
    if (!IsDigit(text[start])) continue;
    size_t pos = start;
    while (pos < n && IsDigit(text[pos])) ++pos;
    if (pos < n && text[pos] == u'.') {
      ++pos;
      while (pos < n && IsDigit(text[pos])) ++pos;
    }
    if (pos < n && (text[pos] == u'b' || text[pos] == u'm')) return text.substr(start, pos - start + 1);
  }
  return {};
}

std::u16string ModelTagLabels(std::u16string_view id) {
  const std::u16string lower = platform::unicode::ToLower(id);
  std::u16string labels;
  for (const auto& [pattern, label] : kTagPatterns) {
    // Patterns are tested independently, so several can apply: "x/m-mini-preview" gives "Mini,
    // Preview".
    if (lower.find(pattern) == std::u16string::npos) continue;
    if (!labels.empty()) labels += u", ";
    labels += label;
  }
  return labels;
}

}  // namespace llm
