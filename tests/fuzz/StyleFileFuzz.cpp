// libFuzzer entry for the house style file reader: any text either parses or
// is refused with a message; a parsed style writes a file that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "typeset/StyleFile.h"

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
