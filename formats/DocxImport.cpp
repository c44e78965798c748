/*
 * Turns the main document of a DOCX package into Markdown. ConvertDocxToMarkdown opens the zip,
 * reads relationships and styles into a ConvertContext, and hands the body XML to ConvertDocxBody,
 * which walks paragraphs and tables in document order. ReadParagraph gathers text and properties,
 * ConvertRuns writes the inline Markdown, and EmitParagraph chooses the block form and appends it
 * to a BlockList. No XML tree is built: helpers search the raw text by position, so their views
 * must not outlive that text. The context also carries the text budget and the pictures found,
 * which are matched against the package at the end.
 */
#include "formats/DocxImport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "formats/TextFileDecoding.h"
#include "formats/ZipReader.h"
#include "formats/detail/XmlText.h"
#include "platform/TextConvert.h"
#include "text/ExportText.h"

namespace formats {
namespace docx {
namespace {

using detail::AppendUtf8;
using detail::IsXmlSpace;

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsXmlSpace(c); });
}

// CR, LF and CR LF each end one line. The result has at least one entry, an empty one for empty
// text, so callers may take front() without a test. The views point into the argument.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string CollapseWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    if (IsXmlSpace(c)) {
      // A blank is only remembered here and written before the next visible character, which drops
      // blanks at both ends: "  a  b " becomes "a b".
      pendingSpace = !out.empty();
    } else {
      if (pendingSpace) out.push_back(' ');
      pendingSpace = false;
      out.push_back(c);
    }
  }
  return out;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Converted runs: text with emphasis markers, and where a page break stood.
struct RunText {
  std::string text;
  bool pageBreak = false;
  // True when nothing but blanks preceded the first page break; EmitParagraph then puts the break
  // before the paragraph instead of after it.
  bool pageBreakLeading = false;
};

// Writes runs as Markdown, opening "**" and "*" around runs that are bold or
// italic and closing them where the formatting ends, with blanks kept
// outside the markers.
class RunWriter {
 public:
  RunText result;

  // Neighbouring runs of equal formatting share one pair of markers, because markers are written
  // only where the formatting changes. Bold and italic together open as "***".
  void Text(std::string_view text, bool italic, bool bold) {
    if (text.empty()) return;
    if (italic != italic_ || bold != bold_) {
      CloseAll();
      if (italic || bold) {
        // Leading blanks go out before the opening marker, since Markdown does not take "**
        // word**" as emphasis. A run of blanks alone opens nothing and leaves the writer in the
        // plain state.
        size_t lead = 0;
        while (lead < text.size() && IsXmlSpace(text[lead])) ++lead;
        result.text.append(text.substr(0, lead));
        text.remove_prefix(lead);
        if (text.empty()) return;
        if (bold) result.text += "**";
        if (italic) result.text += "*";
        italic_ = italic;
        bold_ = bold;
      }
    }
    result.text.append(text);
  }
  // For text that must not stand inside emphasis, such as line breaks, pictures and finished
  // links; open markers are closed first.
  void Plain(std::string_view text) {
    CloseAll();
    result.text.append(text);
  }
  void PageBreak() {
    // The first break of a paragraph decides whether it leads; later ones change nothing, so
    // several breaks in one paragraph count as one.
    if (!result.pageBreak) result.pageBreakLeading = IsBlank(result.text);
    result.pageBreak = true;
  }
  // Takes in the result of a nested ConvertRuns call, whose markers are already closed. The break
  // is noted before the text is added, so its leading test looks at what stood before the nested
  // element.
  void Merge(const RunText& nested) {
    if (nested.pageBreak) PageBreak();
    Plain(nested.text);
  }
  void CloseAll() {
    // Italic closes before bold because it was opened after it, which keeps the markers properly
    // nested.
    if (italic_) Close("*");
    if (bold_) Close("**");
    italic_ = bold_ = false;
  }

 private:
  // Puts the marker in front of any trailing blanks: "**word " closes as "**word** ".
  void Close(std::string_view marker) {
    std::string& out = result.text;
    size_t end = out.size();
    while (end > 0 && IsXmlSpace(out[end - 1])) --end;
    const std::string blanks = out.substr(end);
    out.resize(end);
    if (out.size() >= marker.size() && std::string_view(out).substr(out.size() - marker.size()) == marker) {
      out.resize(out.size() - marker.size());  // an empty emphasis leaves nothing
    } else {
      out.append(marker);
    }
    out.append(blanks);
  }
  bool italic_ = false;
  bool bold_ = false;
};

// OOXML switches are on when the element is present without a value, so a missing w:val reads as
// true; "0", "false" and "off" turn it off in any letter case.
bool ReadOnOff(std::string_view tag) {
  const std::string value = AsciiLower(GetAttribute(tag, "w:val"));
  return !(value == "0" || value == "false" || value == "off");
}

// An empty field means the property was not written at all, which is different from written and
// switched off: only the first lets a style's value come through.
struct OutlineAndBreak {
  std::optional<int> outline;
  std::optional<bool> pageBreakBefore;
};

OutlineAndBreak ReadOutlineAndPageBreak(std::string_view xml, size_t from, size_t to) {
  OutlineAndBreak result;
  const size_t outline = FindElement(xml, from, to, "w:outlineLvl");
  if (outline != kNoPosition) {
    const std::string value = GetAttribute(StartTagText(xml, outline), "w:val");
    // Takes a single digit only. 0 to 8 are heading levels counted from zero and 9 is body text;
    // the callers do that mapping.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') result.outline = value[0] - '0';
  }
  const size_t pageBreak = FindElement(xml, from, to, "w:pageBreakBefore");
  if (pageBreak != kNoPosition) result.pageBreakBefore = ReadOnOff(StartTagText(xml, pageBreak));
  return result;
}

RunText ConvertRuns(std::string_view xml, ConvertContext& context, int depth = 0);

