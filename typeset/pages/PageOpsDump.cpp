// Listing page operations as text for people and tests.
#include "typeset/pages/PageOpsDump.h"

#include "typeset/PdfPrimitives.h"

namespace typeset {

namespace {

// Renders a writer's pages as plain text, one header line per page and one indented line per
// operation, in drawing order. Coordinates and sizes go through one formatter with two decimals,
// so listings stay comparable. Text runs are turned back from glyphs into readable characters,
// using the writer's font table. Everything is only read from the writer.
std::string Number(double value) { return FormatPdfNumber(value, 2); }

}  // namespace

std::string TextOfRun(const BookPdfWriter& writer, const TextRunOp& run) {
  std::u16string text;
  for (const PlacedGlyph& glyph : run.glyphs) {
    // A glyph whose font index is outside the table adds nothing, as does one below with neither a
    // WinAnsi code nor an entry in the font's glyph text.
    if (glyph.fontIndex >= writer.fonts.size()) continue;
    const FontResource& font = writer.fonts[glyph.fontIndex];
    if (glyph.winAnsiCode >= 0) {
      text += EncodeUtf16(uint32_t(WinAnsiToUnicode(glyph.winAnsiCode)));
    } else if (const auto found = font.glyphText.find(glyph.glyph); found != font.glyphText.end()) {
      text += found->second;
    }
  }
  return EncodeUtf8(text);
}

std::string DescribePage(const BookPdfWriter& writer, size_t pageIndex) {
  const BookPage& page = writer.Page(pageIndex);
  // The index counts from 0, so index 0 is page 1 and a recto; single-sided binding makes every
  // page a recto.
  const bool recto = writer.setup.binding == kBindingSingleSided || pageIndex % 2 == 0;
  std::string out = "page " + std::to_string(pageIndex + 1) + (recto ? " (recto" : " (verso") +
                    (page.blank ? ", blank)\n" : ")\n");
  for (const PageOp& op : page.ops) {
    // The case constants must match the order of the variant's alternatives, or std::get throws.
    switch (op.index()) {
      case kTextRunOp: {
        const TextRunOp& run = std::get<TextRunOp>(op);
        std::string font;
        double size = 0;
        // The first glyph alone supplies the font name and size shown for the run; an empty run
        // prints an empty name and size 0.
        if (!run.glyphs.empty() && run.glyphs[0].fontIndex < writer.fonts.size()) {
          const FontResource& resource = writer.fonts[run.glyphs[0].fontIndex];
          font = run.glyphs[0].winAnsiCode >= 0 ? resource.winAnsiName : resource.name;
          size = run.glyphs[0].fontSize;
        }
        out += "  text " + Number(run.x) + " " + Number(run.baselineY) + " /" + font + " " + Number(size) + " \"" +
               TextOfRun(writer, run) + "\"\n";
        break;
      }
      case kRuleOp: {
        const RuleOp& rule = std::get<RuleOp>(op);
        out += "  rule " + Number(rule.x1) + " " + Number(rule.y1) + " " + Number(rule.x2) + " " + Number(rule.y2) +
               " width " + Number(rule.lineWidth) + "\n";
        break;
      }
      case kPictureOp: {
        const PictureOp& picture = std::get<PictureOp>(op);
        out += "  picture " + std::to_string(picture.imageNumber) + " " + Number(picture.x) + " " + Number(picture.y) +
               " " + Number(picture.width) + " x " + Number(picture.height) + "\n";
        break;
      }
      case kSaveStateOp: out += "  save\n"; break;
      case kRestoreStateOp: out += "  restore\n"; break;
    }
  }
  return out;
}

std::string DescribePages(const BookPdfWriter& writer) {
  std::string out;
  for (size_t i = 0; i < writer.pages.size(); ++i) out += DescribePage(writer, i);
  return out;
}

}  // namespace typeset
