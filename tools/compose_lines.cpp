// Prints a paragraph broken into lines by the typesetter, one line a row
// with its adjustment ratio, natural and available width and its text, for
// looking at line breaking and hyphenation by eye.
//
// Usage: quillfern_compose_lines [options] [text]
//   --measure PT      line width (default 342, a 6 x 9 in page)
//   --size PT         font size (default 11)
//   --font FAMILY     an installed or shipped family (default Liberation Serif)
//   --align A         left, justify (default), centre or right
//   --indent PT       first-line indent (default 0)
//   --no-hyphens      no pattern hyphenation
//   --greedy          first fit instead of Knuth-Plass
// Without text the paragraph is read from standard input (UTF-8).
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "typeset/FontFace.h"
#include "typeset/compose/ComposedParagraph.h"
#include "typeset/compose/KnuthPlass.h"
#include "typeset/compose/Shaper.h"
#include "typeset/pages/TextRuns.h"

namespace {

using namespace typeset;

bool ReadNumber(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Fixed(double value, int decimals) { return platform::FormatFixedDigits(value, decimals); }

// The line's adjustment ratio as the optimum-fit breaker reckons it: the
// shortfall over the stretch (or the excess over the shrink) of its spaces,
// letters and glyphs. A last or hard line ends at the paragraph-end glue, so
// it is reported as such instead.
std::string Ratio(const FontSet& fonts, const ComposedParagraph& p, const ComposedLine& line,
                  const ComposeOptions& options) {
  const JustificationParams& j = options.justification;
  if (line.isLast) return "  last";
  if (p.glyphs[line.endGlyph - 1].codePoint == 0x2028 ||
      (line.endGlyph >= 2 && p.glyphs[line.endGlyph - 2].codePoint == 0x2028)) {
    return "  hard";
  }
  std::array<double, 3> stretch{}, shrink{};
  uint64_t lastVisible = line.firstGlyph;
  for (uint64_t g = line.firstGlyph; g < line.endGlyph; ++g) {
    if (!p.glyphs[g].isSpace && p.glyphs[g].advance > 0) lastVisible = g;
  }
  for (uint64_t g = line.firstGlyph; g < line.endGlyph; ++g) {
    const ComposedGlyph& glyph = p.glyphs[g];
    if (glyph.trailingSpace) continue;
    const FaceInfo info = MakeFaceInfo(fonts.Face(glyph.faceSlot));
    const double spaceWidth = info.spaceAdvance * glyph.fontSize / info.unitsPerEm;
    if (glyph.isSpace) {
      if (glyph.codePoint == 0x20 && options.alignment == kAlignJustified) {
        stretch[0] += std::max(0.0, j.spaceMax - j.spaceNormal) * spaceWidth;
        shrink[0] += std::max(0.0, j.spaceNormal - j.spaceMin) * spaceWidth;
      }
      continue;
    }
    if (options.alignment != kAlignJustified || glyph.advance <= 0) continue;
    if (g < lastVisible) {
      stretch[1] += std::max(0.0, j.trackingMax - j.trackingNormal) * spaceWidth;
      shrink[1] += std::max(0.0, j.trackingNormal - j.trackingMin) * spaceWidth;
    }
    const double natural = glyph.advance / glyph.scale / std::max(0.01, j.expansionNormal);
    stretch[2] += std::max(0.0, j.expansionMax - j.expansionNormal) * natural;
    shrink[2] += std::max(0.0, j.expansionNormal - j.expansionMin) * natural;
  }
  if (options.alignment != kAlignJustified) {
    // Ragged lines stretch by the ragged-line glue alone.
    const double ragged = j.raggedStretch > 0 ? j.raggedStretch : 2 * (p.maxFontSize > 0 ? p.maxFontSize : 12);
    stretch = {ragged, 0, 0};
  }
  bool feasible = true;
  const double r = AdjustmentRatio(line.width - line.naturalWidth, stretch, shrink, &feasible);
  std::string text = (r >= 0 ? "+" : "") + Fixed(r, 3);
  if (!feasible) text += "!";
  return std::string(std::max<size_t>(0, 6 - std::min<size_t>(6, text.size())), ' ') + text;
}

int Usage() {
  std::cerr << "usage: quillfern_compose_lines [--measure PT] [--size PT] [--font FAMILY] "
               "[--align left|justify|centre|right] [--indent PT] [--no-hyphens] [--greedy] [text]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ComposeOptions options;
  options.measure = 342;
  options.alignment = kAlignJustified;
  options.hyphenate = true;
  double size = 11;
  std::string family = "Liberation Serif";
  std::string text;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--measure" && hasValue) {
      if (!ReadNumber(argv[++i], options.measure)) return Usage();
    } else if (arg == "--size" && hasValue) {
      if (!ReadNumber(argv[++i], size)) return Usage();
    } else if (arg == "--indent" && hasValue) {
      if (!ReadNumber(argv[++i], options.firstLineIndent)) return Usage();
    } else if (arg == "--font" && hasValue) {
      family = argv[++i];
    } else if (arg == "--align" && hasValue) {
      const std::string_view align = argv[++i];
      if (align == "left") options.alignment = kAlignLeft;
      else if (align == "justify") options.alignment = kAlignJustified;
      else if (align == "centre" || align == "center") options.alignment = kAlignCentred;
      else if (align == "right") options.alignment = kAlignRight;
      else return Usage();
    } else if (arg == "--no-hyphens") {
      options.hyphenate = false;
    } else if (arg == "--greedy") {
      options.greedyBreaking = true;
    } else if (arg.starts_with("--")) {
      return Usage();
    } else {
      text += (text.empty() ? "" : " ") + std::string(arg);
    }
  }
  if (text.empty()) text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();

  FontSet fonts;
  if (!fonts.LoadFamily(platform::Utf8ToUtf16(family), kBodyRegular)) {
    std::cerr << "quillfern_compose_lines: the font family \"" << family << "\" is not installed\n";
    return 1;
  }
  fonts.AddFallbackFaces(u"Consolas");

  RunStyle style;
  style.size = size;
  style.alignment = options.alignment;
  const TextRunList runs = StyledTextRuns(text, style);
  ShapingCache cache;
  const ComposedParagraph p = ComposeParagraph(fonts, cache, runs.runs, options);

  std::cout << "measure " << Fixed(options.measure, 2) << " pt, " << family << " " << Fixed(size, 2) << " pt, "
            << (options.greedyBreaking ? "first fit" : "optimum fit") << ", hyphenation "
            << (options.hyphenate && !options.greedyBreaking ? "on" : "off") << "\n";
  std::cout << "line  ratio  natural/width  text\n";
  for (size_t i = 0; i < p.lines.size(); ++i) {
    const ComposedLine& line = p.lines[i];
    std::u16string shown;
    for (uint64_t g = line.firstGlyph; g < line.endGlyph; ++g) {
      if (!p.glyphs[g].trailingSpace && !p.glyphs[g].isSoftHyphen) shown += p.Text(p.glyphs[g]);
    }
    std::string number = std::to_string(i + 1);
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
    std::cout << number << " " << Ratio(fonts, p, line, options) << "  " << Fixed(line.naturalWidth, 2) << "/"
              << Fixed(line.width, 2) << "  |" << platform::Utf16ToUtf8(shown) << "|\n";
  }
  if (p.missingCount > 0) std::cout << p.missingCount << " characters have no glyph in the font\n";
  return 0;
}