std::string HyperlinkMarkdown(std::string_view tag, std::string text, const ConvertContext& context) {
  const std::string anchor = GetAttribute(tag, "w:anchor");
  const std::string id = GetAttribute(tag, "r:id");
  if (anchor.rfind("_Toc", 0) == 0) {
    // An entry of a table of contents carries its page number after a tab, so "Chapter 1<tab>12"
    // is cut to "Chapter 1".
    const size_t tab = text.find('\t');
    if (tab != std::string::npos) text.resize(tab);
  }
  if (IsBlank(text)) return text;
  // Only an external relationship with a target becomes a Markdown link. A link into the document
  // itself keeps its text alone, as does one whose id is not in the map.
  if (context.relationships) {
    const auto found = context.relationships->find(id);
    if (found != context.relationships->end() && found->second.external && !found->second.target.empty())
      return "[" + EscapeLinkText(text) + "](" + EscapeLinkTarget(found->second.target) + ")";
  }
  return text;
}

// Whether the run properties in [from, to) turn italic or bold on.
void ReadRunFormat(std::string_view xml, size_t from, size_t to, bool& italic, bool& bold) {
  const size_t i = FindElement(xml, from, to, "w:i");
  italic = i != kNoPosition && ReadOnOff(StartTagText(xml, i));
  const size_t b = FindElement(xml, from, to, "w:b");
  bold = b != kNoPosition && ReadOnOff(StartTagText(xml, b));
}

// Hyperlinks and alternate content nested deeper than this are read as
// plain runs, so deep nesting costs no more than flat text.
constexpr int kMaxRunNesting = 16;

RunText ConvertRuns(std::string_view xml, ConvertContext& context, int depth) {
  RunWriter writer;
  bool italic = false, bold = false;
  // Where the search for the end of an element or of a w:t last failed: a
  // later one of the same name is taken to fail too, so a run of unclosed
  // tags costs one search, not one per tag.
  std::map<std::string_view, size_t> unclosedFrom;
  // The position stored for a name is that of its first failure. The walk moves forward only, so
  // every later request for that name lies behind it and is refused without a search.
  auto findExtent = [&](size_t at, std::string_view name) -> std::optional<ElementExtent> {
    const auto failed = unclosedFrom.find(name);
    if (failed != unclosedFrom.end() && failed->second <= at) return std::nullopt;
    auto extent = FindElementExtent(xml, at, name);
    if (!extent) unclosedFrom.emplace(name, at);
    return extent;
  };
  const bool nest = depth < kMaxRunNesting;
  size_t pos = xml.find('<');
  while (pos != kNoPosition && pos < xml.size()) {
    const size_t tagEnd = FindTagEnd(xml, pos);
    if (tagEnd == kNoPosition) break;
    // By default the walk steps just past this tag and so enters the element's content. Branches
    // that deal with a whole element move this to the element's end.
    size_t next = tagEnd + 1;
    if (StartsElementAt(xml, pos, "w:pPr")) {
      // The paragraph's properties are passed over whole: the w:rPr in them formats the paragraph
      // mark and the w:tab elements are tab stops, none of it text.
      if (auto extent = findExtent(pos, "w:pPr")) next = extent->elementEnd;
    } else if (StartsElementAt(xml, pos, "w:r")) {
      italic = bold = false;  // a run without properties is plain
    } else if (StartsElementAt(xml, pos, "w:rPr")) {
      if (auto extent = findExtent(pos, "w:rPr")) {
        ReadRunFormat(xml, extent->contentStart, extent->contentEnd, italic, bold);
        next = extent->elementEnd;
      }
    } else if (StartsElementAt(xml, pos, "w:t")) {
      const auto failed = unclosedFrom.find("w:t");
      // A self-closing w:t has no content, and after one failed search for "</w:t>" later ones are
      // not tried.
      if (!IsSelfClosingTag(xml, pos, tagEnd) && (failed == unclosedFrom.end() || failed->second > pos)) {
        const size_t close = FindClosingTag(xml, tagEnd + 1, xml.size(), "w:t");
        if (close == kNoPosition) unclosedFrom.emplace("w:t", pos);
        if (close != kNoPosition) {
          std::string text = DecodeXmlEntities(xml.substr(tagEnd + 1, close - tagEnd - 1));
          // A line end inside the text is where the XML wraps, shown as a
          // space; only w:br and w:cr break the line.
          std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
          // The count lives in the context and so covers the whole document, table cells and
          // nested links included. It is tested before the text is written.
          context.textBytes += text.size();
          if (context.textBytes > context.maxTextBytes) throw std::runtime_error(ConvertedTextTooLargeMessage());
          writer.Text(text, italic, bold);
          const size_t closeEnd = FindTagEnd(xml, close);
          next = closeEnd == kNoPosition ? xml.size() : closeEnd + 1;
        }
      }
    } else if (nest && StartsElementAt(xml, pos, "w:hyperlink")) {
      if (auto extent = findExtent(pos, "w:hyperlink"); extent && !extent->selfClosing) {
        // The link's content is converted by itself first, so its emphasis ends up inside the
        // link's brackets and the enclosing run's markers stay outside.
        RunText inner = ConvertRuns(xml.substr(extent->contentStart, extent->contentEnd - extent->contentStart),
                                    context, depth + 1);
        inner.text = HyperlinkMarkdown(xml.substr(pos, tagEnd + 1 - pos), std::move(inner.text), context);
        writer.Merge(inner);
        next = extent->elementEnd;
      }
    } else if (StartsElementAt(xml, pos, "w:drawing") || StartsElementAt(xml, pos, "w:pict")) {
      const std::string_view name = StartsElementAt(xml, pos, "w:drawing") ? "w:drawing" : "w:pict";
      if (auto extent = findExtent(pos, name)) {
        // The whole drawing is replaced by its picture link, or by nothing when no usable picture
        // is found, and its inner elements are not read as runs.
        writer.Plain(DocxImageMarkdown(xml.substr(pos, extent->elementEnd - pos), context));
        next = extent->elementEnd;
      }
    } else if (nest && StartsElementAt(xml, pos, "mc:AlternateContent")) {
      if (auto extent = findExtent(pos, "mc:AlternateContent"); extent && !extent->selfClosing) {
        std::string_view content = xml.substr(extent->contentStart, extent->contentEnd - extent->contentStart);
        // The alternatives show the same content in different forms, so the first mc:Choice is
        // used and the rest skipped; reading them all would repeat it. Without a choice the whole
        // content is read.
        const size_t choice = FindElement(content, 0, content.size(), "mc:Choice");
        if (choice != kNoPosition) {
          if (auto inner = FindElementExtent(content, choice, "mc:Choice"); inner && !inner->selfClosing)
            content = content.substr(inner->contentStart, inner->contentEnd - inner->contentStart);
        }
        writer.Merge(ConvertRuns(content, context, depth + 1));
        next = extent->elementEnd;
      }
    } else if (StartsElementAt(xml, pos, "w:tab")) {
      writer.Text("\t", italic, bold);
    } else if (StartsElementAt(xml, pos, "w:br")) {
      // Page breaks are recorded as a flag, not as text. Other kinds of w:br become a line end,
      // and emphasis is closed before it, so no marker pair spans two lines.
      if (AsciiLower(GetAttribute(xml.substr(pos, tagEnd + 1 - pos), "w:type")) == "page") {
        writer.PageBreak();
      } else {
        writer.Plain("\n");
      }
    } else if (StartsElementAt(xml, pos, "w:cr")) {
      writer.Plain("\n");
    }
    pos = xml.find('<', next);
  }
  writer.CloseAll();
  // The result is a member of a local object, which a plain return would copy; the move avoids
  // that.
  return std::move(writer.result);
}

