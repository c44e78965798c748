// Spacing between blocks, first-line indents, chapter numbers, chapter page
// openings and the drop caps and lead-ins planned for the reading layout.
#include <algorithm>

#include "blockview/BlockRenderer.h"
#include "blockview/detail/ParagraphProfile.h"
#include "model/ChapterHeadings.h"
#include "model/ContinuedParagraphs.h"
#include "text/ExportText.h"
#include "typeset/book/BlockExportClass.h"
#include "typeset/book/MarkdownBook.h"

namespace blockview {

namespace {

// Blocks of these kinds are transparent to the backward walks below: they are stepped over and the
// block before them is judged instead. Adding or removing a kind here changes indents, list gaps
// and chapter page openings together.
bool IsSupportKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

// Null for a picture and for a liveIndex past the end of versions, so callers must test the result
// before reading text. The pointer leads into the block's own vector and lasts only while that
// vector is left unchanged.
const BlockVersion* LiveOf(const BookBlock& block) {
  if (block.IsPicture() || block.liveIndex >= block.versions.size()) return nullptr;
  return &block.versions[block.liveIndex];
}

// The carriage return counts as blank here, so an empty line of CRLF text is not taken for
// content. SkipBlanks leaves it in place.
bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view SkipBlanks(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  return s;
}

// A number label alone is enough to make a heading non-empty; the backward walks may pass over a
// chapter only when all three parts are missing.
bool ChapterHeadingIsEmpty(const model::ChapterHeading& h) {
  return h.numberLabel.empty() && h.title.empty() && h.extraLines.empty();
}

// Checked before any block is classified: with all three settings off no opening can be planned,
// and the costly walk through earlier blocks is skipped.
bool HasOpenings(const typeset::OpeningSettings& settings) {
  return settings.dropCapFirst || settings.leadInFirst || settings.leadInAfterBreak;
}

// The opening pending after block `p`, from an all-set and from an all-clear
// state before it: where the two agree, the block settles that part of the
// opening whatever came before. False for a block that is not printed.
bool OpeningsAfter(const CBlockRenderer& renderer, size_t p, const typeset::BookStyle& style,
                   const typeset::OpeningSettings& settings, typeset::ParagraphOpening& set,
                   typeset::ParagraphOpening& clear) {
  typeset::BlockExportClass blockClass;
  std::vector<typeset::MarkdownItem> sections;
  if (!renderer.ClassifyBlockForOpening(p, style, blockClass, sections)) return false;
  // The all-set state carries the configured word count; the all-clear state on the next line
  // starts from defaults. OpeningStateBefore relies on that difference when it picks leadInWords.
  set = typeset::PlanParagraphOpenings({true, true, settings.leadInWordsFirst}, blockClass, sections, settings);
  clear = typeset::PlanParagraphOpenings({}, blockClass, sections, settings);
  return true;
}

}  // namespace

// A bullet or number counts only with a space behind it: "- tea" and "12. tea" are items, "-tea"
// and "12.5" are not. Leading spaces and tabs are ignored.
bool IsListItemLine(std::u16string_view line) {
  line = SkipBlanks(line);
  if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') && line[1] == u' ') return true;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') ++digits;
  // The size test guards both reads after the digits. For "12." there are 2 digits and size 3,
  // less than the 4 required, so the test stops before reading past the end.
  return digits > 0 && line.size() >= digits + 2 && line[digits] == u'.' && line[digits + 1] == u' ';
}

// Splits at newlines and returns a copy of the first or last line holding a non-blank character,
// untrimmed, so leading blanks and a trailing carriage return survive. Text with no such line
// gives an empty string, which IsListItemLine treats as no item.
static std::u16string NonBlankLine(std::u16string_view text, bool last) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    lines.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) break;
    // When the text ends in a newline, start equals its length; substr still accepts that position
    // and yields one last empty line.
    start = end + 1;
  }
  auto holds = [](std::u16string_view l) { return std::any_of(l.begin(), l.end(), [](char16_t c) { return !IsBlankChar(c); }); };
  if (last) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (holds(*it)) return std::u16string(*it);
  } else {
    for (auto l : lines)
      if (holds(l)) return std::u16string(l);
  }
  return {};
}

