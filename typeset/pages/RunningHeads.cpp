// Running-head marks, the front-matter and body folio division, and the
// finishing pass that trims the page list and adds heads and folios.
#include <algorithm>
#include <map>

#include "text/HeadingMarks.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

// Records running-head marks while pages are being composed, then uses them at the end to number
// the pages and draw heads and folios on them. SetRunningHead appends to the shared marks list,
// noting the page and whether the cursor still stood at its top. Finish trims trailing empty pages
// and stale marks before FinishPages walks the remaining pages; that order matters because the
// folio division is worked out afresh from marks and the page count on each request. Later marks
// override earlier ones, so they must stay in the order they were set.
void BookPdfWriter::SetRunningHead(const std::string& text, RunningHeadKind kind) {
  CloseKeepGroup();
  RunningHeadMark mark;
  mark.pageIndex = pages.empty() ? 0 : pages.size() - 1;
  mark.atPageTop = pages.empty() || pageHeight - marginTop - cursorY == 0;
  mark.pending = kind == RunningHeadKind::Chapter && !mark.atPageTop;
  mark.text = text;
  mark.kind = kind;
  marks.push_back(std::move(mark));
}

std::optional<size_t> BookPdfWriter::FirstBodyPage() const {
  for (const RunningHeadMark& mark : marks) {
    if (mark.kind != RunningHeadKind::Chapter) continue;
    if (mark.pageIndex > 0 && mark.pageIndex < pages.size()) return size_t(mark.pageIndex);
    // The first chapter mark alone decides: if it lies on page 0 or past the last page, there is
    // no division, whatever later chapters say.
    return std::nullopt;
  }
  return std::nullopt;
}

std::string BookPdfWriter::FolioText(size_t pageIndex) const {
  const std::optional<size_t> body = FirstBodyPage();
  if (!body) return std::to_string(pageIndex + 1);
  if (pageIndex < *body) return ToLowerRoman(int(pageIndex + 1));
  // With the body starting at index 4, indices 0 to 3 read as roman one to four and index 4 gives
  // 4 - 4 + 1 = 1.
  return std::to_string(pageIndex - *body + 1);
}

void BookPdfWriter::Finish() {
  if (finishCalled) return;
  finishCalled = true;
  CloseKeepGroup();
  while (pages.size() >= 2 && !pages.back().HasContent()) pages.pop_back();
  // A mark left on a trimmed page would still count as a chapter in FinishPages and change how
  // pages without a head are treated.
  std::erase_if(marks, [&](const RunningHeadMark& mark) { return mark.pageIndex >= pages.size(); });
  FinishPages();
}

