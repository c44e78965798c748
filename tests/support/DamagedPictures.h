// Picture bytes as a disk fault leaves them, for the tests of every output
// that takes pictures from a book: the length stays, so the bytes can be
// damaged where a document file holds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace testsupport {

// Damages a PNG or JPEG file in place: a PNG loses 64 bytes of its first
// pixel data chunk to zeros (its CRC no longer matches), a JPEG its second
// half (its scans end in zeros, with no end marker). False when `bytes` is
// neither, or a PNG without pixel data.
inline bool DamageAsADiskFault(std::span<uint8_t> bytes) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() > 8 && std::memcmp(bytes.data(), kPng, 4) == 0) {
    static constexpr uint8_t kData[] = {'I', 'D', 'A', 'T'};
    const auto chunk = std::search(bytes.begin(), bytes.end(), std::begin(kData), std::end(kData));
    if (bytes.end() - chunk < 4 + 64) return false;
    std::fill(chunk + 4, chunk + 4 + 64, uint8_t{0});
    return true;
  }
  if (bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    std::fill(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), bytes.end(), uint8_t{0});
    return true;
  }
  return false;
}

inline std::vector<uint8_t> DamagedAsByADiskFault(std::vector<uint8_t> bytes) {
  DamageAsADiskFault(bytes);
  return bytes;
}

}  // namespace testsupport
