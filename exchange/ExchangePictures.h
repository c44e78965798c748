// The pictures an exchange file names: each path is confined to the
// exchange file's folder, and one import reads a bounded number of bounded
// files. Whatever is refused or unreadable counts as a missing picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ExchangeReader.h"
#include "platform/ImageCodec.h"

namespace exchange {

using ExchangePictureLimits = platform::PictureImportLimits;

// The file a path written in an exchange file names: a relative path taken
// from `folder` that stays inside it after "." and ".." are resolved and
// symbolic links followed. nullopt for an empty or absolute path and for one
// that leaves the folder.
std::optional<std::filesystem::path> ResolveExchangePicturePath(const std::filesystem::path& folder,
                                                                 std::u16string_view written);

struct LoadedPicture {
  std::vector<uint8_t> bytes;  // encoded picture
  int32_t width = 0;           // pixels
  int32_t height = 0;
};

// Reads and decodes one picture file; false when it cannot.
using PictureLoader = std::function<bool(const std::filesystem::path& path, LoadedPicture& picture)>;

struct ExchangePictures {
  std::map<std::u16string, LoadedPicture> found;  // by the path as written in the file
  std::vector<std::u16string> missing;            // as written, in the order first met
};

// Looks up every distinct picture path of the file's entries once. A path
// that is refused, too large, beyond the limits, unreadable or loads no bytes
// is missing.
ExchangePictures CollectExchangePictures(const ParsedExchangeFile& parsed, const std::filesystem::path& folder,
                                         const PictureLoader& loader, const ExchangePictureLimits& limits = {});

}  // namespace exchange
