// The sectioned text in which prompt texts are edited: named multi-line
// sections opened by a "[name]" header line, and "//" comment lines that the
// program writes as guidance and drops on reading. Free functions over an
// ordered list of items; pure, any thread, nothing ever fails.
//
// Lines are separated by "\n"; one "\r" at the end of each line is dropped on
// reading, so CRLF text reads like LF text. White space, for trimming, is
// every Unicode white-space character and U+FEFF. Section names compare code
// unit by code unit; several sections may share a name, and every lookup or
// update by name takes the last of them.
//
// Body lines that the grammar would otherwise lose are escaped on writing and
// restored on reading, so that reading what was written gives back every
// section's body exactly:
// - a line that would read as a header or a comment, a line that already
//   looks escaped, and each empty or white-space line at the end of a body
//   are written with one "\" in front;
// - a line that ends in "\r" is written with one more "\r", which the reader
//   drops again.
// On reading, a body line that starts with "\" loses that "\" only when the
// rest is a header, a comment, empty or white space only, or itself such an
// escaped line. Text written without escapes (by hand, or by older versions)
// therefore reads as it always did, save a line of exactly that shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

enum class SectionedItemKind : std::int32_t { Section = 0, Comment = 1, Blank = 2 };

struct SectionedTextItem {
  std::u16string name;  // section name; empty for comments and blanks
  std::u16string text;  // section body or comment text; lines separated by "\n"
  SectionedItemKind kind = SectionedItemKind::Section;

  friend bool operator==(const SectionedTextItem&, const SectionedTextItem&) = default;
};

// True when `line`, trimmed, is "[" + name + "]" with a name that is not
// empty once trimmed; `name` then holds the trimmed name.
bool ParseSectionHeader(std::u16string_view line, std::u16string& name);

// The sections of `text` in the order of their headers (Section items only).
// Lines before the first header and every comment line are dropped; empty
// and white-space lines at the end of each body are dropped; escaped lines
// are restored.
std::vector<SectionedTextItem> ParseSectionedText(std::u16string_view text);

// The body of the last section named `name`, or `fallback`. Bodies that the
// reader made end without a line break unless the writer escaped one there,
// so the body is returned as it stands.
std::u16string GetSectionText(const std::vector<SectionedTextItem>& items, std::u16string_view name,
                              const std::u16string& fallback);
// The body of the last section named `name`, trimmed, read as a base-10
// 32-bit integer: an optional sign, digits, and anything after the digits
// ignored. `fallback` for a missing section, a body that does not start with
// a sign or digit, or a value out of range.
std::int32_t GetSectionInt(const std::vector<SectionedTextItem>& items, std::u16string_view name,
                           std::int32_t fallback);
// The names of every section with a name, in order, duplicates included.
std::vector<std::u16string> GetSectionNames(const std::vector<SectionedTextItem>& items);

void AddCommentItem(std::vector<SectionedTextItem>& items, std::u16string text);
void AddBlankItem(std::vector<SectionedTextItem>& items);
// Gives the last section named `name` the body `text`, or appends a new
// section when there is none. The name is used as it stands.
void SetSection(std::vector<SectionedTextItem>& items, std::u16string name, std::u16string text);
// Appends a new section even when the name is taken, so that entries that
// share a name stay apart.
void AddSection(std::vector<SectionedTextItem>& items, std::u16string name, std::u16string text);
// SetSection with the value in decimal ("-" before a negative value).
void SetSectionInt(std::vector<SectionedTextItem>& items, std::u16string name, std::int32_t value);

// The items as text, one "\n" before every item but the first: a section as
// "[" + name + "]\n" and its escaped body, a comment as one "//" line per
// line of its text ("// " and the line when the line is not empty), a blank
// as nothing (so an empty line, or a final "\n" when it is last).
//
// Reading the written text gives back every section with its name and body
// when the name is not empty, has no white space at either end and holds no
// "\n".
std::u16string WriteSectionedText(const std::vector<SectionedTextItem>& items);

}  // namespace llm
