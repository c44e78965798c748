// Little-endian appenders shared by the drawing format's writers.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/Geometry.h"

namespace pathlib::detail {

inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutF64(std::vector<uint8_t>& out, double v) { PutU64(out, std::bit_cast<uint64_t>(v)); }
inline void PutPoint(std::vector<uint8_t>& out, Point p) {
  PutF64(out, p.x);
  PutF64(out, p.y);
}
inline void PutNarrow(std::vector<uint8_t>& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
inline void PutWide(std::vector<uint8_t>& out, const std::u16string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  for (char16_t c : s) PutU16(out, c);
}

}  // namespace pathlib::detail