struct ParagraphInfo {
  std::string styleId;
  RunText runs;
  // -1 means that neither the paragraph nor its style says anything, 0 is body text, and 1 upwards
  // is a heading level. EmitParagraph looks at the style id for a heading number only at -1.
  int headingLevel = -1;
  bool pageBreakBefore = false;
  bool sectionBreak = false;
  bool centred = false;
  bool bottomBorder = false;
};

ParagraphInfo ReadParagraph(std::string_view xml, ConvertContext& context) {
  ParagraphInfo info;
  const size_t style = FindElement(xml, 0, xml.size(), "w:pStyle");
  if (style != kNoPosition) info.styleId = GetAttribute(StartTagText(xml, style), "w:val");
  info.runs = ConvertRuns(xml, context);
  OutlineAndBreak own;
  const size_t pPr = FindElement(xml, 0, xml.size(), "w:pPr");
  const size_t firstRun = FindElement(xml, 0, xml.size(), "w:r");
  // Properties that come after the first run belong to a paragraph nested inside it, for example
  // in a text box, and must not be taken for this paragraph's own.
  if (pPr != kNoPosition && (firstRun == kNoPosition || pPr < firstRun)) {
    if (auto extent = FindElementExtent(xml, pPr, "w:pPr"); extent && !extent->selfClosing) {
      const size_t from = extent->contentStart, to = extent->contentEnd;
      own = ReadOutlineAndPageBreak(xml, from, to);
      const size_t change = FindElement(xml, from, to, "w:pPrChange");
      // w:pPrChange holds the formatting from before a tracked change, so alignment and border are
      // looked for only in front of it.
      const size_t limit = change == kNoPosition ? to : change;
      const size_t jc = FindElement(xml, from, limit, "w:jc");
      info.centred = jc != kNoPosition && GetAttribute(StartTagText(xml, jc), "w:val") == "center";
      const size_t border = FindElement(xml, from, limit, "w:pBdr");
      if (border != kNoPosition) {
        if (auto b = FindElementExtent(xml, border, "w:pBdr"); b && !b->selfClosing) {
          const size_t bottom = FindElement(xml, b->contentStart, b->contentEnd, "w:bottom");
          if (bottom != kNoPosition) {
            const std::string value = GetAttribute(StartTagText(xml, bottom), "w:val");
            info.bottomBorder = value != "nil" && value != "none";
          }
        }
      }
      const size_t section = FindElement(xml, from, to, "w:sectPr");
      if (section != kNoPosition) {
        // A section starts on a new page unless its type is "continuous", so it counts as a page
        // break after this paragraph.
        info.sectionBreak = true;
        if (auto s = FindElementExtent(xml, section, "w:sectPr"); s && !s->selfClosing) {
          const size_t type = FindElement(xml, s->contentStart, s->contentEnd, "w:type");
          if (type != kNoPosition && GetAttribute(StartTagText(xml, type), "w:val") == "continuous")
            info.sectionBreak = false;
        }
      }
    }
  }
  const StyleInfo* styleInfo = nullptr;
  if (context.styles) {
    const auto found = context.styles->find(info.styleId);
    if (found != context.styles->end()) styleInfo = &found->second;
  }
  if (own.outline) {
    // The paragraph's own setting wins over its style. Outline level 0 becomes heading 1, level 8
    // becomes 9, and 9 becomes 0, body text.
    info.headingLevel = *own.outline == 9 ? 0 : *own.outline + 1;
  } else if (styleInfo) {
    info.headingLevel = styleInfo->headingLevel;
  }
  if (own.pageBreakBefore) {
    // An explicit "off" in the paragraph also counts here and cancels a page break set by its
    // style.
    info.pageBreakBefore = *own.pageBreakBefore;
  } else if (styleInfo) {
    info.pageBreakBefore = styleInfo->pageBreakBefore;
  }
  return info;
}

// The block written for every page break. EndsWithPageBreak compares against this exact text.
const std::string kPageBreakBlock = "<!-- quillfern-page-break -->\n---";

// The block list, remembering the list kind of its last block so that
// appending a list item never re-reads that block.
class BlockList {
 public:
  std::vector<std::string> blocks;

  void Add(std::string block) {
    lastKind_ = UniformListKind(block);
    blocks.push_back(std::move(block));
  }
  void AddUnlessBlank(std::string block) {
    if (!IsBlank(block)) Add(std::move(block));
  }
  bool EndsWithPageBreak() const { return !blocks.empty() && blocks.back() == kPageBreakBlock; }
  // An item of the same list kind as the last block joins it after one line end, which keeps the
  // list in one piece. Anything else starts a block of its own, and blank text adds nothing.
  void AppendMarkdownBlock(std::string text, int kind) {
    if (kind != 0 && !IsBlank(text) && !blocks.empty() && lastKind_ == kind) {
      blocks.back() += '\n';
      blocks.back() += text;
      return;
    }
    AddUnlessBlank(std::move(text));
  }

