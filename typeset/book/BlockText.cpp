// Placing the items of a body block.
#include "typeset/book/BlockText.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "model/HouseStyles.h"
#include "text/ExportText.h"
#include "typeset/ShippedFonts.h"
#include "typeset/SystemFonts.h"
#include "typeset/book/BlockExportClass.h"
#include "typeset/pages/DropCapLayout.h"

namespace typeset {

// Sets the items of one body block by turning each into calls on the page writer.
// TypesetBlockParagraphs binds the caller's writer, flow, assets and style into a Placer and hands
// it the items in order, each going to the method for its kind. Paragraphs and list items read
// what earlier items left in the FlowState to pick indents and gaps, so items must arrive in
// reading order with the same FlowState. DropCapDisplayFace supplies fonts for glyph drop caps
// from a process-wide cache guarded by a mutex.
std::shared_ptr<const FontFace> DropCapDisplayFace(uint8_t& kind, char16_t letter) {
  // A kind outside the display range gets no face and keeps its value; this check also has to come
  // before the subtraction that makes the array index.
  if (kind < kDropCapItalic || kind > kDropCapInscriptional) return nullptr;
  static std::mutex mutex;
  static std::shared_ptr<const FontFace> faces[3];
  static bool tried[3] = {};
  const int index = kind - kDropCapItalic;
  std::shared_ptr<const FontFace> face;
  {
    std::lock_guard lock(mutex);
    if (!tried[index]) {
      // Set before the load, so a missing or failing file is tried once per process and its slot
      // then stays null.
      tried[index] = true;
      std::error_code error;
      const std::filesystem::path path = ShippedDisplayFontPath(index);
      // The error_code overload makes a file system error read as "not a regular file" instead of
      // throwing.
      if (std::filesystem::is_regular_file(path, error)) faces[index] = LoadFaceFromFile(path);
    }
    // Copying the pointer under the lock lets the glyph checks below run without holding it.
    face = faces[index];
  }
  if (face) {
    const uint16_t glyph = face->GlyphIndex(letter);
    // Glyph 0 is the font's missing-glyph entry, and empty bounds mean nothing would be drawn, so
    // either one rejects the face.
    if (glyph != 0 && !face->GlyphBounds(glyph).empty) return face;
  }
  // Reached both without a face and with one that has no ink for the letter. Changing the caller's
  // `kind` tells it to use the body font instead.
  kind = kDropCapPlain;
  return nullptr;
}

namespace {

// How far a quotation stands in from the text, for each level (pt).
constexpr double kQuoteIndent = 24;

// Holds mostly references, so it must not outlive the call that made it. The members are filled by
// position in TypesetBlockParagraphs, so their order has to match the braces there.
struct Placer {
  BookPdfWriter& writer;
  FlowState& flow;
  BookPdfAssets& assets;
  bool justify;
  double bodySize;
  const BookStyle& style;
  const TextFamilyProfile& profile;

  // Returns a fresh value, so Heading and Quote can make theirs bold or italic without affecting
  // other text.
  RunStyle Body() const { return BodyRunStyle(bodySize); }

  // A quotation's indent: a level's for each quotation it stands in, at most
  // half the text's width.
  double QuoteIndent(uint32_t depth) const { return std::min(kQuoteIndent * depth, writer.TextWidth() / 2); }

  void Heading(const MarkdownItem& item) {
    // Levels other than 1 to 3 leave `role` null and are set in bold at body size below.
    const TextRole* role = item.level == 1 ? &style.heading1 : item.level == 2 ? &style.heading2
                           : item.level == 3                   ? &style.heading3
                                                               : nullptr;
    if (role) {
      const double before = item.level == 1 ? 20 : item.level == 2 ? 14 : 11;
      const double after = item.level == 1 ? -6 : item.level == 2 ? 1 : 1.5;
      writer.AddLine(TextForRole(*role, item.text), RunStyleForRole(*role), before, after, item.onTitlePage);
    } else {
      RunStyle bold = Body();
      bold.fontStyle = kStyleBold;
      writer.AddLine(item.text, bold, 8, 4, item.onTitlePage);
    }
    // With both flags clear, the next paragraph starts flush left even in a profile that indents
    // paragraphs.
    flow.Clear();
  }

