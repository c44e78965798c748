// The spine document scan: one forward pass over tags and text runs, with a
// stack of open block elements, writing Markdown as it goes.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "formats/EpubImport.h"
#include "formats/ImportChunk.h"
#include "formats/ZipReader.h"
#include "formats/detail/DocumentType.h"
#include "formats/detail/HtmlEntities.h"
#include "formats/detail/XmlText.h"
#include "model/ChapterHeadings.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace formats::epub {
namespace {

using detail::IsXmlSpace;

constexpr std::string_view kPageBreakMarker = "<!-- quillfern-page-break -->";

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct TagInfo {
  std::string name;
  bool end = false;
  bool selfClosing = false;
};

TagInfo ParseTag(std::string_view tag) {
  TagInfo info;
  if (!tag.empty() && tag.front() == '<') tag.remove_prefix(1);
  if (!tag.empty() && tag.back() == '>') tag.remove_suffix(1);
  size_t i = 0;
  while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
  if (i < tag.size() && tag[i] == '/') info.end = true, ++i;
  while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
  const size_t start = i;
  while (i < tag.size() && !IsXmlSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  info.name = AsciiLower(tag.substr(start, i - start));
  size_t last = tag.size();
  while (last > 0 && IsXmlSpace(tag[last - 1])) --last;
  info.selfClosing = last > 0 && tag[last - 1] == '/';
  return info;
}

std::string GetTagAttribute(std::string_view tag, std::string_view name) {
  const std::string lower = AsciiLower(tag);
  for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    if (at > 0 && IsAsciiAlnum(lower[at - 1])) continue;
    size_t i = at + name.size();
    while (i < lower.size() && IsXmlSpace(lower[i])) ++i;
    if (i >= lower.size() || lower[i] != '=') continue;
    ++i;
    while (i < lower.size() && IsXmlSpace(lower[i])) ++i;
    if (i >= tag.size()) return {};
    if (tag[i] == '"' || tag[i] == '\'') {
      const size_t close = tag.find(tag[i], i + 1);
      if (close == std::string_view::npos) return {};
      return std::string(tag.substr(i + 1, close - i - 1));
    }
    size_t end = i;
    while (end < tag.size() && !IsXmlSpace(tag[end]) && tag[end] != '>' && tag[end] != '/') ++end;
    return std::string(tag.substr(i, end - i));
  }
  return {};
}

std::string DecodeEntity(std::string_view name) {
  // The marks a manuscript is typed with stand for these; every other name
  // is the character HTML gives it.
  static const std::pair<std::string_view, std::string_view> plain[] = {
      {"amp", "&"},     {"lt", "<"},       {"gt", ">"},       {"quot", "\""}, {"apos", "'"},
      {"nbsp", " "},    {"ndash", "-"},    {"mdash", "--"},   {"hellip", "..."}, {"ldquo", "\""},
      {"rdquo", "\""},  {"lsquo", "'"},    {"rsquo", "'"}};
  for (const auto& [key, value] : plain)
    if (name == key) return std::string(value);
  if (const std::string_view text = detail::HtmlEntityText(name); !text.empty()) return std::string(text);
  if (name.empty() || name[0] != '#') return {};
  const bool hex = name.size() >= 2 && (name[1] == 'x' || name[1] == 'X');
  const auto value = detail::ParseCharacterNumber(name.substr(hex ? 2 : 1), hex ? 16 : 10);
  if (!value || *value < 0 || *value > 0x10FFFF) return {};
  std::string out;
  detail::AppendUtf8(out, detail::SafeCodePoint(static_cast<char32_t>(*value)));
  return out;
}

// The entities a document's type declaration declares, for the references
// that name none HTML knows. Their values are plain text: a tag in one is
// text, never markup. An entity that refers to others is expanded at most
// kDeepestEntity levels deep, and the expansions of a document together read
// at most kEntityTextFactor times its size, so that no declaration can blow a
// chapter up; a reference past either bound stays as written, as one to an
// undeclared name does.
struct DeclaredEntities {
  std::map<std::string, std::string, std::less<>> values;
  size_t longestName = 0;
  size_t budget = 0;  // bytes of entity values the expansions may still read
};
constexpr int kDeepestEntity = 8;
constexpr size_t kEntityTextFactor = 4;

std::string DecodeReferences(std::string_view text, DeclaredEntities* declared, int depth);

std::optional<std::string> ExpandDeclared(std::string_view name, DeclaredEntities& declared, int depth) {
  const auto found = declared.values.find(name);
  if (found == declared.values.end() || depth >= kDeepestEntity || found->second.size() > declared.budget)
    return std::nullopt;
  declared.budget -= found->second.size();
  return DecodeReferences(found->second, &declared, depth + 1);
}

std::string DecodeReferences(std::string_view text, DeclaredEntities* declared, int depth) {
  const size_t longest = std::max(detail::kLongestHtmlEntityName, declared ? declared->longestName : 0);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const size_t semi = text.substr(i + 1, longest + 1).find(';');
      if (semi != std::string_view::npos) {
        const std::string_view name = text.substr(i + 1, semi);
        // A declared entity may stand for no text at all: it is still expanded.
        std::optional<std::string> decoded = DecodeEntity(name);
        if (decoded->empty()) decoded = declared ? ExpandDeclared(name, *declared, depth) : std::nullopt;
        if (decoded) {
          out += *decoded;
          i += semi + 1;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

const std::unordered_set<std::string_view>& BlockTags() {
  static const std::unordered_set<std::string_view> tags = {
      "address", "article", "aside", "blockquote", "body",   "caption", "dd",     "div",   "dl",
      "dt",      "figcaption", "figure", "footer", "form",   "h1",      "h2",     "h3",    "h4",
      "h5",      "h6",      "header", "hr",      "li",      "main",    "nav",    "ol",    "p",
      "pre",     "section", "table",  "tbody",   "td",      "th",      "thead",  "tr",    "ul"};
  return tags;
}
bool IsBlockTag(std::string_view name) { return BlockTags().count(name) != 0; }

bool IsExternalUrl(std::string_view reference) {
  const std::string lower = AsciiLower(reference.substr(0, 6));
  return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 || lower.rfind("data:", 0) == 0 ||
         lower.rfind("file:", 0) == 0;
}

bool ClassListContains(std::string_view list, std::string_view token) {
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsXmlSpace(list[i])) ++i;
    const size_t start = i;
    while (i < list.size() && !IsXmlSpace(list[i])) ++i;
    if (i > start && list.substr(start, i - start) == token) return true;
  }
  return false;
}

bool IsTitlePageTag(std::string_view tag) {
  return ClassListContains(AsciiLower(GetTagAttribute(tag, "epub:type")), "titlepage") ||
         AsciiLower(GetTagAttribute(tag, "role")) == "doc-titlepage";
}

std::string Squeeze(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!IsXmlSpace(c)) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

bool HasBreakDeclaration(std::string_view text, std::string_view oldName, std::string_view newName) {
  for (size_t at = text.find(oldName); at != std::string_view::npos; at = text.find(oldName, at + 1)) {
    const std::string_view value = text.substr(at + oldName.size());
    for (std::string_view v : {"always", "left", "right"})
      if (value.substr(0, v.size()) == v) return true;
  }
  for (size_t at = text.find(newName); at != std::string_view::npos; at = text.find(newName, at + 1)) {
    const std::string_view value = text.substr(at + newName.size());
    for (std::string_view v : {"page", "left", "right", "recto", "verso"})
      if (value.substr(0, v.size()) == v) return true;
  }
  return false;
}

void ReadPageBreakStyle(std::string_view declarations, bool& before, bool& after) {
  const std::string text = Squeeze(declarations);
  if (!before) before = HasBreakDeclaration(text, "page-break-before:", "break-before:");
  if (!after) after = HasBreakDeclaration(text, "page-break-after:", "break-after:");
}

struct CssBreakRule {
  std::string element;
  std::string className;
  bool before = false;
  bool after = false;
};

std::string_view TrimCss(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::vector<CssBreakRule> ParseStylesheetPageBreaks(std::string_view css) {
  std::string text;
  for (size_t i = 0; i < css.size();) {
    if (css.substr(i, 2) == "/*") {
      const size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
    } else {
      text += css[i++];
    }
  }
  std::vector<CssBreakRule> rules;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find('{', pos);
    if (open == std::string::npos) break;
    const std::string_view selector = TrimCss(std::string_view(text).substr(pos, open - pos));
    int depth = 1;
    size_t close = open + 1;
    for (; close < text.size() && depth > 0; ++close) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}') --depth;
    }
    if (depth > 0) break;
    const std::string_view body = std::string_view(text).substr(open + 1, close - 1 - (open + 1));
    pos = close;
    if (!selector.empty() && selector[0] == '@') continue;
    bool before = false, after = false;
    ReadPageBreakStyle(body, before, after);
    if (!before && !after) continue;
    size_t start = 0;
    for (;;) {
      const size_t comma = selector.find(',', start);
      const std::string_view part =
          TrimCss(selector.substr(start, comma == std::string_view::npos ? comma : comma - start));
      const size_t dot = part.find('.');
      const std::string_view element = part.substr(0, dot);
      const std::string_view className = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
      const bool elementOk = std::all_of(element.begin(), element.end(), IsAsciiAlnum);
      const bool classOk = dot == std::string_view::npos ||
                           (!className.empty() && std::all_of(className.begin(), className.end(), [](char c) {
                             return IsAsciiAlnum(c) || c == '-' || c == '_';
                           }));
      if (elementOk && classOk && (!element.empty() || !className.empty()))
        rules.push_back({AsciiLower(element), std::string(className), before, after});
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return rules;
}

bool HrIsPageBreak(std::string_view tag) {
  if (ClassListContains(AsciiLower(GetTagAttribute(tag, "class")), "pb")) return true;
  const std::string style = Squeeze(GetTagAttribute(tag, "style"));
  for (std::string_view needle :
       {"page-break-before:always", "page-break-after:always", "break-before:page", "break-after:page"})
    if (style.find(needle) != std::string::npos) return true;
  return false;
}

// The lower-case words of an element's "epub:type" and "role" attributes.
std::string SemanticWords(std::string_view tag) {
  return " " + AsciiLower(GetTagAttribute(tag, "epub:type")) + " " + AsciiLower(GetTagAttribute(tag, "role")) + " ";
}

bool HasWord(const std::string& words, std::initializer_list<std::string_view> wanted) {
  for (const std::string_view word : wanted)
    if (ClassListContains(words, word)) return true;
  return false;
}

// What a section is to the book's structure.
enum class SectionKind { kNone, kDivision, kNotes, kOther };

SectionKind SectionKindOf(std::string_view tag) {
  const std::string words = SemanticWords(tag);
  if (HasWord(words, {"part", "volume", "division", "doc-part"})) return SectionKind::kDivision;
  if (HasWord(words, {"endnotes", "footnotes", "rearnotes", "doc-endnotes"})) return SectionKind::kNotes;
  return words.find_first_not_of(' ') == std::string::npos ? SectionKind::kNone : SectionKind::kOther;
}

bool IsNoteTag(std::string_view tag) {
  return HasWord(SemanticWords(tag), {"endnote", "footnote", "rearnote", "note", "doc-endnote", "doc-footnote"});
}

// The text as one line: white space and hard line breaks as single blanks.
std::string OneLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (IsXmlSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The lines of a text without their ends' blanks, empty lines dropped.
std::vector<std::string> NonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const auto& line : text::SplitLines(text)) {
    const std::string trimmed = text::TrimAsciiSpace(line);
    if (!trimmed.empty()) lines.push_back(trimmed);
  }
  return lines;
}

// The Markdown of a block quote's content: every line behind "> ", the
// paragraphs parted by a ">" line.
std::string QuoteMarkdown(std::string_view content) {
  std::string out;
  bool gap = false;
  for (const auto& line : text::SplitLines(content)) {
    const std::string trimmed = text::TrimAsciiSpace(line);
    if (trimmed.empty()) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ">\n";
    gap = false;
    out += "> " + trimmed + "\n";
  }
  return out;
}

// A heading group's lines as one heading when it opens with a number alone
// ("I" and "A Man Who Knew the Tides" give "I: A Man Who Knew the Tides", as
// a contents list writes it); otherwise nothing, and the title's heading and
// the subtitle stay as written.
std::string HeadingGroupLine(std::string_view content) {
  const std::vector<std::string> lines = NonEmptyLines(content);
  if (lines.size() < 2) return {};
  std::string marks;
  std::vector<std::string> parts;
  for (const auto& line : lines) {
    const size_t hashes = std::min(line.find_first_not_of('#'), line.size());
    if (marks.empty() && hashes > 0) marks = line.substr(0, hashes);
    parts.push_back(text::TrimAsciiSpace(line.substr(hashes)));
  }
  const model::HeadingSplit split = model::SplitNumberedHeading(text::WidenUtf8(parts[0]));
  if (!split.matched || !split.title.empty()) return {};
  std::string heading = (marks.empty() ? std::string("##") : marks) + " " + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) heading += (i == 1 ? ": " : " ") + parts[i];
  return heading + "\n";
}

