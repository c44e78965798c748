// A zip archive written entry by entry from memory, under the EPUB and DOCX
// writers. The archive is built in a temporary file beside the target and
// renamed over it only once it is complete, so a failed write leaves the
// previous file as it was and no temporary file behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class TemporaryFile;
}

namespace formats {

// One archive at a time; used by one thread. Every operation reports failure
// by its result and, when `error` is given, an English message that names
// what failed.
class ZipWriter {
 public:
  ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // An archive still open is abandoned: its temporary file is removed and
  // the target keeps whatever it held before.
  ~ZipWriter();

  // Creates the target's missing parent folders and starts the archive in the
  // temporary file beside `path` ("ZipWriter is already open.", "Could not
  // create the archive: " + path).
  bool Open(const std::filesystem::path& path, std::string* error);

  // Adds one whole entry: stored (method 0) or deflated at zlib's default
  // level; the time stamp is the local time now. `name` is a plain ASCII
  // path with forward slashes. Entries of 4 GiB or more are refused.
  bool AddEntry(std::string_view name, const void* data, size_t size, bool stored, std::string* error);
  bool AddEntry(std::string_view name, std::string_view data, bool stored, std::string* error) {
    return AddEntry(name, data.data(), data.size(), stored, error);
  }

  // Writes the central directory, flushes the file to disk and renames it
  // over the target. True when nothing is open. On failure the temporary file
  // is removed and the target is untouched ("Could not finalise the
  // archive.", or a message naming the target when the rename fails).
  bool Close(std::string* error);

  bool IsOpen() const { return zip_ != nullptr; }

 private:
  void Abandon();

  void* zip_ = nullptr;  // minizip's zipFile
  std::unique_ptr<platform::TemporaryFile> temp_;
  std::filesystem::path target_;
};

}  // namespace formats
