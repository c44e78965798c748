// When the reading or writing of a document file shows its progress
// window, and what the window says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "document/DocumentLifecycle.h"

namespace app {

// Whether work that has run `elapsedMs` and done `done` of `total` bytes
// shows its progress: once it has run half a second and, at its pace so far,
// takes more than a second in all.
bool ShowsFileProgress(std::uint64_t elapsedMs, std::uint64_t done, std::uint64_t total);

// "Opening photos.qfk: 312 MB of 629 MB" (sizes as FileSizeText gives them;
// "Saving" and "Autosaving" for the writes, whose total is known roughly:
// `done` past it shows as the total).
std::u16string FileProgressText(document::FileWork work, const std::filesystem::path& path, std::uint64_t done,
                                std::uint64_t total);

}  // namespace app
