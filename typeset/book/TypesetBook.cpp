// The book typesetting driver.
#include "typeset/book/TypesetBook.h"
#include "model/ContinuedParagraphs.h"

#include <algorithm>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/HouseStyles.h"
#include "model/PageSetup.h"
#include "platform/ImageCodec.h"
#include "text/ExportText.h"
#include "typeset/ExportMetadata.h"
#include "typeset/book/BlockExportClass.h"
#include "typeset/book/BlockText.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/MarkdownBook.h"
#include "typeset/book/TitlePages.h"
#include "typeset/style/BookStyle.h"
#include "typeset/style/ParagraphOpenings.h"

namespace typeset {

ExportFontSet LoadExportFontSet(const StyleFontFamilies& families) {
  ExportFontSet result;
  std::u16string used;
  std::shared_ptr<FontSet> fonts = MakeFontSet(families, u"Libre Baskerville", u"Georgia", &used);
  if (!fonts) return result;
  if (used != families.body) {
    result.notice = u"The typeface " + families.body + u" is not available for embedding here, so the PDF uses " +
                    used + u".\n";
  }
  result.fonts = std::move(fonts);
  return result;
}

std::unique_ptr<BookPdfWriter> MakeBookPdfWriter(const BookData& book, std::shared_ptr<const FontSet> fonts,
                                                 std::u16string_view documentPath) {
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  auto writer = std::make_unique<BookPdfWriter>(std::move(fonts), setup, true);
  writer->cidFontsOnly = book.embedFonts;
  const ExportMetadata metadata = GetExportMetadata(book, documentPath);
  writer->headAuthor = text::NarrowUtf8(metadata.author);
  writer->headTitle = text::NarrowUtf8(metadata.title);
  writer->title = writer->headTitle;
  writer->author = writer->headAuthor;
  writer->subject.clear();
  writer->creator = "Quillfern";
  return writer;
}

void SetRunningHeadForBlock(RunningHeadTracker& tracker, const BookBlock& block, bool forceBlank) {
  BookPdfWriter& writer = *tracker.writer;
  if (forceBlank) {
    writer.SetRunningHead(std::string(), RunningHeadKind::TitlePage);
    return;
  }
  if (block.structure == kStructureChapter && !block.IsPicture()) {
    const auto found = tracker.chapterTitles.find(block.id);
    std::u16string title = found == tracker.chapterTitles.end() ? std::u16string() : StripHeadingMarks(found->second);
    if (IsPlaceholderHeading(title)) title.clear();
    writer.SetRunningHead(text::NarrowUtf8(title), RunningHeadKind::Chapter);
    tracker.chapterHeadSet = true;
    return;
  }
  if (!tracker.chapterHeadSet && !tracker.frontMatterHeadSet) {
    writer.SetRunningHead(std::string(), RunningHeadKind::FrontMatter);
    tracker.frontMatterHeadSet = true;
  }
}

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

bool IsPlanningKind(uint32_t kind) {
  return kind == kBlockSummary || kind == kBlockLore || kind == kBlockOutline || kind == kBlockNotes;
}

bool BookHasChapters(const BookData& book) {
  for (const model::ChapterListEntry& entry : model::BuildChapterList(book))
    if (entry.structure == kStructureChapter) return true;
  return false;
}

bool HasChapterMark(const BookPdfWriter& writer) {
  return std::any_of(writer.marks.begin(), writer.marks.end(),
                     [](const RunningHeadMark& mark) { return mark.kind == RunningHeadKind::Chapter; });
}

}  // namespace

