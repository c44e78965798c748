// The DOCX document model and its body part.
#include "formats/DocxDocument.h"

#include <algorithm>

#include "formats/detail/DocxLimits.h"
#include "formats/detail/ExportXml.h"
#include "text/ExportText.h"
#include "text/InlineMarkup.h"

namespace formats {
namespace {

using detail::Decimal;
using detail::kMostHalfPoints;
using detail::kMostTwips;
using detail::RoundWithin;

// The family's first-line indent, grouping switch and group gap (twips).
struct DocxFamily {
  // Written only when a body paragraph follows another body paragraph; BuildDocumentXml multiplies
  // it by the paragraph scale first.
  int32_t firstLineIndent;
  bool grouping;
  // Space put above the first and below the last paragraph of a run of indented ones; used only
  // when `grouping` is set.
  int32_t groupGap;
};
// Family 1 separates paragraphs without indents or group gaps; every other number gets a 360 twip
// (18 pt) indent and 120 twip (6 pt) gaps.
DocxFamily FamilyOf(int styleFamily) {
  if (styleFamily == 1) return {0, false, 0};
  return {360, true, 120};
}

// A normal paragraph that may take a first-line indent. Text without a word character, such as the
// lone blank of a hidden scene break, does not count, so the paragraph after it starts flush.
bool IsPlainBody(const DocxItem& item) {
  const auto& p = item.paragraph;
  return item.kind == DocxItemKind::kParagraph && p.kind == kDocxNormal && p.leftIndent == 0 && !p.noFirstLineIndent &&
         text::HasWordCharacter(p.text);
}
// A normal paragraph set in from the left. It never takes a first-line indent itself, but it
// counts as body text for the paragraph after it.
bool IsIndentedBody(const DocxItem& item) {
  const auto& p = item.paragraph;
  return item.kind == DocxItemKind::kParagraph && p.kind == kDocxNormal && p.leftIndent > 0 &&
         text::HasWordCharacter(p.text);
}

// The character styles of one inline run. They are combined with those of the paragraph, so a run
// can add bold or italic but cannot turn off what the paragraph sets.
struct RunSwitches {
  bool bold = false, italic = false, code = false, strike = false, smallCaps = false;
};

// Returns the complete w:rPr element, or an empty string when nothing differs from the paragraph
// style. `bodyHalfPoints` matters only for code, whose size is derived from it.
std::string BuildRunProperties(const DocxParagraph& p, int32_t bodyHalfPoints, const RunSwitches& s) {
  std::string r;
  if (p.bold || s.bold) r += "<w:b/>";
  if (p.italic || s.italic) r += "<w:i/>";
  if (s.smallCaps) r += "<w:smallCaps/>";
  if (s.strike) r += "<w:strike/>";
  const bool code = p.kind == kDocxCodeBlock || s.code;
  if (code) {
    // Code is set at nine tenths of the body size but not below 16 half-points (8 pt): a body of
    // 24 gives 21.6 before rounding, and a body of 16 would give 14.4 and is held at 16.
    r += "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>" +
         detail::SizeXml(RoundWithin(bodyHalfPoints * 0.9, 16, kMostHalfPoints)) + "<w:color w:val=\"333333\"/>";
  }
  // The extra letter spacing belongs to the small-caps lead-in alone; the rest of the paragraph
  // keeps its normal spacing.
  if (s.smallCaps && p.leadInSpacing != 0) r += "<w:spacing w:val=\"" + Decimal(p.leadInSpacing) + "\"/>";
  // Code has already written its size above, so an explicit size is skipped there; otherwise the
  // run would carry two sizes.
  if (p.fontSize > 0 && !code) r += detail::SizeXml(p.fontSize);
  return r.empty() ? r : "<w:rPr>" + r + "</w:rPr>";
}

// A piece of a paragraph's text and the run properties of its style.
struct StyledPiece {
  // A view, not a copy: the paragraph or the parsed runs it points into must live until the pieces
  // are written.
  std::string_view text;
  std::string properties;
};

// A paragraph's pieces as runs, with breaks between its lines. A line with
// nothing on it is written as one blank; where a piece's line is empty but
// another piece's text stands on that line (a break before or after an
// emphasised word), nothing is written for it, so that the line starts and
// ends with its text and not with a blank.
void WriteStyledPieces(std::string& out, const std::vector<StyledPiece>& pieces) {
  // Whether the next piece puts text on the line this one ends with: it does
  // not start with a line break (a piece that follows another is never empty).
  const auto textFollows = [&](size_t index) {
    return index + 1 < pieces.size() && pieces[index + 1].text.find_first_of("\r\n") != 0;
  };
  // Kept across pieces, not reset for each one, because a line can begin in one piece and go on in
  // the next.
  bool lineHasText = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto lines = text::SplitLines(pieces[i].text);
    for (size_t j = 0; j < lines.size(); ++j) {
      if (j) {
        out += "<w:r><w:br/></w:r>";
        lineHasText = false;
      }
      // Lines "a", "", "" followed by a piece "b" give: a, break, one blank, break, then nothing
      // for the last empty line because b stands on it. Without the `textFollows` test that line
      // would start with a stray blank.
      if (lines[j].empty() && (lineHasText || (j + 1 == lines.size() && textFollows(i)))) continue;
      // Without xml:space="preserve" a reader may drop blanks at the ends of a run, and words on
      // either side of a style change would run together.
      out += "<w:r>" + pieces[i].properties + "<w:t xml:space=\"preserve\">";
      if (lines[j].empty()) out += ' ';
      else detail::AppendXmlText(out, lines[j]);
      out += "</w:t></w:r>";
      lineHasText = true;
    }
  }
}

// Turns the paragraph's text into styled pieces. Also used for table cells, which have no DocxItem
// of their own, so it writes runs only and leaves the enclosing w:p to the caller.
void WriteParagraphRuns(std::string& out, const DocxParagraph& p, int32_t bodyHalfPoints) {
  // Code skips the inline markup parser, so characters that would mean emphasis elsewhere stay in
  // the text as typed.
  if (p.kind == kDocxCodeBlock) {
    WriteStyledPieces(out, {{p.text, BuildRunProperties(p, bodyHalfPoints, {})}});
    return;
  }
  const auto runs = text::ParseInlineMarkup(p.text);
  std::vector<StyledPiece> pieces;
  size_t cut = 0;
  // The lead-in is measured on the joined text without markup, since its words may cross several
  // runs. `cut` is a byte offset into that joined text; 0 means no small caps.
  if (p.leadInWords > 0) {
    std::string joined;
    for (const auto& run : runs) joined += run.text;
    cut = text::LeadInLength(joined, p.leadInWords);
  }
  size_t start = 0;
  for (const auto& run : runs) {
    const std::string_view runText = run.text;
    const size_t end = start + runText.size();
    RunSwitches s{run.bold, run.italic, run.code, run.strike, false};
    // The lead-in ends inside this run, so the run is split in two. With runs "The " and "old man"
    // and a cut at 7, the second run covers 4 to 11 and becomes "old" in small caps and " man"
    // without. Both comparisons are strict so that neither half is empty, which WriteStyledPieces
    // relies on.
    if (start < cut && cut < end) {
      s.smallCaps = true;
      pieces.push_back({runText.substr(0, cut - start), BuildRunProperties(p, bodyHalfPoints, s)});
      s.smallCaps = false;
      pieces.push_back({runText.substr(cut - start), BuildRunProperties(p, bodyHalfPoints, s)});
    } else {
      s.smallCaps = start < cut;
      pieces.push_back({runText, BuildRunProperties(p, bodyHalfPoints, s)});
    }
    start = end;
  }
  // A paragraph that yields no runs still gets one blank, so that it carries the run properties.
  if (pieces.empty()) pieces.push_back({" ", BuildRunProperties(p, bodyHalfPoints, {})});
  WriteStyledPieces(out, pieces);
}

// Writes one w:p. All measures are twips; a negative `before` or `after` leaves that spacing to
// the paragraph style, while 0 is written and overrides it. A positive `ruleWidth` makes the
// paragraph a horizontal rule: an empty paragraph with a bottom border, whose text is not written.
void WriteDocxParagraph(std::string& out, const DocxParagraph& p, int32_t bodyHalfPoints, int32_t textWidth,
                        int32_t firstLine, int32_t before, int32_t after) {
  const bool rule = p.ruleWidth > 0;
  // `ruleWidth` is a fraction of the text width, capped at 1, and the rest is shared equally by
  // both sides. A width of 0.25 in 9360 twips indents 3510 on each side and leaves a rule of 2340.
  const int32_t ruleIndent =
      rule ? RoundWithin((1 - std::min(p.ruleWidth, 1.0)) * 0.5 * textWidth, 0, kMostTwips) : 0;
  out += "<w:p><w:pPr><w:pStyle w:val=\"" + DocxStyleId(p.kind) + "\"/>";
  if (p.keepWithNext) out += "<w:keepNext/>";
  // Border widths are in eighths of a point, hence the factor 8: a thickness of 0.5 pt becomes 4.
  if (rule)
    out += "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"" +
           Decimal(RoundWithin(p.ruleThickness * 8, detail::kLeastBorderEighths, detail::kMostBorderEighths)) +
           "\" w:space=\"0\" w:color=\"auto\"/></w:pBdr>";
  // A rule writes both spacings even when they are unset, as 0, so that the style's own spacing
  // does not move it.
  if (before >= 0 || after >= 0 || rule) {
    out += "<w:spacing";
    if (before >= 0 || rule) out += " w:before=\"" + Decimal(std::max(0, before)) + "\"";
    if (after >= 0 || rule) {
      out += " w:after=\"" + Decimal(std::max(0, after)) + "\"";
      // An exact line height of 20 twips (1 pt) keeps the empty paragraph from taking up a full
      // line of text.
      if (rule) out += " w:line=\"20\" w:lineRule=\"exact\"";
    }
    out += "/>";
  }
  if (p.leftIndent > 0 || ruleIndent > 0 || firstLine > 0) {
    out += "<w:ind";
    // For a rule the centring indents replace the paragraph's own left indent.
    if (rule) out += " w:left=\"" + Decimal(ruleIndent) + "\" w:right=\"" + Decimal(ruleIndent) + "\"";
    else if (p.leftIndent > 0) out += " w:left=\"" + Decimal(p.leftIndent) + "\"";
    if (firstLine > 0) out += " w:firstLine=\"" + Decimal(firstLine) + "\"";
    out += "/>";
  }
  if (!p.alignment.empty()) out += "<w:jc w:val=\"" + detail::XmlText(p.alignment) + "\"/>";
  // The paragraph mark has a size even without text; 2 half-points make it as small as the line.
  if (rule) out += "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr>";
  out += "</w:pPr>";
  if (!rule) WriteParagraphRuns(out, p, bodyHalfPoints);
  out += "</w:p>";
}

// Writes the picture in a paragraph of its own, as wide as the text whatever its pixel size. `n`
// must be unique in the document, and the package must hold a relationship "rIdImg" + n that leads
// to the image.
void WriteInlineImage(std::string& out, long long n, int32_t width, int32_t height, int32_t textWidth) {
  // One twip is 635 EMU. A text width of 9360 twips gives 5943600 EMU, and an 800 x 600 picture
  // then gets a height of 4457700. The arithmetic is 64-bit because the product of height and
  // width exceeds 32 bits. A picture without a usable width becomes a square.
  int64_t cx = static_cast<int64_t>(textWidth) * 635;
  int64_t cy = width <= 0 ? cx : static_cast<int64_t>(height) * cx / width;
  if (cy > detail::kMostEmu) {
    // A picture too tall for the largest extent keeps its shape at that height.
    cx = static_cast<int64_t>(double(cx) * double(detail::kMostEmu) / double(cy));
    cy = detail::kMostEmu;
  }
  const std::string name = "Image" + Decimal(n), sx = Decimal(cx), sy = Decimal(cy);
  out += "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + sx +
         "\" cy=\"" + sy + "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"" + Decimal(n) +
         "\" name=\"" + name + "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/>"
         "</wp:cNvGraphicFramePr><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"" + name + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" +
         Decimal(n) + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"" + sx + "\" cy=\"" + sy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
         "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

void WriteDocxTable(std::string& out, const DocxItem& table, int32_t bodyHalfPoints, int32_t textWidth) {
  const auto& rows = table.rows;
  if (rows.empty()) return;
  // The indent may take at most half the text width, so the table always keeps at least the other
  // half.
  const int32_t indent = std::clamp(table.tableIndent, 0, textWidth / 2);
  const int32_t width = textWidth - indent;
  out += "<w:tbl><w:tblPr>";
  if (indent > 0)
    out += "<w:tblW w:w=\"" + Decimal(width) + "\" w:type=\"dxa\"/><w:tblInd w:w=\"" + Decimal(indent) +
           "\" w:type=\"dxa\"/>";
  else
    out += "<w:tblW w:w=\"5000\" w:type=\"pct\"/>";
  out += "<w:tblCellMar><w:left w:w=\"110\" w:type=\"dxa\"/><w:right w:w=\"110\" w:type=\"dxa\"/></w:tblCellMar>"
         "<w:tblBorders>";
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    out += std::string("<w:") + side + " w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"auto\"/>";
  out += "</w:tblBorders></w:tblPr>";
  // The widest row sets the column count, and shorter rows are filled up with empty cells.
  // Starting at 1 avoids a division by zero below when every row is empty.
  size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  // The grid is required of every table; equal columns over the text width.
  out += "<w:tblGrid>";
  const std::string column = Decimal(std::max<int64_t>(1, width / static_cast<int64_t>(columns)));
  for (size_t c = 0; c < columns; ++c) out += "<w:gridCol w:w=\"" + column + "\"/>";
  out += "</w:tblGrid>";
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool header = r == 0 && table.headerRow;
    // A header row repeats at the top of every page the table runs onto.
    out += header ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
    // One paragraph serves the whole row; only its text changes from cell to cell. Header cells
    // get their bold through it.
    DocxParagraph cell;
    cell.bold = header;
    for (size_t c = 0; c < columns; ++c) {
      out += "<w:tc><w:tcPr><w:tcW w:type=\"auto\" w:w=\"0\"/><w:tcMar><w:left w:w=\"110\" w:type=\"dxa\"/>"
             "<w:right w:w=\"110\" w:type=\"dxa\"/></w:tcMar></w:tcPr><w:p>";
      if (header) out += "<w:pPr><w:spacing w:before=\"30\" w:after=\"30\"/></w:pPr>";
      cell.text = c < rows[r].size() ? text::TableCellLines(rows[r][c]) : std::string();
      WriteParagraphRuns(out, cell, bodyHalfPoints);
      out += "</w:p></w:tc>";
    }
    out += "</w:tr>";
  }
  out += "</w:tbl>";
}

}  // namespace

