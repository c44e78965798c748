// Styled spans and text runs for the page composer.
#include "typeset/pages/TextRuns.h"

#include "text/InlineMarkup.h"
#include "typeset/FontFace.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/compose/SmallCaps.h"

namespace typeset {
namespace {

bool IsSpaceByte(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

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
  for (size_t start = 0; start < text.size();) {
    const bool space = IsSpaceByte(text[start]);
    size_t end = start + 1;
    while (end < text.size() && IsSpaceByte(text[end]) == space) ++end;
    std::string piece = space && collapse ? std::string(" ") : std::string(text.substr(start, end - start));
    out.push_back({std::move(piece), style, strikeThrough, space});
    start = end;
  }
}

std::vector<StyledSpan> SplitStyledText(std::string_view text, const RunStyle& style) {
  std::vector<StyledSpan> spans;
  spans.reserve(text.size() / 2 + 1);  // a word and a space take three bytes or more
  if (style.fontStyle == kStyleMonospace) {
    SplitSpaceRuns(text, style, false, false, spans);
    return spans;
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
    SplitSpaceRuns(run.text, segment, run.strike, true, spans);
  }
  return spans;
}

void AppendTextRun(TextRunList& list, std::u16string text, const StyledSpan& span) {
  list.runs.push_back(TextRun{std::move(text), FaceSlotOfStyle(span.style), span.style.size,
                              int32_t(list.runs.size()), span.style.tracking});
  list.strikeThrough.push_back(span.strikeThrough && !span.isSpace);
}

TextRunList MakeTextRuns(const std::vector<StyledSpan>& spans) {
  TextRunList list;
  list.runs.reserve(spans.size());
  list.strikeThrough.reserve(spans.size());
  for (const StyledSpan& span : spans) {
    std::u16string text = DecodeUtf8(span.text);
    if (!span.style.smallCaps || span.isSpace) {
      AppendTextRun(list, std::move(text), span);
      continue;
    }
    for (TextRun& run : SplitRunForSmallCaps(text, FaceSlotOfStyle(span.style), span.style.size, span.style.tracking, 0.7)) {
      run.sourceIndex = int32_t(list.runs.size());
      list.runs.push_back(std::move(run));
      list.strikeThrough.push_back(span.strikeThrough && !span.isSpace);
    }
  }
  return list;
}

}  // namespace typeset