 private:
  // Returns the kind shared by all non-blank lines, or 0 as soon as one line is no list item or is
  // of another kind. Blank lines have no say.
  static int UniformListKind(std::string_view block) {
    int kind = -1;
    for (const auto line : SplitLines(block)) {
      if (IsBlank(line)) continue;
      const int lineKind = ListMarkerKind(line);
      if (lineKind == 0 || (kind != -1 && lineKind != kind)) return 0;
      kind = lineKind;
    }
    return kind < 0 ? 0 : kind;
  }
  int lastKind_ = 0;
};

// Collapses the blanks in each line and drops empty lines at both ends. Empty lines in the middle
// stay, since they come from line breaks in the paragraph.
std::string CleanParagraphText(std::string_view text) {
  std::vector<std::string> lines;
  for (const auto line : SplitLines(text)) lines.push_back(CollapseWhitespace(line));
  size_t first = 0, last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  std::string out;
  for (size_t i = first; i < last; ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string QuoteLines(std::string_view text) {
  std::string out;
  bool first = true;
  for (const auto line : SplitLines(text)) {
    if (!first) out += '\n';
    first = false;
    const std::string collapsed = CollapseWhitespace(line);
    // An empty line is written without the "> " marker.
    if (!collapsed.empty()) out += "> " + collapsed;
  }
  return out;
}

// Turns one paragraph into blocks: a page break before it, then a scene break or the text in the
// form its level or style asks for, then a page break after it. Style ids are compared in lower
// case.
void EmitParagraph(const ParagraphInfo& p, BlockList& list) {
  const std::string s = AsciiLower(p.styleId);
  // Code keeps its lines as written, in this program's style and in the one
  // pandoc writes code and other preformatted text in. Read as prose, their
  // empty lines would part them, and a first line standing alone after a
  // heading would be taken for that heading's subtitle.
  const bool code = s == "codeblock" || s == "sourcecode";
  std::string t;
  if (code) {
    t = p.runs.text;
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  } else {
    t = CleanParagraphText(p.runs.text);
  }
  // A pageBreakBefore adds nothing when the list already ends with a page break, so a break
  // followed by such a chapter heading gives one break, not two.
  if ((p.runs.pageBreak && p.runs.pageBreakLeading) || (p.pageBreakBefore && !list.EndsWithPageBreak()))
    list.Add(kPageBreakBlock);
  bool sceneBreak = false;
  // A scene break is a centred paragraph in the default style that holds only ornaments, or is
  // empty with a line below it. Both become "* * *", and the original ornaments are not kept.
  if ((s.empty() || s == "normal") && p.centred &&
      ((!t.empty() && IsOrnamentLine(t)) || (t.empty() && p.bottomBorder))) {
    list.Add("* * *");
    sceneBreak = true;
  }
  // An empty paragraph writes no text block, but the page breaks before and after this part still
  // count.
  if (!sceneBreak && !t.empty()) {
    int level = 0;
    if (p.headingLevel >= 0) {
      // Markdown has six heading levels, so deeper ones become level 6.
      level = std::min(p.headingLevel, 6);
    } else if (p.styleId.size() == 8 && p.styleId.rfind("Heading", 0) == 0 && p.styleId[7] >= '1' &&
               p.styleId[7] <= '6') {
      level = p.styleId[7] - '0';
    }
    int tocLevel = 0;
    if (s == "tocentry") tocLevel = 1;
    if (s.size() == 4 && s.rfind("toc", 0) == 0 && s[3] >= '1' && s[3] <= '9') tocLevel = s[3] - '0';
    if (level > 0) {
      list.AddUnlessBlank(std::string(level, '#') + " " + t);
    } else if (s == "title" || s == "chaptertitle") {
      list.AddUnlessBlank("# " + t);
    } else if (s == "tocheading") {
      list.AddUnlessBlank("## " + t);
    } else if (tocLevel > 0) {
      // Each level below the first is indented by two blanks, so "toc3" gives four blanks and "-
      // ". The kind 1 lets entries join the list in front of them.
      list.AppendMarkdownBlock(std::string(2 * (tocLevel - 1), ' ') + "- " + t, 1);
    } else if (s == "quote") {
      list.AddUnlessBlank(text::WithHardBreaks<char>(QuoteLines(t)));
    } else if (code) {
      list.AddUnlessBlank("```\n" + t + "\n```");
    } else {
      // The paragraph's line breaks stay breaks within it, not blanks.
      const int kind = ListMarkerKind(SplitLines(t).front());
      list.AppendMarkdownBlock(text::WithHardBreaks<char>(t), kind);
    }
  }
  if ((p.runs.pageBreak && !p.runs.pageBreakLeading) || p.sectionBreak) list.Add(kPageBreakBlock);
}

// A table cell's text on one line: each of its paragraphs, and each line
// break inside one, starts a new line of the cell, written "<br>".
std::string ReadTableCell(std::string_view xml, ConvertContext& context) {
  std::string text;
  size_t pos = 0;
  while (pos < xml.size()) {
    const size_t paragraph = FindElement(xml, pos, xml.size(), "w:p");
    if (paragraph == kNoPosition) break;
    const auto extent = FindElementExtent(xml, paragraph, "w:p");
    // Moving past the whole element keeps a paragraph nested in this one from being read twice.
    // One that is never closed takes the rest of the cell.
    pos = extent ? extent->elementEnd : xml.size();
    const RunText runs = ConvertRuns(xml.substr(paragraph, pos - paragraph), context);
    for (const auto line : SplitLines(runs.text)) {
      const std::string collapsed = CollapseWhitespace(line);
      // Blank lines and empty paragraphs are dropped, so the cell neither begins nor ends with a
      // break and has no two in a row.
      if (collapsed.empty()) continue;
      if (!text.empty()) text += text::kTableCellBreak;
      text += collapsed;
    }
  }
  return text;
}

// A table's Markdown. Only a first row the document marks as a header (one
// that repeats on each page) is the header.
std::string ReadTable(std::string_view xml, ConvertContext& context) {
  std::vector<std::vector<std::string>> rows;
  bool headerRow = false;
  size_t pos = 0;
  for (;;) {
    const size_t row = FindElement(xml, pos, xml.size(), "w:tr");
    if (row == kNoPosition) break;
    const auto rowExtent = FindElementExtent(xml, row, "w:tr");
    // An unclosed row ends the table, and the rows read so far are kept.
    if (!rowExtent) break;
    pos = rowExtent->elementEnd;
    std::vector<std::string> cells;
    size_t cellPos = rowExtent->contentStart;
    const size_t firstCell = FindElement(xml, cellPos, rowExtent->contentEnd, "w:tc");
    // The search stops at the first cell, so a header mark of a table nested in a cell is not
    // taken for this row's.
    const size_t header =
        FindElement(xml, cellPos, firstCell == kNoPosition ? rowExtent->contentEnd : firstCell, "w:tblHeader");
    const bool markedHeader = header != kNoPosition && ReadOnOff(StartTagText(xml, header));
    for (;;) {
      const size_t cell = FindElement(xml, cellPos, rowExtent->contentEnd, "w:tc");
      if (cell == kNoPosition) break;
      // The extent counts nested cells, so a table inside this cell stays part of it, and its rows
      // and cells do not become rows and cells of the outer table.
      const auto cellExtent = FindElementExtent(xml, cell, "w:tc");
      if (!cellExtent) break;
      cellPos = cellExtent->elementEnd;
      cells.push_back(ReadTableCell(xml.substr(cell, cellExtent->elementEnd - cell), context));
    }
    // Rows without cells are left out before the header is decided, so it is the first row with
    // cells whose mark counts.
    if (cells.empty()) continue;
    if (rows.empty()) headerRow = markedHeader;
    rows.push_back(std::move(cells));
  }
  return detail::MarkdownTable(rows, headerRow);
}

}  // namespace

// Gives the position of the ">" that ends the tag at pos. One inside a quoted attribute value is
// passed over, as in w:val="a>b".
size_t FindTagEnd(std::string_view xml, size_t pos) {
  if (pos >= xml.size() || xml[pos] != '<') return kNoPosition;
  char quote = 0;
  for (size_t i = pos + 1; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return kNoPosition;
}

bool IsSelfClosingTag(std::string_view xml, size_t tagStart, size_t tagEnd) {
  size_t i = tagEnd;
  while (i > tagStart + 1 && IsXmlSpace(xml[i - 1])) --i;
  return i > tagStart + 1 && xml[i - 1] == '/';
}

// Tests for a start tag with exactly this name. The character after the name must end it, so "w:p"
// does not match "<w:pPr>", nor "w:t" match "<w:tab/>".
bool StartsElementAt(std::string_view xml, size_t pos, std::string_view name) {
  if (pos >= xml.size() || xml[pos] != '<') return false;
  if (pos + 1 < xml.size() && xml[pos + 1] == '/') return false;
  if (xml.substr(pos + 1, name.size()) != name) return false;
  const size_t after = pos + 1 + name.size();
  if (after >= xml.size()) return after == xml.size();
  const char c = xml[after];
  return c == '\0' || IsXmlSpace(c) || c == '>' || c == '/';
}

// Finds the first start tag of that name in [from, to) at any depth, so a caller that wants a
// direct child must choose the range accordingly.
size_t FindElement(std::string_view xml, size_t from, size_t to, std::string_view name) {
  to = std::min(to, xml.size());
  for (size_t pos = from; pos < to; ++pos) {
    const void* hit = std::memchr(xml.data() + pos, '<', to - pos);
    if (!hit) return kNoPosition;
    pos = static_cast<size_t>(static_cast<const char*>(hit) - xml.data());
    if (StartsElementAt(xml, pos, name)) return pos;
  }
  return kNoPosition;
}

// Finds the first closing tag and does not count nesting, which suits elements that do not contain
// their own kind, such as w:t and w:body. FindElementExtent is the one that counts.
size_t FindClosingTag(std::string_view xml, size_t from, size_t to, std::string_view name) {
  to = std::min(to, xml.size());
  for (size_t pos = from; pos + 1 < to; ++pos) {
    const void* hit = std::memchr(xml.data() + pos, '<', to - pos);
    if (!hit) return kNoPosition;
    pos = static_cast<size_t>(static_cast<const char*>(hit) - xml.data());
    if (pos + 1 < to && xml[pos + 1] == '/' && xml.substr(pos + 2, name.size()) == name) {
      size_t i = pos + 2 + name.size();
      while (i < to && IsXmlSpace(xml[i])) ++i;
      if (i < to && xml[i] == '>') return pos;
    }
  }
  return kNoPosition;
}

// The element runs from pos to elementEnd, one past its last ">", and its content is
// [contentStart, contentEnd). An element that is never closed gives nothing.
std::optional<ElementExtent> FindElementExtent(std::string_view xml, size_t pos, std::string_view name) {
  const size_t tagEnd = FindTagEnd(xml, pos);
  if (tagEnd == kNoPosition) return std::nullopt;
  ElementExtent extent;
  extent.tagEnd = tagEnd;
  extent.contentStart = tagEnd + 1;
  if (IsSelfClosingTag(xml, pos, tagEnd)) {
    extent.selfClosing = true;
    extent.contentEnd = extent.elementEnd = tagEnd + 1;
    return extent;
  }
  // One pass over the tags after the start tag, counting nested elements of
  // the same name, so the search costs the element's length however deeply
  // it nests (and the rest of the text once when it is never closed).
  int depth = 1;
  size_t scan = tagEnd + 1;
  while (scan < xml.size()) {
    const void* hit = std::memchr(xml.data() + scan, '<', xml.size() - scan);
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - xml.data());
    if (at + 1 < xml.size() && xml[at + 1] == '/' && xml.substr(at + 2, name.size()) == name) {
      size_t i = at + 2 + name.size();
      while (i < xml.size() && IsXmlSpace(xml[i])) ++i;
      if (i < xml.size() && xml[i] == '>') {
        // For "<w:p>a<w:p>b</w:p>c</w:p>" the depth goes 1, 2, 1, 0, so the second closing tag is
        // the one that ends the element.
        if (--depth == 0) {
          extent.contentEnd = at;
          extent.elementEnd = i + 1;
          return extent;
        }
        scan = i + 1;
        continue;
      }
    } else if (StartsElementAt(xml, at, name)) {
      const size_t openEnd = FindTagEnd(xml, at);
      if (openEnd == kNoPosition) return std::nullopt;
      // A self-closing tag has no closing tag to bring the count back down, so it must not raise
      // it.
      if (!IsSelfClosingTag(xml, at, openEnd)) ++depth;
      scan = openEnd + 1;
      continue;
    }
    scan = at + 1;
  }
  return std::nullopt;
}

std::string_view StartTagText(std::string_view xml, size_t pos) {
  const size_t end = FindTagEnd(xml, pos);
  return end == kNoPosition ? std::string_view() : xml.substr(pos, end + 1 - pos);
}

// Returns the raw value with its entities undecoded; callers that show the value decode it. A
// missing attribute and an empty one both give an empty string.
std::string GetAttribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return {};
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    if (at == 0) continue;
    const char before = tag[at - 1];
    if (!(IsXmlSpace(before) || before == '<' || before == '/')) continue;
    size_t i = at + name.size();
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    // The name must be followed by "=", so a search for "w:val" passes over "w:value" and goes on.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return {};
    const size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) return {};
    return std::string(tag.substr(i + 1, close - i - 1));
  }
  return {};
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t semi = text.find(';', i + 1);
    // An "&" without a semicolon anywhere after it is kept as a plain character.
    if (semi == std::string_view::npos) {
      out += '&';
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (!name.empty() && name[0] == '#') {
      // "&#x2014;" is read as 2014 in base 16 and "&#8212;" as 8212 in base 10; both are the same
      // dash.
      const bool hex = name.size() >= 3 && (name[1] == 'x' || name[1] == 'X');
      const std::optional<int64_t> value = detail::ParseCharacterNumber(name.substr(hex ? 2 : 1), hex ? 16 : 10);
      if (!value) {
        // A number that cannot be read stays as written, like an unknown entity name below. One
        // beyond 0x10FFFF is dropped.
        out.append(text.substr(i, semi + 1 - i));
      } else if (*value >= 0 && *value <= 0x10FFFF) {
        AppendUtf8(out, detail::SafeCodePoint(static_cast<char32_t>(*value)));
      }
    } else {
      out.append(text.substr(i, semi + 1 - i));
    }
    // Decoded text is not looked at again, so "&amp;lt;" becomes "&lt;" and not "<".
    i = semi;
  }
  return out;
}

