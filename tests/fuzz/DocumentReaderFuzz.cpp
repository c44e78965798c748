// libFuzzer entry for the document reader: any input either loads or raises
// an archive error, without crashes, hangs or allocations past its size.
#include <cstddef>
#include <cstdint>

#include "document/BrindlecastDoc.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBrindlecastDoc doc;
  auto archive = platform::Archive::ForLoading({data, size});
  try {
    doc.Serialize(archive);
  } catch (const platform::ArchiveException&) {
  }
  return 0;
}