  void ListItem(const MarkdownItem& item) {
    // The profile's list gap goes above the first item of a list when the profile indents
    // paragraphs. Later items, and lists in other profiles, get 1 pt.
    const double before = !flow.afterListItem && profile.indentsParagraphs ? profile.listGap : 1;
    const bool bullet = item.kind == kItemBullet;
    const std::string label = bullet ? std::string("\u2022") : std::to_string(item.number) + ".";
    writer.AddParagraph(item.text, Body(), 30, before, 2, item.onTitlePage, label, 16, bullet ? 1.35 : 1.0, 0,
                        std::nullopt, false, false, 0, 0);
    // A list item counts as a paragraph, so in an indenting profile the paragraph after a list is
    // indented and also gets the list gap above it.
    flow.afterParagraph = true;
    flow.afterListItem = true;
  }

  void Quote(const MarkdownItem& item) {
    RunStyle italic = Body();
    italic.fontStyle = kStyleItalic;
    // A depth of 0 is raised to 1, so a quotation stands in at least one level. Depth 5 asks for
    // 120 pt, but on a 200 pt text width QuoteIndent stops at 100.
    writer.AddParagraph(item.text, italic, QuoteIndent(std::max(item.quoteDepth, 1u)), 3, 4, item.onTitlePage,
                        std::string(), 0, 1.0, 0, std::nullopt, justify && !item.onTitlePage, false, 0, 0);
    flow.Clear();
  }

  void Code(const MarkdownItem& item) {
    RunStyle mono;
    mono.fontStyle = kStyleMonospace;
    mono.size = 10.5;
    const std::string text = item.text;
    const bool centred = item.onTitlePage;
    // The step below captures this pointer and copies of the text and style, so it does not depend
    // on the Placer or the item.
    BookPdfWriter* w = &writer;
    writer.PlaceWithBreaks(
        [w, text, mono, centred](bool atFreshPageTop) {
          // The writer tells the step whether it starts a fresh page; there the 4 pt gap above is
          // dropped so the code begins at the top of the text.
          w->PlaceParagraph(text, mono, 24, atFreshPageTop ? 0 : 4, 8, centred, std::string(), 0, 1.0, 0,
                            std::nullopt, false, true, false, false, 0, 0);
        },
        false);
    flow.Clear();
  }

  void Table(const MarkdownItem& item) {
    BookPdfWriter* w = &writer;
    // The item is const, so the rows are copied once here and that copy is moved into the step.
    auto rows = item.rows;
    const bool header = item.headerRow;
    const double inset = QuoteIndent(item.quoteDepth);  // a table in a quotation stands in with it
    writer.PlaceWithBreaks(
        [w, rows = std::move(rows), header, inset](bool atFreshPageTop) {
          w->PlaceTable(rows, 10.5, atFreshPageTop ? 0 : 4, 16, header, inset);
        },
        false);
    flow.Clear();
  }

  // The drop cap of a paragraph, or none; `rest` receives the text after its letter.
  std::optional<DropCapSpec> DropCap(const std::string& text, std::string& rest) {
    char16_t letter = 0;
    std::u16string tail;
    // `rest` is written only on success, so after any early return the caller still sets the whole
    // item text as an ordinary paragraph.
    if (!SplitDropCapLetter(text::WidenUtf8(text), letter, tail)) return std::nullopt;
    DropCapSpec spec;
    spec.gap = 4;
    if (style.dropCapStyle != model::kDropCapOrnamental) {
      // A local copy, because DropCapDisplayFace may change it to Plain while the book's style
      // must stay as it is.
      uint8_t kind = style.dropCapStyle;
      std::shared_ptr<const FontFace> face = DropCapDisplayFace(kind, letter);
      // Without a display face the body font has to supply the letter, so it gets the same ink
      // test. If it fails too, there is no drop cap.
      if (!face) {
        const FontFace& body = writer.fontSet->Face(kBodyRegular);
        const uint16_t glyph = body.GlyphIndex(letter);
        if (glyph == 0 || body.GlyphBounds(glyph).empty) return std::nullopt;
      }
      spec.face = std::move(face);
      spec.kind = kind;
      spec.letter = letter;
    } else {
      const FaceMetrics& metrics = writer.fontSet->Face(kBodyRegular).Metrics();
      // 0.72 em stands in for the capital height when the font gives no usable metrics.
      const double r =
          metrics.capHeight > 0 && metrics.unitsPerEm > 0 ? double(metrics.capHeight) / metrics.unitsPerEm : 0.72;
      // The picture's height in points. With a ratio of 0.7 and 11 pt text it is 3.4 * 11 = 37.4
      // pt, which at 300 pixels per inch rounds to 156 pixels.
      const double h = (r + 2.7) * bodySize;
      const int32_t pixelHeight = int32_t(std::lround(h * 300 / 72));
      std::string bytes;
      int32_t pixelWidth = 0;
      if (!assets.GetDropCap(letter, pixelHeight, bytes, pixelWidth) || pixelWidth <= 0 || pixelHeight <= 0)
        return std::nullopt;
      spec.pictureBytes = std::move(bytes);
      spec.pixelWidth = pixelWidth;
      spec.pixelHeight = pixelHeight;
      // Scales the width by the same factor as the height to keep the picture's proportions: 120
      // pixels wide at 156 pixels for 37.4 pt gives about 28.8 pt.
      spec.width = pixelWidth * h / pixelHeight;
      spec.height = h;
      spec.kind = kDropCapOrnamental;
      spec.pictureLetter = letter;
    }
    rest = text::NarrowUtf8(tail);
    return spec;
  }