// Maps each relationship id to its target. The enclosing "Relationships" element does not match,
// because its name goes on after the searched one. When an id occurs twice the later entry stands.
RelationshipMap ParseRelationships(std::string_view xml) {
  RelationshipMap map;
  for (size_t pos = FindElement(xml, 0, xml.size(), "Relationship"); pos != kNoPosition;
       pos = FindElement(xml, pos + 1, xml.size(), "Relationship")) {
    const std::string_view tag = StartTagText(xml, pos);
    if (tag.empty()) break;
    const std::string id = GetAttribute(tag, "Id");
    // Entries without an id are left out, so looking up the empty id of an element without one
    // finds nothing.
    if (id.empty()) continue;
    Relationship relationship;
    relationship.target = DecodeXmlEntities(GetAttribute(tag, "Target"));
    relationship.external = AsciiLower(GetAttribute(tag, "TargetMode")) == "external";
    map[id] = std::move(relationship);
  }
  return map;
}

// Targets are relative to the folder of the main part: "media/a.png" gives "word/media/a.png" and
// "../media/a.png" gives "media/a.png". A leading "/" means the package root.
std::string ResolveDocxPartPath(std::string_view target) {
  if (!target.empty() && target[0] == '/') return std::string(target.substr(1));
  std::vector<std::string_view> segments{"word"};
  size_t start = 0;
  for (;;) {
    const size_t slash = target.find('/', start);
    const std::string_view segment = target.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment == "..") {
      // A ".." beyond the root is ignored, so the path cannot climb out of the package.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  return out;
}

std::string EscapeLinkText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

// Blanks, parentheses and angle brackets would end or upset a Markdown link target: "a (1).png"
// becomes "a%20%281%29.png". "%" is left alone, so sequences already encoded are not encoded
// twice.
std::string EscapeLinkTarget(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case ' ': out += "%20"; break;
      case '(': out += "%28"; break;
      case ')': out += "%29"; break;
      case '<': out += "%3C"; break;
      case '>': out += "%3E"; break;
      default: out += c;
    }
  }
  return out;
}

