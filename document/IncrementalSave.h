// Names of incremental copies of the document: the numbered copy beside it,
// and the bare file names that alone may name a copy in the Saves folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace document {

// The first free "<stem>_<label>_<n><extension>" beside the document, n from
// 1 to 9999 ("step" for an empty label); empty when all are taken.
std::filesystem::path MakeIncrementalSavePath(const std::filesystem::path& documentPath, std::u16string_view label);

// A name that stays inside the folder it is joined to: not empty, no folder
// part (no "/", "\\" or drive colon), not "." or "..", no NUL.
bool IsBareFileName(std::u16string_view name);

}  // namespace document
