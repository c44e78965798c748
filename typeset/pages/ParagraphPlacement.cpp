// Paragraphs on pages: hard lines composed and broken over pages with the
// widow, orphan and code-block rules, drop caps, labels, lead-ins and
// strike-through, and the glyph runs that turn composed lines into page ops.
#include <algorithm>
#include <cmath>
#include <span>

#include "text/ExportText.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/compose/SmallCaps.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/pages/DropCapLayout.h"
#include "typeset/pages/PageSplits.h"

namespace typeset {

namespace {

// The body slot of a font style: regular, bold, monospace, italic, bold italic.
uint8_t StyleSlot(int32_t fontStyle) {
  static constexpr uint8_t kSlots[] = {kBodyRegular, kBodyBold, kMonospace, kBodyItalic, kBodyBoldItalic};
  return fontStyle >= 0 && fontStyle < 5 ? kSlots[fontStyle] : uint8_t(kBodyRegular);
}

bool Drawn(const ComposedGlyph& g) { return !g.isSoftHyphen && !g.trailingSpace; }

// Invisible format characters: joiners, zero-width spaces, direction marks.
// They draw nothing and must not reach the text layer, where they would
// change the words they sit in.
bool IsInvisibleFormat(char16_t c) {
  return c >= 0x200B && (c <= 0x200F || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF);
}

std::u16string WithoutInvisibleFormat(std::u16string_view text) {
  if (std::none_of(text.begin(), text.end(), IsInvisibleFormat)) return std::u16string(text);
  std::u16string kept;
  for (char16_t c : text)
    if (!IsInvisibleFormat(c)) kept += c;
  return kept;
}

// A glyph that PlaceGlyphRuns writes: drawn, and not one that stands only
// for invisible format characters. `text` is the glyph's own text.
bool Shown(const ComposedGlyph& g, std::u16string_view text) {
  if (!Drawn(g)) return false;
  if (text.empty()) return true;
  for (char16_t c : text)
    if (!IsInvisibleFormat(c)) return true;
  return false;
}

bool Shown(const ComposedParagraph& p, const ComposedGlyph& g) { return Shown(g, p.Text(g)); }

bool LineCounts(const ComposedParagraph& p, const ComposedLine& line) {
  for (uint64_t g = line.firstGlyph; g < line.endGlyph && g < p.glyphs.size(); ++g)
    if (!p.glyphs[g].isSpace && !p.glyphs[g].isSoftHyphen && !p.glyphs[g].trailingSpace) return true;
  return false;
}

std::vector<size_t> CountedLines(const ComposedParagraph& p) {
  std::vector<size_t> lines;
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (LineCounts(p, p.lines[i])) lines.push_back(i);
  return lines;
}

bool Contains(const std::vector<size_t>& list, size_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The ink extent of the first line: first drawn glyph's x to the largest x + advance.
bool InkExtent(const ComposedParagraph& p, double& x0, double& x1) {
  if (p.lines.empty()) return false;
  const ComposedLine& line = p.lines.front();
  bool any = false;
  for (uint64_t g = line.firstGlyph; g < line.endGlyph && g < p.glyphs.size(); ++g) {
    const ComposedGlyph& glyph = p.glyphs[g];
    if (!Drawn(glyph)) continue;
    if (!any) x0 = glyph.x, x1 = glyph.x + glyph.advance;
    x1 = std::max(x1, glyph.x + glyph.advance);
    any = true;
  }
  return any;
}

// The WinAnsi code a glyph is written with, or -1 for the Type0 font.
int32_t WinAnsiCodeFor(const BookPdfWriter& writer, FontResource& resource, const FontFace& face,
                       std::u16string_view text, uint16_t glyph) {
  if (writer.cidFontsOnly || face.loadedFromFile || text.size() != 1) return -1;
  const int code = UnicodeToWinAnsi(text[0]);
  if (code <= 0 || code > 255) return -1;
  int32_t& mapped = resource.codeGlyphs[size_t(code)];
  if (mapped < 0) mapped = face.GlyphIndex(text[0]);
  if (mapped != glyph) return -1;
  return code;
}

// What the resource remembers of a glyph, made on its first use.
FontResource::GlyphFacts& FactsOf(FontResource& resource, uint16_t glyph) {
  if (glyph >= resource.glyphFacts.size()) resource.glyphFacts.resize(size_t(glyph) + 1);
  return resource.glyphFacts[glyph];
}

void RecordGlyph(FontResource& resource, int32_t code, uint16_t glyph, std::u16string_view text) {
  if (code >= 0) {
    // A code stands for one glyph of the face: its character's.
    if (!resource.codeRecorded[uint8_t(code)]) {
      resource.winAnsiGlyphs[uint8_t(code)] = glyph;
      resource.codeRecorded[uint8_t(code)] = true;
    }
    return;
  }
  FontResource::GlyphFacts& facts = FactsOf(resource, glyph);
  if (facts.textKnown) return;
  std::u16string& known = resource.glyphText[glyph];
  if (known.empty()) known = WithoutInvisibleFormat(text);
  facts.textKnown = !known.empty();
}

// PdfGlyphWidth with the face's part remembered in the glyph's facts.
double PdfWidth(FontResource::GlyphFacts& facts, const FontFace& face, uint16_t glyph, double size) {
  if (facts.pdfWidth < 0) facts.pdfWidth = PdfGlyphWidth(face, glyph, 1000.0);
  return facts.pdfWidth * size / 1000.0;
}

}  // namespace

bool InkExtentOfFirstLine(const ComposedParagraph& paragraph, double& x0, double& x1) {
  return InkExtent(paragraph, x0, x1);
}

double CapHeightRatio(const BookPdfWriter& writer, int32_t fontStyle) {
  const FaceMetrics& m = writer.fontSet->Face(StyleSlot(fontStyle)).Metrics();
  if (m.capHeight <= 0 || m.unitsPerEm <= 0) return 0.72;
  return double(m.capHeight) / m.unitsPerEm;
}

ComposedParagraph BookPdfWriter::ComposeLine(const std::string& text, const RunStyle& style) {
  std::vector<StyledSpan> spans;
  SplitSpaceRuns(text, style, false, true, spans);
  ComposeOptions options;
  options.measure = 1000000;
  options.alignment = kAlignLeft;
  options.collapseSpaces = true;
  options.hyphenate = false;
  ComposedParagraph composed = ComposeParagraph(*fontSet, *shapingCache, MakeTextRuns(spans).runs, options);
  AddMissing(composed);
  return composed;
}

ComposedParagraph BookPdfWriter::ComposeLineFitting(const std::string& text, const RunStyle& style, double maxWidth) {
  const int32_t countBefore = missingGlyphCount;
  const std::set<uint32_t> pointsBefore = missingCodePoints;
  ComposedParagraph whole = ComposeLine(text, style);
  double x0 = 0, x1 = 0;
  if (!InkExtent(whole, x0, x1) || x1 - x0 <= maxWidth) return whole;

  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  const auto candidate = [&](size_t k) {
    std::string cut = k < starts.size() ? text.substr(0, starts[k]) : text;
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t')) cut.pop_back();
    return cut + "\xE2\x80\xA6";
  };
  const auto fits = [&](size_t k) {
    double a = 0, b = 0;
    return InkExtent(ComposeLine(candidate(k), style), a, b) && b - a <= maxWidth;
  };
  size_t lo = 0, hi = starts.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  const bool found = lo > 0 || fits(0);
  // The trial compositions are not counted.
  missingGlyphCount = countBefore;
  missingCodePoints = pointsBefore;
  if (!found) return ComposedParagraph();
  return ComposeLine(candidate(lo), style);
}

void BookPdfWriter::PlaceGlyphRuns(size_t pageIndex, const ComposedParagraph& paragraph, size_t lineIndex, double x,
                                   double baseline) {
  if (pageIndex >= pages.size() || lineIndex >= paragraph.lines.size()) return;
  ClearPendingMark();
  const ComposedLine& line = paragraph.lines[lineIndex];
  TextRunOp run;
  run.baselineY = baseline;
  std::u16string text;
  const ComposedGlyph* last = nullptr;
  std::string firstFont;
  double firstSize = 0;
  const size_t end = size_t(std::min<uint64_t>(line.endGlyph, paragraph.glyphs.size()));
  const size_t count = end > line.firstGlyph ? end - size_t(line.firstGlyph) : 0;
  // Sized for every glyph and trimmed to those shown after the loop, which
  // then fills the records in place: a braced temporary would be built on
  // the stack and copied, which costs more than the rest of the loop.
  run.glyphs.resize(count);
  PlacedGlyph* placed = run.glyphs.data();
  // Read once: the loop's calls could change them as far as the compiler knows.
  const bool recordSpans = !pdfOnly;
  const bool winAnsi = !cidFontsOnly;
  if (recordSpans) text.reserve(count);
  const ComposedGlyph* const glyphs = paragraph.glyphs.data();
  const std::u16string_view clusterText = paragraph.clusterText;
  int lastSlot = -1;
  const FontFace* face = nullptr;
  uint32_t fontIndex = 0;
  FontResource* resource = nullptr;  // fonts[fontIndex]
  std::span<FontResource::GlyphFacts> knownFacts;  // resource->glyphFacts, as long as it is not resized
  for (size_t g = size_t(line.firstGlyph); g < end; ++g) {
    const ComposedGlyph& glyph = glyphs[g];
    const std::u16string_view glyphText = clusterText.substr(glyph.textStart, glyph.textLength);
    if (!Shown(glyph, glyphText)) continue;
    if (glyph.faceSlot != lastSlot) {
      lastSlot = glyph.faceSlot;
      face = &fontSet->Face(glyph.faceSlot);
      fontIndex = FontResourceFor(*face);
      resource = &fonts[fontIndex];
      knownFacts = resource->glyphFacts;
    }
    const int32_t code = winAnsi ? WinAnsiCodeFor(*this, *resource, *face, glyphText, glyph.glyph) : -1;
    if (glyph.glyph >= knownFacts.size()) {
      FactsOf(*resource, glyph.glyph);
      knownFacts = resource->glyphFacts;
    }
    FontResource::GlyphFacts& facts = knownFacts[glyph.glyph];
    // Most glyphs of a book have been recorded by the time they come again.
    if (code >= 0 || !facts.textKnown) RecordGlyph(*resource, code, glyph.glyph, glyphText);
    if (!last) {
      run.x = x + glyph.x;
      if (recordSpans) firstFont = code >= 0 ? resource->winAnsiName : resource->name;
      firstSize = glyph.fontSize;
    }
    placed->glyph = glyph.glyph;
    placed->winAnsiCode = int16_t(code);
    placed->fontIndex = fontIndex;
    placed->fontSize = glyph.fontSize;
    placed->x = x + glyph.x;
    placed->offsetX = glyph.offsetX;
    placed->offsetY = glyph.offsetY;
    placed->advance = glyph.advance;
    placed->pdfWidth = PdfWidth(facts, *face, glyph.glyph, glyph.fontSize > 0 ? glyph.fontSize : 1);
    ++placed;
    if (recordSpans) text += glyphText;
    last = &glyph;
  }
  if (!last) return;
  run.glyphs.resize(size_t(placed - run.glyphs.data()));
  pages[pageIndex].ops.push_back(std::move(run));
  if (!recordSpans) return;
  TextSpanRecord span;
  span.pageNumber = uint32_t(pageIndex + 1);
  span.blockId = currentBlockId;
  span.x = run.x;
  span.baselineY = baseline;
  span.fontName = firstFont;
  span.fontSize = firstSize;
  span.endX = x + last->x + last->advance;
  span.justified = line.justified;
  span.text = EncodeUtf8(text);
  textSpans.push_back(std::move(span));
}

void BookPdfWriter::PlaceGlyph(size_t pageIndex, const FontFace& face, uint16_t glyph, uint32_t letter, double size,
                               double x, double baseline) {
  if (pageIndex >= pages.size() || !(size > 0)) return;
  ClearPendingMark();
  const uint32_t fontIndex = FontResourceFor(face);
  const std::u16string text = EncodeUtf16(letter);
  const int32_t code = WinAnsiCodeFor(*this, fonts[fontIndex], face, text, glyph);
  RecordGlyph(fonts[fontIndex], code, glyph, text);
  const int32_t upm = face.Metrics().unitsPerEm > 0 ? face.Metrics().unitsPerEm : 1000;
  const double advance = double(face.Advance(glyph)) * size / upm;
  TextRunOp run;
  run.x = x;
  run.baselineY = baseline;
  run.glyphs.push_back({glyph, int16_t(code), fontIndex, size, x, 0, 0, advance, PdfGlyphWidth(face, glyph, size)});
  pages[pageIndex].ops.push_back(std::move(run));
  if (pdfOnly) return;
  TextSpanRecord span;
  span.pageNumber = uint32_t(pageIndex + 1);
  span.blockId = currentBlockId;
  span.x = x;
  span.baselineY = baseline;
  span.fontName = code >= 0 ? fonts[fontIndex].winAnsiName : fonts[fontIndex].name;
  span.fontSize = size;
  span.endX = x + advance;
  span.dropCap = true;
  span.text = EncodeUtf8(text);
  textSpans.push_back(std::move(span));
}

namespace {

// A word of a placed line: its glyphs [first, end) in the run that
// PlaceGlyphRuns made of the line, its text as those glyphs give it (the
// hyphen added at a line's end left out) and whether they mix sizes (small
// capitals beside capitals).
struct PlacedWord {
  uint32_t first = 0;
  uint32_t end = 0;
  std::u16string text;
  bool hyphenated = false;  // ends with the hyphen a broken line adds
  bool mixedSizes = false;
};

std::vector<PlacedWord> PlacedWords(const ComposedParagraph& paragraph, const ComposedLine& line) {
  std::vector<PlacedWord> words;
  uint32_t index = 0;  // of the glyph in the run
  bool inWord = false;
  double size = 0;
  for (uint64_t g = line.firstGlyph; g < line.endGlyph && g < paragraph.glyphs.size(); ++g) {
    const ComposedGlyph& glyph = paragraph.glyphs[g];
    if (!Shown(paragraph, glyph)) continue;
    if (glyph.isSpace) {
      inWord = false;
    } else {
      if (!inWord) {
        words.push_back({index, index, {}, false, false});
        size = glyph.fontSize;
        inWord = true;
      }
      PlacedWord& word = words.back();
      word.end = index + 1;
      word.mixedSizes = word.mixedSizes || glyph.fontSize != size;
      if (glyph.endsHyphenatedLine) word.hyphenated = true;
      else
        for (char16_t c : paragraph.Text(glyph))
          if (!IsInvisibleFormat(c)) word.text += c;
    }
    ++index;
  }
  return words;
}

// Sets the actual text of glyphs [first, end) of `run`, replacing a span
// over the same glyphs.
void SetActualText(TextRunOp& run, uint32_t first, uint32_t end, std::u16string text) {
  auto at = std::find_if(run.actualTexts.begin(), run.actualTexts.end(),
                         [&](const ActualTextSpan& span) { return span.first >= first; });
  if (at != run.actualTexts.end() && at->first == first && at->end == end) at->text = std::move(text);
  else run.actualTexts.insert(at, {first, end, std::move(text)});
}

// The words of `text`, split at blanks and tabs.
std::vector<std::u16string_view> WordsOf(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == u' ' || text[at] == u'\t') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t') ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// True when `shown` is `written` as small capitals may show it: each letter
// the same or its capital.
bool ShowsAsWritten(std::u16string_view written, std::u16string_view shown) {
  if (written.size() != shown.size()) return false;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != shown[i] && SmallCapsUpper(written[i]) != shown[i]) return false;
  }
  return true;
}

// Gives the words of a paragraph's first line that the page shows otherwise
// than as written their text as written: the lead-in's words, set in small
// capitals, and the word whose first letter is the drop cap (`capLetter`,
// which the drop cap's own glyph then does not repeat). `writtenLine` is
// the line's text before small capitals changed it. The first
// `spacedWords` words are letter-spaced: those of more than one glyph are
// marked even when they show as written (an opening quote mark and "I"),
// as extractors part letters moved apart. Marking stops at a word that does
// not match its written form; false when that is the first.
bool MarkOpeningWords(TextRunOp* line, const ComposedParagraph& paragraph, size_t lineIndex,
                      std::u16string_view writtenLine, std::u16string_view capLetter, size_t spacedWords) {
  if (!line) return false;
  const std::vector<PlacedWord> placed = PlacedWords(paragraph, paragraph.lines[lineIndex]);
  std::u16string clean;
  for (char16_t c : writtenLine)
    if (!IsInvisibleFormat(c) && c != 0xAD) clean += c;
  const std::vector<std::u16string_view> written = WordsOf(clean);
  for (size_t k = 0; k < placed.size() && k < written.size(); ++k) {
    const PlacedWord& word = placed[k];
    std::u16string_view source = written[k];
    // The first half of a word broken at the line's end.
    if (word.hyphenated) source = source.substr(0, std::min(source.size(), word.text.size()));
    if (!ShowsAsWritten(source, word.text)) return k > 0;
    const std::u16string hyphen = word.hyphenated ? u"-" : u"";
    std::u16string text = (k == 0 ? std::u16string(capLetter) : std::u16string()) + std::u16string(source) + hyphen;
    const bool spaced = k < spacedWords && word.end - word.first > 1;
    if (text != word.text + hyphen || word.mixedSizes || spaced)
      SetActualText(*line, word.first, word.end, std::move(text));
  }
  return !placed.empty() && !written.empty();
}

// True when the line ends inside a word, not at a space: after a hyphen or
// dash of the text or a slash. (A word the line breaking hyphenated ends in
// the hyphen it added instead.)
bool EndsInsideWord(const ComposedParagraph& paragraph, const ComposedLine& line) {
  if (line.hyphenated || line.isLast || line.endGlyph <= line.firstGlyph || line.endGlyph > paragraph.glyphs.size())
    return false;
  const ComposedGlyph& last = paragraph.glyphs[line.endGlyph - 1];
  return !last.isSpace && !last.trailingSpace && !last.isSoftHyphen;
}

// A word broken at the end of a line reads whole there: the last word of
// `before` (placed from `beforeLine`) carries the whole word, the first word
// of `after` nothing. Extractors join a word hyphenated by the line breaking
// themselves, but only within a page; a word broken after a hyphen of its
// own ("self-" / "importance") they would join without it.
void JoinBrokenWord(TextRunOp& before, const ComposedParagraph& paragraph, size_t beforeLine, TextRunOp& after,
                    size_t afterLine) {
  const std::vector<PlacedWord> head = PlacedWords(paragraph, paragraph.lines[beforeLine]);
  const std::vector<PlacedWord> tail = PlacedWords(paragraph, paragraph.lines[afterLine]);
  if (head.empty() || tail.empty()) return;
  std::u16string whole = head.back().text;
  // A first half already given its written form (a lead-in word) keeps it,
  // without the hyphen a line breaking added.
  for (const ActualTextSpan& span : before.actualTexts) {
    if (span.first != head.back().first || span.end != head.back().end || span.text.empty()) continue;
    whole = span.text;
    if (head.back().hyphenated && whole.ends_with(u'-')) whole.pop_back();
  }
  whole += tail.front().text;
  // A whole that still ends in a hyphen ("----" broken after its first) is
  // kept apart from the word after it, as KeepFinalDash does.
  if (whole.ends_with(u'-')) whole += u' ';
  SetActualText(before, head.back().first, head.back().end, whole);
  SetActualText(after, tail.front().first, tail.front().end, u"");
}

// True when the last word PlacedWords finds on the line ends in U+002D,
// found without making the line's words.
bool LastWordEndsInHyphen(const ComposedParagraph& paragraph, const ComposedLine& line) {
  bool inWord = false;
  for (uint64_t g = std::min<uint64_t>(line.endGlyph, paragraph.glyphs.size()); g-- > line.firstGlyph;) {
    const ComposedGlyph& glyph = paragraph.glyphs[g];
    if (!Shown(paragraph, glyph)) continue;
    if (glyph.isSpace) {
      if (inWord) return false;  // the word shows no characters
      continue;
    }
    inWord = true;
    if (glyph.endsHyphenatedLine) continue;
    const std::u16string_view text = paragraph.Text(glyph);
    for (size_t i = text.size(); i-- > 0;)
      if (!IsInvisibleFormat(text[i])) return text[i] == u'-';
  }
  return false;
}

// A line that ends with a hyphen of the text before a space or the
// paragraph's end ("Dear Sir,--", "said --") would read to extractors as a
// word they should join with the next line's first: its last word carries a
// blank after it, which keeps the two apart.
void KeepFinalDash(TextRunOp& run, const ComposedParagraph& paragraph, size_t lineIndex) {
  const ComposedLine& line = paragraph.lines[lineIndex];
  if (line.hyphenated || EndsInsideWord(paragraph, line) || !LastWordEndsInHyphen(paragraph, line)) return;
  const std::vector<PlacedWord> words = PlacedWords(paragraph, line);
  if (words.empty() || !words.back().text.ends_with(u'-')) return;
  std::u16string text = words.back().text;
  for (const ActualTextSpan& span : run.actualTexts) {
    if (span.first == words.back().first && span.end == words.back().end && !span.text.empty()) text = span.text;
  }
  SetActualText(run, words.back().first, words.back().end, text + u" ");
}

// The runs of one hard line (none for an empty text).
TextRunList LineRuns(const std::string& line, const RunStyle& style) {
  if (style.fontStyle == kStyleMonospace) return StyledTextRuns(line, style);
  const std::string trimmed = text::TrimAsciiSpace(line);
  if (trimmed.empty()) return {};
  return StyledTextRuns(trimmed, style);
}

}  // namespace