// Returns a Markdown picture, or nothing when the element names no known relationship. Drawings
// name it in a:blip, the older VML form in v:imagedata.
std::string DocxImageMarkdown(std::string_view element, ConvertContext& context) {
  if (!context.relationships) return {};
  std::string id;
  const size_t blip = FindElement(element, 0, element.size(), "a:blip");
  if (blip != kNoPosition) {
    const std::string_view tag = StartTagText(element, blip);
    id = GetAttribute(tag, "r:embed");
    if (id.empty()) id = GetAttribute(tag, "r:link");
  } else {
    const size_t imagedata = FindElement(element, 0, element.size(), "v:imagedata");
    if (imagedata != kNoPosition) id = GetAttribute(StartTagText(element, imagedata), "r:id");
  }
  if (id.empty()) return {};
  const auto found = context.relationships->find(id);
  if (found == context.relationships->end() || found->second.target.empty()) return {};
  std::string alt;
  const size_t docPr = FindElement(element, 0, element.size(), "wp:docPr");
  if (docPr != kNoPosition) {
    const std::string_view tag = StartTagText(element, docPr);
    alt = DecodeXmlEntities(GetAttribute(tag, "descr"));
    if (alt.empty()) alt = DecodeXmlEntities(GetAttribute(tag, "name"));
  }
  // Brackets and line ends would break the "![...]" part, so they are removed; the description may
  // end up empty.
  std::erase_if(alt, [](char c) { return c == '\n' || c == '\r' || c == '[' || c == ']'; });
  alt = CollapseWhitespace(alt);
  std::string link;
  if (found->second.external) {
    link = EscapeLinkTarget(found->second.target);
  } else {
    // Pictures are named by their whole part path, so two media parts with
    // the same file name in different folders stay two pictures.
    const std::string part = ResolveDocxPartPath(found->second.target);
    const size_t slash = part.rfind('/');
    // A target that names no file, only a folder or nothing, gives no picture.
    if (part.empty() || slash + 1 == part.size()) return {};
    // Notes the part for ConvertDocxToMarkdown; using the same picture again only sets the same
    // entry.
    context.picturesToExtract[part] = part;
    link = EscapeLinkTarget(part);
  }
  return "![" + alt + "](" + link + ")";
}

