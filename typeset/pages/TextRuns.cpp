// Styled spans and text runs for the page composer.
#include "typeset/pages/TextRuns.h"

#include <algorithm>

#include "text/InlineMarkup.h"
#include "typeset/FontFace.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/compose/SmallCaps.h"

namespace typeset {
namespace {

// Blank or 0x09 to 0x0D; every other byte, a letter's most of all, is told
// apart by the first comparison.
bool IsSpaceByte(char c) { return uint8_t(c) <= ' ' && (c == ' ' || (c >= 0x09 && c <= 0x0D)); }

// Calls piece(text, isSpace) for each maximal stretch of white space or of
// other bytes, in order; with `collapse` a white-space stretch is one blank.
template <class Piece>
void ForEachSpaceRun(std::string_view text, bool collapse, Piece&& piece) {
  for (size_t start = 0; start < text.size();) {
    const bool space = IsSpaceByte(text[start]);
    size_t end = start + 1;
    if (space)
      while (end < text.size() && IsSpaceByte(text[end])) ++end;
    else
      while (end < text.size() && !IsSpaceByte(text[end])) ++end;
    piece(space && collapse ? std::string_view(" ") : text.substr(start, end - start), space);
    start = end;
  }
}

// Calls spans(text, style, strikeThrough, collapse) for each stretch of one
// hard line that SplitSpaceRuns then splits: the inline marks parsed into
// font styles and strike-through (monospace text keeps its marks as typed).
template <class Spans>
void ForEachStyledStretch(std::string_view text, const RunStyle& style, Spans&& spans) {
  if (style.fontStyle == kStyleMonospace) {
    spans(text, style, false, false);
    return;
  }
  const bool styleBold = style.fontStyle == kStyleBold || style.fontStyle == kStyleBoldItalic;
  const bool styleItalic = style.fontStyle == kStyleItalic || style.fontStyle == kStyleBoldItalic;
  for (const text::InlineRun& run : text::ParseInlineMarkup(text)) {
    if (run.text.empty()) continue;
    RunStyle segment = style;
    if (run.code) {
      segment.fontStyle = kStyleMonospace;
    } else {
      const bool bold = styleBold || run.bold;
      const bool italic = styleItalic || run.italic;
      segment.fontStyle = bold && italic ? kStyleBoldItalic : bold ? kStyleBold : italic ? kStyleItalic : kStyleRegular;
    }
    spans(run.text, segment, run.strike, true);
  }
}

// Marks the run just appended as struck through. The flags reach only as far
// as the last struck run, so that the many paragraphs without one carry none.
void MarkLastStruck(TextRunList& list) {
  list.strikeThrough.resize(list.runs.size());
  list.strikeThrough.back() = true;
}

// Appends the run of one span, or the runs a small-capital span is split
// into: capitals at 0.7 of its size and other characters. `faceSlot` is the
// style's, worked out once for the many spans of a style.
void AppendSpanRuns(TextRunList& list, std::string_view utf8, const RunStyle& style, uint8_t faceSlot,
                    bool strikeThrough, bool isSpace) {
  const bool struck = strikeThrough && !isSpace;
  if (!style.smallCaps || isSpace) {
    // Made in place: a book has hundreds of thousands of runs.
    // Most pieces are ASCII, widened as their string is made.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; });
    list.runs.emplace_back(ascii ? std::u16string(utf8.begin(), utf8.end()) : DecodeUtf8(utf8), faceSlot, style.size,
                           int32_t(list.runs.size()), style.tracking);
    if (struck) MarkLastStruck(list);
    return;
  }
  for (TextRun& run : SplitRunForSmallCaps(DecodeUtf8(utf8), faceSlot, style.size, style.tracking, 0.7)) {
    run.sourceIndex = int32_t(list.runs.size());
    list.runs.push_back(std::move(run));
    if (struck) MarkLastStruck(list);
  }
}

}  // namespace

uint8_t FaceSlotOfStyle(const RunStyle& style) {
  if (style.fontStyle == kStyleMonospace) return kMonospace;
  const uint8_t base = style.faceFamily == kFamilyTitle     ? uint8_t(kTitleRegular)
                       : style.faceFamily == kFamilyHeading ? uint8_t(kHeadingRegular)
                                                            : uint8_t(kBodyRegular);
  switch (style.fontStyle) {
    case kStyleBold: return base + 1;
    case kStyleItalic: return base + 2;
    case kStyleBoldItalic: return base + 3;
    default: return base;
  }
}

void SplitSpaceRuns(std::string_view text, const RunStyle& style, bool strikeThrough, bool collapse,
                    std::vector<StyledSpan>& out) {
  ForEachSpaceRun(text, collapse, [&](std::string_view piece, bool space) {
    out.push_back({std::string(piece), style, strikeThrough, space});
  });
}

std::vector<StyledSpan> SplitStyledText(std::string_view text, const RunStyle& style) {
  std::vector<StyledSpan> spans;
  spans.reserve(text.size() / 2 + 1);  // a word and a space take three bytes or more
  ForEachStyledStretch(text, style,
                       [&](std::string_view stretch, const RunStyle& stretchStyle, bool strike, bool collapse) {
                         SplitSpaceRuns(stretch, stretchStyle, strike, collapse, spans);
                       });
  return spans;
}

TextRunList MakeTextRuns(const std::vector<StyledSpan>& spans) {
  TextRunList list;
  list.runs.reserve(spans.size());
  for (const StyledSpan& span : spans)
    AppendSpanRuns(list, span.text, span.style, FaceSlotOfStyle(span.style), span.strikeThrough, span.isSpace);
  return list;
}

TextRunList StyledTextRuns(std::string_view text, const RunStyle& style) {
  // As many runs as the text has stretches of white space and of other bytes,
  // which inline marks change only a little.
  size_t stretches = 0;
  ForEachSpaceRun(text, false, [&](std::string_view, bool) { ++stretches; });
  TextRunList list;
  list.runs.reserve(stretches);
  ForEachStyledStretch(text, style, [&](std::string_view stretch, const RunStyle& stretchStyle, bool strike,
                                        bool collapse) {
    const uint8_t faceSlot = FaceSlotOfStyle(stretchStyle);
    ForEachSpaceRun(stretch, collapse, [&](std::string_view piece, bool space) {
      AppendSpanRuns(list, piece, stretchStyle, faceSlot, strike, space);
    });
  });
  return list;
}

}  // namespace typeset
