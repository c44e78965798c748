// libFuzzer entry for the house style file reader: any text either parses or
// is refused with a message; a parsed style writes a file that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzSeeds.h"
#include "typeset/style/StyleFile.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  HouseStyle style;
  return {typeset::WriteStyleFile(u"House \u00E9", style), typeset::WriteStyleFile(u"", HouseStyle{})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string name;
  HouseStyle style;
  std::string error;
  if (!typeset::ParseStyleFile(std::string_view(reinterpret_cast<const char*>(data), size), name, style, &error)) {
    return 0;
  }
  std::u16string nameAgain;
  HouseStyle styleAgain;
  if (!typeset::ParseStyleFile(typeset::WriteStyleFile(name, style), nameAgain, styleAgain, &error)) std::abort();
  return 0;
}