// Works in two passes: first what each paragraph style states itself, then the values it inherits
// along w:basedOn. A parent may be defined after its child, so inheritance waits until all are
// read.
StyleMap ParseDocxStyles(std::string_view xml) {
  struct Raw {
    int nameLevel = 0;
    std::string parent;
    std::optional<int> outline;
    std::optional<bool> pageBreakBefore;
  };
  std::unordered_map<std::string, Raw> raw;
  size_t pos = 0;
  for (;;) {
    const size_t style = FindElement(xml, pos, xml.size(), "w:style");
    if (style == kNoPosition) break;
    const auto extent = FindElementExtent(xml, style, "w:style");
    if (!extent) break;
    pos = extent->elementEnd;
    const std::string_view tag = xml.substr(style, extent->tagEnd + 1 - style);
    const std::string id = GetAttribute(tag, "w:styleId");
    if (extent->selfClosing || id.empty() || GetAttribute(tag, "w:type") != "paragraph") continue;
    Raw entry;
    const size_t from = extent->contentStart, to = extent->contentEnd;
    const size_t name = FindElement(xml, from, to, "w:name");
    if (name != kNoPosition) {
      const std::string value = AsciiLower(GetAttribute(StartTagText(xml, name), "w:val"));
      // Matches the built-in names "heading 1" to "heading 9", which stay the same when the style
      // id is in another language.
      if (value.size() == 9 && value.rfind("heading ", 0) == 0 && value[8] >= '1' && value[8] <= '9')
        entry.nameLevel = value[8] - '0';
    }
    const size_t basedOn = FindElement(xml, from, to, "w:basedOn");
    if (basedOn != kNoPosition) entry.parent = GetAttribute(StartTagText(xml, basedOn), "w:val");
    const size_t pPr = FindElement(xml, from, to, "w:pPr");
    if (pPr != kNoPosition) {
      if (auto p = FindElementExtent(xml, pPr, "w:pPr"); p && !p->selfClosing) {
        const OutlineAndBreak values = ReadOutlineAndPageBreak(xml, p->contentStart, p->contentEnd);
        entry.outline = values.outline;
        entry.pageBreakBefore = values.pageBreakBefore;
      }
    }
    raw[id] = std::move(entry);
  }
  StyleMap styles;
  for (const auto& [id, start] : raw) {
    StyleInfo info;
    bool haveLevel = false, haveBreak = false;
    std::string current = id;
    // Each value comes from the nearest style that states it, and the walk ends once both are
    // found. The limit of 32 steps ends it when styles are based on each other in a circle.
    for (int visited = 0; visited < 32 && !current.empty() && !(haveLevel && haveBreak); ++visited) {
      const auto found = raw.find(current);
      if (found == raw.end()) break;
      const Raw& s = found->second;
      if (!haveLevel && (s.outline || s.nameLevel > 0)) {
        // Within one style an outline level wins over the level in its name, so a "heading 2"
        // style with outline level 9 is body text.
        info.headingLevel = s.outline ? (*s.outline == 9 ? 0 : *s.outline + 1) : s.nameLevel;
        haveLevel = true;
      }
      if (!haveBreak && s.pageBreakBefore) {
        info.pageBreakBefore = *s.pageBreakBefore;
        haveBreak = true;
      }
      current = s.parent;
    }
    styles[id] = info;
  }
  return styles;
}

// Returns 1 for a bullet, 2 for a number and 0 for neither. A blank must follow the marker: "- a"
// is 1 and "12) a" is 2, while "-a" and "3.5" are 0.
int ListMarkerKind(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsXmlSpace(line[i])) ++i;
  if (i < line.size() && (line[i] == '-' || line[i] == '*' || line[i] == '+'))
    return i + 1 < line.size() && IsXmlSpace(line[i + 1]) ? 1 : 0;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i > digits && i < line.size() && (line[i] == '.' || line[i] == ')') && i + 1 < line.size() &&
      IsXmlSpace(line[i + 1]))
    return 2;
  return 0;
}

// True for a short line of symbols such as "* * *". Letters, digits and malformed UTF-8 make it
// false, and so does a line of blanks alone.
bool IsOrnamentLine(std::string_view text) {
  int counted = 0;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    if (!detail::NextUtf8(text, i, cp)) return false;
    if (cp == 0x20 || cp == 0xA0) continue;
    // Blanks are not counted; a 33rd symbol makes the line too long for an ornament.
    if (++counted > 32) return false;
    bool symbol = false;
    if (cp < 0x80) {
      symbol = cp > 0x20 && cp < 0x7F && !((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                                           (cp >= '0' && cp <= '9'));
    } else if ((cp >= 0x2000 && cp <= 0x2BFF) || (cp >= 0x2E00 && cp <= 0x2E7F) ||
               (cp >= 0x1F000 && cp <= 0x1FAFF)) {
      // Takes out of the symbol ranges what reads as letters or numbers: superscripts and
      // subscripts, letterlike and number forms, and circled digits and letters.
      symbol = !((cp >= 0x2070 && cp <= 0x209F) || (cp >= 0x2100 && cp <= 0x218F) ||
                 (cp >= 0x2460 && cp <= 0x24FF) || (cp >= 0x2776 && cp <= 0x2793));
    }
    if (!symbol) return false;
  }
  return counted > 0;
}

