// The pictures an exchange file names: each path is looked up once, an
// absolute one as it stands and a relative one in the exchange file's
// folder; whatever names no file or cannot be loaded is a missing picture,
// with the reason it is missing.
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

// The file a path written in an exchange file names: an absolute path as it
// stands, a relative one (".." included) taken from `folder`. nullopt for a
// path that can name no file (empty, or holding a NUL).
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
// files they name go to `loader` together. A path that names no file is
// missing as "not found next to the file"; one the loader cannot load is
// missing with its reason.
ExchangePictures CollectExchangePictures(const ParsedExchangeFile& parsed, const std::filesystem::path& folder,
                                         const PictureLoader& loader);

}  // namespace exchange
