// libFuzzer entry for the text importer: any UTF-8 text either imports or is
// refused with the importer's limit error, without crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/MarkdownBlockImporter.h"
#include "platform/TextConvert.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {"\x01# Title\n\nIt was *late* and **dark**.\n\n> quoted\n\n- a\n- b\n\n1. one\n\n---\n\n```\ncode\n```\n",
          "\x93<!-- quillfern-page-break -->\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![p](a.png)\n",
          "\xFF" "Chapter 1\n\nShe said, \"Yes.\"\r\rHe left.\f\n* * *\n"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"# ", "> ", "- ", "1. ", "* ", "**", "_", "`", "```\n", "---\n", "<!-- quillfern-page-break -->\n", "|", "\f",
          "![", "](", "<div>", "</div>", "\n\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the mode and the block sizes, so the merge and split
  // passes run with small limits too.
  formats::ImportChunkingOptions options;
  options.orphanMaxLength = data[0] & 0x0F ? (data[0] & 0x0F) * 20 : 0;
  options.maxBlockLength = data[0] & 0x70 ? ((data[0] >> 4) & 0x07) * 150 : 0;
  const bool splitMode = (data[0] & 0x80) != 0;
  const std::u16string text =
      platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    formats::MarkdownBlockImporter::Import(options, text, splitMode);
  } catch (const formats::ImportLimitError&) {
  }
  return 0;
}