std::u16string FirstNonBlankLine(std::u16string_view text) { return NonBlankLine(text, false); }
std::u16string LastNonBlankLine(std::u16string_view text) { return NonBlankLine(text, true); }

int32_t ParagraphProfileIndent(int32_t key) { return detail::FindParagraphProfile(key).firstLineIndent; }

// Takes hundredths of an em and turns points into pixels at 96 per inch before DPI scaling; the
// 150 rounds to nearest. With x = 150 at 12 points: 7200 + 150 = 7350, divided by 300 gives 24
// pixels.
int32_t CBlockRenderer::EmToPixels(int32_t x) const { return ScaleForDpi((x * fontPointSize * 4 + 150) / 300); }

// The block's structure picks a fixed space and the list gap is added on top. The two views have
// separate tables, and the extra space for a note exists only outside reading mode, where a
// structure with its own space takes precedence over it.
int32_t CBlockRenderer::SpaceBeforeBlock(size_t i) const {
  if (!book || i >= book->blocks.size()) return 0;
  const BookBlock& block = book->blocks[i];
  // An id of 0 means that no lead-in block is set, so it must not match a block whose id is also
  // 0.
  const bool note = !block.note.empty() || (leadInBlockId != 0 && block.id == leadInBlockId);
  const int32_t gap = ListTransitionGap(i);
  if (readingMode) {
    switch (block.structure) {
      case kStructureChapter: return ScaleForDpi(64) + gap;
      case kStructureTitlePage: return ScaleForDpi(12) + gap;
      case kStructurePageBreak: return ScaleForDpi(48) + gap;
      case kStructureSceneBreak: return ScaleForDpi(20) + gap;
      default: return gap;
    }
  }
  switch (block.structure) {
    case kStructureChapter: return ScaleForDpi(34) + gap;
    case kStructurePageBreak: return ScaleForDpi(28) + gap;
    case kStructureSceneBreak: return ScaleForDpi(22) + gap;
    case kStructureTitlePage: return ScaleForDpi(18) + gap;
    default: return note ? ScaleForDpi(18) + gap : gap;
  }
}

// Extra space where running text meets a list across a block border. It compares the last
// non-blank line of the previous text block with the first one of this block, so lists that begin
// or end inside a block do not count here.
int32_t CBlockRenderer::ListTransitionGap(size_t i) const {
  if (!readingMode || !book || i == 0 || i >= book->blocks.size()) return 0;
  const detail::ParagraphProfile& profile = detail::FindParagraphProfile(ParagraphProfileKey());
  if (!profile.listGapOn) return 0;
  const BookBlock& block = book->blocks[i];
  const BlockVersion* live = LiveOf(block);
  if (block.kind != kBlockText || block.paragraphStyle != 0 || !live) return 0;
  size_t p = i;
  do {
    // Tested before the decrement: p is unsigned and would wrap around when only support blocks
    // precede this one.
    if (p == 0) return 0;
    --p;
  } while (IsSupportKind(book->blocks[p].kind));
  const BookBlock& previous = book->blocks[p];
  const BlockVersion* previousLive = LiveOf(previous);
  if (previous.kind != kBlockText || previous.paragraphStyle != 0 || !previousLive) return 0;
  // Equal answers mean list follows list or prose follows prose, and neither is a transition.
  if (IsListItemLine(LastNonBlankLine(previousLive->text.str())) == IsListItemLine(FirstNonBlankLine(live->text.str())))
    return 0;
  // Each value is rounded to pixels before the subtraction, so the result can differ by a pixel
  // from converting the difference. It is negative when secondListValue is the larger one.
  return EmToPixels(profile.listGap) - EmToPixels(profile.secondListValue);
}

// Finds the first body block that stands before the first chapter. Body 7, body 8, chapter gives
// 7; a book that opens with a chapter, or has none at all, gives 0. The id is held back until a
// chapter is met for that reason.
uint32_t CBlockRenderer::FindLeadInBlock() const {
  if (readingMode || !book) return 0;
  uint32_t remembered = 0;
  for (const BookBlock& block : book->blocks) {
    if (block.structure == kStructureChapter) return remembered;
    if (block.structure == kStructureBody && remembered == 0) remembered = block.id;
  }
  return 0;
}