// The order of the names must match the numbering of the paragraph kinds, and the bound 16 must
// grow with the list. An unknown kind falls back to "Normal".
std::string DocxStyleId(int kind) {
  static const char* const ids[] = {"Normal",   "Title",    "Subtitle", "Heading1",  "Heading2",   "Heading3",
                                    "Heading4", "Heading5", "Heading6", "Quote",     "CodeBlock",  "TOCHeading",
                                    "TOCEntry", "ChapterNumber", "ChapterTitle", "ChapterSubtitle"};
  return kind >= 0 && kind < 16 ? ids[kind] : "Normal";
}

// Converts a role measured in points into Word's units: sizes in half-points (11.5 pt gives 23),
// spacing in twips, 20 to the point. `spaceBefore` is passed separately because the caller does
// not always use the role's own.
DocxRunStyle MakeDocxRunStyle(const typeset::TextRole& role, double spaceBefore) {
  DocxRunStyle s;
  s.size = RoundWithin(role.size * 2, 1, kMostHalfPoints);
  s.bold = role.bold;
  if (role.italic) s.italic = true;
  s.smallCaps = role.textCase == 1;
  s.caps = role.textCase == 2;
  // Tracking is a fraction of the type size: 0.05 at 20 pt is 1 pt, or 20 twips. It may be
  // negative to tighten the letters.
  s.spacing = RoundWithin(role.tracking * role.size * 20, -kMostTwips, kMostTwips);
  s.alignment = role.alignment == typeset::kTextCentre ? "center" : role.alignment == typeset::kTextRight ? "right" : "left";
  s.spaceBefore = RoundWithin(spaceBefore * 20, 0, kMostTwips);
  s.spaceAfter = RoundWithin(role.spaceAfter * 20, 0, kMostTwips);
  return s;
}

