// Turns a fuzz input into a zip package, so mutations reach the readers
// inside DOCX and EPUB files and not only the zip layer: an input of
// sections, each a line "=== <entry name>" followed by the entry's bytes,
// becomes a package of those entries (stored when the name's length is even,
// deflated when odd); an input that begins "PK" is a package already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/ZipWriter.h"
#include "tests/fuzz/FuzzTempFile.h"

namespace fuzz_support {

struct PackageEntry {
  std::string name;
  std::string bytes;
};

inline std::vector<PackageEntry> SplitPackageText(std::string_view text) {
  std::vector<PackageEntry> entries;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find("=== ", at);
    if (start == std::string_view::npos) break;
    const size_t nameEnd = text.find('\n', start);
    if (nameEnd == std::string_view::npos) break;
    const size_t next = text.find("\n=== ", nameEnd);
    const size_t end = next == std::string_view::npos ? text.size() : next;
    entries.push_back({std::string(text.substr(start + 4, nameEnd - start - 4)),
                       std::string(text.substr(nameEnd + 1, end - nameEnd - 1))});
    at = end + 1;
  }
  return entries;
}

inline std::string PackageText(const std::vector<PackageEntry>& entries) {
  std::string text;
  for (const PackageEntry& entry : entries) text += "=== " + entry.name + "\n" + entry.bytes + "\n";
  return text;
}

// Writes the package the input stands for into `file`; false when the input
// stands for none.
inline bool WritePackage(std::string_view input, const TempFile& file, std::filesystem::path& path) {
  if (input.starts_with("PK")) {
    path = file.Write(input);
    return true;
  }
  const std::vector<PackageEntry> entries = SplitPackageText(input);
  if (entries.empty()) return false;
  path = file.Write("");
  formats::ZipWriter zip;
  if (!zip.Open(path, nullptr)) return false;
  for (const PackageEntry& entry : entries) zip.AddEntry(entry.name, entry.bytes, entry.name.size() % 2 == 0, nullptr);
  return zip.Close(nullptr);
}

}  // namespace fuzz_support