void BookPdfWriter::ForeseeParagraph(const std::string& text, const RunStyle& style, double textWidth,
                                     double firstLineIndent, bool justify,
                                     std::vector<PreparedLineRuns>* prepared, bool compose) const {
  if (!paragraphCache) return;
  // The options PlaceParagraph's optionsFor gives a paragraph without a left
  // indent, a drop cap or a lead-in.
  const bool centred = style.alignment == kAlignCentred;
  const bool rightAligned = !centred && style.alignment == kAlignRight;
  const bool justified = justify || style.alignment == kAlignJustified;
  const bool monospace = style.fontStyle == kStyleMonospace;
  const double firstIndent = centred || rightAligned ? 0 : std::max(firstLineIndent, 0.0);
  const std::vector<std::string> hardLines = text::SplitLines(text);
  for (size_t h = 0; h < hardLines.size(); ++h) {
    TextRunList made = LineRuns(hardLines[h], style);
    const TextRunList& runs = prepared ? prepared->emplace_back(PreparedLineRuns{hardLines[h], style, std::move(made)}).runs
                                       : made;
    if (runs.runs.empty() || !compose) continue;
    ComposeOptions o;
    if (centred) {
      o.measure = textWidth;
      o.alignment = kAlignCentred;
    } else {
      o.measure = textWidth;
      o.alignment = rightAligned ? kAlignRight : justified && !monospace ? kAlignJustified : kAlignLeft;
      o.firstLineIndent = h == 0 ? firstIndent : 0;
    }
    if (monospace) {
      o.greedyBreaking = true;
      o.collapseSpaces = false;
    }
    o.hyphenate = setup.hyphenate && !centred && !rightAligned;
    std::shared_ptr<const ComposedParagraph> composed = paragraphCache->Find(fontSet, *shapingCache, runs.runs, o);
    if (prepared) {
      prepared->back().optionsKey = MakeParagraphCacheKey({}, o);
      prepared->back().composed = std::move(composed);
    }
  }
}

