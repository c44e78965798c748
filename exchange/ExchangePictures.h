// The pictures an exchange file names: each path is confined to the
// exchange file's folder and looked up once; whatever is refused or cannot be
// loaded is a missing picture, with the reason it is missing.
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

namespace exchange {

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

// What loading one picture file gave: the picture, or why not in words
// for the user ("damaged: ...").
struct PictureLoad {
  std::optional<LoadedPicture> picture;
  std::u16string reason;
};

// Reads and decodes the picture files of one import, all together: one
// answer for each, in order.
using PictureLoader = std::function<std::vector<PictureLoad>(const std::vector<std::filesystem::path>& files)>;

struct ExchangePictures {
  std::map<std::u16string, LoadedPicture> found;  // by the path as written in the file
  std::vector<std::u16string> missing;            // as written, in the order first met
  std::map<std::u16string, std::u16string> reasons;  // why each missing one is missing
};

// Looks up every distinct picture path of the file's entries once: the
// files inside `folder` go to `loader` together. A path that is refused or
// names no file is missing as "not found next to the file"; one the loader
// cannot load is missing with its reason.
ExchangePictures CollectExchangePictures(const ParsedExchangeFile& parsed, const std::filesystem::path& folder,
                                         const PictureLoader& loader);

}  // namespace exchange
