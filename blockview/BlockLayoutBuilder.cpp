// CBlockRenderer::LayoutBlock: one block of the book as a card with its rows
// and control rectangles, in the editing view or the reading layout.
#include <algorithm>
#include <cmath>

#include "blockview/DiffText.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/ParagraphProfile.h"
#include "model/ChapterHeadings.h"
#include "platform/TimingTrace.h"
#include "text/ExportText.h"
#include "text/HeadingMarks.h"
#include "typeset/book/TitlePages.h"

namespace blockview {

namespace {

// Blocks of these kinds are left out of the reading layout, and in the editing view they shrink to
// a single row unless expanded.
bool IsSupportKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

std::u16string TrimAll(std::u16string_view s) { return text::TrimLineWhitespace(s); }

// The box a word-wrapped text takes from (left, top) within `right`: the
// widest line and one font height per line (at least one line).
Rect MeasureWrapped(const ScreenFont& font, std::u16string_view text, int32_t left, int32_t top, int32_t right) {
  // At least one pixel of width is assumed, so a right edge at or left of the start still gives a
  // usable limit.
  const int32_t limit = std::max(1, right - left);
  const int32_t space = font.TextExtent(u" ");
  int32_t lines = 1, lineWidth = 0, widest = 0;
  size_t i = 0;
  // The loop also runs at i == size, so an empty text is measured once and keeps its single line.
  // Setting i to end + 1 after the last word then ends it.
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\n') ++end;
    const int32_t w = font.TextExtent(text.substr(i, end - i));
    // With a limit of 100 and a space of 4, words of 60, 30 and 20 give 94 on the first line;
    // adding the third would make 118, so it starts a second line. A word wider than the limit on
    // an empty line is not broken, so the box can reach past `right`.
    if (lineWidth > 0 && lineWidth + space + w > limit) {
      ++lines;
      lineWidth = w;
    } else {
      lineWidth += (lineWidth > 0 ? space : 0) + w;
    }
    widest = std::max(widest, lineWidth);
    if (end < text.size() && text[end] == u'\n') {
      ++lines;
      lineWidth = 0;
    }
    i = end + 1;
  }
  return {left, top, left + widest, top + lines * font.TextHeight()};
}

// A run of white space, no-break spaces included, is held back until the next character and then
// written as one blank. Leading white space disappears, but a trailing run stays as one blank: "
// a \n b " becomes "a b ".
std::u16string CollapsedText(std::u16string_view text) {
  std::u16string out;
  bool inSpace = false;
  for (char16_t c : text) {
    const bool space = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
    if (space) {
      inSpace = true;
      continue;
    }
    if (inSpace && !out.empty()) out.push_back(u' ');
    inSpace = false;
    out.push_back(c);
  }
  if (inSpace && !out.empty()) out.push_back(u' ');
  return out;
}

}  // namespace

std::u16string TitlePageDisplayText(bool titlePage, std::u16string_view text) {
  // The foot and author markers are comment lines the printed page reads;
  // the reading column shows every other line as it stands.
  if (!titlePage) return std::u16string(text);
  return typeset::StripTitlePageMarkers(text);
}

void CollectSplitPoints(const CBlockRenderer& renderer, std::u16string_view liveText, int32_t cardLeft,
                        int32_t cardRight, BlockLayout& layout) {
  layout.splitPoints.clear();
  if (!renderer.manualSplitMode || !layout.selected || layout.kind != 0) return;
  // Every line feed is recorded, also those where a split would leave a blank half, because the
  // rows below are matched to them by count. In "\nA\nB" the feed at 0 does not qualify, as
  // nothing precedes it, while the one at 2 does.
  std::vector<std::pair<size_t, bool>> breaks;
  for (size_t i = 0; i < liveText.size(); ++i) {
    if (liveText[i] != u'\n') continue;
    const bool qualifies = !TrimAll(liveText.substr(0, i)).empty() && !TrimAll(liveText.substr(i + 1)).empty();
    breaks.emplace_back(i, qualifies);
  }
  const int32_t dpi = ScreenDpi();
  const int32_t left = cardLeft - ScaleForDpi(12, dpi), reach = ScaleForDpi(4, dpi);
  const int32_t right = cardRight - renderer.cardPadding + reach;
  size_t n = 0;
  for (const LayoutLine& row : layout.rows) {
    if (!row.paragraphEnd) continue;
    // The nth row that ends a paragraph belongs to the nth line feed. The last paragraph has no
    // line feed after it, which is why n is checked against the list first.
    if (n < breaks.size() && breaks[n].second) {
      SplitPoint point;
      point.textOffset = breaks[n].first;
      // The clickable band straddles the paragraph's lower edge, reaching the same distance above
      // and below it, and starts a little left of the card.
      point.rectangle = {left, row.rectangle.bottom - reach, right, row.rectangle.bottom + reach};
      layout.splitPoints.push_back(point);
    }
    ++n;
  }
}