// The range test lets callers pass i + 1 without a check of their own: for the last block the
// index equals the block count and the answer is false.
bool CBlockRenderer::ContinuesInReading(size_t i) const {
  return readingMode && book && i > 0 && i < book->blocks.size() &&
         model::ContinuesParagraph(book->blocks[i - 1], book->blocks[i]);
}

// Joins the texts of the unbroken chain of blocks that continue block i, each preceded by its own
// separator. The chain ends at the first block that starts a new paragraph; outside reading mode
// the result is empty.
std::u16string CBlockRenderer::ContinuedTextAfter(size_t i) const {
  std::u16string text;
  for (size_t k = i + 1; ContinuesInReading(k); ++k) {
    text += model::ContinuationSeparator(book->blocks[k].continuation);
    text += book->blocks[k].LiveVersion()->text.str();
  }
  return text;
}

// Tells whether a stored layout still fits the paragraph's present extent. A block that is itself
// a continuation is compared by its flag alone; only the block that starts a paragraph depends on
// the text that follows it.
bool CBlockRenderer::SameContinuedText(const BlockLayout& layout, size_t i) const {
  const bool continues = ContinuesInReading(i);
  if ((layout.continuesParagraph != 0) != continues) return false;
  return continues || layout.continuedText == ContinuedTextAfter(i);
}

// The pieces of a cut paragraph must read as one, so no space goes between them. Otherwise the
// profile's spacing applies.
int32_t CBlockRenderer::ReadingGapAfter(size_t i) const {
  if (ContinuesInReading(i + 1)) return 0;
  return EmToPixels(detail::FindParagraphProfile(ParagraphProfileKey()).spacingAfter);
}

// Walks back from i - 1 to the first block that decides; i may equal the block count, which asks
// about the position after the last block. The start of the book gives false, as nothing precedes.
bool CBlockRenderer::IsAfterTextParagraph(size_t i) const {
  if (!book || i == 0 || i > book->blocks.size()) return false;
  const bool chaptersOpenPages = (book->pageLayout.chapterStart != kChapterSamePage);
  for (size_t p = i; p-- > 0;) {
    const BookBlock& block = book->blocks[p];
    if (IsSupportKind(block.kind)) continue;
    const BlockVersion* live = LiveOf(block);
    if (block.IsPicture() || !live) return false;
    if (block.structure == kStructureChapter) {
      const auto heading = model::FormatChapterHeading(live->text.str(), ChapterNumberOf(p), houseStyle.numbering);
      // An empty chapter heading is passed over only if chapters stay on the same page. If they
      // open pages, the break itself separates the text and the answer is false.
      if (ChapterHeadingIsEmpty(heading) && !chaptersOpenPages) continue;
      return false;
    }
    if (block.paragraphStyle != 0) return false;
    const std::u16string last = LastNonBlankLine(live->text.str());
    const std::u16string_view lead = SkipBlanks(last);
    if (last.empty() || (!lead.empty() && lead.front() == u'#')) return false;
    // Splitting the whole text is costly, so it is done only when the last line looks like a table
    // row or quote. The split then decides, because prose may contain a bar as well.
    if (readingMode && (last.find(u'|') != std::u16string::npos || (!lead.empty() && lead.front() == u'>'))) {
      const auto sections = typeset::SplitMarkdownBook(text::NarrowUtf8(text::TrimLineWhitespace(live->text.str())));
      if (!sections.empty() && (sections.back().kind == typeset::kItemQuote || sections.back().kind == typeset::kItemTable))
        return false;
    }
    // A last line of marks alone, such as "* * *", is no paragraph, so the text after it is not
    // indented.
    return model::HasLetterOrDigit(last);
  }
  return false;
}

// Tells whether a walk back from a later block can pass block i, so that blocks before i still
// matter to it. The caller must supply a valid index and the chapter number, which spares a
// recount here.
bool CBlockRenderer::LookBackStepsOver(size_t i, int32_t chapterNumber) const {
  const BookBlock& block = book->blocks[i];
  if (IsSupportKind(block.kind)) return true;
  const BlockVersion* live = LiveOf(block);
  if (!block.IsPicture() && !live) return true;
  if (live && block.structure == kStructureChapter &&
      ChapterHeadingIsEmpty(model::FormatChapterHeading(live->text.str(), chapterNumber, houseStyle.numbering)))
    return true;
  if (!readingMode) return false;
  const typeset::BookStyle style = GetViewBookStyle();
  const typeset::OpeningSettings settings = typeset::OpeningSettings::From(style);
  if (!HasOpenings(settings)) return false;
  typeset::ParagraphOpening set, clear;
  // If the two outcomes differ in either part, the block hands on what came before it and the
  // look-back must go further. An unprinted block does the same.
  return !OpeningsAfter(*this, i, style, settings, set, clear) || set.dropCap != clear.dropCap ||
         set.leadIn != clear.leadIn;
}

