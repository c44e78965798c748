// Preview requests: the publish choices on a snapshot, the sample book, the
// client's fonts and plates.
#include "publish/PublishPreview.h"

#include <cairo.h>

#include <chrono>

#include "model/HouseStyles.h"
#include "model/PageSetup.h"
#include "platform/ImageCodec.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/style/BookStyle.h"

namespace publish {

namespace {

using Clock = std::chrono::steady_clock;

// Removes the drop cap but keeps a lead-in that was combined with it; other values pass through
// unchanged.
uint8_t WithoutDropCap(uint8_t paragraph) {
  switch (paragraph) {
    case model::kParagraphDropCap: return model::kParagraphNone;
    case model::kParagraphDropCapAndLeadIn: return model::kParagraphLeadIn;
    case model::kParagraphDropCapAndShortLeadIn: return model::kParagraphShortLeadIn;
    default: return paragraph;
  }
}

// Ids follow the block's position, starting at 1, and the single version takes the same id as its
// block.
void AddSampleBlock(BookData& book, std::u16string text, uint8_t structure) {
  BookBlock block;
  block.id = uint32_t(book.blocks.size() + 1);
  block.structure = structure;
  block.numbered = true;
  BlockVersion version;
  version.id = block.id;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  book.blocks.push_back(std::move(block));
}

}  // namespace

// The style written is the `houseStyle` argument, not options.houseStyle. Format rules are applied
// after the options are copied, so they win over the user's switches: an EPUB is justified even
// when options.justify is false.
void ApplyExportOptions(BookData& book, int format, const ExportOptions& options, const HouseStyle& houseStyle) {
  // The DOCX reductions work on a copy, so the caller's style keeps its drop caps and heading
  // scales for other formats.
  HouseStyle style = houseStyle;
  if (format == kExportDocx) {
    style.firstLine = WithoutDropCap(style.firstLine);
    style.afterBreak = WithoutDropCap(style.afterBreak);
    style.h2Scale = 1.0;
    style.h3Scale = 1.0;
    style.headingCase = model::kCaseAsTyped;
  }
  book.printStyle = style;
  book.justify = options.justify;
  book.hyphenate = options.hyphenate;
  book.quoteStyle = options.quoteStyle;
  if (format == kExportEpub) book.justify = true;
  if (format == kExportDocx) {
    book.justify = false;
    book.hyphenate = false;
  }
  book.pageLayout = ExportPageForFormat(format, options);
  book.title = options.title;
  book.author = options.author;
  book.language = options.language;
  book.embedFonts = options.embedFonts;
}

// Sets just the print style and the blocks. Page layout, title, author and language stay at
// BookData's defaults until ApplyExportOptions writes them, and that call also replaces the print
// style given here.
BookData MakeSamplePreviewBook(const HouseStyle& houseStyle) {
  BookData book;
  book.printStyle = houseStyle;
  AddSampleBlock(book, u"The Storm\nin which Anna misses the last train", kStructureChapter);
  AddSampleBlock(book,
                 u"The rain had started before the town was out of sight, a thin grey rain that blurred the hedges "
                 u"and turned the road into a ribbon of mud. Anna walked with her collar up and her bag held close, "
                 u"counting the lamps of the station as they came one by one out of the dusk.",
                 kStructureBody);
  AddSampleBlock(book,
                 u"By the time she reached the platform the board above the ticket window had already been turned "
                 u"round. The last train had gone at ten past eight, and the porter, sweeping the wet leaves towards "
                 u"the edge, did not look up.",
                 kStructureBody);
  AddSampleBlock(book, u"\u201CIs there nothing later?\u201D she asked, though she could read the answer in the way "
                       u"he leaned on his broom.",
                 kStructureBody);
  AddSampleBlock(book, u"\u201CNot tonight, miss. Not with the line down past the bridge. There\u2019s the inn, if "
                       u"they\u2019ve a room, and the first train at six.\u201D",
                 kStructureBody);
  // The break has no text of its own; its structure value is what marks it.
  AddSampleBlock(book, u"", kStructureSceneBreak);
  AddSampleBlock(book,
                 u"The inn was warmer than she had feared. A fire burned in the low front room, and the landlady, a "
                 u"small woman with quick hands, set a bowl of soup in front of her before she had taken off her "
                 u"gloves.",
                 kStructureBody);
  // A subheading is a body block whose text starts with the Markdown mark "## ", not a structure
  // of its own.
  AddSampleBlock(book, u"## On the Platform", kStructureBody);
  AddSampleBlock(book,
                 u"At six the next morning the platform was empty but for a milk cart and a boy with a basket of "
                 u"eggs. The sky had cleared in the night, and the rails shone all the way to the bend where the "
                 u"bridge had been mended before dawn.",
                 kStructureBody);
  return book;
}

// Stops at the first character that counts as text. Blocks of other kinds are passed over, so a
// book holding nothing but pictures has no text; a no-break space, however, does count as text.
bool BookHasNoText(const BookData& book) {
  for (const BookBlock& block : book.blocks) {
    // The index test guards against a block without versions, or with a live index past the end.
    if (block.kind != kBlockText || block.liveIndex >= block.versions.size()) continue;
    for (char16_t c : block.versions[block.liveIndex].text.str()) {
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    }
  }
  return true;
}

// The letters of all text blocks go into one list. A repeated letter does no harm, since
// MakeDropCapPlates and FillPreviewRequest both skip letters they have already handled.
std::vector<char16_t> DropCapCandidateLetters(const BookData& book) {
  std::vector<char16_t> letters;
  for (const BookBlock& block : book.blocks) {
    if (block.kind != kBlockText || block.liveIndex >= block.versions.size()) continue;
    typeset::AppendDropCapCandidateLetters(block.versions[block.liveIndex].text.str(), letters);
  }
  return letters;
}

PreviewResources::PreviewResources() : imageCache_(std::make_unique<typeset::DropCapImageCache>()) {}
PreviewResources::~PreviewResources() = default;

// Each new letter gets an entry in plates_, whatever the outcome. A letter without a metric, a
// bitmap or a PNG keeps a plate with no bytes, which stops later calls from trying it again. Such
// letters count in the result and in PlatesMade too.
int32_t PreviewResources::MakeDropCapPlates(const std::vector<char16_t>& letters) {
  int32_t made = 0;
  for (char16_t letter : letters) {
    if (plates_.contains(letter)) continue;
    const Clock::time_point start = Clock::now();
    auto plate = std::make_shared<typeset::PreviewPlate>();
    const int32_t metric = dropCaps_.LetterMetric(letter);
    if (metric > 0) {
      // The width is the metric scaled from 256ths to the height of 128 pixels: a metric of 192
      // gives 128 * 192 / 256 = 96 pixels.
      cairo_surface_t* bitmap =
          typeset::RenderDropCapBitmap(*imageCache_, letter, typeset::DropCapDecorationIndex(letter), 0x000000,
                                       0xFFFFFF, typeset::MulDivRound(128, metric, 256), 128);
      if (bitmap) {
        const platform::EncodeResult png = platform::EncodePng(typeset::PlatePixels(bitmap));
        if (png.ok()) plate->bytes.assign(png.bytes.begin(), png.bytes.end());
      }
    }
    // Storing happens outside the success branches on purpose: the contains test above relies on
    // failed letters being present.
    plates_[letter] = std::move(plate);
    ++made;
    ++platesMade_;
    plateMs_ += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  return made;
}

// Null means the letter has not been processed yet; a plate with empty bytes means it was
// processed without producing an image. The shared pointer lets a request keep the plate
// independently of this object.
std::shared_ptr<const typeset::PreviewPlate> PreviewResources::PlateFor(char16_t letter) const {
  const auto found = plates_.find(letter);
  return found == plates_.end() ? nullptr : found->second;
}

// Reads the style, quotes and layout from request.book, so ApplyExportOptions has to run on that
// book first. It makes no plates itself: those wanted in the request must come from an earlier
// MakeDropCapPlates call.
void FillPreviewRequest(typeset::PreviewRequest& request, PreviewResources& resources,
                        const PreviewPictures& pictures, std::u16string_view documentPath) {
  const Clock::time_point start = Clock::now();
  const BookData& book = request.book;
  // Quote style 2 selects mode 1; every other style gives mode 0.
  request.quoteMode = book.quoteStyle == 2 ? 1 : 0;
  const typeset::StyleFontFamilies families =
      typeset::ResolveStyleFontFamilies(book.printStyle, typeset::kTargetPrintPdf);
  request.fonts = resources.DropCaps().FontSetFor(families).fonts;
  request.documentPath = request.sample ? std::u16string() : std::u16string(documentPath);
  // The containers are emptied first so that a request filled a second time keeps no sizes,
  // metrics or plates of its former book.
  request.pictureSizes.clear();
  request.pictures.reset();
  request.letterMetrics.clear();
  request.plates.clear();
  if (!request.sample) {
    for (const BookBlock& block : book.blocks) {
      if (!block.IsPicture()) continue;
      // A picture whose size is not known gets no entry rather than a zero size.
      if (const auto size = pictures.sizes.find(block.id); size != pictures.sizes.end()) {
        request.pictureSizes[block.id] = size->second;
      }
    }
    request.pictures = pictures.source;
  }
  const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
  // The book style is built here to learn whether chapters open with a drop cap. The leading is
  // held at 1 or more before it is passed on.
  const typeset::BookStyle style =
      typeset::MakeBookStyle(book.printStyle, book.justify, book.hyphenate, typeset::kTargetPrintPdf,
                             book.pageLayout.bodySize, std::max(setup.leading, 1.0));
  if (style.dropCapFirst) {
    for (char16_t letter : DropCapCandidateLetters(book)) {
      // Candidates can include marks such as "#", because a line's first non-blank character is
      // taken as it is; those get no metric. The second test skips letters met before.
      if (!platform::unicode::IsAlphaNumeric(letter) || request.letterMetrics.contains(letter)) continue;
      request.letterMetrics[letter] = resources.DropCaps().LetterMetric(letter);
      // The metric is recorded even when the plate is not there yet, so the letter's measure does
      // not depend on its image.
      if (auto plate = resources.PlateFor(letter)) request.plates[letter] = std::move(plate);
    }
  }
  // Assigned, not added: it is the time of this call alone, unlike the running total in plateMs_.
  request.prepareMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Numbers appear in the order of `blockIds`; they are neither sorted nor freed of duplicates here.
std::u16string UndrawnPicturesText(const BookData& book, const std::vector<uint32_t>& blockIds) {
  if (blockIds.empty()) return {};
  std::u16string numbers;
  for (size_t i = 0; i < blockIds.size(); ++i) {
    // The separator is chosen before each number but the first: with three ids, the second gets ",
    // " and the third " and ".
    if (i > 0) numbers += i + 1 == blockIds.size() ? u" and " : u", ";
    numbers += platform::Utf8ToUtf16(platform::FormatInt(book.IndexOfBlock(blockIds[i]) + 1));
  }
  return (blockIds.size() == 1 ? u"The picture of block " : u"The pictures of blocks ") + numbers +
         u" could not be drawn.";
}

}  // namespace publish
