// Font programs subset with hb-subset.
#include "typeset/FontProgramSubset.h"

#include <hb-subset.h>

#include <memory>

namespace typeset {

// Cuts one face down to the wanted characters by giving HarfBuzz's subsetter a set of code points
// and a set of layout features, then copies the resulting file out. Each HarfBuzz object sits in a
// unique_ptr with its destroy function, so an early return releases whatever was made before it.
std::optional<FontBytes> SubsetFontProgram(const FontBytes& font, const std::vector<uint32_t>& codePoints,
                                           int faceIndex) {
  if (font.empty()) return std::nullopt;
  // The blob borrows the bytes of `font` without copying, so `font` must outlive it.
  const std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> blob(
      hb_blob_create(reinterpret_cast<const char*>(font.data()), unsigned(font.size()), HB_MEMORY_MODE_READONLY,
                     nullptr, nullptr),
      &hb_blob_destroy);
  const std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face(hb_face_create(blob.get(), unsigned(faceIndex)),
                                                                    &hb_face_destroy);
  // HarfBuzz answers unreadable data with an empty face, not null, so the glyph count is the test.
  if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
  const std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(hb_subset_input_create_or_fail(),
                                                                                      &hb_subset_input_destroy);
  if (!input) return std::nullopt;
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (const uint32_t c : codePoints) hb_set_add(unicodes, c);
  // Every layout feature stays, not only the default ones: a word processor
  // sets small capitals, old-style figures and the like with the font's own.
  hb_set_t* features = hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG);
  // The set starts with HarfBuzz's default features; inverting it without clearing would drop
  // exactly those.
  hb_set_clear(features);
  hb_set_invert(features);
  const std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> subset(hb_subset_or_fail(face.get(), input.get()),
                                                                      &hb_face_destroy);
  if (!subset) return std::nullopt;
  const std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> out(hb_face_reference_blob(subset.get()),
                                                                   &hb_blob_destroy);
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (!data || length == 0) return std::nullopt;
  return FontBytes(data, data + length);
}

}  // namespace typeset
