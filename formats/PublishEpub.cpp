// Publish to EPUB: blocks to chapter items, chapter files and resources.
#include "formats/PublishEpub.h"
#include "model/ContinuedParagraphs.h"

#include <cstdio>
#include <memory>
#include <random>

#include "formats/ImportHeuristics.h"
#include "formats/detail/ExportXml.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "text/ExportText.h"
#include "text/HeadingMarks.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/MarkdownBook.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace formats {
namespace {

// Turns the book's blocks into groups of EPUB items, the groups into numbered XHTML files, and
// hands the finished package to the writer. PublishEpub drives it in two passes: the first opens a
// group at each chapter or title-page block and appends text and pictures to the newest group, the
// second splits each group into files. Drop-cap letters are drawn on demand through a provider
// that adds its pictures to the same package, so the stylesheet, which needs their widths, is made
// after the last chapter file.
struct ChapterGroup {
  std::vector<EpubItem> items;
  bool hasTitlePage = false;
  bool frontMatter = false;
  std::u16string title;
};

EpubItem ItemOfKind(int kind) {
  EpubItem item;
  item.kind = kind;
  return item;
}

// Callers ask for this only when the look has a scene mark or a blank gap, so without a mark the
// blank break is the case left. `sceneBreak` is kept apart from the kind because other structures
// can also bring a break.
EpubItem BreakItem(const model::BlockStructureLook& look, bool sceneBreak) {
  EpubItem item;
  item.kind = look.sceneMark ? (look.markIsOrnament ? kEpubRuleBreak : kEpubOrnamentBreak) : kEpubBlankBreak;
  item.isSceneBreak = sceneBreak;
  return item;
}

// A styled block can mix headings and text: lines that come back with level 0 become paragraphs,
// the rest headings of their level.
std::vector<typeset::MarkdownItem> HeadingElements(std::u16string_view text, int style) {
  std::vector<typeset::MarkdownItem> elements;
  for (const auto& line : typeset::StripHeadingMarkers(text, style)) {
    typeset::MarkdownItem element;
    element.kind = line.level > 0 ? typeset::kItemHeading : typeset::kItemParagraph;
    element.level = static_cast<uint32_t>(line.level);
    element.text = text::NarrowUtf8(line.text);
    elements.push_back(std::move(element));
  }
  return elements;
}

// Appends in reading order: page break, then break mark, then the text itself. A chapter block
// gives a single heading item and returns early, and a block without a live version gives nothing.
void TextBlockItems(const BookBlock& block, int chapterNumber, const publish::ExportOptions& options,
                    const typeset::BookStyle& style, ChapterGroup& group) {
  const auto* live = block.liveIndex < block.versions.size() ? &block.versions[block.liveIndex] : nullptr;
  if (!live) return;
  // Style 2 selects quote mode 1 and every other style mode 0.
  const auto text = NormalizeQuotes(text::TrimLineWhitespace(live->text.str()), options.quoteStyle == 2 ? 1 : 0);
  if (block.structure == kStructureChapter) {
    const uint8_t numbering = options.houseStyle.numbering;
    const auto heading = model::FormatChapterHeading(text, chapterNumber, numbering);
    // A chapter without a title still gets its heading item as long as the numbering gives it a
    // label; only with label, title and further lines all empty is it dropped.
    if (heading.numberLabel.empty() && heading.title.empty() && heading.extraLines.empty()) return;
    auto record = typeset::MakeChapterHeading(heading, chapterNumber, numbering, style.opening);
    EpubItem item;
    item.kind = kEpubChapterHeading;
    item.labelIsHeading = record.labelOnly;
    item.label = std::move(record.label);
    item.numberWords = std::move(record.numeral);
    item.title = std::move(record.title);
    item.subtitles = std::move(record.subtitles);
    group.items.push_back(std::move(item));
    return;
  }
  const auto look = model::DescribeBlockStructure(block.structure, text, style.sceneText, style.sceneBreak == 4);
  const bool sceneBreak = block.structure == kStructureSceneBreak;
  // Comes before the content check, so a page-break block without text still breaks the page.
  if (look.pageBreak) group.items.push_back(ItemOfKind(kEpubPageBreak));
  // An empty block may still stand for a break. Returning here keeps an item without text out of
  // the group.
  if (!look.hasContent) {
    if (look.sceneMark || look.blankGap) group.items.push_back(BreakItem(look, sceneBreak));
    return;
  }
  if (look.sceneMark || look.blankGap) group.items.push_back(BreakItem(look, sceneBreak));
  EpubItem item;
  if (block.structure == kStructureTitlePage) {
    item.kind = kEpubTitlePage;
    item.titlePageText = text;
    // A style outside 1 to 3 is passed on as 0, so 5 becomes 0 while 2 stays 2.
    item.titlePageStyle = block.paragraphStyle >= 1 && block.paragraphStyle <= 3 ? block.paragraphStyle : 0;
    // Set only past the no-content return, so an empty title-page block does not make its group a
    // title page.
    group.hasTitlePage = true;
  } else if (block.paragraphStyle >= 1 && block.paragraphStyle <= 3) {
    item.elements = HeadingElements(text, block.paragraphStyle);
  } else {
    item.elements = typeset::SplitMarkdownBook(text::NarrowUtf8(text));
  }
  group.items.push_back(std::move(item));
}

// The chapter's entry in the contents and its files' titles: its heading
// without its marks. A chapter without a heading, or with only a
// placeholder, is named by its number in the e-book style's numbering
// ("Chapter 3", "III"): an import leaves the heading of a chapter that only
// numbered itself empty, and such chapters would otherwise all be missing
// from the contents.
std::u16string ContentsTitle(const BookBlock& block, const model::ChapterListEntry& entry,
                             const publish::ExportOptions& options) {
  const BlockVersion* live = block.LiveVersion();
  const model::ChapterHeading heading = model::FormatChapterHeading(
      live ? live->text.str() : std::u16string(), entry.number, options.houseStyle.numbering);
  // Heading marks go first, then inline Markdown; the trips through UTF-8 are there because
  // StripMarkdownInline works on narrow text.
  std::u16string title =
      text::WidenUtf8(text::StripMarkdownInline(text::NarrowUtf8(text::StripHeadingMarks(heading.title))));
  if (typeset::IsPlaceholderHeading(title)) title.clear();
  if (!title.empty()) return title;
  // The title is cleared in a copy, so the name is formed from the number and not from the title
  // the list entry holds.
  model::ChapterListEntry named = entry;
  named.title.clear();
  return model::ChapterName(named, options.houseStyle.numbering);
}

// Pads to four upper-case digits: u'A' gives "0041". A char16_t needs at most four, so the buffer
// has room for them and the terminator.
std::string Hex4(char16_t letter) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(letter));
  return buffer;
}

}  // namespace

