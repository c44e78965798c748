// libFuzzer entry for the exchange file reader: any bytes, decoded as UTF-8,
// read without crashes or hangs, and a file that reads also plans against an
// empty book without faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/ExchangeMarker.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "platform/TextConvert.h"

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
    exchange::BuildImportPreview(items, parsed, plan, true, {});
  }
  return 0;
}
