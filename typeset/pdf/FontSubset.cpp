// Glyph subsetting of glyf/loca fonts and PDF font descriptors.
#include "typeset/pdf/FontSubset.h"

#include <algorithm>
#include <span>

#include "typeset/PdfPrimitives.h"

namespace typeset {
namespace {

// Cuts a glyf-based font down to the glyphs a PDF uses and writes the matching font descriptor.
// Subsetting first marks the wanted glyphs and those their composites refer to, then rebuilds glyf
// and loca from the marks, patches head and post to fit, and hands the tables to WriteSfnt. A
// malformed composite ends the subset with an error and an empty result. The descriptor is a
// separate step: metrics are scaled to thousandths of an em and then printed as a PDF dictionary.
constexpr uint32_t kGlyf = MakeTableTag('g', 'l', 'y', 'f');
constexpr uint32_t kLoca = MakeTableTag('l', 'o', 'c', 'a');
constexpr uint32_t kHead = MakeTableTag('h', 'e', 'a', 'd');
constexpr uint32_t kMaxp = MakeTableTag('m', 'a', 'x', 'p');
constexpr uint32_t kHhea = MakeTableTag('h', 'h', 'e', 'a');
constexpr uint32_t kHmtx = MakeTableTag('h', 'm', 't', 'x');
constexpr uint32_t kPost = MakeTableTag('p', 'o', 's', 't');
constexpr size_t kMaxComponents = 1024;

// Tables a subset keeps byte for byte.
constexpr uint32_t kCopied[] = {MakeTableTag('O', 'S', '/', '2'), MakeTableTag('c', 'v', 't', ' '),
                                MakeTableTag('f', 'p', 'g', 'm'), kHhea, kHmtx, kMaxp,
                                MakeTableTag('p', 'r', 'e', 'p')};

uint16_t U16(std::span<const uint8_t> b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Pushes the unmarked components of a composite glyph; false when a record
// runs outside the glyph's bytes or there are too many.
bool PushComponents(std::span<const uint8_t> glyph, size_t numGlyphs, const std::vector<bool>& marked,
                    std::vector<uint16_t>& stack) {
  // Component records follow the ten-byte glyph header: the contour count and four bounds of two
  // bytes each.
  size_t at = 10;
  for (size_t count = 0;; ++count) {
    if (count >= kMaxComponents || at + 4 > glyph.size()) return false;
    const uint16_t flags = U16(glyph, at);
    const uint16_t component = U16(glyph, at + 2);
    if (component < numGlyphs && !marked[component]) stack.push_back(component);
    // The flags set the record's length: 0x0001 makes the two arguments words, and one of 0x0008,
    // 0x0040 and 0x0080 adds a scale. With flags 0x0021 the next record starts 8 bytes on, at 18,
    // and 0x0020 says there is one.
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) return true;
  }
}

}  // namespace

bool SubsetGlyfFont(const std::vector<FontTable>& tables, const std::vector<uint16_t>& keep, FontBytes& out,
                    std::string* error) {
  out.clear();
  const FontTable* glyf = FindFontTable(tables, kGlyf);
  const FontTable* maxp = FindFontTable(tables, kMaxp);
  HeadTableInfo head;
  std::vector<uint32_t> offsets;
  if (!glyf || !ReadHeadTable(tables, head) || !maxp || maxp->bytes.size() < 6 || !ReadLocaOffsets(tables, offsets)) {
    return Fail(error, "not a glyf-based font, or its head/maxp/loca/glyf are malformed");
  }
  if (!FindFontTable(tables, kHhea) || !FindFontTable(tables, kHmtx)) return Fail(error, "missing hhea or hmtx");
  const size_t numGlyphs = U16(maxp->bytes, 4);
  // The loca reader gives numGlyphs + 1 offsets; guard against a disagreement.
  if (offsets.size() < numGlyphs + 1) {
    return Fail(error, "not a glyf-based font, or its head/maxp/loca/glyf are malformed");
  }
  const std::span<const uint8_t> glyphData(glyf->bytes);

  // Closure over composite components, .notdef first.
  std::vector<bool> marked(numGlyphs, false);
  std::vector<uint16_t> stack{0};
  stack.insert(stack.end(), keep.rbegin(), keep.rend());
  while (!stack.empty()) {
    const uint16_t g = stack.back();
    stack.pop_back();
    // A glyph can be stacked more than once before it is marked; this test drops repeats and also
    // ends cycles of composites.
    if (g >= numGlyphs || marked[g]) continue;
    marked[g] = true;
    const auto bytes = glyphData.subspan(offsets[g], offsets[g + 1] - offsets[g]);
    if (bytes.empty()) continue;
    if (bytes.size() < 2) return Fail(error, "malformed composite glyph");
    if (int16_t(U16(bytes, 0)) < 0 && !PushComponents(bytes, numGlyphs, marked, stack)) {
      return Fail(error, "malformed composite glyph");
    }
  }

  // Glyph ids stay as they are, so the PDF's identity CID-to-glyph map holds.
  FontBytes newGlyf;
  std::vector<uint32_t> newOffsets;
  newOffsets.reserve(numGlyphs + 1);
  for (size_t g = 0; g < numGlyphs; ++g) {
    // Stored before the mark is tested: an unmarked glyph gets the same offset as the next one,
    // which loca reads as an empty glyph.
    newOffsets.push_back(uint32_t(newGlyf.size()));
    if (!marked[g]) continue;
    newGlyf.insert(newGlyf.end(), glyphData.begin() + offsets[g], glyphData.begin() + offsets[g + 1]);
    // Padding to four bytes, 13 to 16 say, keeps each offset even, as the short loca format needs.
    newGlyf.resize((newGlyf.size() + 3) & ~size_t(3), 0);
  }
  newOffsets.push_back(uint32_t(newGlyf.size()));

  // Short entries hold half the offset in 16 bits, so they reach 131,070; 0x20000 is 131,072.
  const bool shortLoca = newGlyf.size() < 0x20000;
  FontBytes newLoca;
  for (uint32_t offset : newOffsets) {
    if (shortLoca) {
      // High byte of the halved offset: 0x1234 halves to 0x091A and is written as 09 1A.
      newLoca.push_back(uint8_t(offset >> 9));
      newLoca.push_back(uint8_t(offset >> 1));
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) newLoca.push_back(uint8_t(offset >> shift));
    }
  }

