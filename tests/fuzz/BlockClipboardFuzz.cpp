// libFuzzer entry for the block clipboard: any payload either decodes to
// blocks or is refused; blocks that decode encode again to a payload that
// decodes to as many blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/BlockClipboard.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  std::vector<std::string> seeds;
  for (int count : {1, 3}) {
    std::vector<BookBlock> blocks(static_cast<size_t>(count));
    std::vector<const BookBlock*> pointers;
    for (int i = 0; i < count; ++i) {
      blocks[i].id = static_cast<uint32_t>(10 + i);
      blocks[i].versions.emplace_back().SetText(u"Block \u00E9 " + std::u16string(static_cast<size_t>(i), u'x'));
      blocks[i].versions.emplace_back().SetText(u"An older version.");
      blocks[i].structure = static_cast<uint8_t>(i % 3);
      pointers.push_back(&blocks[i]);
    }
    const std::vector<uint8_t> bytes = document::EncodeBlockClipboard(pointers, PicturePool{});
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto payload = document::DecodeBlockClipboard({data, size});
  if (!payload) return 0;
  std::vector<const BookBlock*> blocks;
  for (const auto& block : payload->blocks) blocks.push_back(&block.block);
  const std::vector<uint8_t> again = document::EncodeBlockClipboard(blocks, PicturePool{});
  const auto reread = document::DecodeBlockClipboard(again);
  if (!reread || reread->blocks.size() != payload->blocks.size()) std::abort();
  return 0;
}
