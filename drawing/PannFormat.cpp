// Reading and writing the drawing format's records and the style blob.
#include "drawing/PannFormat.h"
#include "drawing/detail/PannBytes.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "drawing/RichTextBinary.h"

namespace pathlib {
namespace {

// Reads and writes the little-endian records that drawings are made of, and packs a single style
// as a blob. PannReader moves through a byte range and remembers the first failure for good, so
// callers may read several fields and test ok() once at the end. Its record methods check ranges
// and choose fields by version, while the writers put out the newest layout in the same order. The
// style blob joins both sides: EncodeStyleBlob writes a style and returns it only if
// DecodeStyleBlob accepts it.
constexpr size_t kMaxWideUnits = 0x100000;
constexpr size_t kMaxStops = 4096;
// One node is a verb, two doubles, an attribute byte and a closing byte: 1 + 8 + 8 + 1 + 1 = 19.
constexpr size_t kPathNodeBytes = 19;

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const AffineMatrix2D& m) {
  return Finite(m.a) && Finite(m.b) && Finite(m.c) && Finite(m.d) && Finite(m.tx) && Finite(m.ty);
}

// Offsets strictly inside 0..1, each above the one before.
template <typename Stop>
bool StopsValid(const std::vector<Stop>& stops) {
  double last = 0;
  for (const Stop& s : stops) {
    // Starting from 0, offsets 0.25 and 0.5 pass, while 0.3 twice, a first offset of 0 or any
    // offset of 1 fails. An empty list is valid.
    if (!Finite(s.offset) || !(s.offset > last) || !(s.offset < 1)) return false;
    last = s.offset;
  }
  return true;
}

using namespace detail;
void PutColor(Bytes& out, Color c) { PutU32(out, c); }

}  // namespace

// ---- reader primitives ----

bool PannReader::Check(bool rule) {
  // A failure is never reset. The return value speaks only for this rule, so it can be true while
  // ok_ is already false from an earlier read.
  if (!rule) ok_ = false;
  return rule;
}

void PannReader::Skip(size_t count) {
  if (!Check(count <= Left())) {
    // Jumping to the end stops later, shorter reads from picking up leftover bytes. If ReadU32
    // fails with 3 bytes left, a following ReadU8 fails too.
    pos_ = size_;
    return;
  }
  pos_ += count;
}

uint8_t PannReader::ReadU8() {
  if (!Check(Left() >= 1)) return 0;
  return data_[pos_++];
}

uint16_t PannReader::ReadU16() {
  if (!Check(Left() >= 2)) {
    pos_ = size_;
    return 0;
  }
  const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
  pos_ += 2;
  return v;
}

