// libFuzzer entry for the rich-text reader: any input either reads or gives
// nothing, without crashes, hangs or allocations past its size; whatever
// reads writes back to bytes that read to the same fragment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drawing/RichTextBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fragment = textlib::ReadTlrtbinNoThrow(data, size);
  if (!fragment) return 0;
  const std::vector<uint8_t> bytes = textlib::WriteTlrtbin(*fragment);
  const auto again = textlib::ReadTlrtbinNoThrow(bytes.data(), bytes.size());
  if (!again || !(*again == *fragment) || textlib::WriteTlrtbin(*again) != bytes) std::abort();
  return 0;
}
