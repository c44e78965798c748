// The private block clipboard format "QuillfernBlocks_v1": whole blocks with
// their versions, notes, structure and pictures, written with the document
// file's archive records, and the plain text put beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/BookData.h"

namespace document {

inline constexpr char kBlockClipboardFormatName[] = "QuillfernBlocks_v1";
inline constexpr uint32_t kMaxClipboardBlocks = 10000;

// The clipboard as the document sees it; the program hands in the system
// clipboard, tests a fake.
class IBlockClipboard {
 public:
  virtual ~IBlockClipboard() = default;
  // Replaces the clipboard's content with the payload and, when `plainText`
  // is not empty, that text beside it; false when the clipboard refused.
  virtual bool PutBlocks(std::vector<uint8_t> payload, std::u16string_view plainText) = 0;
  // The payload, or nothing when the clipboard holds none or cannot be read.
  virtual std::optional<std::vector<uint8_t>> GetBlocks() = 0;
};

// One block as read from a payload.
struct ClipboardBlock {
  BookBlock block;
  // The pool picture of a picture block; none when it was written without.
  std::optional<PictureAsset> picture;
  // Further pool pictures its drawing shows, under their copying ids.
  std::vector<std::pair<uint32_t, PictureAsset>> extraPictures;
};

struct ClipboardPayload {
  int format = 2;  // 1 has no extra pictures
  std::vector<ClipboardBlock> blocks;
};

// The payload of `blocks` (in the given order) in format 2, with their
// pictures from `pool`.
std::vector<uint8_t> EncodeBlockClipboard(const std::vector<const BookBlock*>& blocks, const PicturePool& pool);

// Reads a payload of format 1 or 2. Nothing for a wrong magic, a block
// count outside 1 to 10000, a record that cannot be read or data that ends
// early; never throws for bad data.
std::optional<ClipboardPayload> DecodeBlockClipboard(std::span<const uint8_t> bytes);

// The live texts of the text-bearing blocks that have one, joined by two
// line feeds.
std::u16string BlockClipboardText(const std::vector<const BookBlock*>& blocks);

}  // namespace document
