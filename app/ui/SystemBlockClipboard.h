// The system clipboard as the document's block clipboard: whole blocks in
// the block format, with their plain text beside them for other programs.
#pragma once

#include "document/BlockClipboard.h"
#include "platform/ui/Clipboard.h"

namespace appui {

class SystemBlockClipboard : public document::IBlockClipboard {
 public:
  bool PutBlocks(std::vector<uint8_t> payload, std::u16string_view plainText) override {
    return platform::ui::PutClipboardData(document::kBlockClipboardFormatName, payload, plainText);
  }
  std::optional<std::vector<uint8_t>> GetBlocks() override {
    return platform::ui::GetClipboardData(document::kBlockClipboardFormatName);
  }
};

}  // namespace appui