// True when the text holds nothing but white space of any kind (blanks,
// no-break and other Unicode spaces) and the invisible characters that the
// chapter's clean-up removes. A cell so written is stored empty, and is as
// good as empty here.
bool IsBlankOfAnyKind(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    if (!detail::NextUtf8(text, pos, c) || (!IsDroppedFromChapterText(c) && !platform::unicode::IsSpace(c)))
      return false;
  }
  return true;
}

// A cell's line with no blank after a line break and no break at its end.
std::string TidyCellBreaks(std::string cell) {
  const std::string_view mark = text::kTableCellBreak;
  for (size_t at = cell.find(mark); at != std::string::npos; at = cell.find(mark, at + mark.size()))
    if (cell.compare(at + mark.size(), 1, " ") == 0) cell.erase(at + mark.size(), 1);
  while (cell.ends_with(mark)) {
    cell.resize(cell.size() - mark.size());
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  }
  return cell;
}

class XhtmlMarkdownWriter {
 public:
  XhtmlMarkdownWriter(std::string baseFolder, std::vector<CssBreakRule> rules, DeclaredEntities entities)
      : baseFolder_(std::move(baseFolder)), rules_(std::move(rules)), entities_(std::move(entities)) {}

  void OnOpenTag(std::string_view tag, const TagInfo& info) {
    const std::string& name = info.name;
    if (table_.depth > 0 && OnTableTag(name, info, true)) return;
    if (name == "hr") return OnHr(tag);
    if (name == "br" && table_.cellStart != std::string::npos && !table_.inCaption) return CellBreak();
    if (name == "br") return titlePage_ ? EnsureNewlines(1) : HardBreak();
    if (name == "img" || name == "image") return OnImage(tag);
    if (name == "a" && !info.selfClosing) return OpenAnchor(tag);
    if (name == "hgroup" && !info.selfClosing) {
      if (table_.depth == 0) HeadingOfSection();
      EnsureNewlines(2);
      hgroupStart_ = static_cast<int64_t>(output_.size());
      return;
    }
    if (name == "table" && !info.selfClosing) {
      EnsureNewlines(2);
      table_ = TableCapture{};
      table_.start = output_.size();
      table_.depth = 1;
      return;
    }
    if (IsBlockTag(name)) {
      const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
      if (hgroupStart_ < 0 && table_.depth == 0) heading ? HeadingOfSection() : NotesHeadingIfNone();
      bool before = false, after = false;
      ApplyCssBreaks(name, tag, before, after);
      if (before) WritePageBreakIfNeeded();
      bool opensTitlePage = false;
      if (!titlePage_ && !info.selfClosing && IsTitlePageTag(tag)) {
        BlankLineBefore();
        output_ += "<!-- quillfern-title-page -->\n";
        titlePage_ = true;
        opensTitlePage = true;
      }
      EnsureNewlines(titlePage_ ? 1 : 2);
      const std::string classes = GetTagAttribute(tag, "class");
      if (titlePage_ && name == "div" && ClassListContains(classes, "tp-foot")) output_ += "<!-- foot -->\n";
      if (name == "h1") {
        output_ += "# ";
      } else if (name == "h2") {
        output_ += "## ";
      } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '3' && name[1] <= '6') {
        output_ += "### ";
      } else if (name == "li") {
        // Written with the item's first text, after any paragraph it opens.
        itemPrefix_ = ListItemPrefix(tag);
      }
      if (!info.selfClosing) {
        const bool blankParagraph = name == "p" && ClassListContains(classes, "blank");
        OpenBlock block{name, after, blankParagraph ? static_cast<int64_t>(output_.size()) : -1, opensTitlePage,
                        titlePage_ && name == "p" && ClassListContains(classes, "tp-blank")};
        if (name == "blockquote") block.quoteStart = static_cast<int64_t>(output_.size());
        if (name == "ol") block.firstItem = std::max(1, std::atoi(GetTagAttribute(tag, "start").c_str()));
        if (name == "section" || name == "article" || name == "div" || name == "aside" || name == "body")
          block.section = SectionKindOf(tag);
        // A note set in the text goes to the notes at the book's end.
        if (name == "aside" && notesStash_.empty() && IsNoteTag(tag)) {
          block.setsNoteAside = true;
          notesStash_ = std::move(output_);
          output_.clear();
          itemPrefix_ = NoteMarker(GetTagAttribute(tag, "id"));
        }
        stack_.push_back(std::move(block));
      } else if (after) {
        WritePageBreakIfNeeded();
      }
      return;
    }
    if (name == "span" && !info.selfClosing && ClassListContains(GetTagAttribute(tag, "class"), "dropcap-type")) {
      dropCap_ = true;
    } else if (name == "em" || name == "i") {
      if (emphasis_++ == 0) OpenMarker("*");
    } else if (name == "strong" || name == "b") {
      if (strong_++ == 0) OpenMarker("**");
    }
  }

  void OnCloseTag(const TagInfo& info) {
    const std::string& name = info.name;
    if (table_.depth > 0 && OnTableTag(name, info, false)) return;
    if (name == "a") return CloseAnchor();
    if (name == "hgroup" && hgroupStart_ >= 0) {
      EnsureNewlines(2);
      const std::string joined = HeadingGroupLine(std::string_view(output_).substr(static_cast<size_t>(hgroupStart_)));
      if (!joined.empty()) output_.replace(static_cast<size_t>(hgroupStart_), std::string::npos, joined);
      hgroupStart_ = -1;
      EnsureNewlines(2);
      return;
    }
    if (name == "span" && dropCap_) {
      dropCap_ = false;
      return;
    }
    if (name == "em" || name == "i") {
      if (emphasis_ > 0 && --emphasis_ == 0) CloseMarker("*");
      return;
    }
    if (name == "strong" || name == "b") {
      if (strong_ > 0 && --strong_ == 0) CloseMarker("**");
      return;
    }
    if (!IsBlockTag(name)) return;
    if (emphasis_ > 0) CloseMarker("*");
    if (strong_ > 0) CloseMarker("**");
    emphasis_ = strong_ = 0;
    EnsureNewlines(titlePage_ ? 1 : 2);
    auto found = std::find_if(stack_.rbegin(), stack_.rend(), [&](const OpenBlock& b) { return b.name == name; });
    if (found == stack_.rend()) return;
    const OpenBlock block = *found;
    stack_.erase(std::next(found).base(), stack_.end());
    if (block.titlePageBlank) output_ += '\n';
    if (block.opensTitlePage) {
      output_ += "---\n";
      titlePage_ = false;
    }
    if (block.blankStart > 0 && output_.find_first_not_of(" \n", static_cast<size_t>(block.blankStart)) ==
                                    std::string::npos) {
      BlankLineBefore();
      output_ += "* * *\n";
    }
    if (block.quoteStart >= 0) {
      const auto start = static_cast<size_t>(block.quoteStart);
      output_.replace(start, std::string::npos, QuoteMarkdown(std::string_view(output_).substr(start)));
      EnsureNewlines(2);
    }
    if (block.setsNoteAside) {
      EnsureNewlines(2);
      notes_ += output_;
      output_ = std::move(notesStash_);
      notesStash_.clear();
    }
    if (block.after) WritePageBreakIfNeeded();
  }

  // Text of the document with its character and entity references read.
  std::string Decode(std::string_view text) { return DecodeReferences(text, &entities_, 0); }

  void AppendInlineText(std::string_view decoded) {
    if (skipText_ > 0) return;
    std::string text;
    bool space = false;
    for (char c : decoded) {
      if (IsXmlSpace(c)) {
        space = true;
      } else {
        if (space) text += ' ';
        space = false;
        text += c;
      }
    }
    if (space) text += ' ';
    if (text.empty()) return;
    std::string_view t = text;
    if (leadingBlank_) {
      const bool blank = t.front() == ' ';
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      if (t.empty()) return;
      leadingBlank_ = false;
      // A blank that began the emphasised text stands before its marker.
      const size_t at = std::min(markerStart_, output_.size());
      if (blank && at > 0 && output_[at - 1] != ' ' && output_[at - 1] != '\n') output_.insert(at, 1, ' ');
    } else if (output_.empty() || output_.back() == '\n') {
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      if (t.empty()) return;
    }
    WriteItemPrefix();
    // Text runs that only tags separate meet as they stand, as a reader
    // shows them: no blank is made up between them.
    output_ += t;
  }

  XhtmlMarkdown Finish() {
    if (EndsWithPageBreak()) {
      output_.resize(output_.rfind(kPageBreakMarker));
      while (!output_.empty() && (output_.back() == '\n' || output_.back() == ' ')) output_.pop_back();
      output_ += '\n';
    }
    return {std::move(output_), std::move(pictures_), std::move(notes_)};
  }

 private:
  struct OpenBlock {
    std::string name;
    bool after;
    int64_t blankStart;
    bool opensTitlePage;
    bool titlePageBlank;
    int64_t quoteStart = -1;  // where a block quote's content begins
    int firstItem = 1;        // the number of a list's first item
    int items = 0;            // the list's items so far
    SectionKind section = SectionKind::kNone;
    bool headed = false;         // the section's heading is written
    bool setsNoteAside = false;  // a note whose text goes to the book's notes
  };

  struct TableRowCapture {
    std::vector<std::string> cells;
    bool inHead = false;          // the row stands in a thead
    bool anyHeaderCell = false;   // a th among its cells
    bool textInDataCell = false;  // a td among its cells holds text
  };

  // A table read cell by cell and written as one Markdown table when it
  // closes; tables inside it give their cells' text.
  struct TableCapture {
    size_t start = 0;
    int depth = 0;
    bool inHead = false;  // inside the table's thead
    std::vector<TableRowCapture> rows;
    size_t cellStart = std::string::npos;
    bool inCaption = false;
    std::string caption;
  };

  enum class AnchorKind { kLink, kNoteReference, kBackLink };
  struct AnchorOpened {
    AnchorKind kind;
    size_t start;
  };

  bool HasVisible() const { return output_.find_first_not_of(" \n") != std::string::npos; }

  bool EndsWithPageBreak() const {
    size_t end = output_.size();
    while (end > 0 && (output_[end - 1] == ' ' || output_[end - 1] == '\n')) --end;
    const std::string_view head = std::string_view(output_).substr(0, end);
    const std::string tail = std::string(kPageBreakMarker) + "\n---";
    return head.size() >= tail.size() && head.substr(head.size() - tail.size()) == tail;
  }

  void BlankLineBefore() {
    EnsureNewlines(2);
    EnsureNewlines(2);
  }

  void WritePageBreakIfNeeded() {
    if (!HasVisible() || EndsWithPageBreak()) return;
    BlankLineBefore();
    output_ += std::string(kPageBreakMarker) + "\n---\n";
  }

  void EnsureNewlines(int n) {
    leadingBlank_ = false;
    if (output_.empty()) return;
    const bool strong = strong_ > 0, emphasis = emphasis_ > 0;
    if (strong) CloseMarker("**");
    if (emphasis) CloseMarker("*");
    // A line ends without blanks, a paragraph without a line break.
    while (!output_.empty() && output_.back() == ' ') output_.pop_back();
    if (n == 2 && output_.ends_with("\\\n")) output_.erase(output_.size() - 2, 1);
    int trailing = 0;
    for (size_t i = output_.size(); i > 0 && output_[i - 1] == '\n'; --i) ++trailing;
    if (trailing < n) output_ += '\n';
    if (emphasis) OpenMarker("*");
    if (strong) OpenMarker("**");
  }

  void OpenMarker(std::string_view marker) {
    if (!leadingBlank_) WriteItemPrefix();
    if (!leadingBlank_) markerStart_ = output_.size();
    output_ += marker;
    leadingBlank_ = true;
  }

  void CloseMarker(std::string_view marker) {
    size_t end = output_.size();
    while (end > 0 && output_[end - 1] == ' ') --end;
    const bool removed = end < output_.size();
    output_.resize(end);
    if (output_.size() >= marker.size() && std::string_view(output_).substr(output_.size() - marker.size()) == marker) {
      output_.resize(output_.size() - marker.size());
      return;
    }
    output_ += marker;
    if (removed) output_ += ' ';
  }

  void ApplyCssBreaks(std::string_view name, std::string_view tag, bool& before, bool& after) const {
    const std::string classes = GetTagAttribute(tag, "class");
    for (const auto& rule : rules_) {
      if (!rule.element.empty() && rule.element != name) continue;
      if (!rule.className.empty() && !ClassListContains(classes, rule.className)) continue;
      before = before || rule.before;
      after = after || rule.after;
    }
    ReadPageBreakStyle(GetTagAttribute(tag, "style"), before, after);
  }

  // A line break inside a paragraph: a Markdown hard break.
  void HardBreak() {
    if (output_.empty() || output_.back() == '\n') return;
    WriteBreak("\\\n");
  }

  // A line break in a table cell, kept in the cell's one line of Markdown.
  void CellBreak() {
    if (output_.size() > table_.cellStart) WriteBreak(text::kTableCellBreak);
  }

  void WriteBreak(std::string_view mark) {
    const bool strong = strong_ > 0, emphasis = emphasis_ > 0;
    if (strong) CloseMarker("**");
    if (emphasis) CloseMarker("*");
    while (!output_.empty() && output_.back() == ' ') output_.pop_back();
    output_ += mark;
    leadingBlank_ = false;
    if (emphasis) OpenMarker("*");
    if (strong) OpenMarker("**");
  }

  void WriteItemPrefix() {
    if (itemPrefix_.empty()) return;
    output_ += itemPrefix_;
    itemPrefix_.clear();
  }

  OpenBlock* InnermostSection() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (it->section != SectionKind::kNone) return &*it;
    return nullptr;
  }

  // The first heading of a part of the book that holds chapters opens a
  // chapter that takes no number.
  void HeadingOfSection() {
    OpenBlock* section = InnermostSection();
    if (!section || section->headed) return;
    section->headed = true;
    if (section->section != SectionKind::kDivision) return;
    BlankLineBefore();
    output_ += text::NarrowUtf8(kUnnumberedChapterMarker) + "\n";
    BlankLineBefore();
  }

  // Notes without a heading of their own are headed "Endnotes".
  void NotesHeadingIfNone() {
    OpenBlock* section = InnermostSection();
    if (!section || section->headed || section->section != SectionKind::kNotes) return;
    section->headed = true;
    BlankLineBefore();
    output_ += text::NarrowUtf8(kUnnumberedChapterMarker) + "\n\n## Endnotes\n";
    BlankLineBefore();
  }

  // "[1] " before a note of a list of notes, "- " before any other item.
  std::string ListItemPrefix(std::string_view tag) {
    OpenBlock* list = nullptr;
    for (auto it = stack_.rbegin(); it != stack_.rend() && !list; ++it)
      if (it->name == "ol" || it->name == "ul") list = &*it;
    const int number = list ? list->firstItem + list->items++ : 1;
    const OpenBlock* section = InnermostSection();
    if (IsNoteTag(tag) || (section && section->section == SectionKind::kNotes))
      return NoteMarker(GetTagAttribute(tag, "id"), number);
    return "- ";
  }

  // The marker a note's reference showed, else its number.
  std::string NoteMarker(const std::string& id, int number = 0) const {
    const auto found = noteMarkers_.find(id);
    if (found != noteMarkers_.end()) return "[" + found->second + "] ";
    return number > 0 ? "[" + std::to_string(number) + "] " : std::string();
  }

  void OpenAnchor(std::string_view tag) {
    const std::string words = SemanticWords(tag);
    AnchorKind kind = AnchorKind::kLink;
    if (HasWord(words, {"noteref", "doc-noteref"})) kind = AnchorKind::kNoteReference;
    if (HasWord(words, {"backlink", "doc-backlink"})) kind = AnchorKind::kBackLink;
    if (kind == AnchorKind::kBackLink) ++skipText_;
    if (kind == AnchorKind::kNoteReference) {
      WriteItemPrefix();
      const std::string href = GetTagAttribute(tag, "href");
      const size_t hash = href.find('#');
      pendingNoteId_ = hash == std::string::npos ? std::string() : href.substr(hash + 1);
    }
    anchors_.push_back({kind, output_.size()});
  }

  // A note's reference becomes its marker in brackets, glued to the word
  // before it; a link back from a note, or one showing only "↩", goes.
  void CloseAnchor() {
    if (anchors_.empty()) return;
    const AnchorOpened anchor = anchors_.back();
    anchors_.pop_back();
    if (anchor.kind == AnchorKind::kBackLink) {
      if (skipText_ > 0) --skipText_;
      return;
    }
    if (anchor.start > output_.size()) return;
    std::string inner = OneLine(std::string_view(output_).substr(anchor.start));
    if (anchor.kind == AnchorKind::kLink) {
      if (inner == "\xE2\x86\xA9" || inner == "\xE2\x86\xA9\xEF\xB8\x8E") output_.resize(anchor.start);
      return;
    }
    while (!inner.empty() && (inner.front() == '[' || inner.front() == ' ')) inner.erase(0, 1);
    while (!inner.empty() && (inner.back() == ']' || inner.back() == ' ')) inner.pop_back();
    if (inner.empty()) return;
    size_t start = anchor.start;
    while (start > 0 && output_[start - 1] == ' ') --start;
    output_.replace(start, std::string::npos, "[" + inner + "]");
    if (!pendingNoteId_.empty()) noteMarkers_[pendingNoteId_] = inner;
    pendingNoteId_.clear();
  }

  // The tags inside a table; false for those handled as elsewhere (the
  // paragraphs and emphasis inside a cell).
  bool OnTableTag(const std::string& name, const TagInfo& info, bool open) {
    auto endCell = [&](std::string& into) {
      if (emphasis_ > 0) CloseMarker("*");
      if (strong_ > 0) CloseMarker("**");
      emphasis_ = strong_ = 0;
      into = TidyCellBreaks(OneLine(std::string_view(output_).substr(std::min(table_.cellStart, output_.size()))));
      output_.resize(std::min(table_.cellStart, output_.size()));
      table_.cellStart = std::string::npos;
    };
    if (name == "table") {
      if (open && !info.selfClosing) ++table_.depth;
      if (!open && --table_.depth == 0) FinishTable();
      return true;
    }
    if (table_.depth > 1) return name == "tr" || name == "td" || name == "th";  // read as text of the cell
    if (name == "thead") {
      table_.inHead = open && !info.selfClosing;
      return true;
    }
    if (name == "tr") {
      if (open) table_.rows.push_back({{}, table_.inHead});
      return true;
    }
    if (name == "td" || name == "th" || name == "caption") {
      const bool cell = name != "caption";
      if (open) {
        if (table_.rows.empty() && cell) table_.rows.push_back({{}, table_.inHead});
        if (name == "th") table_.rows.back().anyHeaderCell = true;
        if (info.selfClosing) {
          if (cell) table_.rows.back().cells.emplace_back();  // "<td/>", an empty cell
          return true;
        }
        table_.cellStart = output_.size();
        table_.inCaption = !cell;
        leadingBlank_ = false;
      } else if (table_.cellStart != std::string::npos) {
        std::string text;
        endCell(text);
        if (table_.inCaption) {
          table_.caption = std::move(text);
        } else {
          if (name == "td" && !IsBlankOfAnyKind(text)) table_.rows.back().textInDataCell = true;
          table_.rows.back().cells.push_back(std::move(text));
        }
        table_.inCaption = false;
      }
      return true;
    }
    return name == "tbody" || name == "tfoot" || name == "colgroup" || name == "col";
  }

  void FinishTable() {
    output_.resize(std::min(table_.start, output_.size()));
    // Only a row the book marks as one is a header: a first row in a thead,
    // or one whose cells with text are all header cells (an empty corner
    // above a column of row labels is often a td).
    std::vector<std::vector<std::string>> rows;
    bool headerRow = false;
    for (TableRowCapture& row : table_.rows) {
      if (row.cells.empty()) continue;
      if (rows.empty()) headerRow = row.inHead || (row.anyHeaderCell && !row.textInDataCell);
      rows.push_back(std::move(row.cells));
    }
    if (!table_.caption.empty()) {
      EnsureNewlines(2);
      output_ += table_.caption + "\n";
    }
    const std::string table = detail::MarkdownTable(rows, headerRow);
    if (!table.empty()) {
      EnsureNewlines(2);
      output_ += table + "\n";
    }
    table_ = TableCapture{};
    EnsureNewlines(2);
  }

  void OnHr(std::string_view tag) {
    bool before = false, after = false;
    ApplyCssBreaks("hr", tag, before, after);
    if (before || after || HrIsPageBreak(tag)) {
      WritePageBreakIfNeeded();
    } else {
      BlankLineBefore();
      output_ += "* * *\n";
    }
    leadingBlank_ = false;
  }

  void OnImage(std::string_view tag) {
    std::string reference = GetTagAttribute(tag, "src");
    if (reference.empty()) reference = GetTagAttribute(tag, "xlink:href");
    if (reference.empty()) reference = GetTagAttribute(tag, "href");
    if (reference.empty() || IsExternalUrl(reference)) return;
    std::string path;
    try {
      path = ResolveArchiveHref(baseFolder_, reference);
    } catch (const std::runtime_error&) {
      return;  // empty, or above the archive root
    }
    std::string alt;
    bool space = false;
    for (char c : Decode(GetTagAttribute(tag, "alt"))) {
      if (c == '\n' || c == '\r' || c == '[' || c == ']') c = ' ';
      if (IsXmlSpace(c)) {
        if (!space) alt += ' ';
        space = true;
      } else {
        alt += c;
        space = false;
      }
    }
    BlankLineBefore();
    // The link is escaped like a DOCX picture's, so a name with a blank or a
    // bracket still reads back as one image line; the map keeps the path.
    std::string link;
    for (char c : path) {
      switch (c) {
        case ' ': link += "%20"; break;
        case '(': link += "%28"; break;
        case ')': link += "%29"; break;
        case '<': link += "%3C"; break;
        case '>': link += "%3E"; break;
        default: link += c;
      }
    }
    output_ += "![" + alt + "](" + link + ")\n";
    if (std::find(pictures_.begin(), pictures_.end(), path) == pictures_.end()) pictures_.push_back(path);
  }

  std::string baseFolder_;
  std::string output_;
  std::vector<std::string> pictures_;
  std::vector<CssBreakRule> rules_;
  DeclaredEntities entities_;
  std::vector<OpenBlock> stack_;
  bool leadingBlank_ = false;
  bool dropCap_ = false;
  size_t markerStart_ = 0;  // where the emphasis markers now opening begin
  int emphasis_ = 0;
  int strong_ = 0;
  bool titlePage_ = false;
  int64_t hgroupStart_ = -1;  // where an open heading group's lines begin
  TableCapture table_;
  std::vector<AnchorOpened> anchors_;
  int skipText_ = 0;         // inside links back from a note, whose text goes
  std::string itemPrefix_;   // a list item's mark, written with its first text
  std::string notes_;        // the notes set in the text, for the book's end
  std::string notesStash_;   // the document's Markdown while a note is read
  std::string pendingNoteId_;
  std::map<std::string, std::string> noteMarkers_;  // note id to its reference's marker
};

}  // namespace