void BookPdfWriter::PlaceParagraph(const std::string& textIn, const RunStyle& style, double leftIndent,
                                   double spaceBefore, double spaceAfter, bool centredFlag, const std::string& label,
                                   double labelX, double labelScale, double firstLineIndent,
                                   const std::optional<DropCapSpec>& dropCap, bool justify, bool codeBlock,
                                   bool noHyphenation, bool leadIn, double leadInTracking, uint64_t leadInWords) {
  if (pages.empty()) NewPage();
  const double keepStart = keepGroup ? keepGroup->cursorY : cursorY;
  cursorY -= spaceBefore;

  const bool centred = centredFlag || style.alignment == kAlignCentred;
  const bool rightAligned = !centred && style.alignment == kAlignRight;
  const bool justified = justify || style.alignment == kAlignJustified;
  const bool monospace = style.fontStyle == kStyleMonospace;
  const double size = style.size;
  const double lineHeight = std::max(setup.leading, 1.0) * size;
  const double textWidth = std::max(pageWidth - marginLeft - marginRight, 72.0);
  const double indent = std::max(leftIndent, 0.0);
  const double firstIndent = centred || rightAligned ? 0 : std::max(firstLineIndent, 0.0);
  const double bodyCapHeight = CapHeightRatio(*this, style.fontStyle) * size;
  std::string text = textIn;

  // Picture drop cap.
  int32_t capLines = 0;
  double capIndent = 0;
  std::vector<double> capLineIndents;
  const bool pictureCap = dropCap && dropCap->letter == 0 && !centred && !rightAligned &&
                          !dropCap->pictureBytes.empty() && dropCap->pixelWidth > 0 && dropCap->pixelHeight > 0 &&
                          dropCap->width > 0 && dropCap->height > 0;
  if (pictureCap) {
    capLines = std::min(int32_t(std::ceil(dropCap->height / lineHeight - 1e-9)), 3);
    if (capLines < 2) capLines = 1;
    capIndent = dropCap->width + dropCap->gap;
    if (textBottomY > cursorY - std::max(capLines * lineHeight, dropCap->height)) NewPage();
  }

  // Glyph drop cap.
  bool glyphCap = false;
  const FontFace* capFace = nullptr;
  uint16_t capGlyph = 0;
  DropCapLayout capLayout;
  if (dropCap && dropCap->letter != 0) {
    if (!centred && !rightAligned) {
      const FontFace& paragraphFace = fontSet->Face(StyleSlot(style.fontStyle));
      std::shared_ptr<const FontFace> shared = dropCap->face;
      capFace = shared ? shared.get() : &paragraphFace;
      uint8_t kind = dropCap->kind;
      capGlyph = capFace->GlyphIndex(dropCap->letter);
      if (capGlyph == 0 && capFace != &paragraphFace) {
        capFace = &paragraphFace;
        kind = kDropCapPlain;
        capGlyph = capFace->GlyphIndex(dropCap->letter);
      }
      const FaceMetrics& pm = paragraphFace.Metrics();
      const double bodyAscent = pm.ascent > 0 && pm.unitsPerEm > 0 ? double(pm.ascent) * size / pm.unitsPerEm : 0.9 * size;
      GlyphInfo info;
      const auto layoutHere = [&] {
        double gutter = 0;
        const size_t n = pages.size();
        if (setup.binding != kBindingSingleSided && n % 2 == 1)
          gutter = n <= 150 ? 27 : n <= 300 ? 36 : n <= 500 ? 45 : n <= 700 ? 54 : 63;
        const DropCapLineMetrics metrics{lineHeight, bodyCapHeight, bodyAscent, std::max(marginLeft - gutter, 0.0)};
        return ComputeDropCapLayout(kind, info, metrics);
      };
      if (capGlyph != 0) {
        info = MakeGlyphInfo(*capFace, capGlyph);
        capLayout = layoutHere();
        if (capLayout.noGlyph && capFace != &paragraphFace) {
          capFace = &paragraphFace;
          kind = kDropCapPlain;
          capGlyph = capFace->GlyphIndex(dropCap->letter);
          if (capGlyph != 0) {
            info = MakeGlyphInfo(*capFace, capGlyph);
            capLayout = layoutHere();
          }
        }
      }
      glyphCap = capGlyph != 0 && !capLayout.noGlyph;
      if (glyphCap) {
        // A display face outside the font set must outlive the pages.
        if (capFace == shared.get() &&
            std::none_of(extraFaces.begin(), extraFaces.end(), [&](const auto& f) { return f.get() == capFace; }))
          extraFaces.push_back(shared);
        const auto apply = [&] {
          capLines = capLayout.lineCount;
          capIndent = capLayout.textIndent;
          capLineIndents = capLayout.lineIndents;
        };
        apply();
        const double capDrop =
            capLayout.capDepth - info.yMin * capLayout.capSize / info.unitsPerEm - bodyCapHeight;
        cursorY -= capLayout.rise;
        if (textBottomY > cursorY - std::max(capLines * lineHeight, capDrop)) {
          NewPage();
          capLayout = layoutHere();
          apply();
          cursorY -= capLayout.rise;
        }
      }
    }
    if (!glyphCap) text = EncodeUtf8(EncodeUtf16(dropCap->letter)) + text;
  }

  const std::vector<std::string> hardLines = text::SplitLines(text);
  size_t placed = 0;  // i: lines placed so far
  const auto optionsFor = [&](size_t hardLine) {
    ComposeOptions o;
    if (centred) {
      o.measure = textWidth;
      o.alignment = kAlignCentred;
    } else {
      o.measure = textWidth - indent;
      o.alignment = rightAligned ? kAlignRight : justified && !monospace ? kAlignJustified : kAlignLeft;
      o.firstLineIndent = hardLine == 0 ? firstIndent : 0;
      o.shapedLineCount = std::max(capLines - int32_t(placed), 0);
      o.shapedLineIndent = capIndent;
      if (placed < capLineIndents.size()) o.perLineIndents.assign(capLineIndents.begin() + long(placed), capLineIndents.end());
    }
    if (monospace) {
      o.greedyBreaking = true;
      o.collapseSpaces = false;
    }
    o.hyphenate = setup.hyphenate && !noHyphenation && !centred && !rightAligned;
    return o;
  };

  std::vector<TextRunList> runsOf;
  runsOf.reserve(hardLines.size());
  // The compositions made ahead with those runs, and their options' key.
  std::vector<std::shared_ptr<const ComposedParagraph>> foreseen(hardLines.size());
  std::vector<std::string> foreseenOptions(hardLines.size());
  for (const std::string& line : hardLines) {
    const auto found = std::find_if(preparedRuns.begin(), preparedRuns.end(), [&](const PreparedLineRuns& p) {
      return p.style == style && p.line == line && !p.line.empty();
    });
    if (found != preparedRuns.end()) {
      foreseen[runsOf.size()] = std::move(found->composed);
      foreseenOptions[runsOf.size()] = std::move(found->optionsKey);
      runsOf.push_back(std::move(found->runs));
      found->line.clear();  // taken
    } else {
      runsOf.push_back(LineRuns(line, style));
    }
  }
  // The first line with text as written, before small capitals change it:
  // the drop cap and lead-in show it in pieces. Only they need it.
  const bool leadInAllowed = leadIn && !centred && !rightAligned && !monospace;
  std::u16string openingText;
  const auto firstWithText = std::find_if(runsOf.begin(), runsOf.end(),
                                          [](const TextRunList& runs) { return !runs.runs.empty(); });
  if ((glyphCap || pictureCap || leadInAllowed) && firstWithText != runsOf.end())
    for (const TextRun& run : firstWithText->runs) openingText += run.text;

  // Lead-in: the opening words of the first line with text, in small capitals.
  std::vector<uint64_t> leadInOption(hardLines.size(), 0);
  bool leadInSet = false;
  size_t spacedWords = 0;  // the lead-in's words, when letter-spaced
  if (leadInAllowed) {
    for (size_t h = 0; h < hardLines.size(); ++h) {
      if (runsOf[h].runs.empty()) continue;
      const ComposeOptions o = optionsFor(h);
      const uint64_t fit = CountLeadInWordsThatFit(runsOf[h].runs, o, *fontSet, leadInTracking, 0.7, shapingCache.get());
      const uint64_t covered = leadInWords > 0 && leadInWords < fit ? leadInWords : fit;
      if (covered >= 1) {
        std::vector<size_t> map;
        TextRunList small;
        small.runs = ApplySmallCapsToLeadWords(runsOf[h].runs, covered, leadInTracking, 0.7, map);
        for (size_t source : map)
          small.strikeThrough.push_back(source < runsOf[h].strikeThrough.size() && runsOf[h].strikeThrough[source]);
        runsOf[h] = std::move(small);
        foreseen[h].reset();
        leadInSet = true;
        if (leadInTracking > 0) spacedWords = covered;
        if (leadInWords == 0) leadInOption[h] = covered;
      }
      break;
    }
  }
  const auto composeHardLine = [&](size_t h) {
    ComposeOptions o = optionsFor(h);
    o.leadInWords = leadInOption[h];
    // The composition made ahead is the one the cache would give for the
    // same runs and options; taking it spares making and hashing the key.
    if (foreseen[h] && foreseenOptions[h] == MakeParagraphCacheKey({}, o)) {
      AddMissing(*foreseen[h]);
      return foreseen[h];
    }
    return Compose(runsOf[h].runs, o);
  };

  // Code blocks stay together, or break with three lines at each side.
  const bool codeKeeping = codeBlock && setup.keepCodeTogether;
  std::vector<std::shared_ptr<const ComposedParagraph>> precomposed(hardLines.size());
  std::vector<size_t> codeBreaks;
  if (codeKeeping) {
    size_t count = 0;
    for (size_t h = 0; h < hardLines.size(); ++h) {
      if (runsOf[h].runs.empty()) {
        ++count;
        continue;
      }
      precomposed[h] = composeHardLine(h);
      count += CountedLines(*precomposed[h]).size();
    }
    const double textTop = pageHeight - setup.topMargin;
    const double textHeight = std::max(textTop - setup.bottomMargin, 72.0);
    size_t perPage = LinesThatFit(textTop, textTop - textHeight, lineHeight, count);
    const size_t here = LinesThatFit(cursorY, textBottomY, lineHeight, count);
    if (here < count) {
      perPage = std::max<size_t>(perPage, 1);
      if (LastPageHasContent() && perPage >= count && textHeight * 0.25 >= keepStart - textBottomY)
        codeBreaks = {0};
      else
        codeBreaks = SplitLinesOverPages(count, here, perPage, LastPageHasContent(), 3, 3);
    }
  }

  bool firstPlaced = true;
  size_t position = 0;  // running line position over the whole paragraph
  struct PlacedLine {
    size_t page = 0;
    std::optional<size_t> op;  // its text run on that page
  } previousLine;
  for (size_t h = 0; h < hardLines.size(); ++h) {
    if (runsOf[h].runs.empty()) {
      if (codeKeeping && Contains(codeBreaks, position)) NewPage();
      else if (textBottomY > cursorY - lineHeight) NewPage();
      cursorY -= lineHeight;
      ++position;
      continue;
    }
    const std::shared_ptr<const ComposedParagraph> composed = precomposed[h] ? precomposed[h] : composeHardLine(h);
    const std::vector<size_t> counted = CountedLines(*composed);
    const TextRunList& runs = runsOf[h];
    // Most paragraphs strike nothing through; their lines' segments need no look.
    const std::vector<bool>& struck = runs.strikeThrough;
    const bool anyStruck = std::find(struck.begin(), struck.end(), true) != struck.end();
    std::vector<size_t> breaks;
    if (setup.keepLinesTogether && !codeKeeping) {
      const double textTop = pageHeight - setup.topMargin;
      const double textHeight = std::max(textTop - setup.bottomMargin, 72.0);
      const size_t perPage = LinesThatFit(textTop, textTop - textHeight, lineHeight, counted.size());
      const size_t here = LinesThatFit(cursorY, textBottomY, lineHeight, counted.size());
      const size_t minFirst = size_t(std::max<int32_t>(2, optionsFor(h).shapedLineCount));
      breaks = SplitLinesOverPages(counted.size(), here, std::max<size_t>(perPage, 1), LastPageHasContent(), minFirst, 2);
    }
    for (size_t j = 0; j < counted.size(); ++j, ++position) {
      if (Contains(breaks, j) || (codeKeeping && Contains(codeBreaks, position)) || textBottomY > cursorY - lineHeight)
        NewPage();
      const double lineX = centred ? marginLeft : marginLeft + indent;
      const size_t page = pages.size() - 1;
      const size_t capOp = pages[page].ops.size();
      if (firstPlaced && glyphCap)
        PlaceGlyph(page, *capFace, capGlyph, dropCap->letter, capLayout.capSize, lineX + capLayout.offsetX,
                   cursorY + bodyCapHeight - capLayout.capDepth);
      const size_t lineOp = pages[page].ops.size();
      PlaceGlyphRuns(page, *composed, counted[j], lineX, cursorY);
      TextRunOp* lineRun = lineOp < pages[page].ops.size() ? std::get_if<TextRunOp>(&pages[page].ops[lineOp]) : nullptr;
      if (firstPlaced && (glyphCap || pictureCap || leadInSet)) {
        // The drop cap's letter begins the first word, unless it is a word
        // of its own ("I", "A"), which a glyph cap then reads as itself.
        const uint32_t letter = glyphCap ? dropCap->letter : pictureCap ? dropCap->pictureLetter : 0;
        const bool ownWord = textIn.empty() || textIn.front() == ' ' || textIn.front() == '\t';
        std::u16string capText = letter ? EncodeUtf16(letter) : std::u16string();
        if (ownWord) capText = pictureCap && letter ? capText + u" " : std::u16string();
        const bool marked = MarkOpeningWords(lineRun, *composed, counted[j], openingText, capText, spacedWords);
        if (glyphCap && !ownWord && marked && capOp < lineOp) {
          if (auto* cap = std::get_if<TextRunOp>(&pages[page].ops[capOp])) cap->actualTexts = {{0, 1, u""}};
        }
      }
      // A word broken at the end of the line before reads whole there: one
      // broken at the foot of a page, or after a hyphen of its own.
      if (lineRun && j > 0 && previousLine.op) {
        const ComposedLine& above = composed->lines[counted[j - 1]];
        if ((above.hyphenated && previousLine.page != page) || EndsInsideWord(*composed, above)) {
          if (auto* before = std::get_if<TextRunOp>(&pages[previousLine.page].ops[*previousLine.op]))
            JoinBrokenWord(*before, *composed, counted[j - 1], *lineRun, counted[j]);
        }
      }
      if (lineRun) KeepFinalDash(*lineRun, *composed, counted[j]);
      previousLine = {page, lineRun ? std::optional<size_t>(lineOp) : std::nullopt};

      if (anyStruck) {
        for (const LineRunSegment& segment : composed->lines[counted[j]].segments) {
          if (segment.allSpace || segment.runIndex >= struck.size() || !struck[segment.runIndex]) continue;
          const double y = cursorY + 0.33 * size;
          AddRuleOp(page, lineX + segment.x, y, lineX + segment.x + segment.width, y,
                    std::max(0.05 * runs.runs[segment.runIndex].size, 0.6));
        }
      }
      if (firstPlaced && pictureCap) {
        images.push_back({dropCap->pictureBytes, dropCap->pixelWidth, dropCap->pixelHeight});
        const uint32_t number = uint32_t(images.size());
        pages[page].imageNumbers.push_back(number);
        pages[page].ops.push_back(PictureOp{number, marginLeft + indent, cursorY + bodyCapHeight - dropCap->height,
                                            dropCap->width, dropCap->height});
      }
      if (firstPlaced && !label.empty() && !centred && !rightAligned) {
        const double labelSize = std::max(labelScale, 0.1) * size;
        RunStyle labelStyle = style;
        labelStyle.size = labelSize;
        const ComposedParagraph composedLabel = ComposeLine(label, labelStyle);
        if (!composedLabel.lines.empty()) {
          const size_t spansBefore = textSpans.size();
          PlaceGlyphRuns(page, composedLabel, 0, marginLeft + labelX,
                         labelScale > 1 ? cursorY - (labelSize - size) * 0.5 : cursorY);
          for (size_t s = spansBefore; s < textSpans.size(); ++s) textSpans[s].label = true;
        }
      }
      firstPlaced = false;
      cursorY -= lineHeight;
      ++placed;
    }
  }
  if ((glyphCap || pictureCap) && !firstPlaced && placed < size_t(capLines))
    cursorY -= double(size_t(capLines) - placed) * lineHeight;
  cursorY -= spaceAfter;
}

}  // namespace typeset
