// Chapter files of an EPUB.
#include "formats/EpubChapterContent.h"

#include <algorithm>

#include "formats/detail/ExportXml.h"
#include "text/ExportText.h"
#include "text/InlineMarkup.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/TitlePages.h"
#include "typeset/pages/DropCapLayout.h"
#include "typeset/style/ParagraphOpenings.h"

namespace formats {
namespace {

using detail::XmlText;
using typeset::MarkdownItem;

// What one item leaves behind for the next within a chapter file. ChapterWriter holds one of these
// and passes it through items in reading order: breaks and chapter openings set what is pending,
// OpeningForParagraph turns the old `opening` into the new one at each element, and WriteParagraph
// reads the two flags to pick a paragraph's class. Writing items out of order would therefore
// change their markup.
struct EpubFlowState {
  bool previousWasParagraph = false;
  bool previousWasList = false;
  typeset::ParagraphOpening opening;  // drop cap and lead-in pending, lead-in words
};

// Leaves `opening` alone, so a pending drop cap or lead-in survives; assigning an empty state
// drops that as well.
void ClearFlags(EpubFlowState& state) { state.previousWasParagraph = state.previousWasList = false; }

// `piece` is the run's whole text or a part of it, since a lead-in may end inside a run. Tags
// close in the reverse of their opening order, which XML nesting requires.
std::string RunToXhtml(const text::InlineRun& run, std::string_view piece) {
  std::string out;
  if (run.bold) out += "<strong>";
  if (run.italic) out += "<em>";
  if (run.strike) out += "<del>";
  if (run.code) out += "<code>";
  detail::AppendXmlText(out, piece);
  if (run.code) out += "</code>";
  if (run.strike) out += "</del>";
  if (run.italic) out += "</em>";
  if (run.bold) out += "</strong>";
  return out;
}

// The lead-in is measured on the text of all runs joined, so markup does not count towards it.
// With runs "One " and bold "upon a time" and a cut at 8, the second run covers 4 to 15 and is
// split after 4 bytes: "upon" is bold inside the span, " a time" bold after it.
std::string InlineToXhtml(std::string_view line, int leadInWords) {
  const auto runs = text::ParseInlineMarkup(line);
  if (runs.empty()) return XmlText(line);
  size_t cut = 0;
  if (leadInWords > 0) {
    std::string joined;
    for (const auto& run : runs) joined += run.text;
    cut = text::LeadInLength(joined, leadInWords);
  }
  std::string out;
  if (cut > 0) out += "<span class=\"lead-in\">";
  bool open = cut > 0;
  size_t start = 0;
  for (const auto& run : runs) {
    const size_t end = start + run.text.size();
    // Only a cut strictly inside a run splits it, so that the span never closes in the middle of
    // the run's own tags. A cut at the run's end closes the span after the whole run, without an
    // empty second piece.
    if (open && cut > start && cut < end) {
      out += RunToXhtml(run, std::string_view(run.text).substr(0, cut - start));
      out += "</span>";
      out += RunToXhtml(run, std::string_view(run.text).substr(cut - start));
      open = false;
    } else {
      out += RunToXhtml(run, run.text);
      if (open && cut == end) {
        out += "</span>";
        open = false;
      }
    }
    start = end;
  }
  // Keeps the markup well formed should the cut lie past the last run.
  if (open) out += "</span>";
  return out;
}

// Each line is parsed on its own, so its tags are closed before the line break. Only the first
// line gets the lead-in, which cannot run on into the second.
std::string TextToXhtml(std::string_view text, int leadInWords = 0) {
  const auto lines = text::SplitLines(text);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "<br/>";
    out += InlineToXhtml(lines[i], i == 0 ? leadInWords : 0);
  }
  return out;
}

// Appends one chapter file's items to a string owned by the caller. The context and that string
// are held by reference and must outlive the writer.
class ChapterWriter {
 public:
  ChapterWriter(const EpubStyleContext& context, std::string& out)
      : context_(context), settings_(typeset::OpeningSettings::From(context.bookStyle)), out_(out) {}

  void WriteItem(const EpubItem& item, bool last);

 private:
  void WriteElements(const std::vector<MarkdownItem>& elements, const char* firstHeadingClass = nullptr);
  void WriteParagraph(const MarkdownItem& element, const typeset::ParagraphOpening& entry);
  void WriteQuotation(const std::vector<MarkdownItem>& elements, size_t& i);
  void WriteTable(const MarkdownItem& element);
  void WriteBreak(const EpubItem& item, std::string_view markup);
  void WriteTitlePage(const EpubItem& item);
  void WriteChapterHeading(const EpubItem& item);
  void WriteChapterOpening(const EpubItem& item);

