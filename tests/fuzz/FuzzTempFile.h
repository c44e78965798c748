// One file in a fresh folder of the temporary folder, for the entries whose
// reader takes a path: each input is written over it, and the folder goes
// when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace fuzz_support {

class TempFile {
 public:
  explicit TempFile(std::string_view name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillfern-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    path_ = folder_ / name;
  }
  ~TempFile() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& Write(std::string_view bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path_;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace fuzz_support
