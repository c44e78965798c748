// Classifying blocks for print and making run styles from text roles.
#include "typeset/book/BlockExportClass.h"

#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/HouseStyles.h"
#include "model/PageSetup.h"

namespace typeset {

BlockExportClass ClassifyExportBlock(const BookData& book, const BookBlock& block, const std::u16string* text,
                                     int chapterNumber, const BookStyle& style) {
  BlockExportClass result;
  // Pictures are settled before the text check because they print even when `text` is null.
  if (block.IsPicture()) {
    result.kind = kExportPicture;
    return result;
  }
  if (block.kind != kBlockText || text == nullptr) return result;
  if (block.structure == kStructureChapter) {
    result.kind = kExportChapter;
    const model::ChapterHeading heading =
        model::FormatChapterHeading(*text, chapterNumber, book.printStyle.numbering);
    // Only the emptiness of the formatted parts matters here. An empty heading still has the
    // chapter kind, and `hasText` keeps its default of true, so callers must read this field for
    // chapters.
    result.headingHasContent =
        !heading.numberLabel.empty() || !heading.title.empty() || !heading.extraLines.empty();
    result.beginsChapter = book.pageLayout.chapterStart != kChapterSamePage;
    return result;
  }
  result.kind = kExportText;
  const model::BlockStructureLook look =
      model::DescribeBlockStructure(block.structure, *text, style.sceneText, style.sceneBreak == model::kSceneRule);
  result.pageBreak = look.pageBreak;
  result.hasText = look.hasContent;
  // A scene break without a text or an ornament is still marked, by one blank line.
  result.sceneBreakMark = look.sceneMark || (block.structure == kStructureSceneBreak && look.blankGap);
  result.isSceneBreak = block.structure == kStructureSceneBreak;
  result.isTitlePage = block.structure == kStructureTitlePage;
  result.headingLevel = block.paragraphStyle >= 1 && block.paragraphStyle <= 3 ? block.paragraphStyle : 0;
  return result;
}

RunStyle RunStyleForRole(const TextRole& role) {
  RunStyle style;
  // All-capitals has no counterpart in the run style, unlike small capitals. A line in such a role
  // needs TextForRole for its text as well as this style.
  style.fontStyle = role.bold ? (role.italic ? kStyleBoldItalic : kStyleBold) : (role.italic ? kStyleItalic : kStyleRegular);
  style.size = role.size;
  style.tracking = role.tracking;
  style.smallCaps = role.textCase == model::kCaseSmallCaps;
  style.alignment = role.alignment;
  style.faceFamily = role.faceSlot;
  return style;
}

RunStyle BodyRunStyle(double bodySize) {
  RunStyle style;
  style.size = bodySize;
  return style;
}

std::string TextForRole(const TextRole& role, std::string_view utf8) {
  return role.textCase == model::kCaseAllCapsSpaced ? UppercaseUtf8(utf8) : std::string(utf8);
}

namespace {

char32_t UpperOf(char32_t c) {
  const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  // These ranges lie 0x20 above their capitals: 0xE9 becomes 0xC9. The gaps are deliberate
  // exclusions: 0xF7 is the division sign, and 0x3C2, the final sigma, has no capital at that
  // distance and is mapped below.
  if (in(0x61, 0x7A) || in(0xE0, 0xF6) || in(0xF8, 0xFE) || in(0x3B1, 0x3C1) || in(0x3C3, 0x3CB) ||
      in(0x430, 0x44F)) {
    return c - 0x20;
  }
  if (c == 0xFF) return 0x178;
  // Here capitals and small letters alternate, with the capital on the even code: 0x101 becomes
  // 0x100. In the ranges of the next test the capital is odd, so 0x13A becomes 0x139.
  if ((c & 1) == 1 && (in(0x100, 0x12F) || in(0x132, 0x137) || in(0x14A, 0x177))) return c - 1;
  if ((c & 1) == 0 && (in(0x139, 0x148) || in(0x179, 0x17E))) return c - 1;
  if (c == 0x131) return 0x49;
  if (c == 0x17F) return 0x53;
  if (c == 0x3C2) return 0x3A3;
  if (in(0x450, 0x45F)) return c - 0x50;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Code points above 0xFFFF have no branch. UppercaseUtf8 passes only letters that UpperOf
  // changed, and those results all lie below 0x800.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string UppercaseUtf8(std::string_view text) {
  std::string out;
  // The input size is enough, as no mapping lengthens a letter; the dotless i even shrinks from
  // two bytes to one.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC0 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                        : lead >= 0xF0 && lead <= 0xF7   ? 4
                                                                         : 0;
    bool good = length != 0 && text.size() - at >= length;
    // The shift strips the length marker, leaving 5, 4 or 3 bits for lengths 2, 3 and 4. The bytes
    // C3 A9 give 3, then 0xE9 after the loop, and are written back as C3 89.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; good && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      good = next >= 0x80 && next <= 0xBF;
      c = (c << 6) | (next & 0x3F);
    }
    // Only one byte is copied before decoding resumes, so a stray C3 followed by "a" keeps the C3
    // and still yields "A". Skipping the whole expected length would pass over that letter.
    if (!good) {
      out.push_back(text[at]);
      ++at;
      continue;
    }
    const char32_t upper = UpperOf(c);
    // Copying the source bytes when nothing changed is what carries four-byte sequences through,
    // since AppendUtf8 writes three bytes at most.
    if (upper == c) {
      out.append(text.substr(at, length));
    } else {
      AppendUtf8(out, upper);
    }
    at += length;
  }
  return out;
}

}  // namespace typeset
