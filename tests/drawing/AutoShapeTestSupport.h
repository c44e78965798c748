// A scratch shapes folder for the auto-shape tests: made fresh, set as the
// process's shapes folder, and removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drawing/AutoShapeRuntime.h"
#include "platform/TextConvert.h"

namespace shapes_test {

inline std::u16string Wide(const std::filesystem::path& p) { return platform::Utf8ToUtf16(p.string()); }
inline std::string Narrow(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

struct ShapeFolder {
  ShapeFolder() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("quillfern-shapes-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path);
    autoshapes::InstallAutoShapes(path);
  }
  ~ShapeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    autoshapes::ShapesFolder().clear();
  }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }

  std::filesystem::path path;
};

}  // namespace shapes_test