void BookPdfWriter::FinishPages() {
  if (finished) return;
  // Set before any work, since a second pass would append another set of heads and folios.
  finished = true;
  if (setup.pageNumber == kFolioNone && setup.versoHead == kHeadNone && setup.rectoHead == kHeadNone) return;
  const int32_t blockBefore = currentBlockId;
  currentBlockId = 0;

  const bool anyChapter = std::any_of(marks.begin(), marks.end(),
                                      [](const RunningHeadMark& m) { return m.kind == RunningHeadKind::Chapter; });
  const std::optional<size_t> body = FirstBodyPage();
  const bool singleSided = setup.binding == kBindingSingleSided;
  RunStyle folioStyle;
  folioStyle.size = std::max(setup.bodySize, 1.0);
  RunStyle headStyle;
  headStyle.size = 0.85 * std::max(setup.bodySize, 1.0);

  // Folios and heads repeat from page to page: each is composed once, and
  // counted for its missing glyphs as often as a composition would be.
  const auto composedOnce = [this](auto& lines, const auto& key, const auto& compose) -> const ComposedParagraph& {
    auto found = lines.find(key);
    if (found == lines.end()) found = lines.emplace(key, compose()).first;
    else AddMissing(found->second);
    return found->second;
  };
  // Map entries keep their address as others are added, so a returned line can be held by pointer
  // while more are composed.
  std::map<std::string, ComposedParagraph> folioLines;
  const auto folioLine = [&](size_t o) -> const ComposedParagraph& {
    const std::string text = FolioText(o);
    return composedOnce(folioLines, text, [&] { return ComposeLine(text, folioStyle); });
  };
  std::map<std::pair<std::string, double>, ComposedParagraph> headLines;  // by text and width

  // Room for the widest folio of the book, so every head gets the same width.
  double widestFolio = 0;
  if (setup.pageNumber == kFolioHeadOutside) {
    const int32_t countBefore = missingGlyphCount;
    const std::set<uint32_t> pointsBefore = missingCodePoints;
    const size_t count = std::max(pages.size(), size_t(std::max(widestFolioHint, 0)));
    for (size_t o = 0; o < count; ++o) {
      double x0 = 0, x1 = 0;
      if (InkExtentOfFirstLine(folioLine(o), x0, x1)) widestFolio = std::max(widestFolio, x1 - x0);
    }
    // Measuring prints nothing, so its missing glyphs are taken back; the lines stay cached and
    // are counted when a page really uses them.
    missingGlyphCount = countBefore;
    missingCodePoints = pointsBefore;
  }

  for (size_t o = 0; o < pages.size(); ++o) {
    if (pages[o].blank) continue;
    // The first body page counts as an opening even when its chapter mark sits partway down.
    bool opening = body && o == *body, titlePage = false;
    const RunningHeadMark* inEffect = nullptr;
    for (const RunningHeadMark& mark : marks) {
      if (mark.pageIndex == o) {
        titlePage = titlePage || mark.kind == RunningHeadKind::TitlePage;
        opening = opening || mark.kind == RunningHeadKind::TitlePage ||
                  (mark.kind == RunningHeadKind::Chapter && mark.atPageTop);
      }
      // The last qualifying mark wins. A mark set partway down a page takes effect only from the
      // next page, so the head names what was running at the top.
      if (mark.kind != RunningHeadKind::TitlePage && (mark.pageIndex < o || (mark.pageIndex == o && mark.atPageTop)))
        inEffect = &mark;
    }
    const bool noHead = !inEffect || inEffect->kind == RunningHeadKind::FrontMatter;
    const bool dropFolio = opening && !titlePage && setup.numberChapterOpenings && setup.pageNumber != kFolioNone;
    if (opening && !dropFolio) continue;
    bool folioOnly = false;
    // Pages before the first head keep at most a folio, but a book with no chapters at all is
    // treated as body throughout.
    if (noHead && anyChapter && !dropFolio) {
      if (!setup.frontMatterNumbers || setup.pageNumber == kFolioNone) continue;
      folioOnly = true;
    }

    // Index 0 is a recto, so even indices are rectos and the margins swap on odd ones unless the
    // binding is single-sided.
    const bool recto = singleSided || o % 2 == 0;
    const double left = recto ? setup.insideMargin : setup.outsideMargin;
    const double right = recto ? setup.outsideMargin : setup.insideMargin;
    const double textWidth = std::max(std::max(setup.trimWidth, 1.0) - left - right, 72.0);

    std::string head;
    if (!folioOnly && !dropFolio) {
      switch (recto ? setup.rectoHead : setup.versoHead) {
        case kHeadAuthor: head = headAuthor; break;
        case kHeadTitle: head = headTitle; break;
        case kHeadChapterTitle:
          if (inEffect && inEffect->kind == RunningHeadKind::Chapter)
            head = EncodeUtf8(text::StripHeadingMarks(DecodeUtf8(inEffect->text)));
          else if (!anyChapter)
            head = headTitle;
          break;
        case kHeadAuthorAndTitle:
          head = !headAuthor.empty() && !headTitle.empty() ? headAuthor + " \xE2\x80\x94 " + headTitle
                 : headAuthor.empty()                      ? headTitle
                                                           : headAuthor;
          break;
        default: break;
      }
    }
    if (head.empty() && setup.pageNumber == kFolioNone) continue;

    // A chapter opening that would carry its folio in the head gets it centred at the foot
    // instead.
    const bool atHead = setup.pageNumber == kFolioHeadOutside && !dropFolio;
    const bool centred =
        setup.pageNumber == kFolioFootCentre || (dropFolio && setup.pageNumber == kFolioHeadOutside);
    const ComposedParagraph* folio = nullptr;
    double fx0 = 0, fx1 = 0;
    bool hasFolio = false;
    if (setup.pageNumber != kFolioNone) {
      folio = &folioLine(o);
      hasFolio = InkExtentOfFirstLine(*folio, fx0, fx1);
    }
    // Every skip comes before this point, so the save is always matched by the restore below.
    pages[o].ops.push_back(SaveStateOp{});
    const double headLine = pageHeight - setup.topMargin * 0.5;
    if (!head.empty()) {
      // Room is reserved on both sides so the head stays centred: a text width of 400, body size
      // 10 and widest folio 20 leave 400 - 2 * (8.5 + 20) = 343.
      const double width = atHead && hasFolio
                               ? std::max(textWidth - 2 * (0.85 * std::max(setup.bodySize, 1.0) + widestFolio), 0.0)
                               : textWidth;
      const ComposedParagraph& line = composedOnce(headLines, std::pair(head, width),
                                                   [&] { return ComposeLineFitting(head, headStyle, width); });
      double hx0 = 0, hx1 = 0;
      if (InkExtentOfFirstLine(line, hx0, hx1))
        PlaceGlyphRuns(o, line, 0, left + textWidth * 0.5 - (hx0 + hx1) * 0.5, headLine);
    }
    if (hasFolio) {
      // Positions go by ink, not advance width: a recto folio ends exactly at the right text edge
      // and a verso one starts exactly at the left.
      const double x = centred ? left + textWidth * 0.5 - (fx0 + fx1) * 0.5
                       : recto ? left + textWidth - fx1
                               : left - fx0;
      PlaceGlyphRuns(o, *folio, 0, x, atHead ? headLine : setup.bottomMargin * 0.5);
    }
    pages[o].ops.push_back(RestoreStateOp{});
    if (pages[o].sealedBody) SealOps(o, pages[o].sealedFurniture);
  }
  currentBlockId = blockBefore;
}

}  // namespace typeset
