// "PANN", the binary form of a drawing (written at version 9, read at 1 to
// 9), the version-8 style blob, the "QFDB" bundle that carries a drawing
// with the pictures it shows, and a picture's drawing as stored in the
// document archive. Little-endian; readers are bounded, never throw on bad
// input and allocate nothing before a count has been held against the
// bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/Document.h"

namespace platform {
class Archive;
}

namespace pathlib {

constexpr uint16_t kPannVersion = 9;

// A cursor over bytes at a format version. A read past the end yields zeros
// and clears `ok`; every broken rule clears it; once cleared it stays so.
class PannReader {
 public:
  PannReader(const uint8_t* data, size_t size, uint16_t version) : data_(data), size_(size), version_(version) {}

  bool ok() const { return ok_; }
  uint16_t version() const { return version_; }
  size_t Left() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }
  void Fail() { ok_ = false; }
  // Clears `ok` unless `rule` holds; returns `rule`.
  bool Check(bool rule);
  void Skip(size_t count);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  double ReadF64();
  Color ReadColor();
  // A count that is at most `limit` and at most the bytes left divided by
  // `minBytesPerItem`; 0 (and not ok) otherwise.
  uint32_t ReadCount(size_t minBytesPerItem, size_t limit = SIZE_MAX);
  // 0 or 1; anything else fails.
  bool ReadStrictBool();
  std::string ReadNarrow();
  std::u16string ReadWide();
  AffineMatrix2D ReadMatrix(bool requireFinite);
  double ReadFinite();
  Point ReadFinitePoint();

  Path ReadPath();
  std::optional<Cage> ReadCage();
  void ReadPaintGeometry(PaintGeometry& g);
  Paint ReadPaint();
  Transparency ReadTransparency();
  PaintOverride ReadPaintOverride();
  PathStyle ReadPathStyle();
  TextBox ReadTextBox();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint16_t version_;
  bool ok_ = true;
};

using Bytes = std::vector<uint8_t>;

// Record writers, always in the latest layout.
void WriteMatrix(Bytes& out, const AffineMatrix2D& m);
void WritePath(Bytes& out, const Path& path);
void WriteCage(Bytes& out, const std::optional<Cage>& cage);
void WritePaintGeometry(Bytes& out, const PaintGeometry& g);
void WritePaint(Bytes& out, const Paint& paint);
void WriteTransparency(Bytes& out, const Transparency& t);
void WritePaintOverride(Bytes& out, const PaintOverride& o);
void WritePathStyle(Bytes& out, const PathStyle& style);
void WriteTextBox(Bytes& out, const TextBox& box);

// The drawing at version 9; empty when a style of it does not pass the
// style blob's check.
Bytes EncodePann(const Document& drawing);
// Deepest nesting of objects a drawing may have: an object directly under
// the root is at depth 1.
inline constexpr uint32_t kMaxPannDepth = 256;

// Replaces `drawing` with the decoded one and returns true; false (drawing
// untouched) for any fault of the input, among them an object nested deeper
// than kMaxPannDepth, refused when it is met.
bool DecodePann(const uint8_t* data, size_t size, Document& drawing);

// The style alone at version 8; empty when it would not read back.
Bytes EncodeStyleBlob(const PathStyle& style);
bool DecodeStyleBlob(const uint8_t* data, size_t size, PathStyle& style);

struct DrawingBundlePicture {
  uint32_t key = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes bytes;

  friend bool operator==(const DrawingBundlePicture&, const DrawingBundlePicture&) = default;
};

// Empty for empty PANN bytes; pictures without bytes are left out.
Bytes WriteDrawingBundle(const Bytes& pann, const std::vector<DrawingBundlePicture>& pictures);
// Input without the bundle magic (or shorter than 12 bytes) is taken whole
// as PANN bytes with `isBundle` false.
bool ReadDrawingBundle(const uint8_t* data, size_t size, Bytes& pann, std::vector<DrawingBundlePicture>& pictures,
                       bool& isBundle);

// The low 32 bits of the non-zero picture keys the image objects show,
// ascending, each once.
std::vector<uint32_t> CollectImagePictureKeys(const Document& drawing);

// A picture's drawing, shared read-only: a decoded drawing, or the bytes of
// a drawing written by a newer format version, kept to be written back as
// they came (the drawing then stays empty).
struct ImageAnnotationScene {
  Document drawing;
  Bytes preservedBytes;
  uint16_t preservedVersion = 0;
};
using SharedScene = std::shared_ptr<const ImageAnnotationScene>;

std::shared_ptr<ImageAnnotationScene> MakeImageAnnotationScene();

// The stored bytes of a drawing record (without the archive's count): no
// scene for bytes that are no drawing, version 0 or fail to decode; a
// preserved scene above version 9.
SharedScene SceneFromBytes(const uint8_t* data, size_t size);
// The bytes a scene is stored as: the preserved bytes, the drawing's PANN
// bytes, or nothing for no scene or a drawing with only its root. Throws
// the archive's bad-schema exception when the drawing cannot be encoded.
Bytes SceneToBytes(const SharedScene& scene);

// The drawing's place in a picture block's archive record: a u32 count and
// the bytes. Short data throws the archive's end-of-file exception.
void WriteSceneToArchive(platform::Archive& archive, const SharedScene& scene);
SharedScene ReadSceneFromArchive(platform::Archive& archive);

}  // namespace pathlib