// Gathers what the layout of block i takes from the blocks before it. Only the indent applies in
// both views; the page opening is filled for chapters and the pending opening for unstyled text,
// in reading mode.
LookBack CBlockRenderer::LookBackOf(size_t i) const {
  LookBack result;
  if (!book || i >= book->blocks.size()) return result;
  const BookBlock& block = book->blocks[i];
  result.firstLineIndented = IndentsFirstLine(i) ? 1 : 0;
  if (!readingMode || block.kind != kBlockText) return result;
  if (block.structure == kStructureChapter) {
    result.chapterOpensPage = ChapterOpensPage(i) ? 1 : 0;
  } else if (block.paragraphStyle == 0) {
    result.openingBefore = OpeningStateBefore(i);
  }
  return result;
}

bool CBlockRenderer::IndentsFirstLine(size_t i) const {
  if (!book || i >= book->blocks.size()) return false;
  const BookBlock& block = book->blocks[i];
  if (block.IsPicture() || IsSupportKind(block.kind) || !LiveOf(block)) return false;
  if (block.paragraphStyle != 0 || block.structure != kStructureBody) return false;
  if (!detail::FindParagraphProfile(ParagraphProfileKey()).indentFirstLine) return false;
  // A block that continues a cut paragraph starts no paragraph, in either
  // view.
  if (i > 0 && model::ContinuesParagraph(book->blocks[i - 1], block)) return false;
  return IsAfterTextParagraph(i);
}

// Counts numbered chapters up to and including i, so numbered, unnumbered, numbered gives 1, 0, 2.
// The count starts from the first block on each call and nothing is cached.
int32_t CBlockRenderer::ChapterNumberOf(size_t i) const {
  if (!book || i >= book->blocks.size()) return 0;
  const BookBlock& block = book->blocks[i];
  if (block.structure != kStructureChapter || !block.numbered) return 0;
  int32_t count = 0;
  for (size_t k = 0; k <= i; ++k)
    if (book->blocks[k].structure == kStructureChapter && book->blocks[k].numbered) ++count;
  return count;
}

// With chapters on the same page, a chapter still opens one if nothing but skipped blocks precede
// it, or if the nearest deciding block is a title page or a page break without content.
bool CBlockRenderer::ChapterOpensPage(size_t i) const {
  if (!book) return false;
  if ((book->pageLayout.chapterStart != kChapterSamePage)) return true;
  const std::u16string sceneText = GetSceneBreakText(*book);
  for (size_t p = i; p-- > 0;) {
    const BookBlock& block = book->blocks[p];
    const BlockVersion* live = LiveOf(block);
    // Text blocks without a live version are skipped here and pictures return next, so live is
    // non-null in the code below.
    if (IsSupportKind(block.kind) || (!block.IsPicture() && !live)) continue;
    if (block.IsPicture()) return false;
    if (block.structure == kStructureChapter) {
      const auto heading = model::FormatChapterHeading(live->text.str(), ChapterNumberOf(p), houseStyle.numbering);
      if (ChapterHeadingIsEmpty(heading)) continue;
      return false;
    }
    if (block.structure == kStructureTitlePage) return true;
    const auto look = model::DescribeBlockStructure(block.structure, live->text.str(), sceneText, false);
    return look.pageBreak && !look.hasContent;
  }
  return true;
}