TypesetStatus TypesetBook(const BookData& source, const TypesetOptions& options, BookPdfWriter& writer,
                          BookPdfAssets& assets, const std::atomic<bool>* cancel) {
  // A paragraph that an import cut into blocks is set as one paragraph.
  const model::JoinedParagraphs joined(source);
  const BookData& book = joined.Get();
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  const double bodySize = book.pageLayout.bodySize;
  BookStyle style = MakeBookStyle(book.printStyle, book.justify, book.hyphenate, kTargetPrintPdf, bodySize,
                                  std::max(setup.leading, 1.0));
  if (!options.sceneBreakText.empty()) {
    style.sceneText = options.sceneBreakText;
    style.sceneBreak = 0;
    style.sceneScale = 1.0;
  }
  const double sceneSize = bodySize * style.sceneScale;
  const bool ornament = style.sceneBreak == model::kSceneRule;
  const std::u16string sceneText = style.sceneText;
  const OpeningSettings openings = OpeningSettings::From(style);

  RunningHeadTracker tracker;
  tracker.writer = &writer;
  tracker.chapterTitles = MapChapterTitles(book);
  const std::map<uint32_t, int32_t> chapterNumbers =
      options.chapterNumbers ? *options.chapterNumbers : MapChapterNumbers(book);
  bool hasChapters = false;
  if (options.pageLimit > 0) {
    if (options.folioPageHint > 0) writer.widestFolioHint = options.folioPageHint;
    hasChapters = BookHasChapters(book);
  }
  FlowState flow;
  ParagraphOpening pending;
  bool placed = false;
  std::vector<ParagraphOpening> plan;

  // A writer that only feeds a PDF file has the ordinary paragraphs of the
  // blocks ahead composed on worker threads into its paragraph cache, where
  // placing them finds them; a paragraph placed differently is composed
  // again, so the pages are the same either way.
  constexpr size_t kBlocksAhead = 32;
  // Blocks; more than kBlocksAhead, so no entry goes before it is used, and
  // no more, as every block between sweeps keeps its compositions alive.
  constexpr size_t kSweepEvery = kBlocksAhead + 1;
  if (writer.pdfOnly && !writer.composeAhead) {
    if (!writer.paragraphCache) writer.paragraphCache = std::make_shared<ParagraphCache>();
    const unsigned cores = std::thread::hardware_concurrency();
    // Composing takes about twice the placing's time per paragraph, so two
    // workers keep ahead of it where the cores are there. A third saves a
    // few milliseconds of waiting and costs more processor time than that:
    // each thread warms its own caches and heap.
    writer.composeAhead = std::make_unique<ComposeAhead>(cores > 3 ? 2 : cores > 1 ? 1 : 0, kBlocksAhead);
  }
  const double aheadIndent =
      FindTextFamilyProfile(book.printStyle.family > 1 ? 0 : book.printStyle.family).indentsParagraphs
          ? style.paragraphIndent
          : 0;
  // What the look-ahead worked out for a block, for its placing: the text
  // (trimmed, quotes normalised), made once, and the job's split of it.
  struct AheadBlock {
    std::u16string text;
    bool hasText = false;
    std::vector<MarkdownItem> items;
    std::vector<PreparedLineRuns> runs;  // of the items' hard lines
    bool itemsReady = false;  // set by the job, read once the job is settled
  };
  const auto ahead = std::make_shared<std::vector<AheadBlock>>(writer.composeAhead ? book.blocks.size() : 0);
  size_t foreseen = 0;
  std::vector<size_t> tickets(writer.composeAhead ? book.blocks.size() : 0);  // by block; 0: no job
  const auto foresee = [&](size_t upTo) {
    if (!writer.composeAhead || !writer.paragraphCache) return;
    for (; foreseen < std::min(upTo, book.blocks.size()); ++foreseen) {
      const BookBlock& next = book.blocks[foreseen];
      if (next.IsPicture() || next.kind != kBlockText || next.structure != kStructureBody ||
          next.versions.empty() || next.liveIndex >= next.versions.size())
        continue;
      AheadBlock& slot = (*ahead)[foreseen];
      slot.text = text::TrimLineWhitespace(next.versions[next.liveIndex].text.str());
      if (options.normalizeQuotes) slot.text = options.normalizeQuotes(slot.text, options.quoteMode);
      slot.hasText = true;
      // The opening paragraph of a chapter is set without an indent, and
      // with a drop cap or lead-in where the style gives it one: composing
      // it is wasted then.
      const bool opensChapter = foreseen > 0 && book.blocks[foreseen - 1].structure == kStructureChapter;
      const bool composeOpening = !openings.dropCapFirst && !openings.leadInFirst;
      // The job holds the slots, which it fills, so a job still running
      // after this function returns writes into live memory. It reads the
      // slot's text, which the placing takes only once the job is settled.
      tickets[foreseen] = writer.composeAhead->Add([&writer, ahead, index = foreseen, body = BodyRunStyle(bodySize),
                                                    width = writer.TextWidth(), indent = aheadIndent,
                                                    justify = style.justify, opensChapter, composeOpening] {
        AheadBlock& filled = (*ahead)[index];
        filled.items = SplitMarkdownBook(text::NarrowUtf8(filled.text));
        filled.itemsReady = true;
        bool first = true;
        for (const MarkdownItem& item : filled.items) {
          if (item.kind != kItemParagraph || item.onTitlePage) continue;
          const bool opening = first && opensChapter;
          writer.ForeseeParagraph(item.text, body, width, opening ? 0 : indent, justify, &filled.runs,
                                  !opening || composeOpening);
          first = false;
        }
      });
    }
  };

  for (const BookBlock& block : book.blocks) {
    if (Cancelled(cancel)) return TypesetStatus::Cancelled;
    const size_t index = size_t(&block - book.blocks.data());
    if (options.progress) options.progress(index, book.blocks.size(), writer.PageCount());
    // A block's paragraphs are composed by its job or, when no worker has
    // taken the job yet, here; never by both at once. The jobs are added
    // first, so the settling also covers the job just added for this block.
    foresee(index + kBlocksAhead);
    if (index < tickets.size()) writer.composeAhead->Settle(tickets[index]);
    if (writer.composeAhead && index % kSweepEvery == kSweepEvery - 1) {
      // Freeing a few thousand glyph records is left to a worker.
      std::vector<std::shared_ptr<const ComposedParagraph>> removed;
      writer.paragraphCache->Sweep(&removed);
      writer.composeAhead->Add([removed = std::move(removed)] {});
    }
    writer.SealFinishedPages();
    if (options.pageLimit > 0 && writer.PageCount() > size_t(options.pageLimit) && writer.LastPageHasContent() &&
        !writer.KeepGroupOpen() && (!hasChapters || HasChapterMark(writer))) {
      return TypesetStatus::Done;
    }
    writer.currentBlockId = int32_t(block.id);

    if (block.IsPicture()) {
      BlockExportClass pictureClass;
      pictureClass.kind = kExportPicture;
      pending = PlanParagraphOpenings(pending, pictureClass, {}, openings);
      flow.Clear();
      SetRunningHeadForBlock(tracker, block, false);
      std::string bytes;
      int32_t width = 0, height = 0;
      int scale = 1;
      const int status = assets.GetPicture(block, bytes, width, height, scale);
      if (status == 2) return TypesetStatus::PictureFailed;
      if (status == 0) {
        writer.AddPicture(bytes, width * scale, height * scale, width, height);
        placed = true;
      }
      continue;
    }
    const BlockVersion* version = block.versions.empty() || block.liveIndex >= block.versions.size()
                                      ? nullptr
                                      : &block.versions[block.liveIndex];
    if (block.kind != kBlockText || version == nullptr || IsPlanningKind(block.kind)) continue;

    AheadBlock* foreseenBlock = index < ahead->size() && (*ahead)[index].hasText ? &(*ahead)[index] : nullptr;
    std::u16string textW;
    if (foreseenBlock) {
      textW = std::move(foreseenBlock->text);
    } else {
      textW = text::TrimLineWhitespace(version->text.str());
      if (options.normalizeQuotes) textW = options.normalizeQuotes(textW, options.quoteMode);
    }
    const auto numberAt = chapterNumbers.find(block.id);
    const int32_t chapterNumber = numberAt == chapterNumbers.end() ? 0 : numberAt->second;
    const BlockExportClass klass = ClassifyExportBlock(book, block, &textW, chapterNumber, style);
    std::vector<MarkdownItem> items;
    if (klass.kind == kExportText && klass.hasText && !klass.isTitlePage && klass.headingLevel == 0)
      items = foreseenBlock && foreseenBlock->itemsReady ? std::move(foreseenBlock->items)
                                                         : SplitMarkdownBook(text::NarrowUtf8(textW));
    writer.preparedRuns.clear();
    if (foreseenBlock) {
      if (foreseenBlock->itemsReady) writer.preparedRuns = std::move(foreseenBlock->runs);
      *foreseenBlock = AheadBlock();
    }
    pending = PlanParagraphOpenings(pending, klass, items, openings, &plan);

    if (block.structure == kStructureChapter) {
      if (book.pageLayout.chapterStart != kChapterSamePage) {
        writer.BeginChapter();
        flow.Clear();
      }
      SetRunningHeadForBlock(tracker, block, false);
      const model::ChapterHeading formatted =
          model::FormatChapterHeading(textW, chapterNumber, book.printStyle.numbering);
      if (formatted.numberLabel.empty() && formatted.title.empty() && formatted.extraLines.empty()) continue;
      const bool atTop = writer.pages.empty() || writer.cursorY == writer.pageHeight - writer.marginTop;
      const ChapterHeadingRecord record =
          MakeChapterHeading(formatted, chapterNumber, book.printStyle.numbering, style.opening);
      const HeadingLines lines = BuildChapterHeadingLines(record, style.opening, atTop);
      if (!lines.lines.empty()) {
        const double sink = MeasureChapterHeading(writer, writer.setup, lines, bodySize);
        if (sink > 0) writer.PlaceWithBreaks(writer.BlankLineStep(sink), false);
        PlaceChapterHeading(writer, lines, bodySize);
      }
      flow.Clear();
      placed = true;
      continue;
    }

    const model::BlockStructureLook look =
        model::DescribeBlockStructure(block.structure, textW, sceneText, ornament);
    const bool sceneMark = look.sceneMark || look.blankGap;
    const std::string markText = text::NarrowUtf8(look.markText);
    const auto sceneBreak = [&] {
      writer.AddSceneBreak(markText, sceneSize, look.markIsOrnament, style.sceneRuleLength, style.sceneRuleThickness);
    };
    if (klass.pageBreak) {
      writer.keepGroup.reset();
      writer.NewPage();
      flow.Clear();
    }
    if (!klass.hasText) {
      SetRunningHeadForBlock(tracker, block, false);
      if (sceneMark) {
        sceneBreak();
        placed = true;
      }
      flow.Clear();
      continue;
    }
    if (sceneMark) {
      sceneBreak();
      flow.Clear();
    }
    if (klass.isTitlePage) {
      writer.keepGroup.reset();
      writer.NewPage();
      flow.Clear();
      SetRunningHeadForBlock(tracker, block, true);
      TypesetTitlePage(textW, klass.headingLevel, writer);
      writer.keepGroup.reset();
      writer.NewPage();
      flow.Clear();
    } else if (klass.headingLevel != 0) {
      SetRunningHeadForBlock(tracker, block, false);
      const TextRole& role = klass.headingLevel == 1 ? style.heading1 : klass.headingLevel == 2 ? style.heading2
                                                                                               : style.heading3;
      const double before = klass.headingLevel == 1 ? 14 : klass.headingLevel == 2 ? 10 : 8;
      const double after = klass.headingLevel == 1 ? 6 : 4;
      for (const LevelledLine& line : StripHeadingMarkers(textW, block.paragraphStyle)) {
        if (line.text.empty()) continue;
        const std::string utf8 = text::NarrowUtf8(line.text);
        writer.AddLine(klass.headingLevel == 1 ? utf8 : TextForRole(role, utf8), RunStyleForRole(role), before, after,
                       false);
      }
      flow.Clear();
    } else {
      SetRunningHeadForBlock(tracker, block, false);
      TypesetBlockParagraphs(items, plan, writer, book.printStyle.family, flow, assets, style.justify, bodySize,
                             style);
    }
    placed = true;
  }
  writer.preparedRuns.clear();
  if (Cancelled(cancel)) return TypesetStatus::Cancelled;
  return placed ? TypesetStatus::Done : TypesetStatus::Empty;
}

