// Picture fingerprints, colours, markers, text clean-ups and run casing.
#include "blockview/RendererUtilities.h"

#include <algorithm>
#include <cmath>

#include "blockview/ScreenFont.h"
#include "model/BookData.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"
#include "typeset/compose/SmallCaps.h"

namespace blockview {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

// One FNV-1a step: the byte goes in before the multiply, and the product wraps at 64 bits, so the
// result depends on the order in which bytes are fed.
void Feed(uint64_t& hash, uint8_t byte) {
  hash ^= byte;
  hash *= kFnvPrime;
}

void SetColour(cairo_t* cr, uint32_t colour) {
  // Colours here keep red in the lowest byte, then green, then blue, so 0x0000FF is pure red;
  // cairo takes each channel as 0 to 1.
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

uint32_t Tint(uint32_t base, uint32_t hueSource, double darkS, double darkDl, double lightS, double lightDl) {
  const Hsl source = RgbToHsl(hueSource);
  Hsl result = RgbToHsl(base);
  // A nearly grey source has no dependable hue, so below 0.15 saturation a fixed hue of 32 degrees
  // is used instead.
  result.h = source.s >= 0.15 ? source.h : 32.0;
  // The tint moves away from the base's own end of the scale: dark bases get lighter and light
  // ones darker. With the soft tint, black goes to lightness 0.035 and white to 0.935.
  if (result.l < 0.5) {
    result.s = darkS;
    result.l = std::min(1.0, result.l + darkDl);
  } else {
    result.s = lightS;
    result.l = std::max(0.0, result.l - lightDl);
  }
  return HslToRgb(result);
}

bool IsBlankRun(const std::u16string& text) {
  // An empty run counts as blank, while one holding a line feed does not.
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// The index of the bracket or parenthesis that closes the one at `open`,
// counting nesting and skipping escaped characters; npos when none does.
size_t FindClosing(std::u16string_view s, size_t open, char16_t opening, char16_t closing) {
  // The character at `open` must be the opening one: it raises the depth to 1, and the match is
  // where the depth returns to 0. For "[a[b]c]" from index 0, the inner bracket only brings it
  // back to 1, and 6 is returned.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == u'\\') {
      ++i;
      continue;
    }
    if (s[i] == opening) ++depth;
    if (s[i] == closing && --depth == 0) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

// The cost stays bounded however large the picture is: 8 length bytes, up to 64 from the start, 64
// spread evenly and up to 256 from the end, so at most 392 bytes are fed. Short pictures have
// bytes fed more than once, and an empty one hashes its length alone.
uint64_t HashPictureBytes(std::span<const uint8_t> bytes) {
  uint64_t hash = 0x14650FB0739D0383ULL;
  const uint64_t n = bytes.size();
  for (int i = 0; i < 8; ++i) Feed(hash, uint8_t(n >> (8 * i)));
  for (uint64_t i = 0; i < std::min<uint64_t>(n, 64); ++i) Feed(hash, bytes[i]);
  if (n > 0)
    for (uint64_t k = 0; k < 64; ++k) Feed(hash, bytes[k * n / 64]);
  for (uint64_t i = n - std::min<uint64_t>(n, 256); i < n; ++i) Feed(hash, bytes[i]);
  return hash;
}

// SyncDirtyStateToDocument hashes the bytes this choice selects. Any one condition is enough even
// while the thumbnail is still empty, so the selected bytes can be empty too.
bool ShowsOwnThumbnail(const BlockPicture& picture) {
  return picture.ThumbnailDue() || !picture.thumbnail.empty() || picture.annotations || !picture.editSteps.empty();
}

Hsl RgbToHsl(uint32_t colour) {
  const double r = (colour & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = ((colour >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsl hsl;
  hsl.l = (mx + mn) / 2;
  // Greys leave here, before d is divided by. This also covers black and white, the only colours
  // for which the saturation divisor below would be zero.
  if (d == 0) return hsl;
  hsl.s = d / (1 - std::fabs(2 * hsl.l - 1));
  double h;
  if (mx == r)
    h = std::fmod((g - b) / d + 6, 6);
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  hsl.h = 60 * h;
  return hsl;
}

uint32_t HslToRgb(const Hsl& hsl) {
  const double c = (1 - std::fabs(2 * hsl.l - 1)) * hsl.s;
  const double x = c * (1 - std::fabs(std::fmod(hsl.h / 60, 2) - 1));
  const double m = hsl.l - c / 2;
  double r = 0, g = 0, b = 0;
  // The remainder brings a hue of 360 back to sector 0. For hue 120, saturation 1 and lightness
  // 0.5, c is 1, x and m are 0, and sector 2 gives pure green, 0x00FF00.
  switch (int64_t(std::trunc(hsl.h / 60)) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto channel = [&](double v) { return uint32_t(std::clamp<long>(std::lround((v + m) * 255), 0, 255)); };
  return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

uint32_t MakeSoftTint(uint32_t base, uint32_t hueSource) { return Tint(base, hueSource, 0.16, 0.035, 0.30, 0.065); }
uint32_t MakeStrongTint(uint32_t base, uint32_t hueSource) { return Tint(base, hueSource, 0.22, 0.13, 0.26, 0.17); }

uint32_t VersionColor(int64_t index) {
  static constexpr uint32_t kColours[7] = {0xA79540, 0xAB593D, 0x993246, 0xB93C8B, 0x4674A3, 0x308379, 0x257824};
  // Negative indexes take the first colour, and the palette repeats after seven, so index 8 looks
  // like index 1.
  return kColours[std::max<int64_t>(0, index) % 7];
}

uint32_t MutedLabelColour(int32_t theme, uint32_t secondaryText, uint32_t windowBackground) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t text = (secondaryText >> shift) & 0xFF, back = (windowBackground >> shift) & 0xFF;
    // The weights add up to 100, so a mixed channel stays within 255 and cannot spill into its
    // neighbour. With text 200 and background 100, theme 2 gives 170 and the others 145.
    const uint32_t mixed = theme == 2 ? (30 * back + 70 * text) / 100 : (45 * text + 55 * back) / 100;
    result |= mixed << shift;
  }
  return result;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white, whichever way round
// the two are passed. The 0.05 terms also keep the divisor above zero for black.
double ContrastRatio(uint32_t a, uint32_t b) {
  auto luminance = [](uint32_t c) {
    auto linear = [](uint32_t channel) {
      const double v = channel / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ReadableOn(uint32_t colour, uint32_t background, double ratio) {
  if (ContrastRatio(colour, background) >= ratio) return colour;
  // A background lighter than middle grey (by contrast) takes darker text.
  const bool darken = ContrastRatio(background, 0x000000) >= ContrastRatio(background, 0xFFFFFF);
  Hsl hsl = RgbToHsl(colour);
  for (int step = 0; step < 1000; ++step) {
    // Lightness builds up in the unrounded value, since one step is only about a quarter of a
    // channel level and could vanish if it were read back from the candidate. A thousand steps
    // cover the whole range; if none reaches the ratio, black or white is returned, even where
    // that falls short of it too.
    hsl.l = std::clamp(hsl.l + (darken ? -0.001 : 0.001), 0.0, 1.0);
    const uint32_t candidate = HslToRgb(hsl);
    if (ContrastRatio(candidate, background) >= ratio) return candidate;
  }
  return darken ? 0x000000 : 0xFFFFFF;
}

void DrawTriangleMarker(cairo_t* cr, const Rect& rect, uint32_t colour, bool up) {
  const double cx = (rect.left + rect.right) / 2;
  double flat = rect.top + 4, point = rect.top + 4 + ScaleForDpi(5);
  // Swapping the two heights turns the triangle over within the same vertical span.
  if (up) std::swap(flat, point);
  const double half = ScaleForDpi(8) / 2.0;
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_move_to(cr, cx - half, flat);
  cairo_line_to(cr, cx + half, flat);
  cairo_line_to(cr, cx, point);
  cairo_close_path(cr);
  // The path is kept after filling so that the one-pixel outline can follow the same edges.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawSideTriangleMarker(cairo_t* cr, const Rect& rect, uint32_t colour, bool left) {
  const double middle = (rect.top + rect.bottom) / 2.0;
  const double flatX = left ? rect.right : rect.left, pointX = left ? rect.left : rect.right;
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_move_to(cr, flatX, rect.top);
  cairo_line_to(cr, flatX, rect.bottom);
  cairo_line_to(cr, pointX, middle);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawPlusGlyph(cairo_t* cr, const Rect& rect, uint32_t colour) {
  const int32_t thickness = std::max(2, ScaleForDpi(2));
  int32_t half = ScaleForDpi(4);
  if (half < 5) half = 4;
  // An odd thickness needs an odd length for the arms to match: with thickness 3 and half 4, each
  // bar is 9 long and centred on the same pixel.
  const int32_t length = 2 * half + thickness % 2;
  const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_rectangle(cr, cx - half, cy - thickness / 2, length, thickness);
  cairo_rectangle(cr, cx - thickness / 2, cy - half, thickness, length);
  cairo_fill(cr);
  cairo_restore(cr);
}

std::u16string SqueezeWhitespace(std::u16string_view text) {
  std::u16string out;
  bool pendingSpace = false;
  for (char16_t c : text) {
    if (platform::unicode::IsSpace(c)) {
      // The space is only noted here and written before the next visible character, so leading and
      // trailing whitespace disappears: "  a \n b " becomes "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

std::u16string StripMarkdownLinks(std::u16string_view s) {
  std::u16string out;
  bool inCode = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // Escaped pairs are copied whole, backslash included, so an escaped bracket or backtick
    // neither starts a link nor toggles code.
    if (c == u'\\' && i + 1 < s.size()) {
      out.push_back(c);
      out.push_back(s[++i]);
      continue;
    }
    if (c == u'`') {
      inCode = !inCode;
      out.push_back(c);
      continue;
    }
    // Links inside backticks and images, whose bracket follows an exclamation mark, stay as
    // written. Otherwise "see [a](b) x" becomes "see a x", and a bracket without a complete target
    // is copied like other text.
    if (!inCode && c == u'[' && (i == 0 || s[i - 1] != u'!')) {
      const size_t close = FindClosing(s, i, u'[', u']');
      if (close != std::u16string_view::npos && close + 1 < s.size() && s[close + 1] == u'(') {
        const size_t end = FindClosing(s, close + 1, u'(', u')');
        if (end != std::u16string_view::npos) {
          out.append(s.substr(i + 1, close - i - 1));
          // Scanning resumes after the closing parenthesis, so the label just copied is not
          // searched for further links.
          i = end;
          continue;
        }
      }
    }
    out.push_back(c);
  }
  return out;
}

std::u16string FlattenLinksText(std::u16string_view text) {
  if (text.empty()) return std::u16string(text);
  return text::WidenUtf8(text::FlattenMarkdownLinks(text::NarrowUtf8(text)));
}

std::u16string ToLowerText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c < 0xD800 || c > 0xDFFF) c = char16_t(platform::unicode::ToLower(c));
  return out;
}

// `sources` runs parallel to the returned runs. A split run repeats its index for each piece: one
// at position 3 with a negative sourceIndex and two pieces adds 3 twice.
std::vector<typeset::TextRun> CaseAndSpacingRuns(int32_t mode, double spacing, const std::vector<typeset::TextRun>& runs,
                                                 std::vector<size_t>& sources) {
  std::vector<typeset::TextRun> out;
  sources.clear();
  for (size_t i = 0; i < runs.size(); ++i) {
    const typeset::TextRun& run = runs[i];
    // Blank runs are not split for small caps; they pass through below at their own size and take
    // only the spacing.
    if (mode == 1 && !IsBlankRun(run.text)) {
      for (typeset::TextRun piece : typeset::SplitRunForSmallCaps(run.text, run.faceSlot, run.size, spacing, 0.7)) {
        piece.sourceIndex = run.sourceIndex;
        out.push_back(std::move(piece));
        sources.push_back(run.sourceIndex >= 0 ? size_t(run.sourceIndex) : i);
      }
      continue;
    }
    typeset::TextRun copy = run;
    if (mode == 2)
      for (char16_t& c : copy.text)
        if (const uint32_t upper = typeset::SmallCapsUpper(c); upper != 0 && upper < 0x10000) c = char16_t(upper);
    copy.tracking = spacing;
    out.push_back(std::move(copy));
    sources.push_back(run.sourceIndex >= 0 ? size_t(run.sourceIndex) : i);
  }
  return out;
}

}  // namespace blockview