uint32_t PannReader::ReadU32() {
  if (!Check(Left() >= 4)) {
    pos_ = size_;
    return 0;
  }
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

uint64_t PannReader::ReadU64() {
  if (!Check(Left() >= 8)) {
    pos_ = size_;
    return 0;
  }
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(data_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return v;
}

// Any bit pattern is accepted, including infinity and not-a-number. ReadFinite, or a later check
// by the caller, has to rule those out.
double PannReader::ReadF64() { return std::bit_cast<double>(ReadU64()); }

Color PannReader::ReadColor() { return ReadU32(); }

uint32_t PannReader::ReadCount(size_t minBytesPerItem, size_t limit) {
  const uint32_t count = ReadU32();
  // Dividing avoids the overflow that count * minBytesPerItem could cause, and minBytesPerItem
  // must not be 0. With 100 bytes left and 19 per item, a count of 5 passes and 6 fails.
  if (!Check(count <= limit && count <= Left() / minBytesPerItem)) return 0;
  return count;
}

bool PannReader::ReadStrictBool() {
  const uint8_t v = ReadU8();
  // A value above 1 fails the reader and gives false, unlike the older fields that take any
  // nonzero byte as true.
  Check(v <= 1);
  return v == 1;
}

std::string PannReader::ReadNarrow() {
  const uint32_t count = ReadCount(1);
  if (!ok_) return {};
  std::string s(reinterpret_cast<const char*>(Here()), count);
  pos_ += count;
  return s;
}

std::u16string PannReader::ReadWide() {
  // The count is in 16-bit units, not bytes: a string of 3 units takes 6 bytes after its count.
  const uint32_t count = ReadCount(2, kMaxWideUnits);
  if (!ok_) return {};
  std::u16string s(count, u'\0');
  for (uint32_t i = 0; i < count; ++i) s[i] = char16_t(data_[pos_ + 2 * i] | data_[pos_ + 2 * i + 1] << 8);
  pos_ += 2 * size_t(count);
  return s;
}

AffineMatrix2D PannReader::ReadMatrix(bool requireFinite) {
  AffineMatrix2D m;
  m.a = ReadF64();
  m.b = ReadF64();
  m.c = ReadF64();
  m.d = ReadF64();
  m.tx = ReadF64();
  m.ty = ReadF64();
  // Without requireFinite the six values are taken as they stand.
  if (requireFinite) Check(Finite(m));
  return m;
}

double PannReader::ReadFinite() {
  const double v = ReadF64();
  Check(Finite(v));
  return v;
}

Point PannReader::ReadFinitePoint() {
  const double x = ReadFinite();
  const double y = ReadFinite();
  return {x, y};
}

// ---- reader records ----

Path PannReader::ReadPath() {
  Path path;
  const uint32_t count = ReadCount(kPathNodeBytes);
  if (!ok_) return path;
  // ReadCount has matched the count to the bytes left, so the reserve stays in proportion to the
  // data.
  path.nodes.reserve(count);
  for (uint32_t i = 0; i < count && ok_; ++i) {
    PathNode node;
    node.verb = ReadU8();
    Check(node.verb <= kCurve);
    node.x = ReadFinite();
    node.y = ReadFinite();
    // The bits mirror WritePath: 5 means smooth and on the curve but not symmetric. Higher bits
    // are ignored.
    const uint8_t attributes = ReadU8();
    node.smooth = attributes & 1;
    node.symmetric = (attributes >> 1) & 1;
    node.onCurve = (attributes >> 2) & 1;
    node.closes = ReadU8() != 0;
    path.nodes.push_back(node);
  }
  return path;
}

std::optional<Cage> PannReader::ReadCage() {
  // At the end of the data ReadU8 gives 0, so this returns no cage while the reader is marked as
  // failed.
  if (ReadU8() == 0) return std::nullopt;
  Cage cage;
  cage.left = ReadFinite();
  cage.top = ReadFinite();
  cage.right = ReadFinite();
  cage.bottom = ReadFinite();
  cage.tl = ReadFinitePoint();
  cage.tr = ReadFinitePoint();
  cage.br = ReadFinitePoint();
  cage.bl = ReadFinitePoint();
  // A cage without width or height is refused; the four corner points only have to be finite.
  Check(cage.right > cage.left && cage.bottom > cage.top);
  return cage;
}

void PannReader::ReadPaintGeometry(PaintGeometry& g) {
  g.kind = ReadU8();
  Check(g.kind <= kPaintWaves);
  g.p0 = ReadFinitePoint();
  g.p1 = ReadFinitePoint();
  g.hasP2 = ReadStrictBool();
  // The point's bytes exist only when its flag is set. Otherwise the point is reset, so no earlier
  // value remains in g.
  g.p2 = g.hasP2 ? ReadFinitePoint() : Point{};
  g.hasP3 = ReadStrictBool();
  g.p3 = g.hasP3 ? ReadFinitePoint() : Point{};
  g.spread = ReadU8();
  Check(g.spread <= kSpreadReflect);
  g.bias = ReadFinite();
  g.gain = ReadFinite();
  Check(std::fabs(g.bias) <= 1 && std::fabs(g.gain) <= 1);
}

Paint PannReader::ReadPaint() {
  Paint paint;
  ReadPaintGeometry(paint);
  for (Color& c : paint.colors) c = ReadColor();
  paint.hueMode = ReadU8();
  Check(paint.hueMode <= kHueRainbowLong);
  const uint32_t count = ReadCount(12, kMaxStops);
  if (!ok_) return paint;
  // ReadCount has shown that count * 12 bytes are left, so the loop cannot run short and needs no
  // test of its own. StopsValid then checks order and range.
  paint.stops.resize(count);
  for (ColorStop& stop : paint.stops) {
    stop.offset = ReadF64();
    stop.color = ReadColor();
  }
  Check(StopsValid(paint.stops));
  return paint;
}

Transparency PannReader::ReadTransparency() {
  Transparency t;
  ReadPaintGeometry(t);
  for (TransparencyLevel& level : t.levels) level = ReadU8();
  t.blendMode = ReadU8();
  Check(t.blendMode <= kBlendScreen);
  const uint32_t count = ReadCount(9, kMaxStops);
  if (!ok_) return t;
  t.stops.resize(count);
  for (TransparencyStop& stop : t.stops) {
    stop.offset = ReadF64();
    stop.level = ReadU8();
  }
  Check(StopsValid(t.stops));
  return t;
}

// Each part has its own flag, and a part that is absent stays unset rather than becoming a default
// paint.
PaintOverride PannReader::ReadPaintOverride() {
  PaintOverride o;
  if (ReadStrictBool()) o.fill = ReadPaint();
  if (ReadStrictBool()) o.stroke = ReadPaint();
  if (ReadStrictBool()) o.fillTransparency = ReadTransparency();
  if (ReadStrictBool()) o.strokeTransparency = ReadTransparency();
  return o;
}

PathStyle PannReader::ReadPathStyle() {
  PathStyle style;
  // From version 8 on a bad value fails the reader. The older layout below has flat colours and no
  // transparency, and its values are corrected instead.
  if (version_ >= 8) {
    style.fill = ReadPaint();
    style.outline = ReadPaint();
    style.fillTransparency = ReadTransparency();
    style.outlineTransparency = ReadTransparency();
    style.width = ReadF64();
    Check(Finite(style.width) && style.width >= 0);
    style.lineCap = ReadU8();
    style.lineJoin = ReadU8();
    Check(style.lineCap <= 2 && style.lineJoin <= 2);
    style.filled = ReadStrictBool();
    style.stroked = ReadStrictBool();
    return style;
  }
  const auto flat = [](Color c) {
    Paint p = SolidPaint(0xFFFFFFFF);
    // SolidPaint fills in the other fields, and the stored colour then goes into the first slot
    // unchanged.
    p.colors[0] = c;
    return p;
  };
  style.fill = flat(ReadColor());
  style.outline = flat(ReadColor());
  style.width = ReadF64();
  const uint8_t cap = ReadU8();
  const uint8_t join = ReadU8();
  // A cap of 7 becomes round here, where a version 8 style with the same value would be refused.
  style.lineCap = cap > 2 ? int(kCapRound) : int(cap);
  style.lineJoin = join > 2 ? int(kJoinRound) : int(join);
  style.filled = ReadU8() != 0;
  style.stroked = ReadU8() != 0;
  // Old files could hold any width; a width that could not be written back
  // would make the whole book unsaveable, so it is brought into range here.
  MakeStyleValid(style);
  return style;
}

TextBox PannReader::ReadTextBox() {
  TextBox box = InitTextBox();
  box.style = ReadPathStyle();
  box.left = ReadF64();
  box.top = ReadF64();
  box.width = ReadF64();
  box.paragraphGap = ReadF64();
  box.boxMode = ReadU8();
  Check(box.boxMode <= 2);
  box.transform = ReadMatrix(false);
  box.layoutFlag = ReadU8() != 0;
  if (ReadU8() != 0) box.textPath = ReadPath();
  const uint32_t length = ReadCount(1);
  if (!ok_) return box;
  // The fragment is decoded from the current position, so Skip has to come after it. The stored
  // length, not the decoder, decides where the next field starts.
  const auto fragment = textlib::ReadTlrtbinNoThrow(Here(), length);
  Skip(length);
  if (!Check(fragment.has_value())) return box;
  if (version_ >= 7) box.cage = ReadCage();
  // Recording is turned off before the stored text goes in, and it is not turned on again here.
  box.text.recording = false;
  box.InsertFragment(*fragment);
  // Caret and selection are put back to the start, wherever the insertion left them.
  box.text.caret = box.text.anchor = box.text.focus = 0;
  return box;
}

// ---- writers ----

void WriteMatrix(Bytes& out, const AffineMatrix2D& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) PutF64(out, v);
}

void WritePath(Bytes& out, const Path& path) {
  PutU32(out, static_cast<uint32_t>(path.nodes.size()));
  for (const PathNode& node : path.nodes) {
    PutU8(out, node.verb);
    PutF64(out, node.x);
    PutF64(out, node.y);
    PutU8(out, uint8_t((node.smooth ? 1 : 0) | (node.symmetric ? 2 : 0) | (node.onCurve ? 4 : 0)));
    PutU8(out, node.closes ? 1 : 0);
  }
}

// A missing cage still takes one zero byte, which ReadCage needs to see.
void WriteCage(Bytes& out, const std::optional<Cage>& cage) {
  PutU8(out, cage ? 1 : 0);
  if (!cage) return;
  for (double v : {cage->left, cage->top, cage->right, cage->bottom}) PutF64(out, v);
  for (Point p : {cage->tl, cage->tr, cage->br, cage->bl}) PutPoint(out, p);
}

// Shared by paint and transparency. The flags for the two optional points make the length vary, so
// fields after them have no fixed offset.
void WritePaintGeometry(Bytes& out, const PaintGeometry& g) {
  PutU8(out, g.kind);
  PutPoint(out, g.p0);
  PutPoint(out, g.p1);
  PutU8(out, g.hasP2 ? 1 : 0);
  if (g.hasP2) PutPoint(out, g.p2);
  PutU8(out, g.hasP3 ? 1 : 0);
  if (g.hasP3) PutPoint(out, g.p3);
  PutU8(out, g.spread);
  PutF64(out, g.bias);
  PutF64(out, g.gain);
}

void WritePaint(Bytes& out, const Paint& paint) {
  WritePaintGeometry(out, paint);
  for (Color c : paint.colors) PutColor(out, c);
  PutU8(out, paint.hueMode);
  PutU32(out, static_cast<uint32_t>(paint.stops.size()));
  for (const ColorStop& stop : paint.stops) {
    PutF64(out, stop.offset);
    PutColor(out, stop.color);
  }
}

void WriteTransparency(Bytes& out, const Transparency& t) {
  WritePaintGeometry(out, t);
  for (TransparencyLevel level : t.levels) PutU8(out, level);
  PutU8(out, t.blendMode);
  PutU32(out, static_cast<uint32_t>(t.stops.size()));
  for (const TransparencyStop& stop : t.stops) {
    PutF64(out, stop.offset);
    PutU8(out, stop.level);
  }
}

void WritePaintOverride(Bytes& out, const PaintOverride& o) {
  PutU8(out, o.fill ? 1 : 0);
  if (o.fill) WritePaint(out, *o.fill);
  PutU8(out, o.stroke ? 1 : 0);
  if (o.stroke) WritePaint(out, *o.stroke);
  PutU8(out, o.fillTransparency ? 1 : 0);
  if (o.fillTransparency) WriteTransparency(out, *o.fillTransparency);
  PutU8(out, o.strokeTransparency ? 1 : 0);
  if (o.strokeTransparency) WriteTransparency(out, *o.strokeTransparency);
}

void WritePathStyle(Bytes& out, const PathStyle& style) {
  WritePaint(out, style.fill);
  WritePaint(out, style.outline);
  WriteTransparency(out, style.fillTransparency);
  WriteTransparency(out, style.outlineTransparency);
  PutF64(out, style.width);
  // Out-of-range values are written as they are, so that the style blob's
  // read-back check refuses them.
  PutU8(out, uint8_t(style.lineCap < 0 || style.lineCap > 255 ? 255 : style.lineCap));
  // A plain cast would turn 256 into 0, which is a valid value. Using 255 keeps it above 2, the
  // highest the reader accepts.
  PutU8(out, uint8_t(style.lineJoin < 0 || style.lineJoin > 255 ? 255 : style.lineJoin));
  PutU8(out, style.filled ? 1 : 0);
  PutU8(out, style.stroked ? 1 : 0);
}

void WriteTextBox(Bytes& out, const TextBox& box) {
  WritePathStyle(out, box.style);
  for (double v : {box.left, box.top, box.width, box.paragraphGap}) PutF64(out, v);
  // The reader refuses a mode above 2, so a value out of range is stored as 0 to keep the drawing
  // readable.
  PutU8(out, uint8_t(box.boxMode < 0 || box.boxMode > 2 ? 0 : box.boxMode));
  WriteMatrix(out, box.transform);
  PutU8(out, box.layoutFlag ? 1 : 0);
  PutU8(out, box.textPath ? 1 : 0);
  if (box.textPath) WritePath(out, *box.textPath);
  // The whole text goes out as one block behind its length, and the cage must follow it because
  // ReadTextBox looks for it there.
  const Bytes rich = textlib::WriteTlrtbin(box.ExportFragment(0, box.text.Count()));
  PutU32(out, static_cast<uint32_t>(rich.size()));
  out.insert(out.end(), rich.begin(), rich.end());
  WriteCage(out, box.cage);
}

// An empty result means that the style breaks one of the reader's rules, such as a negative width
// or stops out of order. EncodePann relies on this to refuse a drawing before writing it.
Bytes EncodeStyleBlob(const PathStyle& style) {
  Bytes out;
  // The blob has its own version, fixed at 8 here and in DecodeStyleBlob. If WritePathStyle gained
  // a field read only from a later version, the read-back would fail for each style until these
  // numbers were raised too.
  PutU16(out, 8);
  WritePathStyle(out, style);
  PathStyle check;
  if (!DecodeStyleBlob(out.data(), out.size(), check)) return {};
  return out;
}

bool DecodeStyleBlob(const uint8_t* data, size_t size, PathStyle& style) {
  if (!data || size < 2) return false;
  if ((data[0] | data[1] << 8) != 8) return false;
  PannReader reader(data + 2, size - 2, 8);
  // The style is read into a local, so the caller's style changes only on success. Bytes left over
  // after it also count as failure.
  PathStyle read = reader.ReadPathStyle();
  if (!reader.ok() || reader.Left() != 0) return false;
  style = std::move(read);
  return true;
}

}  // namespace pathlib