int ExportPdfAssets::GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth,
                                int32_t& pixelHeight, int& scaleOut) {
  scaleOut = 1;
  const auto found = pool_.find(block.picture.pictureId);
  if (found == pool_.end() || found->second.bytes.empty()) return 1;
  const PictureAsset& asset = found->second;
  bool cropped = false;
  for (const PictureEditStep& step : block.picture.editSteps) cropped |= step.kind == PictureEditStep::kCrop;
  const platform::ImageFormat format = platform::SniffImageFormat(asset.bytes);
  if (format == platform::ImageFormat::Jpeg && !cropped) {
    // The file takes the JPEG as it is, once the decoder has read it
    // through: an eighth of its size takes every scan.
    platform::DecodeLimits eighth;
    eighth.minScale = 1.0 / 8;
    const platform::ProbeResult probe = platform::ProbeImageSize(asset.bytes);
    if (!probe.ok() || !platform::DecodeImage(asset.bytes, eighth).ok()) return 2;
    bytes.assign(asset.bytes.begin(), asset.bytes.end());
    pixelWidth = probe.width;
    pixelHeight = probe.height;
    return 0;
  }
  // A photograph over the decoder's cap is printed reduced; its crops are
  // measured in its own pixels.
  platform::DecodeResult decoded = platform::DecodeImageToFit(asset.bytes);
  if (!decoded.ok()) return 2;
  platform::RasterImage image = std::move(decoded.image);
  if (cropped) {
    image = CroppedPicture(image, CroppedPictureRect(block.picture.editSteps, image.width, image.height, decoded.scale));
  }
  const platform::EncodeResult jpeg = platform::EncodeJpeg(image, 95);
  if (!jpeg.ok()) return 2;
  bytes.assign(jpeg.bytes.begin(), jpeg.bytes.end());
  pixelWidth = image.width;
  pixelHeight = image.height;
  return 0;
}

bool ExportPdfAssets::GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) {
  return dropCaps_ && dropCaps_(letter, pixelHeight, bytes, pixelWidth);
}

}  // namespace typeset
