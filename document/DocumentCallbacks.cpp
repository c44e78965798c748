// The document's command callbacks.
#include "document/DocumentCallbacks.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "document/BrindlecastDoc.h"
#include "platform/ImageCodec.h"

namespace document {
namespace {

constexpr uintmax_t kMaxPictureFileBytes = uintmax_t{512} << 20;

bool EndsWithPng(std::u16string_view name) {
  if (name.size() < 4) return false;
  std::u16string tail(name.substr(name.size() - 4));
  for (char16_t& c : tail)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return tail == u".png";
}

}  // namespace

bool PreparePictureBytes(std::vector<uint8_t> data, bool keepPng, std::vector<uint8_t>& bytes, int32_t& width,
                         int32_t& height) {
  if (data.empty()) return false;
  platform::DecodeResult decoded = platform::DecodeImage(data);
  if (!decoded.ok() || decoded.image.width <= 0 || decoded.image.height <= 0) return false;
  if (keepPng) {
    bytes = std::move(data);
  } else {
    platform::EncodeResult png = platform::EncodePng(decoded.image);
    if (!png.ok() || png.bytes.empty()) return false;
    bytes = std::move(png.bytes);
  }
  width = decoded.image.width;
  height = decoded.image.height;
  return true;
}

bool LoadPictureFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width,
                     int32_t& height) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxPictureFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) return false;
  return PreparePictureBytes(std::move(data), EndsWithPng(path.extension().u16string()), bytes, width, height);
}

PictureLoader MakeFilePictureLoader(std::filesystem::path markdownFolder) {
  return [folder = std::move(markdownFolder)](const std::u16string& reference, std::vector<uint8_t>& bytes,
                                              int32_t& width, int32_t& height) {
    std::filesystem::path path(reference);
    if (!path.is_absolute()) path = folder / path;
    return LoadPictureFile(path, bytes, width, height);
  };
}

PictureLoader MakePublicationPictureLoader(const PublicationPictures* pictures) {
  return [pictures](const std::u16string& reference, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height) {
    const auto found = pictures->find(reference);
    if (found == pictures->end()) return false;
    return PreparePictureBytes(found->second, EndsWithPng(reference), bytes, width, height);
  };
}

PictureLoader MakeExternalEditPictureLoader(const exchange::ExchangePictures* pictures) {
  return [pictures](const std::u16string& reference, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height) {
    const auto found = pictures->found.find(reference);
    if (found == pictures->found.end() || found->second.bytes.empty()) return false;
    bytes = found->second.bytes;
    width = found->second.width;
    height = found->second.height;
    return true;
  };
}

IdGenerator MakeNextBlockId(CBrindlecastDoc* doc) {
  return [doc] { return doc->nextBlockId++; };
}

IdGenerator MakeNextVersionId(CBrindlecastDoc* doc) {
  return [doc] { return doc->nextVersionId++; };
}

PictureAdder MakePictureAdder(CBrindlecastDoc* doc) {
  return [doc](std::vector<uint8_t> bytes, int32_t width, int32_t height) {
    return doc->AddPicture(std::move(bytes), width, height);
  };
}

}  // namespace document
