// Builds small zip packages for the reader tests with minizip's writer, so
// each edge case is a few lines of XML in the test rather than a stored file.
#pragma once

#include <minizip/zip.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace formats::testing {

struct ZipFixtureEntry {
  std::string name;
  std::string data;
  bool encrypted = false;     // sets the encryption flag (the data stay readable)
  bool wrongChecksum = false;  // records a CRC that does not match the data
  uint64_t claimedSize = 0;    // not 0: the size the directory records instead of the data's
};

// A fresh temporary folder, removed with the fixture.
class TempFolder : public testing_support::TempFolder {
 public:
  TempFolder() : testing_support::TempFolder("quillfern-formats") {}
  const std::filesystem::path& path() const { return Path(); }
};

inline bool WriteZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
    if (entry.wrongChecksum || entry.claimedSize != 0) {
      // Stored raw, so the writer takes the CRC and size given here.
      const int zip64 = entry.claimedSize >= 0xFFFFFFFFu ? 1 : 0;
      if (zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1, zip64) !=
          ZIP_OK)
        return false;
      zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
      zipCloseFileInZipRaw64(zip, entry.claimedSize != 0 ? entry.claimedSize : entry.data.size(),
                             entry.wrongChecksum ? crc ^ 0xFFu : crc);
      continue;
    }
    if (entry.encrypted) {
      // A password makes minizip set bit 0 and encrypt; the reader refuses
      // such a package before reading any entry.
      if (zipOpenNewFileInZip3_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, "pw", crc,
                                  0) != ZIP_OK)
        return false;
    } else if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 1) != ZIP_OK) {
      return false;
    }
    if (!entry.data.empty()) zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
    zipCloseFileInZip(zip);
  }
  return zipClose(zip, nullptr) == ZIP_OK;
}

}  // namespace formats::testing
