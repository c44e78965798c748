// libFuzzer entry for font files: any bytes either load as a face or do not;
// a face that loads shapes and measures text, and its glyf fonts subset,
// without reading outside the file.
#include <hb.h>

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzTempFile.h"
#include "typeset/HarfBuzzFace.h"
#include "typeset/SystemFonts.h"
#include "typeset/pdf/FontSubset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("fuzz.ttf");
  const auto face = typeset::LoadFaceFromFile(file.Write(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!face) return 0;
  const std::u16string text = u"Quillfern \u00E9\u00DF ffi \u2014 1/2";
  std::vector<typeset::ShapedGlyph> glyphs;
  face->Shape(text.data(), text.size(), glyphs);
  std::vector<uint16_t> keep;
  for (const auto& glyph : glyphs) {
    face->Advance(glyph.glyph);
    face->GlyphBounds(glyph.glyph);
    face->RightProfile(glyph.glyph, 16);
    keep.push_back(glyph.glyph);
  }
  face->GlyphIndex(U'A');
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hbFace = hb_face_create(blob, 0);
  const std::vector<typeset::FontTable> tables = typeset::ReadFontTables(hbFace, false);
  hb_face_destroy(hbFace);
  hb_blob_destroy(blob);
  typeset::FontBytes subset;
  typeset::SubsetGlyfFont(tables, keep, subset);
  return 0;
}
