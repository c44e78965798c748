// Names of incremental copies of the document.
#include "document/IncrementalSave.h"

#include <string>
#include <system_error>

#include "platform/TextConvert.h"

namespace document {

namespace fs = std::filesystem;

fs::path MakeIncrementalSavePath(const fs::path& documentPath, std::u16string_view label) {
  const std::string stem = documentPath.stem().string();
  const std::string middle = label.empty() ? std::string("step") : platform::Utf16ToUtf8(label);
  for (int n = 1; n <= 9999; ++n) {
    // With an empty label, Draft.txt gives Draft_step_1.txt; if copies 1 and 3 exist, 2 is used.
    const fs::path candidate =
        documentPath.parent_path() / (stem + "_" + middle + "_" + std::to_string(n) + documentPath.extension().string());
    std::error_code error;
    // A failed lookup counts as taken, so a folder that cannot be queried runs through the numbers
    // to the empty path.
    if (!fs::exists(candidate, error) && !error) return candidate;
  }
  return {};
}

bool IsBareFileName(std::u16string_view name) {
  // The dot names contain no separator, so the character search alone would accept them.
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\:") == std::u16string_view::npos &&
         name.find(u'\0') == std::u16string_view::npos;
}

}  // namespace document
