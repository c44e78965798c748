// libFuzzer entry for the exchange file reader: any bytes, decoded as UTF-8,
// read without crashes or hangs, and a file that reads also plans and
// previews against a small book without faults, some of its pictures missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/ExchangeMarker.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "platform/TextConvert.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  std::vector<exchange::ExchangeItem> items(3);
  for (uint32_t i = 0; i < 3; ++i) {
    items[i].id = i + 1;
    items[i].versionId = i + 100;
    items[i].versionCount = 1 + i;
    items[i].text = u"Paragraph " + std::u16string(1, char16_t(u'a' + i)) + u" with `code` and \u00E9.";
  }
  items[1].structure = 1;
  items[1].style = 1;
  items[2].type = exchange::kExchangeImage;
  items[2].text.clear();
  exchange::ExchangeHeader header;
  header.docId = 7;
  header.exportId = 9;
  std::u16string text, error;
  exchange::ExportRecord record;
  exchange::ExchangeFileWriter(items, header, text, record, error);
  // Two new picture blocks before the end, one of whose files is then missing.
  const std::u16string_view end = u"<!-- quillfern:end -->";
  const std::u16string pictures =
      u"<!-- quillfern:block new -->\n![map](maps/a.png)\n\n<!-- quillfern:block new -->\n![](b.png)\n\n";
  text.insert(std::min(text.rfind(end), text.size()), pictures);
  return {platform::Utf16ToUtf8(text)};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"<!-- quillfern:block id=", "<!-- quillfern:block new -->", " -->", "hash=", "xhash=", "type=", "style=",
          "label=\"", "<!-- quillfern:end -->", "<!-- quillfern:instructions -->", "<!-- quillfern:instructions-end -->",
          "`", "```", "\n\n", "![](", ".png)"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto parsed = exchange::ReadExchangeFile(text);
  if (parsed.ok) {
    std::vector<exchange::ExchangeItem> items(2);
    items[0].id = 1;
    items[0].text = u"One.";
    items[1].id = 2;
    items[1].type = exchange::kExchangeImage;
    auto plan = exchange::PlanExchangeImport(items, parsed, nullptr);
    for (auto& row : plan.rows) row.ticked = true;
    // Every other picture the file names counts as not found, as when the
    // files beside it are missing.
    std::vector<std::u16string> missing;
    for (const auto& entry : parsed.entries) {
      if (!entry.imagePath.empty() && (entry.imagePath.size() & 1)) missing.push_back(entry.imagePath);
    }
    exchange::BuildImportPreview(items, parsed, plan, true, missing);
  }
  return 0;
}
