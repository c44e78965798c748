// Reading an edited exchange file back into its blocks, with line-numbered
// errors and warnings. The reader never touches a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// One block as read back.
struct ExchangeEntry {
  bool isNew = false;     // the marker said "new" instead of an id
  uint32_t id = 0;        // 0 when new
  bool hasType = false;
  uint32_t type = 0;      // ExchangeType
  bool hasStyle = false;
  uint32_t style = 0;     // 0 to 3
  bool hasLabel = false;
  std::u16string label;   // unescaped
  bool hasHash = false;
  uint64_t hash = 0;
  bool hasXhash = false;
  uint64_t xhash = 0;
  std::u16string text;       // TrimBlockText form
  std::u16string imagePath;  // the path when the whole text is one image reference
  uint32_t line = 0;         // line number of the marker, from 1
};

struct ParsedExchangeFile {
  bool ok = false;          // the whole file was read without a fatal error
  std::u16string error;     // the fatal error's message
  uint32_t format = 0;      // header values, 0 or empty when absent
  uint64_t docId = 0;
  uint64_t exportId = 0;
  std::u16string source;
  uint32_t count = 0;
  std::vector<ExchangeEntry> entries;   // in file order
  std::vector<std::u16string> warnings; // in the order met; never fatal
};

// Reads the decoded file text. Any line end is accepted. Fatal errors stop at
// once with "Line N: ..." in `error`; what was gathered until then stays but
// must not be used. Work and memory are linear in the text's length.
ParsedExchangeFile ReadExchangeFile(std::u16string_view text);

// A line that is one Markdown image "![alt](path "title")": true with the
// path (angle brackets removed, cut before the first blank).
bool ParseImageReference(std::u16string_view line, std::u16string& path);

}  // namespace exchange