DocxChapterStyles DocxChapterStyles::FromBookStyle(const typeset::ChapterOpeningStyle& o) {
  DocxChapterStyles styles;
  styles.number = MakeDocxRunStyle(o.number, o.number.spaceBefore);
  styles.title = MakeDocxRunStyle(o.title, o.title.spaceBefore);
  // The subtitle style has no space before; AddChapterHeading writes any space a subtitle line
  // needs on the paragraph itself.
  styles.subtitle = MakeDocxRunStyle(o.subtitle, 0);
  return styles;
}

// The body size is held to at least 16 half-points (8 pt).
int32_t DocxDocument::BodyHalfPoints() const { return RoundWithin(bodySize * 2, 16, kMostHalfPoints); }

void DocxDocument::AddParagraph(const DocxParagraph& paragraph) {
  DocxItem item;
  item.paragraph = paragraph;
  items.push_back(std::move(item));
}

void DocxDocument::AddTable(const std::vector<std::vector<std::string>>& rows, bool headerRow, int32_t indent) {
  if (rows.empty()) return;
  DocxItem item;
  item.kind = DocxItemKind::kTable;
  item.rows = rows;
  item.headerRow = headerRow;
  item.tableIndent = indent;
  items.push_back(std::move(item));
}

void DocxDocument::AddPageBreak() {
  // A break before any content would only produce a blank first page.
  if (items.empty()) return;
  DocxItem item;
  item.kind = DocxItemKind::kPageBreak;
  items.push_back(std::move(item));
}