  const EpubStyleContext& context_;
  const typeset::OpeningSettings settings_;
  std::string& out_;
  EpubFlowState state_;
};

// `last` matters to page breaks alone. Text items do not reset the state, so a paragraph that
// opens one text item still counts as following the paragraph that closed the item before.
void ChapterWriter::WriteItem(const EpubItem& item, bool last) {
  const auto& style = context_.bookStyle;
  switch (item.kind) {
    case kEpubFigure:
      out_ += "<div class=\"figure\"><img src=\"" + XmlText(item.figureName) + "\" alt=\"" + XmlText(item.figureAlt) +
              "\"/></div>\n";
      // A full reset: a drop cap or lead-in still pending from before the figure is dropped, not
      // carried past it.
      state_ = {};
      break;
    case kEpubTitlePage: WriteTitlePage(item); state_ = {}; break;
    case kEpubBlankBreak: WriteBreak(item, "<p class=\"blank\"></p>\n"); break;
    case kEpubOrnamentBreak: {
      const std::string scene = style.sceneText.empty() ? std::string("* * *") : text::NarrowUtf8(style.sceneText);
      WriteBreak(item, "<p class=\"scene\">" + XmlText(scene) + "</p>\n");
      break;
    }
    case kEpubRuleBreak: WriteBreak(item, "<hr class=\"scene\"/>\n"); break;
    case kEpubPageBreak:
      // A page break that ends the file writes nothing, as no content follows it here.
      if (!last) {
        out_ += "<hr class=\"pb\"/>\n";
        state_ = {};
      }
      break;
    case kEpubChapterHeading: WriteChapterHeading(item); break;
    case kEpubText: WriteElements(item.elements); break;
    default: break;
  }
}

// Shared by the blank, ornament and rule breaks. A pending drop cap is cancelled, and a lead-in is
// set up only if the item is a scene break and the style asks for one.
void ChapterWriter::WriteBreak(const EpubItem& item, std::string_view markup) {
  out_ += markup;
  ClearFlags(state_);
  state_.opening.dropCap = false;
  state_.opening.leadIn = item.isSceneBreak && context_.bookStyle.leadInAfterBreak;
  state_.opening.leadInWords = context_.bookStyle.leadInWordsAfterBreak;
}

// `i` also moves inside the loop: lists and quotations take in their following items and leave it
// at the last one written. `firstHeadingClass` applies only to a heading at index 0 that is not on
// a title page.
void ChapterWriter::WriteElements(const std::vector<MarkdownItem>& elements, const char* firstHeadingClass) {
  for (size_t i = 0; i < elements.size(); ++i) {
    const MarkdownItem& element = elements[i];
    typeset::ParagraphOpening entry;
    // Runs for elements of every kind, not just paragraphs, and before the element is written,
    // because `entry` tells WriteParagraph which opening this one gets.
    state_.opening = typeset::OpeningForParagraph(state_.opening, element, settings_, &entry);
    switch (element.kind) {
      case typeset::kItemHeading: {
        // Keeps to the six heading levels of HTML: 0 becomes 1 and 9 becomes 6.
        const std::string level = detail::Decimal(std::clamp<uint32_t>(element.level, 1, 6));
        out_ += "<h" + level;
        if (element.onTitlePage) out_ += " class=\"centered\"";
        else if (i == 0 && firstHeadingClass) out_ += std::string(" class=\"") + firstHeadingClass + "\"";
        out_ += ">" + TextToXhtml(element.text) + "</h" + level + ">\n";
        ClearFlags(state_);
        break;
      }
      case typeset::kItemParagraph: WriteParagraph(element, entry); break;
      case typeset::kItemBullet:
      case typeset::kItemNumbered: {
        const bool numbered = element.kind == typeset::kItemNumbered;
        // A list whose first item is number 4 starts at 4. The numbers of later items are not
        // written; the reading system counts on from the first.
        if (numbered && element.number > 1) out_ += "<ol start=\"" + detail::Decimal(element.number) + "\">\n";
        else out_ += numbered ? "<ol>\n" : "<ul>\n";
        out_ += "<li>" + TextToXhtml(element.text) + "</li>\n";
        // Neighbouring items of the same kind share one list, while a bullet after a numbered item
        // starts a new one. The outer loop will not visit these items, so the opening state is
        // advanced here.
        while (i + 1 < elements.size() && elements[i + 1].kind == element.kind) {
          ++i;
          state_.opening = typeset::OpeningForParagraph(state_.opening, elements[i], settings_);
          out_ += "<li>" + TextToXhtml(elements[i].text) + "</li>\n";
        }
        out_ += numbered ? "</ol>\n" : "</ul>\n";
        // Both flags are needed: WriteParagraph tests previousWasParagraph first, and with it
        // false the next paragraph would get "noindent" instead of "afterlist".
        state_.previousWasParagraph = state_.previousWasList = true;
        break;
      }
      case typeset::kItemQuote:
        WriteQuotation(elements, i);
        ClearFlags(state_);
        break;
      case typeset::kItemCode:
        out_ += "<pre><code>" + XmlText(element.text) + "</code></pre>\n";
        ClearFlags(state_);
        break;
      case typeset::kItemTable:
        // A table without rows writes nothing and leaves the flags, so the next paragraph is
        // classed by what stood before the table.
        if (element.rows.empty()) break;
        // A quoted table can begin a quotation itself, so it gets its blockquote even with no
        // quoted text before it.
        if (element.quoteDepth > 0) WriteQuotation(elements, i);
        else WriteTable(element);
        ClearFlags(state_);
        break;
      case typeset::kItemPageBreak:
        out_ += "<hr class=\"pb\"/>\n";
        ClearFlags(state_);
        break;
      default: break;
    }
  }
}

// Decides whether a quotation goes on; a table at depth 0 ends it.
bool IsQuoted(const MarkdownItem& element) {
  return element.kind == typeset::kItemQuote || (element.kind == typeset::kItemTable && element.quoteDepth > 0);
}

// A run of quoted items from elements[i] on, `i` left at its last: a
// blockquote for each quotation, one inside another for a quotation inside a
// quotation, and a table in the quotation that holds it.
void ChapterWriter::WriteQuotation(const std::vector<MarkdownItem>& elements, size_t& i) {
  // The number of blockquotes now open. For depths 1, 3, 1 the loops open one, open two more, then
  // close two, and the last loop closes the remaining one.
  uint32_t open = 0;
  for (;;) {
    const MarkdownItem& element = elements[i];
    // A quote item with depth 0 still gets one blockquote.
    const uint32_t depth = std::max<uint32_t>(element.quoteDepth, 1);
    for (; open < depth; ++open) out_ += "<blockquote>\n";
    for (; open > depth; --open) out_ += "</blockquote>\n";
    if (element.kind == typeset::kItemTable) WriteTable(element);
    else out_ += "<p>" + TextToXhtml(element.text) + "</p>\n";
    if (i + 1 >= elements.size() || !IsQuoted(elements[i + 1])) break;
    ++i;
    state_.opening = typeset::OpeningForParagraph(state_.opening, elements[i], settings_);
  }
  for (; open > 0; --open) out_ += "</blockquote>\n";
}

// The header row, when the table has one, in a thead of th cells; the
// other rows in a tbody of td cells. Cells keep their emphasis and their
// line breaks.
void ChapterWriter::WriteTable(const MarkdownItem& element) {
  const auto row = [this](const std::vector<std::string>& cells, const std::string& tag) {
    out_ += "<tr>";
    for (const auto& cell : cells) out_ += "<" + tag + ">" + TextToXhtml(text::TableCellLines(cell)) + "</" + tag + ">";
    out_ += "</tr>\n";
  };
  out_ += "<table>\n";
  const size_t body = element.headerRow ? 1 : 0;
  if (element.headerRow) {
    out_ += "<thead>\n";
    row(element.rows[0], "th");
    out_ += "</thead>\n";
  }
  // A table of a header row alone gets no tbody, since its size of 1 is not above `body`.
  if (element.rows.size() > body) {
    out_ += "<tbody>\n";
    for (size_t r = body; r < element.rows.size(); ++r) row(element.rows[r], "td");
    out_ += "</tbody>\n";
  }
  out_ += "</table>\n";
}

// The drop cap is settled first, because it takes the letter out of `body` and affects both the
// class and the length of the lead-in.
void ChapterWriter::WriteParagraph(const MarkdownItem& element, const typeset::ParagraphOpening& entry) {
  const auto& style = context_.bookStyle;
  const bool centered = element.onTitlePage;
  // False for title-page text and for a paragraph without word characters, such as a row of
  // asterisks. Neither counts as a previous paragraph, so in an indenting family the next one is
  // set "noindent".
  const bool letters = !centered && text::HasWordCharacter(element.text);
  std::string body = element.text;
  std::string image;
  bool restStartsWithSpace = false;
  if (entry.dropCap && context_.dropCapProvider && style.dropCapStyle == 0) {
    char16_t letter = 0;
    std::u16string rest;
    std::string href, className;
    // `body` changes only once the letter has been split off and the provider has a picture for
    // it; otherwise the paragraph is written with its text whole.
    if (typeset::SplitDropCapLetter(text::WidenUtf8(body), letter, rest) &&
        context_.dropCapProvider->GetDropCap(letter, href, className)) {
      // The picture is decoration; the letter stays in the text, out of
      // sight, so that the word reads whole to screen readers and search.
      image = "<img class=\"dropcap " + XmlText(className) + "\" src=\"" + XmlText(href) +
              "\" alt=\"\"/><span class=\"dc-letter\">" + XmlText(text::NarrowUtf8(std::u16string(1, letter))) +
              "</span>";
      body = text::NarrowUtf8(rest);
      restStartsWithSpace = !body.empty() && body[0] == ' ';
    }
  }
  std::string className;
  if (centered) className = "centered";
  else if (!letters) className = "ornament";
  else if (!image.empty()) className = "dropcap-para";
  else if (typeset::FindTextFamilyProfile(style.family).indentsParagraphs) {
    if (!state_.previousWasParagraph) className = "noindent";
    else if (state_.previousWasList) className = "afterlist";
  }
  int leadIn = 0;
  if (entry.leadIn) {
    // A word count below 1 means five words.
    leadIn = entry.leadInWords < 1 ? 5 : entry.leadInWords;
    // When the letter was a word by itself, it uses up one lead-in word: "A man walked" leaves "
    // man walked", and 5 becomes 4. In "Once" the rest "nce" still stands for the first word, so
    // the count stays. A count of 1 is kept, as 0 would turn the lead-in off.
    if (!image.empty() && restStartsWithSpace && leadIn != 1) --leadIn;
  }
  out_ += "<p";
  if (!className.empty()) out_ += " class=\"" + className + "\"";
  out_ += ">" + image + TextToXhtml(body, leadIn) + "</p>\n";
  state_.previousWasParagraph = letters;
  state_.previousWasList = false;
}

// Writes nothing when both parts are empty; with a foot alone, the main div is still written,
// empty.
void ChapterWriter::WriteTitlePage(const EpubItem& item) {
  const auto lines = typeset::ParseTitlePageBlock(item.titlePageText, item.titlePageStyle);
  if (lines.main.empty() && lines.foot.empty()) return;
  out_ += "<section epub:type=\"titlepage\" class=\"titlepage\">\n<div class=\"tp-main\">\n";
  for (const auto& line : lines.main) {
    // Tested before the level, so a heading line without text becomes a blank paragraph, not an
    // empty heading.
    if (line.text.empty()) {
      out_ += "<p class=\"tp-blank\"></p>\n";
    } else if (line.level >= 1 && line.level <= 3) {
      const std::string level = detail::Decimal(line.level);
      out_ += "<h" + level + " class=\"tp-h" + level + "\">" + TextToXhtml(text::NarrowUtf8(line.text)) + "</h" +
              level + ">\n";
    } else {
      out_ += "<p class=\"tp-line\">" + TextToXhtml(text::NarrowUtf8(line.text)) + "</p>\n";
    }
  }
  out_ += "</div>\n";
  if (!lines.foot.empty()) {
    out_ += "<div class=\"tp-foot\">\n";
    for (const auto& line : lines.foot) {
      if (line.text.empty()) out_ += "<p class=\"tp-blank\"></p>\n";
      else out_ += "<p class=\"tp-foot-line\">" + TextToXhtml(text::NarrowUtf8(line.text)) + "</p>\n";
    }
    out_ += "</div>\n";
  }
  out_ += "</section>\n";
}

// With default heading sizes the heading is an ordinary level 1 heading sent through
// WriteElements; otherwise WriteChapterOpening builds a styled block.
void ChapterWriter::WriteChapterHeading(const EpubItem& item) {
  if (!context_.bookStyle.UsesDefaultHeadingSizes(12)) {
    WriteChapterOpening(item);
    return;
  }
  std::string heading = item.title;
  // Label "Chapter 3" with title "The Sea" gives a number paragraph and then the heading. If the
  // label is the heading, it replaces the title and no number paragraph is written.
  if (!item.label.empty() && !item.labelIsHeading) {
    out_ += "<p class=\"chapter-number\">" + TextToXhtml(item.label) + "</p>\n";
  } else if (item.labelIsHeading) {
    heading = item.label;
  }
  if (!heading.empty()) {
    MarkdownItem element;
    element.kind = typeset::kItemHeading;
    element.level = 1;
    element.text = heading;
    // Going through WriteElements also clears the flags and passes the heading to
    // OpeningForParagraph, which updates the pending openings for the text after it.
    WriteElements({element}, item.subtitles.empty() ? nullptr : "with-subtitle");
  }
  for (const auto& subtitle : item.subtitles) out_ += "<p class=\"chapter-subtitle\">" + TextToXhtml(subtitle) + "</p>\n";
}

// Lays out the lines in the order BuildChapterHeadingLines returns them. With no lines it returns
// early and leaves the state untouched.
void ChapterWriter::WriteChapterOpening(const EpubItem& item) {
  const auto& style = context_.bookStyle;
  const typeset::ChapterHeadingRecord record{item.label, item.title, item.subtitles, item.labelIsHeading,
                                             item.numberWords};
  const auto lines = typeset::BuildChapterHeadingLines(record, style.opening, true).lines;
  if (lines.empty()) return;
  out_ += "<div class=\"chapter-opening\">\n";
  bool firstSubtitle = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    switch (line.kind) {
      case typeset::kHeadingNumber: out_ += "<p class=\"chapter-number\">" + TextToXhtml(line.text) + "</p>\n"; break;
      case typeset::kHeadingTitle:
        out_ += "<h1 class=\"chapter-title\">";
        // A prefix puts the number on the title's own line, set off by an em space.
        if (!line.prefix.empty())
          out_ += "<span class=\"chapter-number\">" + TextToXhtml(line.prefix) + "</span>\u2003";
        out_ += TextToXhtml(line.text) + "</h1>\n";
        break;
      case typeset::kHeadingSubtitle:
        out_ += firstSubtitle ? "<p class=\"chapter-subtitle subtitle-first\">" : "<p class=\"chapter-subtitle\">";
        out_ += TextToXhtml(line.text) + "</p>\n";
        firstSubtitle = false;
        break;
      default: {
        // The class tells where the rule stands: first of all lines "above", right after the
        // number "between", otherwise "below" or "under" as the style's ruleAfterTitle says.
        // Testing index 0 first also keeps lines[i - 1] in range.
        const char* position = i == 0                                                 ? "above"
                               : lines[i - 1].kind == typeset::kHeadingNumber             ? "between"
                               : style.opening.ruleAfterTitle                         ? "below"
                                                                                      : "under";
        out_ += std::string("<div class=\"opening-rule ") + position + "\"></div>\n";
      }
    }
  }
  out_ += "</div>\n";
  ClearFlags(state_);
  // Set by hand because this heading does not pass through OpeningForParagraph; the first
  // paragraph takes its drop cap and lead-in from here.
  state_.opening.dropCap = style.dropCapFirst;
  state_.opening.leadIn = style.leadInFirst;
  if (style.leadInFirst) state_.opening.leadInWords = style.leadInWordsFirst;
}

}  // namespace

