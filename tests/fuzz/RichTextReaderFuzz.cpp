// libFuzzer entry for the rich-text reader: any input either reads or gives
// nothing, without crashes, hangs or allocations past its size; whatever
// reads writes back to bytes that read to the same fragment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drawing/RichTextBinary.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  std::vector<std::string> seeds;
  for (int i = 0; i < 4; ++i) {
    textlib::RichTextFragment fragment;
    fragment.font_scale = 1 + i;
    for (int k = 0; k < 3 * i; ++k) {
      textlib::TextElement element;
      element.codepoint = U'a' + k;
      element.kind = textlib::TextElementKind(k % 4);
      fragment.elements.push_back(element);
    }
    textlib::ParagraphStyle style;
    style.tab_stops.resize(i % 3);
    if (i % 2) style.list_marker.emplace();
    fragment.paragraph_ranges.push_back({0, uint64_t(i), style});
    const std::vector<uint8_t> bytes = textlib::WriteTlrtbin(fragment);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fragment = textlib::ReadTlrtbinNoThrow(data, size);
  if (!fragment) return 0;
  const std::vector<uint8_t> bytes = textlib::WriteTlrtbin(*fragment);
  const auto again = textlib::ReadTlrtbinNoThrow(bytes.data(), bytes.size());
  if (!again || !(*again == *fragment) || textlib::WriteTlrtbin(*again) != bytes) std::abort();
  return 0;
}