// Takes over the PNG bytes. BuildDocumentXml reads only the pixel size, for the proportions, and
// numbers the images from 1 in item order.
void DocxDocument::AddImage(std::vector<uint8_t> png, int32_t width, int32_t height) {
  DocxItem item;
  item.kind = DocxItemKind::kImage;
  item.bytes = std::move(png);
  item.pixelWidth = width;
  item.pixelHeight = height;
  items.push_back(std::move(item));
}

// Adds one paragraph for each heading line and writes spacing on it only where it differs from the
// chapter style. This holds as long as the document's styles are made from the same FromBookStyle
// values.
void DocxDocument::AddChapterHeading(const typeset::ChapterHeadingRecord& heading,
                                     const typeset::ChapterOpeningStyle& style, bool opensPage) {
  const auto heading_lines = typeset::BuildChapterHeadingLines(heading, style, opensPage);
  const auto& lines = heading_lines.lines;
  const double sinkFraction = heading_lines.sinkFraction;
  if (lines.empty()) return;
  // The sink is a share of the height between the margins. With 12960 twips and a fraction of 0.25
  // it is 3240. The floor of 1440 keeps it usable when the margins nearly fill the page.
  const int32_t textHeight = std::max(1440, page.height - page.top - page.bottom);
  const int32_t sink = RoundWithin(textHeight * sinkFraction, 0, kMostTwips);
  const auto styles = DocxChapterStyles::FromBookStyle(style);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    DocxParagraph p;
    // Stays null for rules and unknown kinds; the -1 used for them below matches no real spacing,
    // so theirs is always written.
    const DocxRunStyle* compared = nullptr;
    switch (line.kind) {
      case typeset::kHeadingNumber: p.kind = kDocxChapterNumber, compared = &styles.number; break;
      case typeset::kHeadingTitle: p.kind = kDocxChapterTitle, compared = &styles.title; break;
      case typeset::kHeadingSubtitle: p.kind = kDocxChapterSubtitle, compared = &styles.subtitle; break;
      case typeset::kHeadingRule:
        p.ruleWidth = line.ruleLength;
        p.ruleThickness = line.ruleThickness;
        p.keepWithNext = true;
        break;
      default: break;
    }
    if (!line.isRule) p.text = line.prefix.empty() ? line.text : line.prefix + "\u2003" + line.text;
    // Only the first line carries the sink: 24 pt before it is 480 twips, and with a sink of 3240
    // it gets 3720. That differs from the style's 480, so it is written on the paragraph.
    const int32_t before =
        std::min(kMostTwips, RoundWithin(line.spaceBefore * 20, 0, kMostTwips) + (i == 0 ? sink : 0));
    const int32_t after = RoundWithin(line.spaceAfter * 20, 0, kMostTwips);
    const int32_t comparedBefore = compared ? compared->spaceBefore : -1;
    const int32_t comparedAfter = compared ? compared->spaceAfter : -1;
    if (line.isRule || before != comparedBefore) p.spaceBefore = before;
    if (line.isRule || after != comparedAfter) p.spaceAfter = after;
    AddParagraph(p);
  }
}

