// The exchange file as written: the projection of the book's blocks into
// items, the header values, and the writer that lays out the whole file with
// its markers, hashes and help section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExportRecord.h"

struct BookData;

namespace exchange {

// One block as exported, in document order.
struct ExchangeItem {
  uint32_t id = 0;
  uint32_t type = 0;        // ExchangeType
  uint32_t style = 0;       // 0 paragraph, 1 to 3 heading level
  std::u16string label;     // the structure label, e.g. "scene break; note: x"
  uint32_t structure = 0;   // 0 body, 1 chapter, 2 title page, 3 page break, 4 scene break
  uint32_t versionId = 0;   // the live version's id; 0 for pictures and without one
  std::u16string text;      // the live text; empty for a picture
  uint32_t versionCount = 0;
  bool hasPicture = false;     // a picture block that names a picture
  bool pictureEdited = false;  // a picture block with a drawing or edit steps
};

struct ExchangeHeader {
  uint32_t format = 1;
  uint64_t docId = 0;     // 0 = absent
  uint64_t exportId = 0;  // 0 = absent
  std::u16string source;  // file name or title; may be empty
  uint32_t count = 0;     // block markers written
};

// The help section written between the instruction markers (4213 units,
// ending in LF).
std::u16string_view ExchangeHelpText();

// One item per block of the book, in order.
std::vector<ExchangeItem> BuildExchangeItems(const BookData& book);

// Writes the whole file (LF line ends) into `fileText` and what it wrote into
// `record` (export id from the header, one item per block). The header gives
// docId, exportId and source; format and count are set here. Returns false,
// with `error` set and nothing else usable, when a block's text holds a line
// that reads as a marker.
bool ExchangeFileWriter(const std::vector<ExchangeItem>& items, const ExchangeHeader& header,
                        std::u16string& fileText, ExportRecord& record, std::u16string& error);

}  // namespace exchange
