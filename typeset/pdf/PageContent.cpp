// Content stream operators of composed pages.
#include "typeset/pdf/PageContent.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "typeset/PdfPrimitives.h"

namespace typeset {
namespace {

std::string N(double value) { return FormatPdfNumber(value, 2); }

// Appends the number with two decimals and then `text`.
void AppendN(std::string& out, double value, std::string_view text) {
  AppendPdfNumber(out, value, 2);
  out += text;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The string open inside a TJ array.
enum class OpenString { None, Hex, Literal };

class TextRunWriter {
 public:
  explicit TextRunWriter(std::string& out) : out_(out) {}

  void CloseString() {
    if (open_ == OpenString::Hex) out_ += '>';
    if (open_ == OpenString::Literal) out_ += ')';
    open_ = OpenString::None;
  }
  void CloseArray() {
    CloseString();
    if (arrayOpen_) out_ += "] TJ\n";
    arrayOpen_ = false;
  }
  void OpenArray() {
    if (!arrayOpen_) out_ += '[';
    arrayOpen_ = true;
  }
  // Glyph ids as four hex digits in a shared hex string; WinAnsi bytes in a
  // literal string, escaped where PDF syntax or plain ASCII requires.
  void GlyphCode(const PlacedGlyph& g) {
    if (g.winAnsiCode < 0) {
      if (open_ != OpenString::Hex) {
        CloseString();
        out_ += '<';
        open_ = OpenString::Hex;
      }
      const unsigned glyph = g.glyph;
      const char hex[4] = {kHexDigits[(glyph >> 12) & 0xF], kHexDigits[(glyph >> 8) & 0xF],
                           kHexDigits[(glyph >> 4) & 0xF], kHexDigits[glyph & 0xF]};
      out_.append(hex, 4);
      return;
    }
    if (open_ != OpenString::Literal) {
      CloseString();
      out_ += '(';
      open_ = OpenString::Literal;
    }
    const unsigned byte = unsigned(g.winAnsiCode) & 0xFF;
    if (byte == '(' || byte == ')' || byte == '\\') {
      out_ += '\\';
      out_ += char(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
      out_ += char(byte);
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out_ += octal;
    }
  }

 private:
  std::string& out_;
  OpenString open_ = OpenString::None;
  bool arrayOpen_ = false;
};

}  // namespace

void WriteRuleOp(const RuleOp& op, std::string& out) {
  out += N(op.lineWidth) + " w\n" + N(op.x1) + " " + N(op.y1) + " m\n" + N(op.x2) + " " + N(op.y2) + " l\nS\n";
}

void WritePictureOp(const PictureOp& op, std::string& out) {
  out += "q\n" + N(op.width) + " 0 0 " + N(op.height) + " " + N(op.x) + " " + N(op.y) + " cm\n/Img" +
         std::to_string(op.imageNumber) + " Do\nQ\n";
}

namespace {

// How far the glyph after glyph i starts beyond where its width ends, in
// points; 0 for the last glyph.
double Drift(const std::vector<PlacedGlyph>& glyphs, size_t i) {
  if (i + 1 >= glyphs.size()) return 0;
  return glyphs[i + 1].x - (glyphs[i].x + glyphs[i].pdfWidth);
}

// The character spacing (Tc) for glyph i: the drift it shares with a
// neighbour, so that letter-spaced text is shown as spaced characters
// rather than as letters moved apart one by one. `current` is kept for the
// last glyph, which has no drift of its own, and across a kerned pair
// inside spaced text.
double CharSpacingFor(const std::vector<PlacedGlyph>& glyphs, size_t i, double current) {
  constexpr double kSame = 0.0005, kLeast = 0.005;  // points
  if (i + 1 >= glyphs.size()) return current;
  const double drift = Drift(glyphs, i);
  const auto same = [&](size_t j, double value) { return j + 1 < glyphs.size() && std::fabs(Drift(glyphs, j) - value) < kSame; };
  if (current != 0 && (std::fabs(drift - current) < kSame || same(i + 1, current))) return current;
  if (std::fabs(drift) >= kLeast && ((i + 2 < glyphs.size() && same(i + 1, drift)) || (i > 0 && same(i - 1, drift))))
    return std::round(drift * 1000) / 1000;
  return 0;
}

// "/Span <</ActualText <FEFF...>>> BDC": the text as UTF-16BE with its
// byte-order mark, in a hex string.
void BeginActualText(std::u16string_view text, std::string& out) {
  out += "/Span <</ActualText <FEFF";
  for (const char16_t unit : text) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
  }
  out += ">>> BDC\n";
}

void WriteTextRun(const PageFontNames& fonts, const TextRunOp& op, std::string& out) {
  out += "BT\n1 0 0 1 ";
  AppendN(out, op.x, " ");
  AppendN(out, op.baselineY, " Tm\n");
  TextRunWriter run(out);
  double pen = op.x;
  // The font in use, as its index and kind (the names of different fonts
  // differ); none yet at first.
  bool haveFont = false;
  uint32_t currentIndex = 0;
  bool currentWinAnsi = false;
  double currentSize = -1;
  double charSpacing = 0;
  size_t span = 0;  // the next actual-text span, or the open one
  const auto setFont = [&](const PlacedGlyph& g) {
    const bool winAnsi = g.winAnsiCode >= 0;
    if (haveFont && g.fontIndex == currentIndex && winAnsi == currentWinAnsi && g.fontSize == currentSize) return;
    run.CloseArray();
    out += "/";
    if (g.fontIndex < fonts.size()) {
      const PageFontNames::value_type& names = fonts[g.fontIndex];
      out += winAnsi ? names.winAnsi : names.type0;
    } else {
      out += "F" + std::to_string(uint64_t(g.fontIndex) + 1) + (winAnsi ? "W" : "");
    }
    out += ' ';
    AppendN(out, g.fontSize, " Tf\n");
    haveFont = true;
    currentIndex = g.fontIndex;
    currentWinAnsi = winAnsi;
    currentSize = g.fontSize;
  };
  const std::vector<ActualTextSpan>& spans = op.actualTexts;
  for (size_t i = 0; i < op.glyphs.size(); ++i) {
    const PlacedGlyph& g = op.glyphs[i];
    if (span < spans.size() && spans[span].first == i && spans[span].end > i) {
      run.CloseArray();
      BeginActualText(spans[span].text, out);
    }
    setFont(g);
    if (const double spacing = CharSpacingFor(op.glyphs, i, charSpacing); spacing != charSpacing) {
      run.CloseArray();
      AppendPdfNumber(out, spacing, 3);
      out += " Tc\n";
      charSpacing = spacing;
    }
    if (g.offsetX != 0 || g.offsetY != 0) {
      // A shifted glyph (a mark placed by shaping) gets its own text matrix.
      run.CloseArray();
      out += "1 0 0 1 " + N(g.x + g.offsetX) + " " + N(op.baselineY + g.offsetY) + " Tm\n[";
      run.GlyphCode(g);
      run.CloseString();
      out += "] TJ\n1 0 0 1 " + N(g.x + g.advance) + " " + N(op.baselineY) + " Tm\n";
      pen = g.x + g.advance;
    } else {
      run.OpenArray();
      const double size = g.fontSize > 0 ? g.fontSize : 1;
      const double adjustment = (pen - g.x) * 1000 / size;
      if (std::fabs(adjustment) > 0.0005) {
        run.CloseString();
        AppendPdfNumber(out, adjustment, 3);
      }
      run.GlyphCode(g);
      pen = g.x + g.pdfWidth + charSpacing;
    }
    if (span < spans.size() && spans[span].first <= i && spans[span].end == i + 1) {
      // Extractors give a span's text the font in effect where it ends, and
      // take a font on only when text is shown: the next glyph's font is
      // taken on here, with an empty show, so that a word of small capitals
      // counts as text of its line's size. (Alone at the smaller size, a
      // line of such words would read as columns of a table.)
      if (i + 1 < op.glyphs.size() && op.glyphs[i + 1].fontSize != currentSize) {
        setFont(op.glyphs[i + 1]);
        out += "[] TJ\n";
      }
      run.CloseArray();
      out += "EMC\n";
      ++span;
    }
  }
  run.CloseArray();
  if (charSpacing != 0) out += "0 Tc\n";  // the text state outlives the text object
  out += "ET\n";
}

}  // namespace

PageFontNames FontNamesOf(const BookPdfWriter& writer) {
  PageFontNames names;
  names.reserve(writer.fonts.size());
  for (const FontResource& font : writer.fonts) names.push_back({font.name, font.winAnsiName});
  return names;
}

void WriteTextRunOp(const BookPdfWriter& writer, const TextRunOp& op, std::string& out) {
  WriteTextRun(FontNamesOf(writer), op, out);
}

std::string WritePageContent(const BookPdfWriter& writer, const std::vector<PageOp>& ops) {
  return WritePageContent(FontNamesOf(writer), ops);
}

std::string WritePageContent(const PageFontNames& fonts, const std::vector<PageOp>& ops) {
  std::string out;
  size_t glyphs = 0;
  for (const PageOp& op : ops) {
    if (op.index() == kTextRunOp) glyphs += std::get<TextRunOp>(op).glyphs.size();
  }
  out.reserve(64 * ops.size() + 4 * glyphs);
  for (const PageOp& op : ops) {
    switch (op.index()) {
      case kTextRunOp: WriteTextRun(fonts, std::get<TextRunOp>(op), out); break;
      case kRuleOp: WriteRuleOp(std::get<RuleOp>(op), out); break;
      case kPictureOp: WritePictureOp(std::get<PictureOp>(op), out); break;
      case kSaveStateOp: out += "q\n0 g\n"; break;
      case kRestoreStateOp: out += "Q\n"; break;
      default: break;
    }
  }
  return out;
}

}  // namespace typeset
