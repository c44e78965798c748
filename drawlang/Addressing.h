// Which objects of a drawing the language can name, and which it can write
// and rebuild as ordinary lines; everything else is written as a keep line.
// These functions only read the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/Document.h"

namespace drawlang {

constexpr size_t kMaxNameBytes = 64;
constexpr int kMaxGroupDepth = 32;
constexpr size_t kWriterPathNodeCap = 200;

// 1 to 64 bytes of A-Z, a-z, 0-9, '_' and '-'.
bool IsValidObjectName(std::string_view name);
bool IsAddressable(const pathlib::Node& node);
std::string SanitizeName(std::string_view text);
// `maxPathNodes` 0 means no cap.
bool NeedsKeep(const pathlib::Document& document, uint32_t id, size_t maxPathNodes);

}  // namespace drawlang
