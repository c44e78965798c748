// Lookup of the pictures named by an exchange file.
#include "exchange/ExchangePictures.h"

#include <system_error>
#include <unordered_set>

#include "platform/TextConvert.h"

namespace exchange {
namespace fs = std::filesystem;

std::optional<fs::path> ResolveExchangePicturePath(const fs::path& folder, std::u16string_view written) {
  return platform::PathWrittenIn(folder, written);
}

ExchangePictures CollectExchangePictures(const ParsedExchangeFile& parsed, const fs::path& folder,
                                         const PictureLoader& loader) {
  // Every distinct path in the order first met, with its file's place among
  // those handed to the loader (none for a path that names no file).
  std::vector<std::pair<const std::u16string*, std::optional<size_t>>> paths;
  std::unordered_set<std::u16string_view> seen;  // views of the entries' paths
  std::vector<fs::path> files;
  for (const auto& entry : parsed.entries) {
    const std::u16string& written = entry.imagePath;
    if (written.empty() || !seen.insert(written).second) continue;
    std::error_code error;
    const auto path = ResolveExchangePicturePath(folder, written);
    const bool named = path && fs::is_regular_file(*path, error);
    paths.emplace_back(&written, named ? std::optional<size_t>(files.size()) : std::nullopt);
    if (named) files.push_back(*path);
  }
  std::vector<PictureLoad> loads = loader && !files.empty() ? loader(files) : std::vector<PictureLoad>();
  ExchangePictures result;
  for (const auto& [written, file] : paths) {
    PictureLoad* load = file && *file < loads.size() ? &loads[*file] : nullptr;
    if (load && load->picture && !load->picture->bytes.empty()) {
      result.found.emplace(*written, std::move(*load->picture));
      continue;
    }
    result.missing.push_back(*written);
    std::u16string& reason = result.reasons[*written];
    if (!file) reason = u"not found next to the file";
    else if (load && !load->reason.empty()) reason = std::move(load->reason);
    else reason = u"could not be read";
  }
  return result;
}

}  // namespace exchange
