// Writing and reading the block clipboard payload.
#include "document/BlockClipboard.h"

#include <set>

#include "platform/Archive.h"

using platform::Archive;
using platform::ArchiveException;

namespace document {
namespace {

// Encoding writes format 2 only, while decoding takes both. A format 1 entry ends after the
// block's own picture, with no list of extra pictures.
constexpr uint8_t kMagicFormat2[4] = {0x32, 0x42, 0x46, 0x51};
constexpr uint8_t kMagicFormat1[4] = {0x31, 0x42, 0x46, 0x51};
// An extra picture is its id and an empty picture-asset record at least.
constexpr size_t kMinExtraPictureBytes = 4 + 12;

// A pool entry without bytes counts as missing. A true result also means the `pool.at` calls in
// WriteBlock find their id.
bool HasBytes(const PicturePool& pool, uint32_t id) {
  const auto entry = pool.find(id);
  return entry != pool.end() && !entry->second.bytes.empty();
}

// The other pool pictures a block's drawing shows, that the pool holds.
std::vector<uint32_t> ExtraPictureIds(const BookBlock& block, const PicturePool& pool) {
  // The block goes into a book of its own so that the book-wide id search reports this block's
  // pictures alone. The set drops repeats and yields the ids in ascending order.
  BookData alone;
  alone.blocks.push_back(block);
  std::set<uint32_t> ids;
  PictureAssetIdsInUse(alone, ids);
  std::vector<uint32_t> extra;
  for (uint32_t id : ids) {
    if (id != block.picture.pictureId && HasBytes(pool, id)) extra.push_back(id);
  }
  return extra;
}

void WriteBlock(Archive& archive, const BookBlock& block, const PicturePool& pool) {
  BookBlock copy = block;  // the record writer takes a mutable block
  copy.Serialize(archive);
  // ReadBlock makes the same test on the record it has just read, so nothing may be written for a
  // block without a picture.
  if (!block.IsPicture()) return;
  if (!HasBytes(pool, block.picture.pictureId)) {
    // A 0 ends the entry: no asset and no extra count follow, so the drawing's other pictures are
    // left out too, even those the pool holds.
    archive.WriteU32(0);
    return;
  }
  archive.WriteU32(1);
  PictureAsset asset = pool.at(block.picture.pictureId);
  asset.Serialize(archive);
  const auto extra = ExtraPictureIds(block, pool);
  archive.WriteU32(static_cast<uint32_t>(extra.size()));
  for (uint32_t id : extra) {
    archive.WriteU32(id);
    PictureAsset extraAsset = pool.at(id);
    extraAsset.Serialize(archive);
  }
}

ClipboardBlock ReadBlock(Archive& archive, int format) {
  ClipboardBlock entry;
  entry.block.Serialize(archive);
  if (!entry.block.IsPicture()) return entry;
  if (archive.ReadU32() != 1) return entry;
  PictureAsset& asset = entry.picture.emplace();
  asset.Serialize(archive);
  // A picture without bytes ends its entry.
  if (asset.bytes.empty() || format < 2) return entry;
  const size_t extraCount = archive.ReadCount(kMinExtraPictureBytes);
  for (size_t i = 0; i < extraCount; ++i) {
    const uint32_t id = archive.ReadU32();
    PictureAsset extra;
    extra.Serialize(archive);
    entry.extraPictures.emplace_back(id, std::move(extra));
  }
  return entry;
}

}  // namespace

std::vector<uint8_t> EncodeBlockClipboard(const std::vector<const BookBlock*>& blocks, const PicturePool& pool) {
  Archive archive = Archive::ForStoring();
  archive.WriteBytes(kMagicFormat2);
  archive.WriteU32(static_cast<uint32_t>(blocks.size()));
  for (const BookBlock* block : blocks) WriteBlock(archive, *block, pool);
  return archive.TakeBuffer();
}

std::optional<ClipboardPayload> DecodeBlockClipboard(std::span<const uint8_t> bytes) {
  // Four bytes of magic and four of block count are the least a payload can have.
  if (bytes.size() < 8) return std::nullopt;
  ClipboardPayload payload;
  if (std::equal(bytes.begin(), bytes.begin() + 4, kMagicFormat2)) {
    payload.format = 2;
  } else if (std::equal(bytes.begin(), bytes.begin() + 4, kMagicFormat1)) {
    payload.format = 1;
  } else {
    return std::nullopt;
  }
  // All or nothing: when a later block fails to read, the blocks already read are dropped with the
  // payload.
  try {
    Archive archive = Archive::ForLoading(bytes.subspan(4));
    const uint32_t count = archive.ReadU32();
    // An empty block list encodes to a count of 0, which is refused here.
    if (count < 1 || count > kMaxClipboardBlocks) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) payload.blocks.push_back(ReadBlock(archive, payload.format));
  } catch (const ArchiveException&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return payload;
}

std::u16string BlockClipboardText(const std::vector<const BookBlock*>& blocks) {
  std::u16string text;
  for (const BookBlock* block : blocks) {
    // Pictures and blocks whose live index is out of range add no text.
    if (block->IsPicture() || block->liveIndex >= block->versions.size()) continue;
    const auto& live = block->versions[block->liveIndex].text;
    if (live.empty()) continue;
    // The blank line goes in only between texts that are not empty: "A", "" and "B" give "A", one
    // blank line, "B".
    if (!text.empty()) text += u"\n\n";
    text += live.str();
  }
  return text;
}

}  // namespace document