DropCapRenderer MakeDropCapRenderer() {
  // The cache is shared through a pointer because std::function copies its target: all copies of
  // one renderer use the same plates, which live until the last copy is gone.
  auto plates = std::make_shared<typeset::DropCapImageCache>();
  return [plates](char16_t letter, std::vector<uint8_t>& jpeg, int& width) {
    const int32_t measure = typeset::MeasureDropCapLetter(letter);
    if (measure <= 0) return false;
    // The PDF's colours: paper 0x000000 and ink 0xFFFFFF.
    cairo_surface_t* plate = typeset::RenderDropCapBitmap(*plates, letter, typeset::DropCapDecorationIndex(letter),
                                                          0x000000, 0xFFFFFF, measure, 256);
    if (!plate) return false;
    auto encoded = platform::EncodeJpeg(typeset::PlatePixels(plate), 95);
    if (encoded.bytes.empty()) return false;
    // The outputs are set only here, after every check, so a failed letter leaves the caller's
    // `jpeg` and `width` as they were.
    jpeg = std::move(encoded.bytes);
    width = measure;
    return true;
  };
}

// Passing this differs from leaving `dropCaps` empty, which makes PublishEpub use the standard
// renderer.
bool NoDropCaps(char16_t, std::vector<uint8_t>&, int&) { return false; }