std::string DecodeEntities(std::string_view text) { return DecodeReferences(text, nullptr, 0); }

XhtmlMarkdown ConvertXhtmlToMarkdown(std::string_view document, std::string_view baseFolder,
                                     const ResourceReader& reader) {
  // The document type declaration goes whole, its internal subset with it;
  // the rest is the document's content.
  detail::DocumentType type = detail::ReadDocumentType(document);
  const std::string_view doc = document.substr(type.end);
  DeclaredEntities entities{std::move(type.entities), 0, kEntityTextFactor * document.size()};
  for (const auto& entry : entities.values) entities.longestName = std::max(entities.longestName, entry.first.size());
  std::string css;
  for (size_t at = doc.find("<style"); at != std::string_view::npos; at = doc.find("<style", at + 1)) {
    const size_t open = doc.find('>', at);
    if (open == std::string_view::npos) break;
    const size_t close = doc.find("</style", open);
    css.append(doc.substr(open + 1, (close == std::string_view::npos ? doc.size() : close) - open - 1));
    css += '\n';
  }
  if (reader) {
    for (size_t at = doc.find("<link"); at != std::string_view::npos; at = doc.find("<link", at + 1)) {
      const size_t end = doc.find('>', at);
      if (end == std::string_view::npos) break;
      const std::string_view tag = doc.substr(at, end + 1 - at);
      const std::string href = GetTagAttribute(tag, "href");
      if (AsciiLower(GetTagAttribute(tag, "rel")).find("stylesheet") == std::string::npos || href.empty() ||
          IsExternalUrl(href))
        continue;
      try {
        css += reader(ResolveArchiveHref(baseFolder, href));
        css += '\n';
      } catch (const std::runtime_error&) {
      }
    }
  }
  XhtmlMarkdownWriter writer(std::string(baseFolder), ParseStylesheetPageBreaks(css), std::move(entities));
  int script = 0, style = 0, head = 0;
  size_t pos = 0;
  while (pos < doc.size()) {
    if (doc[pos] == '<') {
      if (doc.substr(pos, 4) == "<!--") {
        const size_t end = doc.find("-->", pos + 4);
        if (end == std::string_view::npos) break;
        pos = end + 3;
        continue;
      }
      const size_t end = doc.find('>', pos);
      if (end == std::string_view::npos) break;
      const std::string_view tag = doc.substr(pos, end + 1 - pos);
      pos = end + 1;
      const TagInfo info = ParseTag(tag);
      if (info.name.empty()) continue;
      int* counter = info.name == "script" ? &script : info.name == "style" ? &style : info.name == "head" ? &head
                                                                                                         : nullptr;
      if (info.end) {
        if (counter) {
          if (*counter > 0) --*counter;
        } else if (script == 0 && style == 0 && head == 0) {
          writer.OnCloseTag(info);
        }
      } else if (counter) {
        if (!info.selfClosing) ++*counter;
      } else if (script == 0 && style == 0 && head == 0) {
        writer.OnOpenTag(tag, info);
      }
    } else {
      size_t end = doc.find('<', pos);
      if (end == std::string_view::npos) end = doc.size();
      if (script == 0 && style == 0 && head == 0) writer.AppendInlineText(writer.Decode(doc.substr(pos, end - pos)));
      pos = end;
    }
  }
  return writer.Finish();
}

}  // namespace formats::epub
