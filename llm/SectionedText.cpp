// Parsing, looking up and writing sectioned text, with the line escapes that
// let every body come back as it was written.
#include "llm/SectionedText.h"

#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace llm {
namespace {

// Turns sectioned text into an ordered list of items and back. Reading splits the text into lines,
// and each header line closes the section before it, whose gathered lines FinishSection cleans,
// unescapes and joins. Writing goes the other way, with WriteBody adding the escapes. Both
// directions rest on the same header, comment, blank and escape tests, so a change to one of these
// changes what is escaped as well as what is restored. Lookups and updates search from the back,
// so the last of several sections with one name wins.
constexpr char16_t kEscape = u'\\';

bool IsTrimSpace(char16_t c) { return c == 0xFEFF || platform::unicode::IsSpace(c); }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsTrimSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBlankLine(std::u16string_view line) { return Trim(line).empty(); }

bool IsCommentLine(std::u16string_view line) {
  while (!line.empty() && IsTrimSpace(line.front())) line.remove_prefix(1);
  return line.starts_with(u"//");
}

bool IsHeaderLine(std::u16string_view line) {
  std::u16string name;
  return ParseSectionHeader(line, name);
}

// A line the reader restores: "\" before a line that would otherwise be a
// header, a comment, blank, or read as escaped itself. A line that starts
// with "\" is none of the first three, so only the text after the whole run
// of leading "\" needs testing.
bool IsEscapedLine(std::u16string_view line) {
  if (!line.starts_with(kEscape)) return false;
  // The whole run is skipped, not one "\": "\\[a]" has a run of 2 and the rest "[a]", so it counts
  // as escaped, while "\temp" leaves "temp" and is plain text.
  const size_t run = line.find_first_not_of(kEscape);
  if (run == std::u16string_view::npos) return true;  // only "\": the rest is empty
  const std::u16string_view rest = line.substr(run);
  return IsHeaderLine(rest) || IsCommentLine(rest) || IsBlankLine(rest);
}

// Gives one more piece than there are line feeds: "a\n" becomes "a" and "", and empty text becomes
// one empty line. The pieces are views into `text`, which must outlive them.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t from = 0;
  for (size_t at = text.find(u'\n'); at != std::u16string_view::npos; at = text.find(u'\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  lines.push_back(text.substr(from));
  return lines;
}

// Ends the section being read: trailing blank lines go (escaped ones are not
// blank), escapes are undone, and the body is joined with "\n".
void FinishSection(std::u16string& name, std::vector<std::u16string_view>& lines,
                   std::vector<SectionedTextItem>& items) {
  // An empty name means that no header has been read yet, as ParseSectionHeader accepts no empty
  // name. Nothing is stored then.
  if (!name.empty()) {
    while (!lines.empty() && IsBlankLine(lines.back())) lines.pop_back();
    std::u16string body;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) body += u'\n';
      // One "\" is removed and no more, so a line that was escaped twice comes back escaped once.
      body += IsEscapedLine(lines[i]) ? lines[i].substr(1) : lines[i];
    }
    items.push_back({std::move(name), std::move(body), SectionedItemKind::Section});
  }
  // The name may have been moved from, so it is cleared to a known state. The lines must go too,
  // or they would open the next section's body.
  name.clear();
  lines.clear();
}

void WriteBody(std::u16string_view body, std::u16string& out) {
  // Without this return the single empty line that SplitLines makes would be written as "\".
  if (body.empty()) return;
  const std::vector<std::u16string_view> lines = SplitLines(body);
  // Ends up as the index of the first line in the blank tail. For "a\n\n" the lines are "a", ""
  // and "", so it is 1, and the last two are each written as "\".
  size_t trailingBlanks = lines.size();
  while (trailingBlanks > 0 && IsBlankLine(lines[trailingBlanks - 1])) --trailingBlanks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line = lines[i];
    if (i > 0) out += u'\n';
    // Lines that already look escaped need a further "\", or the reader would strip the one that
    // belongs to the body. Blank lines before the tail stay as they are, since the reader drops
    // them only at the end.
    if (i >= trailingBlanks || IsHeaderLine(line) || IsCommentLine(line) || IsEscapedLine(line)) out += kEscape;
    out += line;
    // The reader drops one "\r" at a line end; a second keeps the first.
    if (line.ends_with(u'\r')) out += u'\r';
  }
}

// The result points into `items`, so it holds only until that vector is changed.
const SectionedTextItem* LastSection(const std::vector<SectionedTextItem>& items, std::u16string_view name) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->kind == SectionedItemKind::Section && it->name == name) return &*it;
  }
  return nullptr;
}

}  // namespace