std::shared_ptr<platform::RasterImage> CBlockRenderer::DecodePngBytes(const std::vector<uint8_t>& bytes) const {
  platform::ScopedTiming timing("BlockRenderer::DecodePngBytes");
  if (bytes.empty()) return nullptr;
  // A block shows its picture at most a pane's width across: a large photo
  // is decoded reduced, within a pixel limit, instead of at full size.
  platform::DecodeLimits limits;
  limits.maxPixels = kCardPictureMaxPixels;
  // If the size cannot be probed, the decode still goes ahead under the pixel limit alone, without
  // a minimum scale.
  if (const platform::ProbeResult probe = platform::ProbeImageSize(bytes); probe.ok()) {
    // The wanted scale is capped at 1.0, so a small picture is not asked for enlarged; one twice
    // kCardPictureMaxWidth across asks for 0.5.
    limits.minScale = platform::ReducedDecodeScale(probe.width, probe.height,
                                                   std::min(1.0, double(kCardPictureMaxWidth) / probe.width),
                                                   limits.maxPixels);
  }
  platform::DecodeResult result = platform::DecodeImage(bytes, limits);
  // Failed and zero-sized decodes both become null, which LayoutBlock stores in its cache like any
  // other result.
  if (!result.ok() || result.image.width == 0 || result.image.height == 0) return nullptr;
  return std::make_shared<platform::RasterImage>(std::move(result.image));
}

// The namespace qualifier is needed: inside the class the plain name would find this member
// instead of the free function.
uint32_t CBlockRenderer::MutedLabelColour() const { return blockview::MutedLabelColour(theme, palette[11], palette[0]); }

