// Document files of 2 GiB, made sparse, whose first bytes are sound records
// up to one count or length that claims as much as the bytes left allow; the
// rest is a hole of zeros. Each must be refused at once, with little memory,
// by the reader's checks of that claim (or of what follows it). Shared by the
// reader tests and the benchmark that times them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "platform/Archive.h"

namespace testsupport {

inline constexpr uint64_t kHostileDocumentBytes = uint64_t{2} << 30;

struct HostileDocument {
  std::string what;
  std::vector<uint8_t> start;  // the bytes before the hole
  std::string says;            // a part of the reader's message
  size_t peakBytes;            // the heap a refusal may take
};

namespace hostile_detail {

// The first bytes of a file: values written as the archive writes them.
class Start {
 public:
  Start& I32(int32_t value) {
    archive_.WriteI32(value);
    return *this;
  }
  Start& U8(uint8_t value) {
    archive_.WriteU8(value);
    return *this;
  }
  Start& Bytes(const std::vector<uint8_t>& bytes) {
    archive_.WriteBytes(bytes);
    return *this;
  }
  Start& EmptyString() { return U8(0); }  // the narrow form's length 0
  // The outer record up to and including its count of pool pictures.
  Start& Outer(int32_t pictures = 0) { return I32(CBrindlecastDoc::kOuterRecordVersion).I32(1).I32(1).I32(1).I32(pictures); }
  // A book record of no blocks up to and including `nextBlocks`.
  Start& BookToNextBlocks() {
    I32(33).I32(0).I32(0).EmptyString().I32(0).I32(0);
    EmptyString().EmptyString().EmptyString();
    return U8(1).U8(0).U8(0).U8(0).I32(0).I32(0);
  }
  // A picture block record up to and including its picture id.
  Start& PictureBlockToId() { return I32(10).I32(1).I32(0).I32(0).I32(0).I32(4).I32(1).EmptyString().U8(0).U8(0).U8(1).I32(1); }
  // A count (as i32) or length (as u32) as large as the bytes left allow at
  // `minBytes` an item, and no larger than the i32 it is written as.
  Start& Claim(size_t minBytes, bool unsignedLength = false) {
    const uint64_t left = kHostileDocumentBytes - archive_.Buffer().size() - 4;
    const uint64_t claim = std::min<uint64_t>(left / minBytes, INT32_MAX);
    if (unsignedLength) {
      archive_.WriteU32(static_cast<uint32_t>(claim));
      return *this;
    }
    return I32(static_cast<int32_t>(claim));
  }
  // The narrow string form with a 32-bit length, or the wide one.
  Start& StringLength(uint32_t units, bool wide) {
    if (wide) {
      archive_.WriteU8(0xFF);
      archive_.WriteU16(0xFFFE);
    }
    archive_.WriteU8(0xFF);
    archive_.WriteU16(0xFFFF);
    archive_.WriteU32(units);
    return *this;
  }
  Start& StringOfTheRest() {
    return StringLength(static_cast<uint32_t>(kHostileDocumentBytes - archive_.Buffer().size() - 7), false);
  }
  std::vector<uint8_t> Take() { return archive_.TakeBuffer(); }

 private:
  platform::Archive archive_ = platform::Archive::ForStoring();
};

// A saved empty book without its export-records block (the last 12 bytes:
// version 4, the length 4, and a nested count of 0).
inline std::vector<uint8_t> EmptyBookBeforeExportRecords() {
  CBrindlecastDoc doc;
  doc.documentId = 1;
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  std::vector<uint8_t> bytes = archive.TakeBuffer();
  bytes.resize(bytes.size() - 12);
  return bytes;
}

}  // namespace hostile_detail

inline std::vector<HostileDocument> HostileDocuments() {
  using hostile_detail::Start;
  const std::string overLimit = " is over the limit of ";
  const std::vector<uint8_t> book = hostile_detail::EmptyBookBeforeExportRecords();
  std::vector<HostileDocument> files;
  const auto add = [&](std::string what, Start& start, std::string says, size_t peak = size_t{8} << 20) {
    files.push_back({std::move(what), start.Take(), std::move(says), peak});
  };
  add("pool pictures", Start().I32(CBrindlecastDoc::kOuterRecordVersion).I32(1).I32(1).I32(1).Claim(16),
      overLimit + "1048576.");
  add("a pool picture's bytes", Start().Outer(1).I32(1).Claim(1), "Byte count");
  add("blocks", Start().Outer().I32(33).Claim(25), "Bad block record version 0.");
  add("versions of a block", Start().Outer().I32(33).I32(1).I32(10).I32(1).Claim(17), "Bad version record version 0.");
  // Book, block and version record versions, one block and one version.
  const auto versionText = [] {
    Start start;
    start.Outer().I32(33).I32(1).I32(10).I32(1).I32(1).I32(1).I32(1);
    return start;
  };
  add("a version's text", versionText().StringOfTheRest(), "String length");
  // At the string limit the text is read; the record of zeros after it runs
  // on to an export-records block of version 0.
  add("a version's text at the string limit",
      versionText().StringLength(static_cast<uint32_t>(platform::Archive::kMaxStringUnits), true),
      "Bad export-record version 0.", size_t{64} << 20);
  add("project words", Start().Outer().I32(33).I32(0).I32(0).EmptyString().I32(0).Claim(1), overLimit + "1048576.");
  add("chat messages", Start().Outer().BookToNextBlocks().Claim(9), "Bad chat message record version 0.");
  add("chat messages' text", Start().Outer().BookToNextBlocks().I32(1).I32(1).I32(0).StringOfTheRest(), "String length");
  add("editor settings",
      Start()
          .Outer()
          .BookToNextBlocks()
          .I32(0)  // no chat messages
          .EmptyString()
          .I32(0)  // legacy family and drop cap
          .U8(1)
          .EmptyString()  // title, author, language
          .EmptyString()
          .EmptyString()
          .Claim(2),
      overLimit + "65536.");
  add("edit steps of a picture", Start().Outer().I32(33).I32(1).PictureBlockToId().Claim(36), overLimit + "65536.");
  add("a picture's drawing", Start().Outer().I32(33).I32(1).PictureBlockToId().I32(0).Claim(1, true), "Byte count");
  add("export records of version 1", Start().Bytes(book).I32(1).Claim(14), overLimit + "65536.");
  add("the export records' bytes", Start().Bytes(book).I32(4).Claim(1), "Byte count");
  return files;
}

// Writes the file's first bytes and makes the rest a hole up to 2 GiB.
inline std::filesystem::path WriteHostileDocument(const HostileDocument& file, const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.start.data()), static_cast<std::streamsize>(file.start.size()));
  std::filesystem::resize_file(path, kHostileDocumentBytes);
  return path;
}

}  // namespace testsupport