// Returns the Markdown blocks in document order. A broken body, paragraph or table throws instead
// of giving a shortened book.
std::vector<std::string> ConvertDocxBody(std::string_view xml, ConvertContext& context) {
  const size_t body = FindElement(xml, 0, xml.size(), "w:body");
  if (body == kNoPosition) throw std::runtime_error("Invalid DOCX: word/document.xml is missing w:body.");
  const size_t bodyTagEnd = FindTagEnd(xml, body);
  if (bodyTagEnd == kNoPosition) throw std::runtime_error("Invalid DOCX: malformed w:body tag.");
  const size_t bodyEnd = FindClosingTag(xml, bodyTagEnd + 1, xml.size(), "w:body");
  if (bodyEnd == kNoPosition) throw std::runtime_error("Invalid DOCX: missing </w:body>.");
  BlockList list;
  size_t pos = bodyTagEnd + 1;
  // The next table is remembered until the walk passes it, so a book without
  // tables is not searched to its end from every paragraph.
  size_t nextTable = FindElement(xml, pos, bodyEnd, "w:tbl");
  for (;;) {
    // A table can be passed without being read as one, when it lies inside a paragraph just
    // converted; the search then starts again behind that paragraph.
    if (nextTable != kNoPosition && nextTable < pos) nextTable = FindElement(xml, pos, bodyEnd, "w:tbl");
    // Paragraphs are looked for only in front of the next table, so those in its cells are left to
    // ReadTable and the order of the document is kept.
    const size_t searchTo = nextTable == kNoPosition ? bodyEnd : nextTable;
    const size_t paragraph = FindElement(xml, pos, searchTo, "w:p");
    if (paragraph != kNoPosition) {
      const auto extent = FindElementExtent(xml, paragraph, "w:p");
      // An end beyond the body means the closing tag found belongs to something outside it, so the
      // paragraph counts as malformed.
      if (!extent || extent->elementEnd > bodyEnd) throw std::runtime_error("Invalid DOCX: malformed paragraph element.");
      EmitParagraph(ReadParagraph(xml.substr(paragraph, extent->elementEnd - paragraph), context), list);
      pos = extent->elementEnd;
    } else if (nextTable != kNoPosition) {
      const auto extent = FindElementExtent(xml, nextTable, "w:tbl");
      if (!extent || extent->elementEnd > bodyEnd) throw std::runtime_error("Invalid DOCX: malformed table element.");
      list.AddUnlessBlank(ReadTable(xml.substr(nextTable, extent->elementEnd - nextTable), context));
      pos = extent->elementEnd;
    } else {
      break;
    }
  }
  if (list.blocks.empty()) throw std::runtime_error("No convertible DOCX content found.");
  return std::move(list.blocks);
}

}  // namespace docx

namespace {

// Returns the entry's bytes or throws with a message that names the entry, so callers need no
// status checks.
std::string ReadDocxEntry(ZipReader& zip, const std::string& name) {
  std::string bytes;
  switch (zip.Read(name, bytes)) {
    case ZipReadStatus::kOk: return bytes;
    case ZipReadStatus::kNotFound: throw std::runtime_error("Invalid DOCX: missing entry " + name);
    case ZipReadStatus::kOpenFailed: throw std::runtime_error("Invalid DOCX: unable to open entry " + name);
    case ZipReadStatus::kReadFailed: throw std::runtime_error("Invalid DOCX: failed to read entry " + name);
    case ZipReadStatus::kChecksumMismatch: throw std::runtime_error("Invalid DOCX: failed to close entry " + name);
    case ZipReadStatus::kTooLarge: throw std::runtime_error("Invalid DOCX: entry too large to import " + name);
    case ZipReadStatus::kPackageTooLarge:
      throw std::runtime_error("Invalid DOCX: too large to import: " + zip.StatusText(ZipReadStatus::kPackageTooLarge));
    case ZipReadStatus::kBomb:
      throw std::runtime_error("Invalid DOCX: entry expands far beyond any real document (zip bomb) " + name);
  }
  // Reached only by a status outside the listed ones; each case above returns or throws.
  throw std::runtime_error("Invalid DOCX: failed to read entry " + name);
}

}  // namespace

// Checks the path, opens the package, reads the parts, converts the body and joins its blocks.
// Failures come out as exceptions with a message for the user.
DocxConversion ConvertDocxToMarkdown(const std::filesystem::path& path) {
  if (path.empty()) throw std::runtime_error("Input DOCX path is empty.");
  const std::filesystem::file_status status = std::filesystem::status(path);  // throws on other failures
  if (!std::filesystem::exists(status)) {
    throw std::runtime_error("Input DOCX file does not exist: " + platform::PathForDisplayUtf8(path));
  }
  if (std::filesystem::is_directory(status)) {
    throw std::runtime_error("Input DOCX path is a directory: " + platform::PathForDisplayUtf8(path));
  }
  auto zip = ZipReader::Open(path);
  if (!zip) throw std::runtime_error("Unable to open DOCX archive: " + platform::PathForDisplayUtf8(path));
  // The size in the zip directory is checked before anything is unpacked, so an oversized book is
  // refused early.
  if (const ZipEntryInfo* main = zip->Find("word/document.xml"); main && main->uncompressedSize > kMaxBookXmlBytes) {
    throw std::runtime_error("Its main document (word/document.xml) is larger than the " +
                             std::to_string(kMaxBookXmlBytes >> 20) + " MiB of XML that a DOCX import reads.");
  }
  const std::string document = ReadDocxEntry(*zip, "word/document.xml");
  if (document.empty()) throw std::runtime_error("Invalid DOCX: word/document.xml is empty.");
  docx::ConvertContext context;
  // Relationships and styles are optional parts. Without the first there are no pictures or
  // external links; without the second, headings come from the paragraphs' own levels and style
  // ids.
  if (zip->Has("word/_rels/document.xml.rels"))
    context.relationships = docx::ParseRelationships(ReadDocxEntry(*zip, "word/_rels/document.xml.rels"));
  if (zip->Has("word/styles.xml")) context.styles = docx::ParseDocxStyles(ReadDocxEntry(*zip, "word/styles.xml"));
  const std::vector<std::string> blocks = docx::ConvertDocxBody(document, context);
  DocxConversion result;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i) result.markdown += "\n\n";
    // Trailing blanks of a block are cut, so exactly one empty line stands between two blocks.
    result.markdown += docx::TrimRight(blocks[i]);
  }
  result.markdown += '\n';
  // A picture part that is missing loses that picture only; one that is
  // damaged or too large is found so as it is read.
  for (const auto& [part, name] : context.picturesToExtract) {
    if (zip->Has(part)) result.images[name] = part;
    else result.missingImages.push_back(part);
  }
  // The reader goes to the caller along with the result, as images holds only part names and the
  // picture bytes are still in the package. It must come after the loop, which still uses the
  // reader.
  result.package = std::move(zip);
  return result;
}

}  // namespace formats
