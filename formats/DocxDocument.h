// The DOCX writer's in-memory document: page, core-property texts, chapter
// styles and the body items (paragraphs of sixteen kinds, tables, page
// breaks, pictures), and the body part "word/document.xml" built from them.
// Lengths are twips unless said; font sizes half-points; texts UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "typeset/book/ChapterHeadings.h"
#include "typeset/style/BookStyle.h"

namespace formats {

enum DocxParagraphKind : int {
  kDocxNormal = 0, kDocxTitle = 1, kDocxSubtitle = 2,
  kDocxHeading1 = 3, kDocxHeading2 = 4, kDocxHeading3 = 5, kDocxHeading4 = 6, kDocxHeading5 = 7, kDocxHeading6 = 8,
  kDocxQuote = 9, kDocxCodeBlock = 10, kDocxTocHeading = 11, kDocxTocEntry = 12,
  kDocxChapterNumber = 13, kDocxChapterTitle = 14, kDocxChapterSubtitle = 15,
};

// "Normal", "Title", ..., "ChapterSubtitle"; "Normal" for any other value.
std::string DocxStyleId(int kind);

// The left indent of the Quote style: a quotation inside a quotation, and a
// table in a quotation, stand this much further in for each level.
constexpr int32_t kDocxQuoteIndent = 500;

struct DocxParagraph {
  int kind = kDocxNormal;
  std::string text;  // inline Markdown, LF for line breaks
  int32_t leftIndent = 0;
  bool bold = false;
  bool italic = false;
  bool noFirstLineIndent = false;
  std::string alignment;  // "left", "right", "center"; empty: none
  int32_t spaceBefore = -1;  // -1: not set
  int32_t spaceAfter = -1;
  int32_t fontSize = 0;  // half-points; 0: none
  bool keepWithNext = false;
  double ruleWidth = 0;        // above 0: a horizontal rule of this share of the text width
  double ruleThickness = 0.5;  // pt
  int32_t leadInWords = 0;     // above 0: the first words in small capitals
  int32_t leadInSpacing = 0;   // twentieths of a point
};

enum class DocxItemKind { kParagraph = 0, kTable = 1, kPageBreak = 2, kImage = 3 };

struct DocxItem {
  DocxItemKind kind = DocxItemKind::kParagraph;
  DocxParagraph paragraph;
  std::vector<std::vector<std::string>> rows;  // table: cells in inline Markdown
  bool headerRow = true;                       // table: the first row is a header, repeated on every page
  int32_t tableIndent = 0;                     // table: from the left margin
  std::vector<uint8_t> bytes;                  // image: PNG
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
};

struct DocxRunStyle {
  int32_t size = 0;  // half-points; 0: none
  std::optional<bool> bold;
  std::optional<bool> italic;
  bool smallCaps = false;
  bool caps = false;
  int32_t spacing = 0;  // twentieths of a point
  std::string alignment;
  int32_t spaceBefore = -1;
  int32_t spaceAfter = -1;
};

// The ChapterNumber, ChapterTitle and ChapterSubtitle styles; by default a
// bold number (before 300, after 40), a plain title and an italic subtitle
// (before 0, after 120).
struct DocxChapterStyles {
  DocxRunStyle number = DefaultStyle(true, false, 300, 40);
  DocxRunStyle title;
  DocxRunStyle subtitle = DefaultStyle(false, true, 0, 120);

  static DocxRunStyle DefaultStyle(bool bold, bool italic, int32_t before, int32_t after) {
    DocxRunStyle style;
    if (bold) style.bold = true;
    if (italic) style.italic = true;
    style.spaceBefore = before;
    style.spaceAfter = after;
    return style;
  }

  static DocxChapterStyles FromBookStyle(const typeset::ChapterOpeningStyle& opening);
};

DocxRunStyle MakeDocxRunStyle(const typeset::TextRole& role, double spaceBefore);

struct DocxPage {
  int32_t width = 12240;
  int32_t height = 15840;
  int32_t left = 1200;  // the inside margin of a facing-pages book
  int32_t right = 1200;
  int32_t top = 1440;
  int32_t bottom = 1440;
  bool mirrorMargins = false;
  bool pageNumbers = false;
  bool firstPageWithoutNumber = false;
};

// A font the package carries, as OOXML embeds fonts: per style the font
// program, stored obfuscated under a key of its own.
struct DocxEmbeddedFace {
  int style = 0;                 // 0 regular, 1 bold, 2 italic, 3 bold italic
  std::vector<uint8_t> program;  // the font file, plain
  bool subsetted = false;        // only the document's characters
  std::string fontKey;           // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
};
struct DocxEmbeddedFont {
  std::string name;  // the family as the document names it
  std::vector<DocxEmbeddedFace> faces;
};

struct DocxDocument {
  std::string title;
  std::string author;          // "Unknown" when empty
  std::string subject;         // "Markdown conversion" when empty
  std::string lastModifiedBy;  // "du2zod_cli" when empty
  double bodySize = 12.0;      // pt
  int styleFamily = 0;         // 0 Prose, 1 Technical; others read as 0
  double paragraphScale = 1.0;
  DocxChapterStyles chapterStyles;
  std::string bodyFont;     // "Calibri" when empty
  std::string chapterFont;  // none when empty
  std::vector<DocxEmbeddedFont> embeddedFonts;
  DocxPage page;
  std::vector<DocxItem> items;

  void AddParagraph(const DocxParagraph& paragraph);
  // Nothing for an empty row list.
  void AddTable(const std::vector<std::vector<std::string>>& rows, bool headerRow = true, int32_t indent = 0);
  // Nothing at the very start of the body.
  void AddPageBreak();
  // One chapter heading laid out by the book style's designed opening.
  void AddChapterHeading(const typeset::ChapterHeadingRecord& heading, const typeset::ChapterOpeningStyle& style,
                         bool opensPage);
  void AddSceneBreak(const std::string& text, bool visible, bool asRule, const typeset::BookStyle& style);
  void AddImage(std::vector<uint8_t> png, int32_t width, int32_t height);

  // max(16, round(bodySize * 2)).
  int32_t BodyHalfPoints() const;
};

// "word/document.xml" for `items`.
std::string BuildDocumentXml(std::span<const DocxItem> items, int32_t bodyHalfPoints, int styleFamily,
                             double paragraphScale, const DocxPage& page);

}  // namespace formats