  std::vector<FontTable> subset;
  for (uint32_t tag : kCopied) {
    if (const FontTable* table = FindFontTable(tables, tag)) subset.push_back(*table);
  }
  FontTable newHead = *FindFontTable(tables, kHead);
  // Bytes 50 and 51 are indexToLocFormat and must agree with the loca just written: 0 short, 1
  // long.
  newHead.bytes[50] = 0;
  newHead.bytes[51] = shortLoca ? 0 : 1;
  subset.push_back(std::move(newHead));
  if (const FontTable* post = FindFontTable(tables, kPost); post && post->bytes.size() >= 32) {
    FontTable newPost{kPost, FontBytes(post->bytes.begin(), post->bytes.begin() + 32)};
    // Version 3.0 of post carries no glyph names, so its 32-byte header is the whole table.
    newPost.bytes[0] = 0;
    newPost.bytes[1] = 3;
    newPost.bytes[2] = 0;
    newPost.bytes[3] = 0;
    subset.push_back(std::move(newPost));
  }
  subset.push_back({kLoca, std::move(newLoca)});
  subset.push_back({kGlyf, std::move(newGlyf)});
  out = WriteSfnt(std::move(subset), false);
  return true;
}

PdfFontDescriptorValues MakePdfFontDescriptorValues(const FaceMetrics& metrics) {
  const double s = 1000.0 / (metrics.unitsPerEm > 0 ? metrics.unitsPerEm : 1000);
  PdfFontDescriptorValues v;
  // PDF flag bits: 32 nonsymbolic, 1 fixed pitch, 64 italic; a slanted fixed-pitch face gets 97.
  v.flags = 32;
  if (metrics.fixedPitch) v.flags += 1;
  if (metrics.italic || metrics.italicAngle != 0) v.flags += 64;
  v.xMin = metrics.xMin * s;
  v.yMin = metrics.yMin * s;
  v.xMax = metrics.xMax * s;
  v.yMax = metrics.yMax * s;
  v.italicAngle = metrics.italicAngle;
  v.ascent = metrics.ascent * s;
  v.descent = metrics.descent * s;
  // A face without a cap height gets 0.7 of its scaled ascent: 800 gives 560.
  v.capHeight = metrics.capHeight > 0 ? metrics.capHeight * s : metrics.ascent * s * 0.7;
  v.stemV = metrics.weight < 600 ? 80 : 140;
  return v;
}

std::string WritePdfFontDescriptor(const PdfFontDescriptorValues& v, const std::string& name, uint32_t fileNumber) {
  auto n = [](double value) { return FormatPdfNumber(value, 2); };
  // The descent is written with its sign turned, since PDF wants a negative number for depth below
  // the baseline.
  std::string out = "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(v.flags) +
                    " /FontBBox [" + n(v.xMin) + " " + n(v.yMin) + " " + n(v.xMax) + " " + n(v.yMax) + "]" +
                    " /ItalicAngle " + n(v.italicAngle) + " /Ascent " + n(v.ascent) + " /Descent " + n(-v.descent) +
                    " /CapHeight " + n(v.capHeight) + " /StemV " + std::to_string(v.stemV);
  // File number 0 leaves the font program out of the descriptor.
  if (fileNumber > 0) out += " /FontFile2 " + std::to_string(fileNumber) + " 0 R";
  out += " >>";
  return out;
}

}  // namespace typeset
