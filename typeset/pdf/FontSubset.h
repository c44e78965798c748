// Embedding support for the PDF writer: a glyf/loca subsetter that keeps
// only the glyphs a book uses (with their composite components), and the font
// descriptor text of a face. Pure functions on bytes; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/FontFace.h"
#include "typeset/Sfnt.h"

namespace typeset {

// A standalone TrueType font holding .notdef, the glyphs of `keep` and every
// component they reference, under their original glyph ids (the other glyphs
// are left empty), with OS/2, cvt, fpgm, hhea, hmtx, maxp, prep, a rebuilt
// head/loca/glyf and a version 3 post table. Ids at or above the glyph count
// are ignored. On failure `out` is empty, the answer false and `error` says
// why; malformed input is never read outside its bytes.
bool SubsetGlyfFont(const std::vector<FontTable>& tables, const std::vector<uint16_t>& keep, FontBytes& out,
                    std::string* error = nullptr);

// The values a face's font descriptors carry, in 1/1000 em except the
// italic angle (degrees).
struct PdfFontDescriptorValues {
  int flags = 32;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double italicAngle = 0;
  double ascent = 0;
  double descent = 0;  // positive distance below the baseline
  double capHeight = 0;
  int stemV = 80;
};

PdfFontDescriptorValues MakePdfFontDescriptorValues(const FaceMetrics& metrics);

// "<< /Type /FontDescriptor /FontName /name ... >>", with /FontFile2 only
// when `fileNumber` is above 0.
std::string WritePdfFontDescriptor(const PdfFontDescriptorValues& values, const std::string& name,
                                   uint32_t fileNumber);

}  // namespace typeset
