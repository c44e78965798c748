// libFuzzer entry for the drawing-format reader (see PannReaderFuzzCheck.h).
#include "tests/fuzz/PannReaderFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pann_fuzz::CheckInput(data, size);
  return 0;
}
