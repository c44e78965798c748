// The document: the book with its id counters, picture pool, document id and
// export records, and the document file's outer record.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "document/BookData.h"
#include "exchange/ExportRecord.h"

namespace platform {
class Archive;
}

class CBrindlecastDoc {
 public:
  static constexpr int32_t kOuterRecordVersion = 3;

  BookData book;
  uint32_t nextBlockId = 1;
  uint32_t nextVersionId = 1;
  PicturePool pictures;
  int32_t nextPictureId = 1;
  uint64_t contentGeneration = 0;
  uint64_t documentId = 0;
  std::vector<exchange::ExportRecord> exportRecords;
  bool convertedOnLoad = false;

  // The document record in the archive's direction. Storing draws a document
  // id when there is none and drops pool pictures nothing refers to; loading
  // replaces the content only when the whole record was read, so a failed
  // load (end of file, bad schema, newer version) leaves the document as it
  // was.
  void Serialize(platform::Archive& archive);

  // Removes the pool pictures that neither the book nor `otherBooks` (the
  // books of undo and redo steps) refer to; does nothing when some drawing
  // could not be looked into.
  void DropUnusedPictures(const std::vector<const BookData*>& otherBooks = {});

 private:
  void Store(platform::Archive& archive);
  void Load(platform::Archive& archive);
};