// Returns whether the block is printed. Sections are filled only for printed running text; title
// pages, headings and blocks without text leave them empty, which PlanOpenings takes as nothing to
// plan.
bool CBlockRenderer::ClassifyBlockForOpening(size_t i, const typeset::BookStyle& style,
                                             typeset::BlockExportClass& blockClass,
                                             std::vector<typeset::MarkdownItem>& sections) const {
  sections.clear();
  const BookBlock& block = book->blocks[i];
  const BlockVersion* live = LiveOf(block);
  std::u16string trimmed;
  if (block.kind == kBlockText && live) trimmed = text::TrimLineWhitespace(live->text.str());
  blockClass = typeset::ClassifyExportBlock(*book, block, live ? &trimmed : nullptr, ChapterNumberOf(i), style);
  if (blockClass.kind == typeset::kExportText && blockClass.hasText && !blockClass.isTitlePage &&
      blockClass.headingLevel == 0)
    sections = typeset::SplitMarkdownBook(text::NarrowUtf8(trimmed));
  return blockClass.kind != typeset::kExportNotPrinted;
}

typeset::ParagraphOpening CBlockRenderer::OpeningStateBefore(size_t i) const {
  if (!book || !readingMode) return {};
  const typeset::BookStyle style = GetViewBookStyle();
  const typeset::OpeningSettings settings = typeset::OpeningSettings::From(style);
  if (!HasOpenings(settings)) return {};
  typeset::ParagraphOpening result;
  bool dropSettled = false, leadSettled = false;
  // The drop cap and the lead-in are settled separately: if the nearest block decides only the
  // lead-in, that answer is kept and the walk goes on for the drop cap. A part that no block
  // settles stays off.
  for (size_t p = std::min(i, book->blocks.size()); p-- > 0 && !(dropSettled && leadSettled);) {
    typeset::ParagraphOpening set, clear;
    if (!OpeningsAfter(*this, p, style, settings, set, clear)) continue;
    if (!dropSettled && set.dropCap == clear.dropCap) {
      dropSettled = true;
      result.dropCap = set.dropCap;
    }
    if (!leadSettled && set.leadIn == clear.leadIn) {
      leadSettled = true;
      result.leadIn = set.leadIn;
      // The count comes from the clear run, since the set run was given leadInWordsFirst and may
      // merely hand it on.
      result.leadInWords = set.leadIn ? clear.leadInWords : 0;
    }
  }
  return result;
}

std::vector<typeset::ParagraphOpening> CBlockRenderer::PlanOpenings(size_t i) const {
  return PlanOpenings(i, OpeningStateBefore(i));
}

// For callers that already hold the state before the block, which saves the backward walk. A
// continuation gets no plan because no paragraph starts in it.
std::vector<typeset::ParagraphOpening> CBlockRenderer::PlanOpenings(size_t i,
                                                                   const typeset::ParagraphOpening& before) const {
  if (!book || !readingMode || i >= book->blocks.size() || ContinuesInReading(i)) return {};
  const typeset::BookStyle style = GetViewBookStyle();
  const typeset::OpeningSettings settings = typeset::OpeningSettings::From(style);
  if (!HasOpenings(settings)) return {};
  typeset::BlockExportClass blockClass;
  std::vector<typeset::MarkdownItem> sections;
  // The return value is not needed: an unprinted block leaves sections empty and is caught by the
  // next test.
  ClassifyBlockForOpening(i, style, blockClass, sections);
  if (sections.empty()) return {};
  std::vector<typeset::ParagraphOpening> plan;
  typeset::PlanParagraphOpenings(before, blockClass, sections, settings, &plan);
  std::vector<typeset::ParagraphOpening> result;
  // Only paragraph items are kept, so the result is numbered by paragraph, the same way
  // BreakParagraph steps through its openings.
  for (size_t k = 0; k < sections.size() && k < plan.size(); ++k)
    if (sections[k].kind == typeset::kItemParagraph) result.push_back(plan[k]);
  return result;
}

std::u16string GetSceneBreakText(const BookData& book) {
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  return setup.blankLineSceneBreak ? std::u16string() : std::u16string(u"* * *");
}

// The book style is built in full to read one flag, so the drop-cap rule stays in MakeBookStyle.
// Leading is raised to at least 1.0 for it.
bool PrintStyleUsesDropCaps(const BookData& book) {
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  return typeset::MakeBookStyle(book.printStyle, book.justify, book.hyphenate, 1, book.pageLayout.bodySize,
                                std::max(1.0, setup.leading))
      .dropCapFirst;
}

}  // namespace blockview