// A leading title page gets a file to itself. Title page, two page breaks, heading and text become
// two files, the title page and then heading with text; the breaks are skipped because the second
// file starts afresh. Without a leading title page there is one file, even for an empty list.
std::vector<std::vector<EpubItem>> SplitEpubChapters(const std::vector<EpubItem>& items) {
  if (items.empty() || items.front().kind != kEpubTitlePage) return {items};
  std::vector<std::vector<EpubItem>> files{{items.front()}};
  size_t next = 1;
  while (next < items.size() && items[next].kind == kEpubPageBreak) ++next;
  // A title page followed by nothing but page breaks yields no second file.
  if (next < items.size()) files.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(next), items.end());
  return files;
}

std::string WriteChapterXhtml(const std::vector<EpubItem>& items, const std::string& headTitle,
                              const EpubStyleContext& context) {
  const std::string language = XmlText(context.language.empty() ? std::string("en") : context.language);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n";
  out += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         language + "\" lang=\"" + language + "\">\n";
  out += "<head>\n<meta charset=\"utf-8\"/>\n<title>" + XmlText(headTitle) + "</title>\n";
  out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + XmlText(context.stylesheetHref) + "\"/>\n</head>\n<body>\n";
  // A title page alone in its file writes its own section, so it is not wrapped in a body matter
  // one.
  const bool section = !(items.size() == 1 && items[0].kind == kEpubTitlePage);
  if (section) out += "<section epub:type=\"bodymatter\">\n";
  // The writer appends to the same `out` as this function, so its items land between the section
  // tags. A new writer for each file means no opening or flag carries over from another chapter.
  ChapterWriter writer(context, out);
  for (size_t i = 0; i < items.size(); ++i) writer.WriteItem(items[i], i + 1 == items.size());
  if (section) out += "</section>\n";
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace formats
