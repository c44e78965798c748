// The font face over HarfBuzz: glyph lookup, advances, extents, outlines and
// shaping from one font program in memory, with per-face caches.
#pragma once

#include <hb.h>

#include <memory>

#include "typeset/FontFace.h"

namespace typeset {

// Reads the face's tables; with `metadataOnly`, only OS/2, head, maxp, name
// and post, else the fifteen tables a font program is rebuilt from.
std::vector<FontTable> ReadFontTables(hb_face_t* face, bool metadataOnly);

// Metrics of a face from its tables: ascent and descent from the OS/2 win
// values (the typo values when USE_TYPO_METRICS is set), hhea without OS/2.
FaceMetrics ReadFaceMetrics(hb_face_t* face);

// A new face over `face` (a reference is taken), or nullptr when `face` is
// null or has no glyphs.
std::shared_ptr<FontFace> MakeHarfBuzzFace(hb_face_t* face, bool loadedFromFile);

}  // namespace typeset
