// The editor's copy's manuscript book, its planning-block quotations and
// its page-header texts.
#include "typeset/book/EditorsCopy.h"

#include <string>

#include "model/HouseStyles.h"
#include "text/ExportText.h"

namespace typeset {
namespace {

// Derives an editor's manuscript from a book as a second BookData, and forms the texts for its
// page headers. BuildEditorsCopy copies the source, swaps in a fixed manuscript style and layout,
// then rebuilds the block list: Classify and Wanted decide what goes in, text and pictures pass
// through whole, and planning blocks are rewritten as Markdown quotations. A title page is put in
// front last, once it is known that there is something to print. The header functions work on
// plain strings and share no state with the rest.
std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The classes a block falls into for the copy.
enum Category { kText, kPicture, kSummary, kLore, kOutline, kNotes, kOther };

// An unlisted kind becomes kOther, which Wanted refuses. A new block kind therefore stays out of
// the copy until both functions know it.
Category Classify(const BookBlock& block) {
  switch (block.kind) {
    case kBlockText: return kText;
    case kBlockPicture: return kPicture;
    case kBlockSummary: return kSummary;
    case kBlockLore: return kLore;
    case kBlockOutline: return kOutline;
    case kBlockNotes: return kNotes;
    default: return kOther;
  }
}

bool Wanted(Category category, const EditorsCopySettings& settings) {
  switch (category) {
    case kText:
    case kPicture: return true;
    case kSummary: return settings.summary;
    case kLore: return settings.lore;
    case kOutline: return settings.outline;
    case kNotes: return settings.notes;
    default: return false;
  }
}

HouseStyle ManuscriptStyle(uint8_t numbering) {
  // Starts from a built-in style, so any field not set below keeps that style's value.
  HouseStyle style = model::FindBuiltInHouseStyle("prose.standard");
  style.family = model::kFamilyProse;
  style.paragraphScale = 2;
  style.opening = model::kOpeningNumeral;
  style.sink = model::kSinkThird;
  style.numberScale = 1.0 / 3.0;
  style.numberCase = model::kCaseAsTyped;
  style.titleScale = 0.625;
  style.titleCase = model::kCaseAsTyped;
  style.titleBold = true;
  style.subtitleScale = 1;
  style.subtitleCase = model::kCaseAsTyped;
  style.spaceBelowLines = 0;
  style.numbering = numbering;
  style.h2Scale = 2.0 / 3.0;
  style.h3Scale = 6.0 / 7.0;
  style.headingCase = model::kCaseAsTyped;
  style.firstLine = model::kParagraphNone;
  style.afterBreak = model::kParagraphNone;
  style.sceneBreak = model::kSceneAsterisks;
  style.sceneScale = 1;
  style.bodyFont = u"Times New Roman";
  style.verso = model::kHeadNone;
  style.recto = model::kHeadNone;
  return style;
}

PageLayout ManuscriptLayout(double pageWidth, double pageHeight) {
  PageLayout layout;
  layout.trimWidth = pageWidth;
  layout.trimHeight = pageHeight;
  layout.binding = 1;
  // On a 612 x 792 pt sheet the margins leave a text area of 432 x 648 pt. Lines of 12 pt at
  // leading 2 take 24 pt each, so 27 fit.
  layout.insideMargin = kEditorsCopyLeftMargin;
  layout.outsideMargin = kEditorsCopyRightMargin;
  layout.topMargin = 72;
  layout.bottomMargin = 72;
  layout.bodySize = 12;
  layout.leading = 2.0;
  layout.pageNumbers = 0;
  layout.frontMatterNumbers = false;
  layout.keepLinesTogether = true;
  layout.keepCodeTogether = true;
  layout.numberChapterOpenings = false;
  layout.chapterStart = 1;
  layout.runningHeads = false;
  return layout;
}

// Writes the page as Markdown: the title as a level 1 heading, the author if there is one, the
// foot marker, the word count and the date. With 12340 words the count line reads "about 12300
// words".
std::u16string TitlePageText(std::u16string_view title, std::u16string_view author, uint64_t words,
                             std::u16string_view date) {
  std::u16string text = u"# ";
  text += title.empty() ? std::u16string_view(u"Untitled") : title;
  text += u'\n';
  if (!author.empty()) {
    text += u"\nby ";
    text += author;
    text += u'\n';
  }
  text += u"<!-- foot -->\nabout " + Decimal(RoundedWordCount(words)) + u" words";
  // The line break comes with the date, so without one the text ends at the word count.
  if (!date.empty()) {
    text += u'\n';
    text += date;
  }
  return text;
}

// Makes a body text block with a single version. The title page is built with it too, and its
// structure is changed afterwards.
BookBlock QuotedBlock(uint32_t id, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.kind = kBlockText;
  block.structure = kStructureBody;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

}  // namespace

std::u16string QuotePlanningBlock(uint32_t kind, std::u16string_view text) {
  // Any kind other than the first three is labelled Notes; BuildEditorsCopy calls this for the
  // four planning kinds only.
  const char16_t* label = kind == kBlockSummary ? u"Summary"
                          : kind == kBlockLore  ? u"Lore"
                          : kind == kBlockOutline ? u"Outline"
                                                  : u"Notes";
  std::u16string quoted;
  bool first = true;
  size_t start = 0;
  // The test includes the end position, so the last line is handled even when it is empty. Each
  // pass moves `start` past the line break, and the final one moves it beyond the size, which ends
  // the loop.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string line = text::TrimLineWhitespace(text.substr(start, end - start));
    if (!line.empty()) {
      // Blank lines are skipped, so the paragraphs join into one quotation. A summary of "Rain
      // falls", a blank line and "Mara leaves" becomes "> Summary: Rain falls" and "> Mara
      // leaves", each after a line feed.
      quoted += u"\n> ";
      if (first) {
        quoted += label;
        quoted += u": ";
        first = false;
      }
      quoted += line;
    }
    start = end + 1;
  }
  return quoted;
}

uint64_t RoundedWordCount(uint64_t words) {
  if (words == 0) return 0;
  // Rounds to the nearest hundred with halves going up: 149 gives 100 and 150 gives 200. A count
  // of 30 rounds to 0 and is raised to 100 below.
  const uint64_t rounded = (words + 50) / 100 * 100;
  return rounded < 100 ? 100 : rounded;
}

BookData BuildEditorsCopy(const BookData& source, const std::vector<bool>& blockSet,
                          const EditorsCopySettings& settings, double pageWidth, double pageHeight,
                          std::u16string_view title, std::u16string_view author, std::u16string_view date) {
  BookData copy = source;  // block texts are shared, so the copy is cheap
  // Everything except the blocks, style, layout and the few fields reset here carries over from
  // the source.
  copy.blocks.clear();
  copy.printStyle = ManuscriptStyle(source.printStyle.numbering);
  copy.printAltStyle.reset();
  copy.selectedBlockId = 0;
  copy.justify = false;
  copy.hyphenate = false;
  copy.pageLayout = ManuscriptLayout(pageWidth, pageHeight);

  for (size_t i = 0; i < source.blocks.size(); ++i) {
    const BookBlock& block = source.blocks[i];
    // The source's own title page is left out in every scope, even when flagged.
    if (i >= blockSet.size() || !blockSet[i] || block.structure == kStructureTitlePage) continue;
    const Category category = Classify(block);
    if (!Wanted(category, settings)) continue;
    if (category == kText || category == kPicture) {
      copy.blocks.push_back(block);
      continue;
    }
    const BlockVersion* live = block.LiveVersion();
    // A planning block without a live version has no text to quote and is skipped.
    if (!live) continue;
    std::u16string quoted = QuotePlanningBlock(block.kind, live->text.str());
    // The quotation keeps the source block's id, so it can still be matched to its origin. A block
    // holding only blanks adds nothing.
    if (!quoted.empty()) copy.blocks.push_back(QuotedBlock(block.id, std::move(quoted)));
  }

  // An empty selection stays an empty book and does not become a lone title page.
  if (settings.scope == kEditorsCopyEverything && !copy.blocks.empty()) {
    // The count covers the source's live words, not just the blocks copied. The page gets id 0, as
    // it has no source block.
    BookBlock titlePage = QuotedBlock(0, TitlePageText(title, author, source.CountLiveWords(), date));
    titlePage.structure = kStructureTitlePage;
    copy.blocks.insert(copy.blocks.begin(), std::move(titlePage));
  }
  return copy;
}

std::u16string HeaderSurname(std::u16string_view author) {
  const std::u16string trimmed = text::TrimLineWhitespace(author);
  // Trimming first means a word follows the last blank, so "Ann Lee" gives "Lee". A single word or
  // an empty name is returned whole.
  const size_t blank = trimmed.find_last_of(u" \t");
  return blank == std::u16string::npos ? trimmed : trimmed.substr(blank + 1);
}

std::u16string HeaderShortTitle(std::u16string_view title) {
  const std::u16string trimmed = text::TrimLineWhitespace(title);
  if (trimmed.size() <= 40) return trimmed;
  size_t keep = 39;
  // Never keep half of a surrogate pair.
  if (trimmed[keep - 1] >= 0xD800 && trimmed[keep - 1] <= 0xDBFF) --keep;
  // Trims again so that no blank stands before the ellipsis. A 41-unit title keeps up to 39 units
  // plus the ellipsis, or 38 when the cut would split a pair.
  return text::TrimLineWhitespace(std::u16string_view(trimmed).substr(0, keep)) + u"\u2026";
}

std::u16string PageHeaderText(std::u16string_view surname, std::u16string_view shortTitle, int32_t pageNumber) {
  std::u16string header(surname);
  // The separator depends on the surname, so a book without an author does not start its header
  // with a slash.
  if (!surname.empty()) header += u" / ";
  header += shortTitle;
  header += u" / ";
  const std::string digits = std::to_string(pageNumber);
  header.append(digits.begin(), digits.end());
  return header;
}

}  // namespace typeset
