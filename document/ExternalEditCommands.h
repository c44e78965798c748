// Names the document's exports start from.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace document {

// The document file's stem; the title when there is no path or the stem is
// empty; "Quillfern Export" when there is neither.
std::u16string DefaultExportFileName(const std::filesystem::path& pathName, std::u16string_view title);

}  // namespace document