bool ParseSectionHeader(std::u16string_view line, std::u16string& name) {
  const std::u16string_view trimmed = Trim(line);
  // Three characters are the least a header can have, which also keeps the substr below in range.
  // "[ ]" passes here and fails on its empty inner name.
  if (trimmed.size() < 3 || trimmed.front() != u'[' || trimmed.back() != u']') return false;
  const std::u16string_view inner = Trim(trimmed.substr(1, trimmed.size() - 2));
  if (inner.empty()) return false;
  // `name` is written only on success, so a failed call leaves it as it was.
  name.assign(inner);
  return true;
}

std::vector<SectionedTextItem> ParseSectionedText(std::u16string_view text) {
  std::vector<SectionedTextItem> items;
  if (text.empty()) return items;
  std::u16string current;
  // Views into `text`; characters are copied only when FinishSection builds the body.
  std::vector<std::u16string_view> lines;
  for (std::u16string_view line : SplitLines(text)) {
    // Must come before the line is stored, or each body line of CRLF text would keep its "\r".
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    std::u16string name;
    if (ParseSectionHeader(line, name)) {
      FinishSection(current, lines, items);
      current = std::move(name);
    } else if (!IsCommentLine(line) && !current.empty()) {
      lines.push_back(line);
    }
  }
  // No header follows the last section, so it is closed here.
  FinishSection(current, lines, items);
  return items;
}

std::u16string GetSectionText(const std::vector<SectionedTextItem>& items, std::u16string_view name,
                              const std::u16string& fallback) {
  const SectionedTextItem* section = LastSection(items, name);
  return section ? section->text : fallback;
}

std::int32_t GetSectionInt(const std::vector<SectionedTextItem>& items, std::u16string_view name,
                           std::int32_t fallback) {
  const SectionedTextItem* section = LastSection(items, name);
  if (!section) return fallback;
  std::u16string_view body = Trim(section->text);
  bool negative = false;
  if (!body.empty() && (body.front() == u'+' || body.front() == u'-')) {
    negative = body.front() == u'-';
    body.remove_prefix(1);
  }
  // A sign with no digit right after it, as in "-" or "+ 5", gives the fallback.
  if (body.empty() || body.front() < u'0' || body.front() > u'9') return fallback;
  std::int64_t value = 0;
  for (char16_t c : body) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // Testing after each digit keeps `value` far from 64-bit overflow, however long the number.
    // 2147483648 itself passes, because with a minus sign it is the lowest 32-bit value; without
    // one the range test below rejects it.
    if (value > std::int64_t{2147483648}) return fallback;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fallback;
  return static_cast<std::int32_t>(value);
}

std::vector<std::u16string> GetSectionNames(const std::vector<SectionedTextItem>& items) {
  std::vector<std::u16string> names;
  for (const SectionedTextItem& item : items) {
    if (item.kind == SectionedItemKind::Section && !item.name.empty()) names.push_back(item.name);
  }
  return names;
}

void AddCommentItem(std::vector<SectionedTextItem>& items, std::u16string text) {
  items.push_back({{}, std::move(text), SectionedItemKind::Comment});
}

void AddBlankItem(std::vector<SectionedTextItem>& items) { items.push_back({{}, {}, SectionedItemKind::Blank}); }

void SetSection(std::vector<SectionedTextItem>& items, std::u16string name, std::u16string text) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->kind == SectionedItemKind::Section && it->name == name) {
      // Replaced in place, so the section keeps its position in the written text and earlier ones
      // of that name are untouched.
      it->text = std::move(text);
      return;
    }
  }
  AddSection(items, std::move(name), std::move(text));
}

void AddSection(std::vector<SectionedTextItem>& items, std::u16string name, std::u16string text) {
  items.push_back({std::move(name), std::move(text), SectionedItemKind::Section});
}

void SetSectionInt(std::vector<SectionedTextItem>& items, std::u16string name, std::int32_t value) {
  SetSection(items, std::move(name), platform::Utf8ToUtf16(platform::FormatInt(value)));
}

std::u16string WriteSectionedText(const std::vector<SectionedTextItem>& items) {
  std::u16string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // This separator also makes the empty line after a section with an empty body: "[a]\n", then
    // "\n", then the next item. The reader drops that line as a trailing blank.
    if (i > 0) out += u'\n';
    const SectionedTextItem& item = items[i];
    switch (item.kind) {
      case SectionedItemKind::Section:
        out += u'[';
        out += item.name;
        out += u"]\n";
        WriteBody(item.text, out);
        break;
      case SectionedItemKind::Comment: {
        const std::vector<std::u16string_view> lines = SplitLines(item.text);
        for (size_t j = 0; j < lines.size(); ++j) {
          std::u16string_view line = lines[j];
          if (line.ends_with(u'\r')) line.remove_suffix(1);
          if (j > 0) out += u'\n';
          out += u"//";
          if (!line.empty()) {
            out += u' ';
            out += line;
          }
        }
        break;
      }
      case SectionedItemKind::Blank:
        // Adds nothing, as the separators around the item already form the empty line.
        break;
    }
  }
  return out;
}

}  // namespace llm
