// A second reader of the document file, written from the file's layout
// tables alone and sharing no code with the program's reader: it walks a
// saved document record by record, as any other program reading the format
// would, and an encoder of the block record as that table lays it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/BookData.h"

namespace filewalk {

struct WalkedBlock {
  size_t offset = 0;  // of the record's version number in the file
  size_t size = 0;    // bytes of the whole record
  int32_t version = 0;
  int32_t id = 0;
  int32_t kind = 0;
  uint8_t structure = 0;
  uint8_t numberedByte = 0;
  std::vector<std::u16string> versionTexts;
};

struct WalkedFile {
  std::vector<WalkedBlock> blocks;
  std::vector<std::u16string> houseStyleIds;  // print, print alternative, e-book, e-book alternative, as present
  size_t chatMessages = 0;
  size_t pictures = 0;
};

// Walks a document saved with outer record version 3 and book record version
// 33 to its last byte. Throws std::runtime_error naming the offset and the
// item where the bytes do not follow the layout (a block record of another
// version than 10 among them) or where bytes are left over.
WalkedFile WalkDocument(const std::vector<uint8_t>& bytes);

// The block record of version 10 for `block`, field by field, with `numbered`
// as the byte `numberedByte`.
std::vector<uint8_t> EncodeBlockRecord(const BookBlock& block, uint8_t numberedByte);

}  // namespace filewalk
