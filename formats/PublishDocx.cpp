// Publish to DOCX: blocks to body items.
#include "formats/PublishDocx.h"
#include "model/ContinuedParagraphs.h"

#include <cmath>

#include "formats/DocxFonts.h"
#include "formats/DocxPackageWriter.h"
#include "formats/ImportHeuristics.h"
#include "formats/detail/DocxLimits.h"
#include "formats/detail/ExportXml.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/ChapterNumbering.h"
#include "text/ExportText.h"
#include "typeset/book/BlockExportClass.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/MarkdownBook.h"

namespace formats {
namespace {

using detail::kMostTwips;
using detail::RoundWithin;

// The largest length of a page the export takes, in points.
constexpr int32_t kMostPagePoints = 14400;

// A page the word processor can lay out: finite sizes of at least an inch
// with margins that leave at least an inch of text each way.
bool IsUsablePage(const PageGeometry& g) {
  // Finiteness is tested first because a NaN would pass both comparisons. The upper bound also
  // keeps the later conversion to twips in range: 14400 points is 288000 twips.
  const double values[] = {g.width, g.height, g.insideMargin, g.outsideMargin, g.topMargin, g.bottomMargin};
  for (const double v : values)
    if (!std::isfinite(v) || v < 0 || v > kMostPagePoints) return false;
  return g.width >= 72 && g.height >= 72 && g.width - g.insideMargin - g.outsideMargin >= 72 &&
         g.height - g.topMargin - g.bottomMargin >= 72;
}

DocxParagraph Paragraph(int kind, std::string text) {
  DocxParagraph p;
  p.kind = kind;
  p.text = std::move(text);
  return p;
}

// What BuildDocxDocument carries from one block to the next while it walks the book.
struct DocxRun {
  // Set once real content has gone in and not cleared again. A page break alone does not set it,
  // so a book of nothing but breaks still counts as empty.
  bool emitted = false;
  // The last thing added was a page break, so a chapter that follows must not add a second one and
  // leave a blank page.
  bool afterPageBreak = false;
  // Whether the first content was a title page; it decides if the first page goes without a
  // number.
  bool titlePageFirst = false;
  // The opening state PlanParagraphOpenings returned for the last text block, handed back to it
  // for the next.
  typeset::ParagraphOpening plan;
};

}  // namespace

// `openings` runs parallel to `lines` by index, but may be shorter or empty; lines past its end
// get no lead-in.
void AppendMarkdownLines(const std::vector<typeset::MarkdownItem>& lines,
                         const std::vector<typeset::ParagraphOpening>& openings, const typeset::BookStyle& style,
                         DocxDocument& document) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    switch (line.kind) {
      case typeset::kItemHeading: {
        // Relies on the heading kinds being consecutive: level 3 gives kDocxHeading1 + 2. Level 0
        // and levels above 5 fall to kDocxHeading6.
        const int kind = line.level >= 1 && line.level <= 5 ? kDocxHeading1 + static_cast<int>(line.level) - 1 : kDocxHeading6;
        document.AddParagraph(Paragraph(kind, line.text));
        break;
      }
      case typeset::kItemParagraph: {
        auto p = Paragraph(kDocxNormal, line.text);
        p.noFirstLineIndent = line.onTitlePage;
        if (i < openings.size() && openings[i].leadIn) {
          p.leadInWords = openings[i].leadInWords > 0 ? openings[i].leadInWords : 5;
          // The tracking is a fraction of the 12-point body size, at 20 twips to a point: 0.05
          // gives 0.05 * 12 * 20 = 12 twips.
          p.leadInSpacing = RoundWithin(style.leadInTracking * 12 * 20, -kMostTwips, kMostTwips);
        }
        document.AddParagraph(p);
        break;
      }
      case typeset::kItemBullet: {
        auto p = Paragraph(kDocxNormal, "- " + line.text);
        // 360 twips is a quarter of an inch. The bullet is plain text in the paragraph, not a word
        // processor list; numbered items below work the same way.
        p.leftIndent = 360;
        document.AddParagraph(p);
        break;
      }
      case typeset::kItemNumbered: {
        auto p = Paragraph(kDocxNormal, detail::Decimal(line.number) + ". " + line.text);
        p.leftIndent = 360;
        document.AddParagraph(p);
        break;
      }
      case typeset::kItemQuote: {
        // A quotation inside a quotation stands further in than its own.
        auto p = Paragraph(kDocxQuote, line.text);
        if (line.quoteDepth > 1) p.leftIndent = kDocxQuoteIndent * static_cast<int32_t>(line.quoteDepth);
        document.AddParagraph(p);
        break;
      }
      case typeset::kItemCode: document.AddParagraph(Paragraph(kDocxCodeBlock, line.text)); break;
      case typeset::kItemTable:
        document.AddTable(line.rows, line.headerRow, kDocxQuoteIndent * static_cast<int32_t>(line.quoteDepth));
        // Word joins two tables that have no paragraph between them, so a near-empty one follows
        // each table.
        document.AddParagraph(Paragraph(kDocxNormal, " "));
        break;
      case typeset::kItemPageBreak: document.AddPageBreak(); break;
      default: break;
    }
  }
}