// A visible break is a centred rule or centred text; a hidden one is a paragraph holding a blank.
// None of the three counts as plain body, so the paragraph after a scene break starts without an
// indent.
void DocxDocument::AddSceneBreak(const std::string& text, bool visible, bool asRule, const typeset::BookStyle& style) {
  DocxParagraph p;
  if (visible && asRule) {
    p.noFirstLineIndent = true;
    p.alignment = "center";
    p.ruleWidth = style.sceneRuleLength;
    p.ruleThickness = style.sceneRuleThickness;
    p.spaceBefore = p.spaceAfter = 144;
  } else if (visible) {
    p.noFirstLineIndent = true;
    p.alignment = "center";
    p.text = text;
    // The scale applies to 24 half-points, so 1.5 gives 36 (18 pt). At exactly 1.0 no size is set
    // and the style's size stands.
    if (style.sceneScale != 1.0) p.fontSize = RoundWithin(style.sceneScale * 24, 1, kMostHalfPoints);
  } else {
    p.text = " ";
  }
  AddParagraph(p);
}

// Writes the whole body part in item order, deciding indents and group gaps from each paragraph's
// neighbours. The ids "rIdImg" + n and "rIdFtr1" used here must exist in the part's relationships.
std::string BuildDocumentXml(std::span<const DocxItem> items, int32_t bodyHalfPoints, int styleFamily,
                             double paragraphScale, const DocxPage& page) {
  std::string out;
  out.reserve(items.size() * 200 + 2048);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
         "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
         "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
         "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
         "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
         "xmlns:wpi=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\" "
         "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\" "
         "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
         "mc:Ignorable=\"w14 w15 wp14\"><w:body>";
  const DocxFamily family = FamilyOf(styleFamily);
  const int32_t textWidth = std::max(1440, page.width - page.right - page.left);
  const int32_t firstLineIndent = paragraphScale == 1.0
                                      ? family.firstLineIndent
                                      : RoundWithin(family.firstLineIndent * paragraphScale, 0, kMostTwips);
  // Both describe the item just written. They start false, so the first paragraph of the document
  // is not indented.
  bool prevBody = false, prevIndented = false;
  long long pictureNumber = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const DocxItem& item = items[i];
    switch (item.kind) {
      case DocxItemKind::kPageBreak: out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"; break;
      case DocxItemKind::kTable: WriteDocxTable(out, item, bodyHalfPoints, textWidth); break;
      case DocxItemKind::kImage:
        WriteInlineImage(out, ++pictureNumber, item.pixelWidth, item.pixelHeight, textWidth);
        break;
      case DocxItemKind::kParagraph: {
        const bool plain = IsPlainBody(item), indented = IsIndentedBody(item);
        // The first body paragraph after a heading, table, picture or page break stays flush; only
        // those that follow body text are indented.
        const int32_t firstLine = plain && prevBody ? firstLineIndent : 0;
        int32_t before = item.paragraph.spaceBefore, after = item.paragraph.spaceAfter;
        // Neighbouring indented paragraphs form a group. Of three in a row, the first gets 120
        // twips above and the last 120 below, while the middle one keeps its own spacing; a single
        // one gets both. The gap replaces the paragraph's own value.
        if (family.grouping && indented) {
          if (!prevIndented) before = family.groupGap;
          if (!(i + 1 < items.size() && IsIndentedBody(items[i + 1]))) after = family.groupGap;
        }
        WriteDocxParagraph(out, item.paragraph, bodyHalfPoints, textWidth, firstLine, before, after);
        prevBody = plain || indented;
        prevIndented = indented;
        // Continues the item loop and so skips the reset below; a plain break would clear the
        // state just stored, and no paragraph would ever be indented.
        continue;
      }
    }
    prevBody = prevIndented = false;
  }
  out += "<w:sectPr>";
  if (page.pageNumbers) out += "<w:footerReference w:type=\"default\" r:id=\"rIdFtr1\"/>";
  out += "<w:pgSz w:w=\"" + Decimal(page.width) + "\" w:h=\"" + Decimal(page.height) + "\"/>";
  out += "<w:pgMar w:top=\"" + Decimal(page.top) + "\" w:right=\"" + Decimal(page.right) + "\" w:bottom=\"" +
         Decimal(page.bottom) + "\" w:left=\"" + Decimal(page.left) + "\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";
  out += "<w:cols w:space=\"720\"/>";
  // Gives the first page a footer of its own. As only a default footer is referenced, that page
  // shows none.
  if (page.pageNumbers && page.firstPageWithoutNumber) out += "<w:titlePg/>";
  out += "<w:docGrid w:linePitch=\"360\"/></w:sectPr></w:body></w:document>";
  return out;
}

}  // namespace formats
