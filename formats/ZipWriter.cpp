// The zip writer over minizip's zip half, with the temporary-file-and-rename
// step that makes every package write all or nothing.
#include "formats/ZipWriter.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

// Callers may pass null when they want only the result.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// All fields stay zero if the local time cannot be had.
zip_fileinfo LocalTimeStamp() {
  zip_fileinfo info{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    info.tmz_date.tm_sec = static_cast<unsigned>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<unsigned>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<unsigned>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<unsigned>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<unsigned>(local.tm_mon);
    // struct tm counts years from 1900 while minizip takes the full year: 124 becomes 2024. Months
    // start at 0 in both, so they are copied as they are.
    info.tmz_date.tm_year = static_cast<unsigned>(local.tm_year + 1900);
  }
  return info;
}

}  // namespace

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() { Abandon(); }

// minizip's stream is closed before the temporary file goes, since zipClose still writes to it.
void ZipWriter::Abandon() {
  if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  temp_.reset();  // removes the temporary file unless it was renamed into place
}

bool ZipWriter::Open(const std::filesystem::path& path, std::string* error) {
  if (zip_) {
    SetError(error, "ZipWriter is already open.");
    return false;
  }
  // A failure here needs no report of its own: without the folder, creating the temporary file
  // below fails and gives the message.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  const std::string failure = "Could not create the archive: " + platform::PathForDisplayUtf8(path);
  try {
    // Both the temporary file and the final rename use this resolved path, not the one passed in.
    target_ = platform::ResolveWriteTarget(path);
  } catch (const std::system_error&) {
    SetError(error, failure);
    return false;
  }
  // Held locally until minizip has opened the archive, so each failure below removes the file and
  // leaves the writer closed.
  auto temp = std::make_unique<platform::TemporaryFile>();
  if (const int code = temp->Open(target_, 0644); code != 0) {
    SetError(error, failure + " (" + std::strerror(code) + ")");
    return false;
  }
  zlib_filefunc64_def files;
  fill_fopen64_filefunc(&files);
  // minizip opens the file a second time by its path; the descriptor in temp stays open for the
  // fsync in Close.
  zip_ = zipOpen2_64(temp->path().c_str(), APPEND_STATUS_CREATE, nullptr, &files);
  if (!zip_) {
    SetError(error, failure);
    return false;
  }
  temp_ = std::move(temp);
  return true;
}

bool ZipWriter::AddEntry(std::string_view name, const void* data, size_t size, bool stored, std::string* error) {
  const std::string entry(name);
  if (!zip_) {
    SetError(error, "ZipWriter is not open; cannot add entry: " + entry);
    return false;
  }
  auto* zip = static_cast<zipFile>(zip_);
  const zip_fileinfo info = LocalTimeStamp();
  // Zip stores the name length in 16 bits, and the 32-bit size 0xFFFFFFFF is the zip64 marker, so
  // 4294967294 bytes is the most accepted. The limits are tested first, so an entry they refuse
  // adds nothing to the archive.
  if (entry.size() > 0xFFFF || size > std::numeric_limits<uint32_t>::max() - 1 ||
      zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                          stored ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK) {
    SetError(error, "Could not start archive entry: " + entry);
    return false;
  }
  // An entry of size 0 skips the write but still gets its header and directory record.
  if (size != 0 && data && zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)) != ZIP_OK) {
    zipCloseFileInZip(zip);
    SetError(error, "Could not write archive entry: " + entry);
    return false;
  }
  if (zipCloseFileInZip(zip) != ZIP_OK) {
    SetError(error, "Could not close archive entry: " + entry);
    return false;
  }
  return true;
}

bool ZipWriter::Close(std::string* error) {
  if (!zip_) return true;
  const int closed = zipClose(static_cast<zipFile>(zip_), nullptr);
  // Cleared whatever the outcome, because zipClose has released the handle and Abandon must not
  // close it again.
  zip_ = nullptr;
  // zipClose has closed its own stream; the temporary file's descriptor
  // still names the same file, so it flushes what minizip wrote.
  if (closed != ZIP_OK || ::fsync(temp_->fd()) != 0 || temp_->Close() != 0) {
    temp_.reset();
    SetError(error, "Could not finalise the archive.");
    return false;
  }
  if (::rename(temp_->path().c_str(), target_.c_str()) != 0) {
    // Saved at once, since removing the temporary file can overwrite errno.
    const int code = errno;
    temp_.reset();
    SetError(error, "Could not replace " + platform::PathForDisplayUtf8(target_) + ": " + std::strerror(code));
    return false;
  }
  // Must precede the reset, which would otherwise try to remove the temporary name that the rename
  // has just used up.
  temp_->MarkRenamed();
  temp_.reset();
  return true;
}

}  // namespace formats
