// Content stream operators of composed pages.
#include "typeset/pdf/PageContent.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "typeset/PdfPrimitives.h"

namespace typeset {
namespace {

// Appends the number with two decimals and then `text`.
void AppendN(std::string& out, double value, std::string_view text) {
  AppendPdfNumber(out, value, 2);
  out += text;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";
// "000102...FEFF": the two hex digits of each byte value.
constexpr std::array<char, 512> kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHexDigits[byte >> 4];
    pairs[2 * byte + 1] = kHexDigits[byte & 0xF];
  }
  return pairs;
}();

// The string open inside a TJ array.
enum class OpenString { None, Hex, Literal };

// The text of a run's operators, gathered in a local buffer and appended to
// the page's text in large pieces: most of it comes a few bytes at a time,
// which std::string's appends make cost more than the bytes themselves.
class TextRunWriter {
 public:
  explicit TextRunWriter(std::string& out) : out_(out) {}
  TextRunWriter(const TextRunWriter&) = delete;
  TextRunWriter& operator=(const TextRunWriter&) = delete;

  void Put(char c) {
    MakeRoom(1);
    *at_++ = c;
  }
  void Put(std::string_view text) {
    if (text.size() > sizeof buffer_) {
      Flush();
      out_ += text;
      return;
    }
    MakeRoom(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // Four upper-case hex digits.
  void PutHex(uint16_t value) {
    MakeRoom(4);
    at_ = WriteHex(at_, value);
  }
  void PutNumber(double value, int digits) {
    MakeRoom(kPdfNumberRoom);
    at_ = WritePdfNumber(at_, value, digits);
  }
  // The number with two decimals and then `text`.
  void PutN(double value, std::string_view text) {
    PutNumber(value, 2);
    Put(text);
  }
  // Appends what the buffer holds to the page's text.
  void Flush() {
    out_.append(buffer_, at_);
    at_ = buffer_;
  }

  void CloseString() {
    if (open_ == OpenString::Hex) Put('>');
    if (open_ == OpenString::Literal) Put(')');
    open_ = OpenString::None;
  }
  void CloseArray() {
    CloseString();
    if (arrayOpen_) Put("] TJ\n");
    arrayOpen_ = false;
  }
  // A glyph on the pen's way in the open array, after the adjustment that
  // moves the pen to it where that shows. Most glyphs of a page come here:
  // the writes go through a local pointer, which the compiler keeps in a
  // register, where stores through at_ would make it read back at_ and the
  // state after each byte.
  void PenGlyph(const PlacedGlyph& g, double adjustment) {
    MakeRoom(kPenGlyphRoom);
    char* p = at_;
    if (!arrayOpen_) {
      *p++ = '[';
      arrayOpen_ = true;
    }
    OpenString open = open_;
    if (std::fabs(adjustment) > 0.0005) {
      if (open == OpenString::Hex) *p++ = '>';
      if (open == OpenString::Literal) *p++ = ')';
      open = OpenString::None;
      p = WritePdfNumber(p, adjustment, 3);
    }
    if (g.winAnsiCode < 0) {
      if (open != OpenString::Hex) {
        if (open == OpenString::Literal) *p++ = ')';
        *p++ = '<';
        open = OpenString::Hex;
      }
      at_ = WriteHex(p, g.glyph);
      open_ = open;
      return;
    }
    at_ = p;
    open_ = open;
    GlyphCode(g);
  }

  // Glyph ids as four hex digits in a shared hex string; WinAnsi bytes in a
  // literal string, escaped where PDF syntax or plain ASCII requires.
  void GlyphCode(const PlacedGlyph& g) {
    if (g.winAnsiCode < 0) {
      if (open_ != OpenString::Hex) {
        CloseString();
        Put('<');
        open_ = OpenString::Hex;
      }
      PutHex(g.glyph);
      return;
    }
    if (open_ != OpenString::Literal) {
      CloseString();
      Put('(');
      open_ = OpenString::Literal;
    }
    const unsigned byte = unsigned(g.winAnsiCode) & 0xFF;
    if (byte == '(' || byte == ')' || byte == '\\') {
      Put('\\');
      Put(char(byte));
    } else if (byte >= 0x20 && byte <= 0x7E) {
      Put(char(byte));
    } else {
      const char octal[4] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
      Put(std::string_view(octal, 4));
    }
  }

 private:
  // '[', the string closed, the adjustment, the string opened and a glyph id.
  static constexpr size_t kPenGlyphRoom = 2 + kPdfNumberRoom + 1 + 4;

  static char* WriteHex(char* p, uint16_t value) {
    std::memcpy(p, &kHexPairs[2 * (value >> 8)], 2);
    std::memcpy(p + 2, &kHexPairs[2 * (value & 0xFF)], 2);
    return p + 4;
  }
  void MakeRoom(size_t size) {
    if (size_t(std::end(buffer_) - at_) < size) Flush();
  }

  std::string& out_;
  char buffer_[2048];
  char* at_ = buffer_;
  OpenString open_ = OpenString::None;
  bool arrayOpen_ = false;
};

// The font in use, told apart by index, kind (the names of different fonts
// differ) and size; none yet at first, when no size equals the NaN.
struct FontInUse {
  uint32_t index = 0;
  bool winAnsi = false;
  double size = std::numeric_limits<double>::quiet_NaN();

  bool Fits(const PlacedGlyph& g) const {
    return g.fontIndex == index && (g.winAnsiCode >= 0) == winAnsi && g.fontSize == size;
  }
};

// "/name size Tf" for the glyph's font.
void WriteFont(const PageFontNames& fonts, const PlacedGlyph& g, TextRunWriter& run) {
  const bool winAnsi = g.winAnsiCode >= 0;
  run.Put('/');
  if (g.fontIndex < fonts.size()) {
    const PageFontNames::value_type& names = fonts[g.fontIndex];
    run.Put(winAnsi ? names.winAnsi : names.type0);
  } else {
    run.Put('F');
    run.Put(std::to_string(uint64_t(g.fontIndex) + 1));
    if (winAnsi) run.Put('W');
  }
  run.Put(' ');
  run.PutN(g.fontSize, " Tf\n");
}

}  // namespace

void WriteRuleOp(const RuleOp& op, std::string& out) {
  AppendN(out, op.lineWidth, " w\n");
  AppendN(out, op.x1, " ");
  AppendN(out, op.y1, " m\n");
  AppendN(out, op.x2, " ");
  AppendN(out, op.y2, " l\nS\n");
}

void WritePictureOp(const PictureOp& op, std::string& out) {
  out += "q\n";
  AppendN(out, op.width, " 0 0 ");
  AppendN(out, op.height, " ");
  AppendN(out, op.x, " ");
  AppendN(out, op.y, " cm\n/Img");
  out += std::to_string(op.imageNumber);
  out += " Do\nQ\n";
}

namespace {

// How far the glyph after glyph i starts beyond where its width ends, in
// points; 0 for the last glyph.
double Drift(std::span<const PlacedGlyph> glyphs, size_t i) {
  if (i + 1 >= glyphs.size()) return 0;
  return glyphs[i + 1].x - (glyphs[i].x + glyphs[i].pdfWidth);
}

// The character spacing (Tc) for glyph i: the drift it shares with a
// neighbour, so that letter-spaced text is shown as spaced characters
// rather than as letters moved apart one by one. `current` is kept for the
// last glyph, which has no drift of its own, and across a kerned pair
// inside spaced text. `drift` is glyph i's and `before` glyph i - 1's, as
// the caller has them at hand.
double CharSpacingFor(std::span<const PlacedGlyph> glyphs, size_t i, double before, double drift, double current) {
  constexpr double kSame = 0.0005, kLeast = 0.005;  // points
  if (i + 1 >= glyphs.size()) return current;
  if (current == 0 && std::fabs(drift) < kLeast) return 0;  // most glyphs
  const bool hasAfter = i + 2 < glyphs.size();
  const double after = Drift(glyphs, i + 1);
  const auto near = [](double a, double b) { return std::fabs(a - b) < kSame; };
  if (current != 0 && (near(drift, current) || (hasAfter && near(after, current)))) return current;
  if (std::fabs(drift) >= kLeast && ((hasAfter && near(after, drift)) || (i > 0 && near(before, drift))))
    return std::round(drift * 1000) / 1000;
  return 0;
}

// "/Span <</ActualText <FEFF...>>> BDC": the text as UTF-16BE with its
// byte-order mark, in a hex string.
void BeginActualText(std::u16string_view text, TextRunWriter& run) {
  run.Put("/Span <</ActualText <FEFF");
  for (const char16_t unit : text) run.PutHex(unit);
  run.Put(">>> BDC\n");
}

void WriteTextRun(const PageFontNames& fonts, const TextRunOp& op, std::string& out) {
  TextRunWriter run(out);
  run.Put("BT\n1 0 0 1 ");
  run.PutN(op.x, " ");
  run.PutN(op.baselineY, " Tm\n");
  FontInUse font;
  const auto useFont = [&](const PlacedGlyph& g) {
    if (font.Fits(g)) return;
    run.CloseArray();
    WriteFont(fonts, g, run);
    font = {g.fontIndex, g.winAnsiCode >= 0, g.fontSize};
  };
  const std::span<const PlacedGlyph> glyphs = op.glyphs;
  const size_t count = glyphs.size();
  double pen = op.x;
  double charSpacing = 0;
  double before = 0;  // the drift of the glyph before
  // The next actual-text span, or the open one, as [spanFirst, spanEnd);
  // past the last, bounds that no glyph meets.
  const std::vector<ActualTextSpan>& spans = op.actualTexts;
  size_t span = 0, spanFirst = SIZE_MAX, spanEnd = 0;
  const auto toSpan = [&](size_t next) {
    span = next;
    spanFirst = span < spans.size() ? spans[span].first : SIZE_MAX;
    spanEnd = span < spans.size() ? spans[span].end : 0;
  };
  toSpan(0);
  for (size_t i = 0; i < count; ++i) {
    const PlacedGlyph& g = glyphs[i];
    const double drift = Drift(glyphs, i);
    if (spanFirst == i && spanEnd > i) {
      run.CloseArray();
      BeginActualText(spans[span].text, run);
    }
    useFont(g);
    if (const double spacing = CharSpacingFor(glyphs, i, before, drift, charSpacing); spacing != charSpacing) {
      run.CloseArray();
      run.PutNumber(spacing, 3);
      run.Put(" Tc\n");
      charSpacing = spacing;
    }
    if (g.offsetX != 0 || g.offsetY != 0) {
      // A shifted glyph (a mark placed by shaping) gets its own text matrix.
      run.CloseArray();
      run.Put("1 0 0 1 ");
      run.PutN(g.x + g.offsetX, " ");
      run.PutN(op.baselineY + g.offsetY, " Tm\n[");
      run.GlyphCode(g);
      run.CloseString();
      run.Put("] TJ\n1 0 0 1 ");
      run.PutN(g.x + g.advance, " ");
      run.PutN(op.baselineY, " Tm\n");
      pen = g.x + g.advance;
    } else {
      const double size = g.fontSize > 0 ? g.fontSize : 1;
      run.PenGlyph(g, (pen - g.x) * 1000 / size);
      pen = g.x + g.pdfWidth + charSpacing;
    }
    if (spanFirst <= i && spanEnd == i + 1) {
      // Extractors give a span's text the font in effect where it ends, and
      // take a font on only when text is shown: the next glyph's font is
      // taken on here, with an empty show, so that a word of small capitals
      // counts as text of its line's size. (Alone at the smaller size, a
      // line of such words would read as columns of a table.)
      if (i + 1 < count && glyphs[i + 1].fontSize != font.size) {
        useFont(glyphs[i + 1]);
        run.Put("[] TJ\n");
      }
      run.CloseArray();
      run.Put("EMC\n");
      toSpan(span + 1);
    }
    before = drift;
  }
  run.CloseArray();
  if (charSpacing != 0) run.Put("0 Tc\n");  // the text state outlives the text object
  run.Put("ET\n");
  run.Flush();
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
  out.reserve(64 * ops.size() + 8 * glyphs);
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