  void Paragraph(const MarkdownItem& item, const ParagraphOpening& opening) {
    // Clamped before the conversion, since a negative count would become a huge unsigned one.
    uint64_t leadInWords = uint64_t(std::max(opening.leadInWords, 0));
    if (opening.dropCap) {
      std::string rest;
      if (auto spec = DropCap(item.text, rest)) {
        // When the letter was a word by itself, as in "A long road", it has used up one lead-in
        // word, so 3 becomes 2. In "Once upon" the rest starts with "nce" and the count stands. A
        // count of 1 is not lowered to 0.
        if (leadInWords > 1 && (rest.empty() || rest.front() == ' ')) --leadInWords;
        writer.AddParagraph(rest, Body(), 0, 0, 0, false, std::string(), 0, 1.0, 0, spec, justify,
                            opening.leadIn, style.leadInTracking, leadInWords);
        flow.afterParagraph = true;
        flow.afterListItem = false;
        return;
      }
    }
    const bool words = text::HasWordCharacter(item.text);
    // Indented prose: no space between paragraphs, and a first-line indent only when the flow says
    // a paragraph or list item came before.
    if (profile.indentsParagraphs && !item.onTitlePage && words) {
      writer.AddParagraph(item.text, Body(), 0, flow.afterListItem ? profile.listGap : 0, 0, false, std::string(), 0,
                          1.0, flow.afterParagraph ? style.paragraphIndent : 0, std::nullopt, justify,
                          opening.leadIn, style.leadInTracking, leadInWords);
      flow.afterParagraph = true;
      flow.afterListItem = false;
    } else if (words && !item.onTitlePage) {
      // Spaced prose: the gap sits below each paragraph. After a list, one point less is also
      // added above, so a spacing of 6 gives 5 and a spacing under 1 gives 0.
      writer.AddParagraph(item.text, Body(), 0, flow.afterListItem ? std::max(style.paragraphSpacing - 1, 0.0) : 0,
                          style.paragraphSpacing, false, std::string(), 0, 1.0, 0, std::nullopt, justify,
                          opening.leadIn, style.leadInTracking, leadInWords);
      flow.Clear();
    } else {
      // Title page text, and text without a word character such as a row of asterisks, is set
      // unjustified and unindented, and breaks the run of paragraphs.
      writer.AddParagraph(item.text, Body(), 0, 1.5, 6, item.onTitlePage, std::string(), 0, 1.0, 0, std::nullopt,
                          false, opening.leadIn, style.leadInTracking, leadInWords);
      flow.Clear();
    }
  }
};

}  // namespace

void TypesetBlockParagraphs(std::span<const MarkdownItem> items, std::span<const ParagraphOpening> plan,
                            BookPdfWriter& writer, uint32_t family, FlowState& flow, BookPdfAssets& assets,
                            bool justify, double bodySize, const BookStyle& style) {
  // Families above 1 are looked up as family 0.
  Placer placer{writer, flow, assets, justify, bodySize, style, FindTextFamilyProfile(family > 1 ? 0 : family)};
  for (size_t i = 0; i < items.size(); ++i) {
    const MarkdownItem& item = items[i];
    const ParagraphOpening opening = i < plan.size() ? plan[i] : ParagraphOpening{};
    switch (item.kind) {
      case kItemHeading: placer.Heading(item); break;
      case kItemParagraph: placer.Paragraph(item, opening); break;
      case kItemBullet:
      case kItemNumbered: placer.ListItem(item); break;
      case kItemQuote: placer.Quote(item); break;
      case kItemCode: placer.Code(item); break;
      case kItemTable: placer.Table(item); break;
      case kItemPageBreak:
        // The keep group is dropped before the page turns, so it does not carry on past a forced
        // break.
        writer.keepGroup.reset();
        writer.NewPage();
        flow.Clear();
        break;
      // An unknown kind places nothing and leaves the flow as it was.
      default: break;
    }
  }
}

}  // namespace typeset
