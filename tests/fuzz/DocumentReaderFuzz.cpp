// libFuzzer entry for the document reader: any input either loads or raises
// an archive error, without crashes, hangs or allocations past its size.
#include <cstddef>
#include <cstdint>

#include "document/BrindlecastDoc.h"
#include "platform/Archive.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  CBrindlecastDoc doc;
  doc.book.title = u"A Title";
  doc.book.blocks.push_back(doc.NewTextBlock(u"# Chapter One", {}));
  doc.book.blocks.push_back(doc.NewTextBlock(u"It was late, and the rain \u00E9.", {}));
  doc.book.blocks.back().versions.emplace_back().SetText(u"An older version.");
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  const std::vector<uint8_t> bytes = archive.TakeBuffer();
  return {std::string(bytes.begin(), bytes.end())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBrindlecastDoc doc;
  auto archive = platform::Archive::ForLoading({data, size});
  try {
    doc.Serialize(archive);
  } catch (const platform::ArchiveException&) {
  }
  return 0;
}