// Fills `d` in one pass over the blocks. On false, report.message says why and `d` may be half
// filled, so it must not be written.
bool BuildDocxDocument(const BookData& source, const publish::ExportOptions& options, const ExportPictures& pictures,
                       DocxDocument& d, ExportReport& report) {
  const model::JoinedParagraphs joined(source);  // a paragraph cut into blocks is one w:p
  const BookData& book = joined.Get();
  const HouseStyle& house = options.houseStyle;
  d.title = text::NarrowUtf8(options.title);
  d.author = text::NarrowUtf8(options.author);
  d.lastModifiedBy = "Quillfern";
  d.bodySize = 12;
  d.styleFamily = static_cast<int>(house.family);
  // The 12.0 here, d.bodySize, the argument of UsesDefaultHeadingSizes and the 12 in the lead-in
  // spacing of AppendMarkdownLines state one body size; change them together.
  const auto style =
      typeset::MakeBookStyle(house, options.justify, options.hyphenate, typeset::kTargetDocx, 12.0, 1.2);
  d.paragraphScale = style.paragraphScale > 0 ? style.paragraphScale : 1.0;
  PageGeometry page = options.docxPage;
  // An unusable page is replaced whole, keeping none of its values: 612 x 792 points is US Letter,
  // and side margins of 60 leave 492 points of text. Binding 1 turns mirrored margins off.
  if (!IsUsablePage(page)) {
    page = PageGeometry{};
    page.width = 612, page.height = 792, page.binding = 1;
    page.insideMargin = page.outsideMargin = 60, page.topMargin = page.bottomMargin = 72;
  }
  // A point is 20 twips, so a width of 612 becomes 12240.
  const auto twips = [](double points) { return RoundWithin(points * 20, 0, kMostPagePoints * 20); };
  d.page.width = twips(page.width), d.page.height = twips(page.height);
  d.page.left = twips(page.insideMargin), d.page.right = twips(page.outsideMargin);
  d.page.top = twips(page.topMargin), d.page.bottom = twips(page.bottomMargin);
  d.page.mirrorMargins = page.binding != 1;
  d.page.pageNumbers = options.docxPageNumbers;
  d.bodyFont = text::NarrowUtf8(house.bodyFont);
  d.chapterFont = text::NarrowUtf8(house.titleFont);
  // Chooses between two ways of writing chapters: plain heading paragraphs, or AddChapterHeading
  // with styles taken from the book style. The loop below branches on the same flag, so
  // d.chapterStyles is set exactly when it is needed.
  const bool plainHeadings = style.UsesDefaultHeadingSizes(12.0);
  if (!plainHeadings) d.chapterStyles = DocxChapterStyles::FromBookStyle(style.opening);
  auto settings = typeset::OpeningSettings::From(style);
  // AppendMarkdownLines writes lead-ins but has no drop caps, so the planner must not choose one.
  settings.dropCapFirst = false;
  if (book.blocks.empty()) {
    report.message = u"There are no non-empty blocks to export.";
    report.messageWithoutIcon = true;
    return false;
  }
  const auto chapterList = model::BuildChapterList(model::BuildBlockOutline(book));
  const bool newPage = options.pageLayout.chapterStart != 0;
  DocxRun run;
  for (size_t index = 0; index < book.blocks.size(); ++index) {
    const BookBlock& block = book.blocks[index];
    // The chapter list is looked up by block index; a block past its end gets number 0.
    const int chapterNumber = index < chapterList.size() ? chapterList[index].number : 0;
    if (block.IsPicture()) {
      // A picture interrupts the text, so opening planning starts afresh after it, even when the
      // picture itself is then left out.
      run.plan = {};
      std::vector<uint8_t> bytes;
      int32_t width = 0, height = 0;
      const auto status = PrepareExportPicture(book, block, pictures, bytes, width, height, &report.notices);
      // Only a failed rendering ends the export. A skipped picture, or one that gives no PNG, is
      // passed over and the rest of the book still goes out.
      if (status == PictureStatus::kRenderFailed) {
        report.message = u"Export failed: an image could not be rendered.";
        return false;
      }
      if (status == PictureStatus::kSkipped) continue;
      auto [png, decoded] = PictureAsPng(bytes);
      if (png.empty()) {
        report.notices.push_back(LeftOutPictureNotice(source, block.id, decoded, u"PNG", u"DOCX file"));
        continue;
      }
      d.AddImage(std::move(png), width, height);
      run.emitted = true;
      run.afterPageBreak = false;
      continue;
    }
    if (block.kind != kBlockText || block.liveIndex >= block.versions.size()) continue;
    const auto text = NormalizeQuotes(text::TrimLineWhitespace(block.versions[block.liveIndex].text.str()),
                                      options.quoteStyle == 2 ? 1 : 0);
    const auto cls = typeset::ClassifyExportBlock(book, block, &text, chapterNumber, style);
    std::vector<typeset::MarkdownItem> lines;
    // Only ordinary body text is split before planning. Title pages and blocks with a paragraph
    // style reach the planner with no lines, and so get no lead-in.
    if (cls.kind == typeset::kExportText && cls.hasText && !cls.isTitlePage && block.paragraphStyle == 0)
      lines = typeset::SplitMarkdownBook(text::NarrowUtf8(text));
    std::vector<typeset::ParagraphOpening> openings;
    // Runs ahead of the chapter and scene break branches, which leave the loop early, so the plan
    // sees those blocks too.
    run.plan = typeset::PlanParagraphOpenings(run.plan, cls, lines, settings, &openings);

    if (block.structure == kStructureChapter) {
      // No break before the first content, nor straight after another break: a chapter following a
      // title page uses the break that page ended with.
      if (newPage && run.emitted && !run.afterPageBreak) d.AddPageBreak();
      run.afterPageBreak = false;
      const auto heading = model::FormatChapterHeading(text, chapterNumber, house.numbering);
      const bool any = !heading.numberLabel.empty() || !heading.title.empty() || !heading.extraLines.empty();
      if (plainHeadings) {
        const auto label = text::NarrowUtf8(heading.numberLabel), title = text::NarrowUtf8(heading.title);
        // With both a label and a title, each gets its own paragraph; when only one is present it
        // takes the title style, so a chapter with just a number still looks like a heading.
        if (!label.empty() && !title.empty()) {
          d.AddParagraph(Paragraph(kDocxChapterNumber, label));
          d.AddParagraph(Paragraph(kDocxChapterTitle, text::FlattenMarkdownLinks(title)));
        } else if (!label.empty() || !title.empty()) {
          d.AddParagraph(Paragraph(kDocxChapterTitle, text::FlattenMarkdownLinks(label.empty() ? title : label)));
        }
        for (const auto& line : heading.extraLines)
          d.AddParagraph(Paragraph(kDocxChapterSubtitle, text::FlattenMarkdownLinks(text::NarrowUtf8(line))));
        if (any) run.emitted = true;
      } else {
        const auto record = typeset::MakeChapterHeading(heading, chapterNumber, house.numbering, style.opening);
        const bool opensPage = newPage || !run.emitted || run.afterPageBreak;
        d.AddChapterHeading(record, style.opening, opensPage);
        if (!opensPage || any) run.emitted = true;
      }
      continue;
    }
    const auto look = model::DescribeBlockStructure(block.structure, text, style.sceneText, style.sceneBreak == 4);
    const auto sceneText = text::NarrowUtf8(look.markText);
    // A break from the block's structure is noted but does not count as content.
    if (look.pageBreak) {
      d.AddPageBreak();
      run.afterPageBreak = true;
    }
    // A block without text can still leave a scene mark or a gap; otherwise it adds nothing more.
    if (!look.hasContent) {
      if (look.sceneMark || look.blankGap) {
        d.AddSceneBreak(sceneText, look.sceneMark, look.markIsOrnament, style);
        run.emitted = true;
        run.afterPageBreak = false;
      }
      continue;
    }
    const bool titlePage = block.structure == kStructureTitlePage;
    // Must come before the scene break below, which sets `emitted` and would hide that this is the
    // first content.
    if (!run.emitted) run.titlePageFirst = titlePage;
    if (look.sceneMark || look.blankGap) {
      d.AddSceneBreak(sceneText, look.sceneMark, look.markIsOrnament, style);
      run.emitted = true;
    }
    if (titlePage) d.AddPageBreak();
    run.afterPageBreak = false;
    if (block.paragraphStyle >= 1 && block.paragraphStyle <= 3) {
      for (const auto& line : typeset::StripHeadingMarkers(text, block.paragraphStyle)) {
        // Level 0 is body text; level 2 gives kDocxHeading1 + 1.
        const int kind = line.level == 0 ? kDocxNormal : kDocxHeading1 + line.level - 1;
        d.AddParagraph(Paragraph(kind, text::NarrowUtf8(line.text)));
      }
    } else {
      // Blocks that were not split for planning, such as title pages, are split here.
      if (lines.empty()) lines = typeset::SplitMarkdownBook(text::NarrowUtf8(text));
      AppendMarkdownLines(lines, openings, style, d);
    }
    if (titlePage) {
      d.AddPageBreak();
      run.afterPageBreak = true;
    }
    run.emitted = true;
  }
  // The book had blocks, but none gave content: for instance only page breaks or skipped pictures.
  if (!run.emitted) {
    report.message = u"There are no non-empty blocks to export.";
    report.messageWithoutIcon = true;
    return false;
  }
  d.page.firstPageWithoutNumber = run.titlePageFirst;
  // Comes last because the fonts are looked up from the finished document.
  if (options.embedFonts) d.embeddedFonts = FindDocxEmbeddedFonts(d);
  return true;
}

// Nothing is written to `path` unless the document was built. Notices gathered while building stay
// in the report even when writing fails.
ExportReport PublishDocx(const BookData& book, const publish::ExportOptions& options, const ExportPictures& pictures,
                         const std::filesystem::path& path) {
  ExportReport report;
  DocxDocument document;
  if (!BuildDocxDocument(book, options, pictures, document, report)) return report;
  std::string error;
  if (!WriteDocxPackage(document, path, &error)) {
    report.message = u"DOCX export failed:\n" + text::WidenUtf8(error);
    report.messageWithoutIcon = true;
    return report;
  }
  report.ok = true;
  return report;
}

}  // namespace formats
