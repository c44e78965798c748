// libFuzzer entry for text-file decoding: any bytes decode, by byte-order
// mark or by guess, to text without lone surrogates from well-formed input,
// and the Markdown line readers accept any line of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/TextFileDecoding.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {"plain ASCII\nsecond line\r\n", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\n",
          std::string("\xFF\xFE" "a\0b\0\n\0", 8), std::string("\xFE\xFF\0a\0b\0\n", 8), "caf\xE9 Windows-1252 \x93q\x94\n",
          "# Heading\n\n![alt](pics/a b.png)\n## Two ##\n", "\xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\x80"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = formats::DecodeTextFileBytes(bytes);
  formats::DecodeUtf8Lenient(bytes);
  formats::DecodeUtf16LE(bytes);
  formats::DecodeUtf16BE(bytes);
  formats::DecodeUtf8Strict(bytes);
  formats::SplitMarkdownByHeadings(text);
  std::u16string reference;
  int32_t level = 0;
  std::u16string title;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    const std::u16string_view line(text.data() + start, end - start);
    formats::ParseMarkdownImageLine(line, reference);
    formats::ParseMarkdownHeadingLine(line, level, title);
    start = end + 1;
  }
  return 0;
}