// Looks among the letters already made, then draws. The resource, the style entry and the lookup
// record are added together, so each letter made has exactly one of each. A letter that fails is
// not remembered and is tried again at the next request.
bool EpubDropCapProvider::GetDropCap(char16_t letter, std::string& href, std::string& className) {
  for (const auto& [made, names] : made_)
    if (made == letter) {
      href = names.first;
      className = names.second;
      return true;
    }
  if (!render_) return false;
  std::vector<uint8_t> jpeg;
  int width = 0;
  // The renderer can come from the caller, so its results are checked even when it reports
  // success.
  if (!render_(letter, jpeg, width) || width <= 0 || jpeg.empty()) return false;
  const std::string hex = Hex4(letter);
  href = "cap_" + hex + ".jpg";
  className = "dc-" + hex;
  book_.AddResource({href, "image/jpeg", std::move(jpeg)});
  // The width follows the picture's proportions at a height of 256 pixels: a letter 128 pixels
  // wide gets 1.71, one of 256 gets 3.42.
  entries_.push_back({className, width * 3.42 / 256});
  made_.push_back({letter, {href, className}});
  return true;
}

std::string NewEpubIdentifier() {
  std::random_device device;
  // The cast must come before the shift, since shifting a 32-bit value by 32 is undefined. Two
  // draws from the device fill the 64-bit seed.
  std::mt19937_64 engine((static_cast<uint64_t>(device()) << 32) ^ device());
  uint8_t bytes[16];
  for (auto& byte : bytes) byte = static_cast<uint8_t>(engine());
  // Sets the version digit to 4, the mark of a random UUID: 0xAB becomes 0x4B.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  // Sets the top two bits to binary 10, the standard variant: 0xFF becomes 0xBF, so this digit is
  // 8, 9, a or b.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string out = "urn:uuid:";
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

ExportReport PublishEpub(const BookData& source, const publish::ExportOptions& options, const ExportPictures& pictures,
                         const std::filesystem::path& path, const EpubPublishSettings& settings) {
  const model::JoinedParagraphs joined(source);  // a paragraph cut into blocks is one <p>
  const BookData& book = joined.Get();
  ExportReport report;
  de2dava::EpubBook epub;
  auto& metadata = epub.metadata;
  metadata.identifier = settings.identifier.empty() ? NewEpubIdentifier() : settings.identifier;
  metadata.modified = settings.modified.empty() ? de2dava::EpubModifiedTimestamp() : settings.modified;
  metadata.title = text::NarrowUtf8(options.title);
  metadata.creator = text::NarrowUtf8(options.author);
  // The package and every chapter file name one language.
  metadata.language = options.language.empty() ? std::string("en") : text::NarrowUtf8(options.language);

  EpubStyleContext context;
  context.language = metadata.language;
  context.bookStyle = typeset::MakeBookStyle(options.houseStyle, options.justify, options.hyphenate,
                                             typeset::kTargetEpub, 12.0, 1.4);
  // The provider keeps a reference to `epub` and the context a pointer to the provider, so both
  // must live until the chapters are written.
  EpubDropCapProvider provider(epub, settings.dropCaps ? settings.dropCaps : MakeDropCapRenderer());
  context.dropCapProvider = &provider;

  // Built from the joined book, because the loop below looks entries up by that book's block
  // positions.
  const auto chapterList = model::BuildChapterList(model::BuildBlockOutline(book));
  std::vector<ChapterGroup> groups;
  int imageNumber = 0;
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    const BookBlock& block = book.blocks[i];
    const auto* entry = i < chapterList.size() ? &chapterList[i] : nullptr;
    const bool starts = block.structure == kStructureChapter || block.structure == kStructureTitlePage;
    // Blocks before the first chapter or title page still need a group. This can happen only for
    // the very first block, so at most one group is front matter.
    if (starts || groups.empty()) {
      ChapterGroup group;
      group.frontMatter = !starts;
      if (block.structure == kStructureChapter && entry) group.title = ContentsTitle(block, *entry, options);
      groups.push_back(std::move(group));
    }
    // Taken after the push above, which may move the groups in memory and would leave an earlier
    // reference dangling.
    ChapterGroup& group = groups.back();
    if (block.IsPicture()) {
      std::vector<uint8_t> bytes;
      int32_t width = 0, height = 0;
      const auto status = PrepareExportPicture(book, block, pictures, bytes, width, height, &report.notices);
      // A picture that cannot be rendered ends the whole export before anything is written; one
      // that cannot become a JPEG is only left out with a notice.
      if (status == PictureStatus::kRenderFailed) {
        report.message = u"Export failed: an image could not be rendered.";
        return report;
      }
      if (status == PictureStatus::kSkipped) continue;
      auto [jpeg, decoded] = TranscodeToJpeg(bytes);
      if (jpeg.empty()) {
        report.notices.push_back(LeftOutPictureNotice(source, block.id, decoded, u"JPEG", u"EPUB"));
        continue;
      }
      char name[32];
      // The number rises only for pictures that are kept, so the names have no gaps. Three digits
      // are a minimum: the thousandth is img1000.jpg.
      std::snprintf(name, sizeof name, "img%03d.jpg", ++imageNumber);
      epub.AddResource({name, "image/jpeg", std::move(jpeg)});
      auto figure = ItemOfKind(kEpubFigure);
      figure.figureName = name;
      // The picture's description is its block's note.
      figure.figureAlt = text::CollapseWhitespace(text::NarrowUtf8(block.note));
      ++(figure.figureAlt.empty() ? metadata.undescribedPictures : metadata.describedPictures);
      group.items.push_back(std::move(figure));
    } else if (block.kind == kBlockText) {
      TextBlockItems(block, entry ? entry->number : 0, options, context.bookStyle, group);
    }
  }

  size_t fileNumber = 0;
  for (const auto& group : groups) {
    // Groups without items take no file number, so a chapter that produced nothing leaves no gap
    // in the names.
    if (group.items.empty()) continue;
    const auto pieces = SplitEpubChapters(group.items);
    for (size_t i = 0; i < pieces.size(); ++i) {
      de2dava::EpubChapter chapter;
      char name[32];
      // The count runs on across groups: a title page in one piece and a chapter in two give
      // ch001, ch002 and ch003.
      std::snprintf(name, sizeof name, "ch%03zu.xhtml", ++fileNumber);
      chapter.fileName = name;
      chapter.isTitlePage = group.hasTitlePage && i == 0;
      // Every piece of a split chapter carries the same title. Title pages and front matter keep
      // it empty, and their head title falls back to the book's title, then to "Chapter" and the
      // file number.
      if (!group.hasTitlePage && !group.frontMatter) chapter.navTitle = text::NarrowUtf8(group.title);
      chapter.headTitle = !chapter.navTitle.empty() ? chapter.navTitle
                          : !metadata.title.empty() ? metadata.title
                                                    : "Chapter " + detail::Decimal(static_cast<long long>(fileNumber));
      // Writing the text can call the drop-cap provider, which adds resources to `epub` as it
      // goes.
      chapter.xhtml = WriteChapterXhtml(pieces[i], chapter.headTitle, context);
      epub.chapters.push_back(std::move(chapter));
    }
  }
  if (epub.chapters.empty()) {
    report.message = u"There are no non-empty blocks to export.";
    return report;
  }
  // Drop-cap pictures count as images too, so this has to wait until the chapters are written.
  metadata.hasImages = imageNumber > 0 || !provider.Entries().empty();
  epub.stylesheet = MakeEpubStylesheet(context.bookStyle, provider.Entries());
  std::string error;
  if (!de2dava::WriteEpub(epub, path, &error)) {
    report.message = u"EPUB export failed:\n" + text::WidenUtf8(error);
    return report;
  }
  report.ok = true;
  return report;
}

}  // namespace formats