// Lays out one block with its top at y plus the space before it, and sets nextY to where the next
// block starts. It returns false, leaving nextY alone, when there is no such block or a text block
// has no valid live version; a few layout fields may already be set by then. Callers have to go
// through the blocks in order, since each y is the previous nextY.
bool CBlockRenderer::LayoutBlock(size_t index, int32_t y, BlockLayout& layout, int32_t& nextY) {
  if (!book || index >= book->blocks.size()) return false;
  const BookBlock& block = book->blocks[index];
  const bool reading = readingMode;
  EnsureBodyFont();
  // Pixel values at 96 dpi, scaled; the few raw ones are marked.
  const int32_t dpi = ScreenDpi();
  const auto S = [dpi](int32_t pixels) { return ScaleForDpi(pixels, dpi); };

  int32_t CL = leftMargin + 12, CR = viewRect.right - rightMargin - 12;  // the 12 raw
  if (reading) std::tie(CL, CR) = GetReadingColumn();
  const bool picture = block.IsPicture();
  const int32_t P = reading && !picture ? 0 : cardPadding;
  // The text width is the column less padding on both sides: CL 40, CR 640 and a padding of 16
  // give 568. The lower bound keeps a very narrow pane from handing the line breakers a zero or
  // negative width.
  const int32_t IW = std::max(80, CR - 2 * P - CL);  // 80 raw
  const int32_t paneLeft = viewRect.left;
  layout.blockId = block.id;
  layout.kind = block.kind;
  // Kept in the layout because the reading branches further down take the chapter opening, the
  // first-line indent and the paragraph openings from it.
  layout.lookBack = LookBackOf(index);

  // A hidden support block takes no height and returns before the space in front of it is added,
  // so the next block starts exactly where this one would have.
  if (reading && IsSupportKind(block.kind)) {
    layout.card = {0, y, 0, y};
    nextY = y;
    return true;
  }
  const int32_t T = y + SpaceBeforeBlock(index);
  const bool hasNext = index + 1 < book->blocks.size();
  auto insertRect = [&](int32_t L, int32_t R, int32_t B) {
    if (!hasNext) return Rect{};
    const int32_t xc = (L + R) / 2;
    const int32_t s = SpaceBeforeBlock(index + 1);
    // The button is centred in the whole gap, which is blockGap plus the next block's own leading
    // space. At 96 dpi with a gap of 40 and no extra space it starts (40 - 16) / 2 = 12 below the
    // card. In a tight gap it still starts one pixel below.
    const int32_t ti = B + std::max(1, (s + blockGap - S(16)) / 2);
    return Rect{xc - S(10), ti, xc + S(10), ti + S(16)};
  };

  if (picture) {
    layout.selected = book->selectedBlockId == block.id;
    layout.note = block.note;
    layout.structure = block.structure;
    int32_t width = 0, height = 0;
    const BlockPicture& part = block.picture;
    const PictureAsset* asset = nullptr;
    layout.pictureDue = 0;
    if (part.pictureId != 0 && pictureAssets) {
      if (auto it = pictureAssets->find(part.pictureId); it != pictureAssets->end()) asset = &it->second;
    }
    if (asset) {
      // A due thumbnail has its size already: its card is laid out at that
      // size, and nothing is decoded until the thumbnail is made.
      const bool due = part.ThumbnailDue();
      const std::vector<uint8_t>& bytes = ShowsOwnThumbnail(part) ? part.thumbnail : asset->bytes;
      // A made or due thumbnail is always the one shown, at its own size.
      const bool sized = due || !part.thumbnail.empty();
      const int32_t sourceW = sized ? part.thumbnailWidth : asset->width;
      const int32_t sourceH = sized ? part.thumbnailHeight : asset->height;
      const uint64_t hash = HashPictureBytes(bytes);
      auto it = pictureCache.find(block.id);
      // The cache is keyed by block and checked by the hash of the bytes, so a picture is decoded
      // again only when its bytes change. A null bitmap is stored too, so bytes that cannot be
      // decoded are not tried again on each layout.
      if (it == pictureCache.end() || it->second.hash != hash) {
        PictureCacheEntry entry{DecodePngBytes(bytes), hash};
        it = pictureCache.insert_or_assign(block.id, std::move(entry)).first;
      }
      layout.pictureDue = due ? 1 : 0;
      // Without a bitmap or a due thumbnail, width and height stay 0 and the placeholder height
      // below applies.
      if (it->second.bitmap || due) {
        const int32_t M = IW / 2;
        if (sourceW < 1 || sourceH < 1) {
          width = height = M;
        } else {
          width = std::min(sourceW, M);
          // A picture takes at most half the text width and is not enlarged: 4000 x 3000 in a
          // width of 600 becomes 300 x 225. The product is formed in 64 bits so that large sizes
          // do not overflow.
          height = int32_t(int64_t(sourceH) * width / sourceW);
        }
      }
    }
    layout.pictureWidth = width;
    layout.pictureHeight = height;
    layout.pictureId = part.pictureId;
    layout.blockPictureWidth = uint32_t(std::max(0, part.thumbnailWidth));
    layout.blockPictureHeight = uint32_t(std::max(0, part.thumbnailHeight));
    // This also catches a very flat picture whose scaled height rounds down to zero, for example
    // 2000 x 3 at width 300.
    const int32_t shownHeight = height < 1 ? S(48) : height;
    const int32_t B = T + shownHeight + 2 * cardPadding;
    layout.card = {CL, T, CR, B};
    layout.content = {CL + cardPadding, T + cardPadding, CR - cardPadding, B - cardPadding};
    // Reading shows no controls, so the button rectangles are skipped, and the gap comes from the
    // paragraph profile instead of blockGap.
    if (reading) {
      nextY = B + EmToPixels(detail::FindParagraphProfile(ParagraphProfileKey()).spacingAfter);
      return true;
    }
    layout.label = {paneLeft + S(10), T - S(34), CR - cardPadding, T - S(6)};
    layout.deleteButton = {CR + S(4), T - S(2), CR + S(20), T + S(14)};
    layout.gutter = {paneLeft + S(4), T, paneLeft + S(18), B};
    layout.insert = insertRect(CL, CR, B);
    nextY = B + blockGap;
    return true;
  }

  if (block.versions.empty() || block.liveIndex >= block.versions.size()) return false;
  const BlockVersion& live = block.versions[block.liveIndex];
  const std::u16string& liveText = live.text.str();
  layout.versionId = live.id;
  layout.shownText = liveText;
  layout.liveText = live.text;
  layout.liveHasLineFeed = liveText.find(u'\n') != std::u16string::npos ? 1 : 0;
  layout.paragraphStyle = uint32_t(block.paragraphStyle);
  layout.selected = book->selectedBlockId == block.id;
  layout.note = block.note;
  layout.structure = block.structure;
  layout.liveIndex = block.liveIndex;
  layout.versionCount = uint32_t(block.versions.size());
  layout.colourTag = live.colour;
  layout.expanded = block.expanded;
  layout.hasPreviousVersion = block.liveIndex != 0;
  layout.hasNextVersion = block.liveIndex + 1 < block.versions.size();
  // A comparison is made only for the selected block, and only while the version shown differs
  // from the one at editIndex. An editIndex out of range compares against an empty text.
  const bool diffCandidate = layout.selected && block.liveIndex != block.editIndex;
  const std::u16string editText =
      block.editIndex < block.versions.size() ? block.versions[block.editIndex].text.str() : std::u16string();
  if (diffCandidate && fullDiff) layout.compareText = editText;
  // A block that continues a cut paragraph is laid out in the rows of the
  // block that paragraph starts in; it shows nothing of its own.
  layout.continuesParagraph = reading && ContinuesInReading(index) ? 1 : 0;
  // Cleared in both views because the text branch appends it without asking for the mode; it is
  // filled only for reading.
  layout.continuedText.clear();
  if (layout.continuesParagraph) {
    layout.card = {0, T, 0, T};
    nextY = T + ReadingGapAfter(index);
    return true;
  }
  if (reading) layout.continuedText = ContinuedTextAfter(index);

  // Only break blocks show the scene-break text.
  const bool breakStructure = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
  const std::u16string sceneText = breakStructure ? GetSceneBreakText(*book) : std::u16string();
  const bool chapterHeader = !reading && block.structure == kStructureChapter;
  // A break block that also holds text is not a break row; it falls through to the text branch so
  // that its text can be seen.
  const bool breakRow = !reading && (block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak) &&
                        !model::DescribeBlockStructure(block.structure, liveText, sceneText, false).hasContent;
  layout.chapterHeader = chapterHeader;
  layout.breakRow = breakRow;
  int32_t L = CL, R = CR;
  // A chapter card reaches further out than the others on both sides. IW still describes the
  // ordinary column, so this branch measures against its own titleRight.
  if (chapterHeader) {
    L = paneLeft + S(25) + 1;  // the 1 raw
    R = CR + S(16);
  }
  const int32_t x0 = L + P, y0start = T + P;
  int32_t y0 = y0start;
  int32_t Yc = y0;
  const bool styledBook = book->inlineVisualStyling == 1;

  if (chapterHeader) {
    std::vector<std::u16string> lines = model::SplitTextLines(liveText);
    std::u16string title, subtitle;
    // The first line is the title even when it is blank; later lines that are not blank form the
    // subtitle. "One\n\nDawn\nRain" gives the title "One" and the subtitle "Dawn\nRain".
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::u16string line = TrimAll(text::StripHeadingMarks(lines[k]));
      if (k == 0) {
        title = line;
      } else if (!line.empty()) {
        if (!subtitle.empty()) subtitle += u"\n";
        subtitle += line;
      }
    }
    layout.title = title;
    layout.subtitle = subtitle;
    EnsureHeadingFonts();
    EnsureStyleFonts();
    EnsureLabelFont();
    layout.badge = {x0, y0, x0 + S(30), y0 + S(30)};
    const int32_t titleX = x0 + S(30) + S(12), titleRight = R - S(52);
    layout.titleBox = MeasureWrapped(*titleFont, title.empty() ? u" " : title, titleX, y0, titleRight);
    int32_t bottom = layout.titleBox.bottom;
    if (!subtitle.empty()) {
      layout.subtitleBox = MeasureWrapped(*italicFont, subtitle, titleX, bottom, titleRight);
      bottom = layout.subtitleBox.bottom;
    }
    layout.statsLine = {titleX, bottom + S(2), titleRight, bottom + S(2) + RowHeightForFont(labelFont.get())};
    // A short title can end above the badge's lower edge, so the card is closed under whichever of
    // the two reaches lower.
    Yc = std::max(layout.badge.bottom, layout.statsLine.bottom);
  } else if (breakRow) {
    // The row has no atoms; it only reserves the height of one body line for the break.
    LayoutLine row;
    const int32_t H = RowHeightForFont(bodyFont.get());
    row.rectangle = {L, y0, R, y0 + H};
    row.lineHeight = H;
    layout.rows.push_back(row);
    Yc = y0 + H + S(6);
  } else if (IsSupportKind(block.kind)) {
    const ScreenFont* font = FontForParagraphStyle(block.paragraphStyle);
    const int32_t H = RowHeightForFont(font);
    if (block.expanded && styledBook && block.paragraphStyle == 0) {
      layout.rows = BreakParagraph(ParseInlineRuns(liveText), x0, y0, IW, font, 0, false);
    } else if (block.expanded) {
      // Comparing the text with itself yields tokens without changes, which lets plain text share
      // the layout used for comparisons.
      layout.rows = LayoutDiffTokens(text::ComputeWordDiff(liveText, liveText, false), x0, y0, IW, *font, H);
    } else {
      LayoutLine row;
      row.rectangle = {x0, y0, x0 + IW, y0 + H};
      row.lineHeight = H;
      LineAtom atom;
      // Collapsed, the block is a single atom as wide as the row, so line breaks in the text have
      // to become blanks first.
      atom.text = CollapsedText(liveText);
      atom.rectangle = row.rectangle;
      row.atoms.push_back(std::move(atom));
      layout.rows.push_back(std::move(row));
    }
    Yc = layout.rows.empty() ? y0 : layout.rows.back().rectangle.bottom;
  } else {
    // Text block content.
    const typeset::BookStyle viewStyle = reading && breakStructure ? GetViewBookStyle() : typeset::BookStyle{};
    const bool ruleScene = reading && viewStyle.sceneBreak == 4;
    const model::BlockStructureLook look =
        model::DescribeBlockStructure(block.structure, liveText, reading ? viewStyle.sceneText : sceneText, ruleScene);
    const bool hasText = look.hasContent;
    std::vector<LayoutLine> sceneRow;
    bool done = false;
    // A break without text is finished here: a scene mark gets one row, while a page break or a
    // blank gap adds no height. When text follows, the mark's row is set aside and y0 moves below
    // it, because the text layout further down assigns layout.rows and would discard it.
    if (reading && block.structure == kStructureSceneBreak && look.sceneMark && !hasText) {
      layout.rows.push_back(LayoutStructureLine(look, x0, y0, IW));
      Yc = y0 + layout.rows.back().lineHeight + S(6);
      done = true;
    } else if (reading && block.structure == kStructurePageBreak && !hasText) {
      Yc = y0;
      done = true;
    } else if (reading && block.structure == kStructureSceneBreak && look.blankGap && !hasText &&
               !TrimAll(liveText).empty()) {
      Yc = y0;
      done = true;
    } else if (reading && block.structure == kStructureSceneBreak && hasText && (look.sceneMark || look.blankGap)) {
      sceneRow.push_back(LayoutStructureLine(look, x0, y0, IW));
      y0 += sceneRow.back().lineHeight + S(6);
    }
    if (!done && reading && block.structure == kStructureChapter) {
      layout.numberedHeading = 1;
      layout.chapterNumber = ChapterNumberOf(index);
      const model::ChapterHeading heading =
          model::FormatChapterHeading(liveText, layout.chapterNumber, houseStyle.numbering);
      if (!GetViewBookStyle().UsesDefaultHeadingSizes(PageBodySize())) {
        Yc = LayoutChapterHeading(heading, layout.chapterNumber, layout.lookBack.chapterOpensPage != 0, x0, y0, IW,
                                  layout.rows);
      } else {
        // The heading's Markdown through the paragraph breaker, with the gap
        // under the title row closed.
        layout.rows = BreakParagraph(ParseInlineRuns(model::ChapterHeadingMarkdown(heading)), x0, y0, IW,
                                     bodyFont.get(), 0, false);
        int32_t gap = 0;
        // Searches from the end for the last title row and moves everything under it up by the
        // gap. With the title's bottom at 60 and the next row's top at 72, all later rows rise by
        // 12. Atoms hold their own absolute rectangles, so they have to move together with their
        // rows.
        for (size_t k = layout.rows.size(); k-- > 0;) {
          if (layout.rows[k].paragraphStyle != 1) continue;
          if (k + 1 < layout.rows.size()) {
            gap = std::max(0, layout.rows[k + 1].rectangle.top - layout.rows[k].rectangle.bottom);
            for (size_t m = k + 1; m < layout.rows.size(); ++m) {
              layout.rows[m].rectangle.Offset(0, -gap);
              for (LineAtom& atom : layout.rows[m].atoms) atom.rectangle.Offset(0, -gap);
            }
          }
          break;
        }
        // The gap closed under the title is given back below the heading, so the total height does
        // not change. A heading that ends with its title row gets one body line of space instead.
        Yc = layout.rows.empty() ? y0
                                 : layout.rows.back().rectangle.bottom +
                                       (layout.rows.back().paragraphStyle == 1 ? RowHeightForFont(bodyFont.get()) : gap);
      }
      done = true;
    }
    if (!done) {
      const bool titlePage = reading && block.structure == kStructureTitlePage;
      const detail::ParagraphProfile& profile = detail::FindParagraphProfile(ParagraphProfileKey());
      int32_t b = 0;
      bool d = false;
      // Headings and title pages keep their lines flush; for other text the profile sets the
      // indent's width, and the look-back decides whether the first line has it.
      if (profile.indentFirstLine && block.paragraphStyle == 0 && block.structure != kStructureTitlePage) {
        b = EmToPixels(profile.firstLineIndent);
        d = layout.lookBack.firstLineIndented != 0;
      }
      std::vector<typeset::ParagraphOpening> openings;
      if (reading && block.paragraphStyle == 0) openings = PlanOpenings(index, layout.lookBack.openingBefore);
      const ScreenFont* font = FontForParagraphStyle(block.paragraphStyle);
      const int32_t H = RowHeightForFont(font);
      const bool styled = styledBook && block.paragraphStyle == 0;
      // The continuing blocks' text follows both the live and the compared
      // version, so a comparison marks only what changed in this block.
      const std::u16string shown = TitlePageDisplayText(titlePage, liveText) + layout.continuedText;
      // Three routes can fill the rows: styled text, a styled full comparison, and plain tokens or
      // heading lines. The flag lets a styled comparison that produces no runs fall through to the
      // last one.
      bool laidOut = false;
      if (styled && !(diffCandidate && fullDiff)) {
        layout.rows = BreakTextReusing(shown, x0, y0, IW, font, b, d, openings, layout.rowsKey);
        if (diffCandidate) {
          // The rows are about to receive change marks, so they no longer match what the breaker
          // produced, and the key that vouches for them is dropped.
          layout.rowsKey.clear();
          const std::u16string compare = TitlePageDisplayText(titlePage, editText) + layout.continuedText;
          AttachChangeMarks(layout, text::ComputeWordDiff(shown, compare, false));
        }
        laidOut = true;
      } else if (styled) {
        const std::u16string compare = TitlePageDisplayText(titlePage, editText) + layout.continuedText;
        const std::vector<InlineRun> runs = BuildStyledDiffRuns(shown, compare);
        if (!runs.empty()) {
          size_t used = 0;
          layout.rows = BreakParagraph(runs, x0, y0, IW, font, b, d, &openings, &used);
          const bool wanted = std::any_of(openings.begin(), openings.end(),
                                          [](const auto& o) { return o.dropCap || o.leadIn; });
          // Openings are applied all or not at all: if the breaker used fewer than were planned
          // and one of them wants a drop cap or lead-in, the text is broken again without any.
          if (used < openings.size() && wanted) layout.rows = BreakParagraph(runs, x0, y0, IW, font, b, d);
          laidOut = true;
        }
      }
      if (!laidOut) {
        // Heading lines are used only for a styled paragraph in reading, outside title pages and
        // with nothing to compare. All other text goes through tokens, which can carry change
        // marks.
        if (!reading || diffCandidate || block.paragraphStyle == 0 || titlePage) {
          std::vector<text::WordDiffToken> tokens;
          const std::u16string compare = TitlePageDisplayText(titlePage, editText) + layout.continuedText;
          if (diffCandidate && fullDiff)
            tokens = text::WordLcs(shown, compare);
          else if (diffCandidate)
            tokens = text::ComputeWordDiff(shown, compare, false);
          else
            tokens = text::ComputeWordDiff(shown, shown, false);
          layout.rows = LayoutDiffTokens(tokens, x0, y0, IW, *font, H);
        } else {
          layout.rows = LayoutHeadingLines(liveText, block.paragraphStyle, x0, y0, IW);
        }
      }
      if (!sceneRow.empty()) {
        // The mark's row goes in front only now that the text rows exist; they were already laid
        // out below it. The extra row makes the reuse key stale, so it is cleared as above.
        layout.rows.insert(layout.rows.begin(), sceneRow.front());
        layout.rowsKey.clear();
      }
      Yc = layout.rows.empty() ? y0 : layout.rows.back().rectangle.bottom;
      // A heading is followed by one body line of space, whether the whole block is one or its
      // text merely ends in a heading row.
      if (reading && !layout.rows.empty() &&
          (block.paragraphStyle == 1 || (block.paragraphStyle == 0 && layout.rows.back().paragraphStyle == 1)))
        Yc += RowHeightForFont(bodyFont.get());
    }
  }

  const int32_t B = Yc + P;
  layout.card = {L, T, R, B};
  // The content starts at y0start, not y0, so a scene mark placed above the text lies inside it.
  layout.content = {x0, y0start, R - P, Yc};
  if (reading) {
    nextY = B + ReadingGapAfter(index);
    return true;
  }
  layout.label = {paneLeft + S(10), T - S(34), R - cardPadding, T - S(6)};
  layout.splitButton = {L - S(22), B - S(34), L - S(4), B - S(16)};
  layout.joinButton = {L - S(22), B - S(18), L - S(4), B};
  // The version controls hang just below the card's right corner, in the gap before the next
  // block, with the number between the two arrows.
  layout.previousVersion = {R - S(46), B + S(2), R - S(36), B + S(16)};
  layout.versionNumber = {R - S(34), B - S(1), R - S(14), B + S(16)};
  layout.nextVersion = {R - S(12), B + S(2), R - S(2), B + S(16)};
  layout.insert = insertRect(L, R, B);
  // A chapter card already extends to the right of the column, so its delete button sits inside
  // the card; other cards have it outside their edge. The chapter button is centred on the height:
  // T 100 and B 180 put it at 130 to 150.
  if (chapterHeader) {
    layout.deleteButton = {R - S(20), T + S(3), R - S(4), T + S(19)};
    const int32_t Ym = (B + T) / 2;
    layout.chapterButton = {R - S(46), Ym - S(10), R - S(24), Ym + S(10)};
  } else {
    layout.deleteButton = {R + S(4), T - S(2), R + S(20), T + S(14)};
  }
  layout.gutter = {paneLeft + S(4), T, paneLeft + S(18), B};
  if (!chapterHeader && !breakRow) {
    layout.multiParagraph = block.kind == kBlockText && layout.liveHasLineFeed;
    // This has to come after the rows are final, because the split bands take their heights from
    // the row rectangles.
    CollectSplitPoints(*this, liveText, L, R, layout);
  }
  if (hasNext) {
    const BookBlock& next = book->blocks[index + 1];
    // Joining needs two text blocks that both have a version, and neither may be a chapter, since
    // a heading must stay a block of its own.
    layout.canJoinNext = block.kind == kBlockText && next.kind == kBlockText && block.structure != kStructureChapter &&
                         next.structure != kStructureChapter && !block.versions.empty() && !next.versions.empty();
  }
  nextY = B + blockGap;
  return true;
}

}  // namespace blockview
