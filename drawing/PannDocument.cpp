// Encoding and decoding whole drawings, the drawing bundle, and a picture's
// drawing inside the document archive.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "drawing/PannFormat.h"
#include "drawing/detail/PannBytes.h"
#include "drawing/RichTextBinary.h"
#include "platform/Archive.h"

namespace pathlib {
namespace {

// Turns a whole Document into bytes and back, wraps those bytes with picture data as a bundle, and
// stores a picture's drawing in an archive. EncodePann tests the styles, then writes a 12-byte
// header and one record per object, with its payload behind a length. DecodePann takes the records
// in order, fills a fresh Document and hands it over only once the last byte is accounted for.
// Payload writers and readers must keep the same field order, with later fields read only from
// their version on. Scenes pass through SceneToBytes and SceneFromBytes, which carry data of a
// newer version along undecoded.
constexpr uint8_t kPannMagic[4] = {'P', 'A', 'N', 'N'};
constexpr uint8_t kBundleMagic[4] = {'Q', 'F', 'D', 'B'};
// A lower bound for one object record, used to reject an object count the data cannot hold. The
// fixed fields alone take 4 + 4 + 1 + 1 + 48 = 58 bytes, so no real record is shorter.
constexpr size_t kObjectBytes = 32;

using namespace detail;

// There is no length check, so the caller must know that four bytes are present. Each byte is
// widened before its shift because 128 or more shifted by 24 would not fit a signed int.
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// EncodeStyleBlob writes the style and reads it back, so the test applies the reader's own rules.
// An empty blob means the reader would refuse the style.
bool StylePasses(const PathStyle& style) { return !EncodeStyleBlob(style).empty(); }

bool OverridePasses(const PaintOverride& o) { return StylePasses(o.AsStyle()); }

// Covers the styles an auto shape holds besides its own style member, which EncodePann tests
// separately. The first bad one ends the search, because one refused record makes DecodePann
// refuse the whole drawing.
bool AutoShapeStylesPass(const AutoShape& shape) {
  if (!OverridePasses(shape.overrides)) return false;
  for (const auto& [name, o] : shape.segmentOverrides) {
    if (!OverridePasses(o)) return false;
  }
  for (const AutoShapePath& p : shape.paths) {
    if (!StylePasses(p.style)) return false;
  }
  for (const AutoShapeText& t : shape.texts) {
    // A text has only a paint and a transparency, so they are placed in the fill of a default
    // style to go through the same test. Without a paint the default fill stays.
    PathStyle style;
    if (t.paint) style.fill = *t.paint;
    style.fillTransparency = t.transparency;
    if (!StylePasses(style)) return false;
  }
  return true;
}

void WriteShape(Bytes& out, const ShapeObject& shape) {
  const auto kind = static_cast<uint32_t>(shape.shapeKind);
  // A kind above 2 is stored as 0, which reads back as a rectangle, because ReadShape refuses
  // larger values.
  PutU8(out, kind <= 2 ? uint8_t(kind) : 0);
  for (double v : {shape.p0.x, shape.p0.y, shape.p1.x, shape.p1.y, shape.cornerRadius, shape.stemWidth,
                   shape.headLength}) {
    PutF64(out, v);
  }
  WriteMatrix(out, shape.transform);
  WritePathStyle(out, shape.style);
  WriteCage(out, shape.cage);
}

void WriteImage(Bytes& out, const ImageObject& image) {
  PutU64(out, image.pictureKey);
  PutU32(out, image.pixelWidth);
  PutU32(out, image.pixelHeight);
  WriteMatrix(out, image.transform);
  WritePathStyle(out, image.style);
}

// Writes the newest layout in full, each list behind its count. ReadAutoShape depends on this
// exact order, so a field can only be added together with a version test there.
void WriteAutoShape(Bytes& out, const AutoShape& shape) {
  PutWide(out, shape.fileName);
  PutF64(out, shape.designWidth);
  PutF64(out, shape.designHeight);
  WriteMatrix(out, shape.transform);
  WritePathStyle(out, shape.style);
  PutU32(out, static_cast<uint32_t>(shape.numbers.size()));
  for (const auto& [name, value] : shape.numbers) {
    PutWide(out, name);
    PutF64(out, value);
  }
  PutU32(out, static_cast<uint32_t>(shape.strings.size()));
  for (const auto& [name, value] : shape.strings) {
    PutWide(out, name);
    PutWide(out, value);
  }
  PutU32(out, static_cast<uint32_t>(shape.paths.size()));
  for (const AutoShapePath& p : shape.paths) {
    PutWide(out, p.segment);
    WritePathStyle(out, p.style);
    WritePath(out, p.path);
  }
  PutU32(out, static_cast<uint32_t>(shape.texts.size()));
  for (const AutoShapeText& t : shape.texts) {
    PutWide(out, t.name);
    PutWide(out, t.text);
    for (double v : {t.box.x0, t.box.y0, t.box.x1, t.box.y1, t.fontSize}) PutF64(out, v);
    PutU32(out, t.color);
    PutWide(out, t.align);
    PutWide(out, t.fontFamily);
    PutU8(out, t.bold ? 1 : 0);
    // The flag tells the reader whether paint or transparency bytes come next. It must be exactly
    // 0 or 1, since ReadStrictBool refuses other values.
    PutU8(out, t.paint ? 1 : 0);
    if (t.paint) WritePaint(out, *t.paint);
    WriteTransparency(out, t.transparency);
  }
  PutU32(out, static_cast<uint32_t>(shape.handles.size()));
  for (const AutoShapeHandle& h : shape.handles) {
    PutWide(out, h.name);
    PutF64(out, h.position.x);
    PutF64(out, h.position.y);
    PutWide(out, h.info);
    PutWide(out, h.action);
    PutWide(out, h.extra);
  }
  PutU32(out, static_cast<uint32_t>(shape.editedTexts.size()));
  for (const auto& [name, value] : shape.editedTexts) {
    PutWide(out, name);
    PutWide(out, value);
  }
  WriteCage(out, shape.cage);
  WritePaintOverride(out, shape.overrides);
  PutU32(out, static_cast<uint32_t>(shape.segmentOverrides.size()));
  for (const auto& [name, o] : shape.segmentOverrides) {
    PutWide(out, name);
    WritePaintOverride(out, o);
  }
}

// Neither the kind nor the length is written here; EncodePann puts both in front. A group falls to
// the default case and writes nothing, so its length is 0.
void WritePayload(Bytes& out, const Node& node) {
  switch (node.Kind()) {
    case kPath: {
      const auto& object = std::get<PathObject>(node.payload);
      WritePathStyle(out, object.style);
      WritePath(out, object.path);
      break;
    }
    case kShape: WriteShape(out, std::get<ShapeObject>(node.payload)); break;
    case kTextBox: WriteTextBox(out, std::get<TextBox>(node.payload)); break;
    case kImage: WriteImage(out, std::get<ImageObject>(node.payload)); break;
    case kAutoShape: WriteAutoShape(out, std::get<AutoShape>(node.payload)); break;
    default: break;
  }
}

// ---- decoding payloads ----

ShapeObject ReadShape(PannReader& in, PathStyle& style) {
  const uint8_t kind = in.ReadU8();
  in.Check(kind <= 2);
  const double x0 = in.ReadF64(), y0 = in.ReadF64(), x1 = in.ReadF64(), y1 = in.ReadF64();
  const double cornerRadius = in.ReadF64();
  // Before version 3 the file has no stem and head values, and -1 is passed to MakeArrow instead.
  double stem = -1, head = -1;
  if (in.version() >= 3) {
    stem = in.ReadF64();
    head = in.ReadF64();
  }
  const AffineMatrix2D transform = in.ReadMatrix(true);
  style = in.ReadPathStyle();
  std::optional<Cage> cage;
  if (in.version() >= 7) cage = in.ReadCage();
  ShapeObject shape;
  // The corner radius and the arrow sizes are read for each kind to stay in step with the bytes,
  // but used only where they apply: the radius for a rectangle, the sizes for an arrow.
  if (kind == 2) {
    shape = ShapeObject::MakeArrow(x0, y0, x1, y1, stem, head);
  } else {
    shape.shapeKind = kind == 1 ? ShapeKind::Ellipse : ShapeKind::Rectangle;
    shape.p0 = {x0, y0};
    shape.p1 = {x1, y1};
    if (kind == 0) shape.cornerRadius = cornerRadius;
  }
  if (!transform.IsIdentity()) shape.ApplyTransform(transform);
  shape.cage = cage;
  // The points were set directly, so an outline held by the shape must not be taken as current.
  shape.outlineValid = false;
  return shape;
}

// Failures are not tested here: the reader remembers them, and ReadAndAdd checks in.ok() before it
// adds the image.
ImageObject ReadImage(PannReader& in) {
  ImageObject image;
  image.pictureKey = in.ReadU64();
  image.pixelWidth = in.ReadU32();
  image.pixelHeight = in.ReadU32();
  image.transform = in.ReadMatrix(true);
  image.style = in.ReadPathStyle();
  return image;
}

// Reads `count` (name, value) pairs into a map; a repeated name keeps the
// later value unless `refuseRepeats`.
template <typename Value, typename ReadValue>
void ReadWideMap(PannReader& in, size_t limit, size_t minEntryBytes, std::map<std::u16string, Value>& out,
                 ReadValue readValue, bool refuseRepeats = false) {
  // minEntryBytes is the size of the smallest possible entry, so a false count is refused before
  // the loop starts.
  const uint32_t count = in.ReadCount(minEntryBytes, limit);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    std::u16string name = in.ReadWide();
    Value value = readValue();
    // The failed check stays set in the reader, so a repeat refuses the whole drawing and not just
    // this entry.
    if (refuseRepeats && !in.Check(!out.contains(name))) return;
    out.insert_or_assign(std::move(name), std::move(value));
  }
}

// Fields that the file's version did not have are left at their defaults: edited texts come in at
// version 5, a handle's extra at 6, the cage at 7, overrides and text paint at 8. Reading one too
// early would shift all that follows.
AutoShape ReadAutoShape(PannReader& in) {
  AutoShape shape;
  shape.fileName = in.ReadWide();
  shape.designWidth = in.ReadF64();
  shape.designHeight = in.ReadF64();
  shape.transform = in.ReadMatrix(true);
  shape.style = in.ReadPathStyle();
  // A number entry takes at least a 4-byte name count and an 8-byte value, 12 in all; a string
  // entry takes at least two counts, 8.
  ReadWideMap(in, 1024, 12, shape.numbers, [&] { return in.ReadF64(); });
  ReadWideMap(in, 1024, 8, shape.strings, [&] { return in.ReadWide(); });
  // A path item is at least its name count, a style and a node count.
  const uint32_t pathCount = in.ReadCount(12, 4096);
  for (uint32_t i = 0; i < pathCount && in.ok(); ++i) {
    AutoShapePath p;
    p.segment = in.ReadWide();
    p.style = in.ReadPathStyle();
    p.path = in.ReadPath();
    shape.paths.push_back(std::move(p));
  }
  // The smallest text takes 61 bytes: four string counts (16), five doubles (40), a colour (4) and
  // the bold byte. The 57 here is a slightly looser floor.
  const uint32_t textCount = in.ReadCount(57, 4096);
  for (uint32_t i = 0; i < textCount && in.ok(); ++i) {
    AutoShapeText t;
    t.name = in.ReadWide();
    t.text = in.ReadWide();
    // Braces make the four reads run left to right, which keeps x0, y0, x1, y1 in file order.
    // Arguments in parentheses would have no fixed order.
    t.box = {in.ReadF64(), in.ReadF64(), in.ReadF64(), in.ReadF64()};
    t.fontSize = in.ReadF64();
    t.color = in.ReadColor();
    t.align = in.ReadWide();
    t.fontFamily = in.ReadWide();
    t.bold = in.ReadU8() != 0;
    if (in.version() >= 8) {
      if (in.ReadStrictBool()) t.paint = in.ReadPaint();
      t.transparency = in.ReadTransparency();
    }
    shape.texts.push_back(std::move(t));
  }
  // Three string counts and two doubles make 12 + 16 = 28 bytes, the smallest handle before
  // version 6 added the extra string.
  const uint32_t handleCount = in.ReadCount(28, AutoShape::kMaxHandles);
  for (uint32_t i = 0; i < handleCount && in.ok(); ++i) {
    AutoShapeHandle h;
    h.name = in.ReadWide();
    h.position.x = in.ReadF64();
    h.position.y = in.ReadF64();
    h.info = in.ReadWide();
    h.action = in.ReadWide();
    if (in.version() >= 6) h.extra = in.ReadWide();
    shape.handles.push_back(std::move(h));
  }
  if (in.version() >= 5) ReadWideMap(in, 4096, 8, shape.editedTexts, [&] { return in.ReadWide(); });
  if (in.version() >= 7) shape.cage = in.ReadCage();
  if (in.version() >= 8) {
    shape.overrides = in.ReadPaintOverride();
    // The smallest entry is a name count and four zero flags, 4 + 4 = 8 bytes.
    ReadWideMap(in, 4096, 8, shape.segmentOverrides, [&] { return in.ReadPaintOverride(); }, true);
  }
  return shape;
}

// Reads one payload and adds it under `parent`; the new id or 0.
uint32_t ReadAndAdd(PannReader& in, uint8_t kind, Document& drawing, uint32_t parent) {
  // A kind that has a payload is added only after in.ok() holds, so a half-read object does not
  // enter the document. A group reads nothing.
  switch (kind) {
    case kGroup: return drawing.AddGroup(parent);
    case kPath: {
      PathStyle style = in.ReadPathStyle();
      Path path = in.ReadPath();
      return in.ok() ? drawing.AddPath(parent, std::move(path), std::move(style)) : 0;
    }
    case kShape: {
      PathStyle style;
      ShapeObject shape = ReadShape(in, style);
      return in.ok() ? drawing.AddShape(parent, std::move(shape), std::move(style)) : 0;
    }
    case kTextBox: {
      TextBox box = in.ReadTextBox();
      return in.ok() ? drawing.AddTextBox(parent, std::move(box)) : 0;
    }
    case kImage: {
      ImageObject image = ReadImage(in);
      return in.ok() ? drawing.AddImage(parent, std::move(image)) : 0;
    }
    case kAutoShape: {
      if (!in.Check(in.version() >= 4)) return 0;
      AutoShape shape = ReadAutoShape(in);
      return in.ok() ? drawing.AddAutoShape(parent, std::move(shape)) : 0;
    }
    default: return 0;
  }
}

}  // namespace

// An empty result means that some style could not be read back. It is refused before any byte is
// written, since DecodePann would reject the finished drawing as a whole.
Bytes EncodePann(const Document& drawing) {
  bool stylesPass = true;
  std::vector<uint32_t> ids;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    // The root is left out because the decoded Document brings its own. The visiting order becomes
    // the record order, and DecodePann can only attach a child to a parent it has already read.
    if (id != drawing.rootId) ids.push_back(id);
    if (!stylesPass) return;
    const Node& node = drawing.GetNode(id);
    std::visit(
        [&](const auto& payload) {
          // Payload types without a style member are passed over at compile time.
          if constexpr (requires { payload.style; }) stylesPass = StylePasses(payload.style);
        },
        node.payload);
    if (const auto* shape = std::get_if<AutoShape>(&node.payload); shape && stylesPass) {
      stylesPass = AutoShapeStylesPass(*shape);
    }
  });
  if (!stylesPass) return {};
  Bytes out(kPannMagic, kPannMagic + 4);
  // Readers choose their fields by this number. A new field needs a higher kPannVersion and a
  // matching version test in the reader, or existing data is read out of step.
  PutU16(out, kPannVersion);
  PutU16(out, 0);
  PutU32(out, static_cast<uint32_t>(ids.size()));
  Bytes payload;
  for (uint32_t id : ids) {
    const Node& node = drawing.GetNode(id);
    PutU32(out, id);
    PutU32(out, node.parent);
    PutU8(out, node.Kind());
    // Bit 1 is visible, 2 locked, 4 says a pivot follows, and 8 says a name and properties follow.
    // A visible, unlocked object with a pivot gives 1 + 4 + 8 = 13.
    PutU8(out, uint8_t((node.visible ? 1 : 0) | (node.locked ? 2 : 0) | (node.pivot ? 4 : 0) | 8));
    WriteMatrix(out, node.local);
    if (node.pivot) {
      PutF64(out, node.pivot->x);
      PutF64(out, node.pivot->y);
    }
    PutNarrow(out, node.name);
    PutU32(out, static_cast<uint32_t>(node.properties.size()));
    for (const auto& [key, value] : node.properties) {
      PutNarrow(out, key);
      PutNarrow(out, value);
    }
    // The payload is built aside because its length goes in front of it. Without the clear, each
    // object would repeat the payloads before it.
    payload.clear();
    WritePayload(payload, node);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

bool DecodePann(const uint8_t* data, size_t size, Document& drawing) {
  if (!data || size < 12 || std::memcmp(data, kPannMagic, 4) != 0) return false;
  const uint16_t version = uint16_t(data[4] | data[5] << 8);
  if (version < 1 || version > kPannVersion) return false;
  // The reader starts at byte 8, so its first read is the object count. Bytes 6 and 7 are not
  // looked at.
  PannReader in(data + 8, size - 8, version);
  const uint32_t count = in.ReadCount(kObjectBytes);
  if (!in.ok()) return false;
  // Objects are collected here, so a failure at any record leaves the caller's drawing as it was.
  Document result;
  std::unordered_map<uint32_t, uint32_t> newIds;
  std::unordered_map<uint32_t, uint32_t> depths;  // by new id; the root is at 0
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = in.ReadU32();
    const uint32_t parent = in.ReadU32();
    const uint8_t kind = in.ReadU8();
    const uint8_t flags = in.ReadU8();
    const AffineMatrix2D local = in.ReadMatrix(true);
    std::optional<Point> pivot;
    if (flags & 4) pivot = Point{in.ReadF64(), in.ReadF64()};
    std::string name;
    std::map<std::string, std::string> properties;
    // Below version 9 bit 8 is ignored even when set, and no name or properties are read.
    if (version >= 9 && (flags & 8)) {
      name = in.ReadNarrow();
      const uint32_t propertyCount = in.ReadCount(8);
      for (uint32_t p = 0; p < propertyCount && in.ok(); ++p) {
        // The key is read in a statement of its own because the order in which call arguments are
        // evaluated is not fixed.
        std::string key = in.ReadNarrow();
        properties.insert_or_assign(std::move(key), in.ReadNarrow());
      }
    }
    if (!in.ok()) return false;
    uint32_t newId = 0;
    const auto parentIt = newIds.find(parent);
    // A parent not met so far puts the object under the root. This covers the old root's own id,
    // which has no record, and children of a dropped kind.
    const uint32_t newParent = parentIt == newIds.end() ? result.rootId : parentIt->second;
    const auto parentDepth = depths.find(newParent);
    // An object directly under the root has depth 1 and its child depth 2. Past kMaxPannDepth the
    // whole drawing is refused.
    const uint32_t depth = (parentDepth == depths.end() ? 0 : parentDepth->second) + 1;
    if (depth > kMaxPannDepth) return false;
    if (version >= 2) {
      const uint32_t length = in.ReadCount(1);
      if (!in.ok()) return false;
      // The payload gets a reader that ends at its length, so a bad payload cannot run into the
      // next record. The outer reader moves past it first, which leaves it in the right place even
      // when the object is dropped.
      PannReader payload(in.Here(), length, version);
      in.Skip(length);
      if (kind > kAutoShape) continue;  // a kind from a newer writer: dropped
      newId = ReadAndAdd(payload, kind, result, newParent);
      if (newId == 0 || !payload.ok() || payload.Left() != 0) return false;
    } else {
      // Version 1 has no payload length, so an unknown kind cannot be stepped over and the drawing
      // is refused.
      if (kind > kAutoShape) return false;
      newId = ReadAndAdd(in, kind, result, newParent);
      if (newId == 0 || !in.ok()) return false;
    }
    Node& node = result.GetNode(newId);
    // For the other kinds the record's matrix is not applied, though it was read and had to be
    // finite.
    if (kind <= kShape) node.local = local;
    node.visible = flags & 1;
    node.locked = flags & 2;
    node.pivot = pivot;
    if (!name.empty()) {
      // A name already held by another object is not given again, so with duplicates the first
      // object read keeps it.
      const uint32_t holder = result.FindByName(name);
      if (holder == 0 || holder == newId) result.Rename(newId, name);
    }
    node.properties = std::move(properties);
    newIds[id] = newId;
    depths[newId] = depth;
  }
  // Bytes left after the last record count as damage.
  if (!in.ok() || in.Left() != 0) return false;
  drawing = std::move(result);
  return true;
}

// The layout is a 12-byte header ending in the drawing's length, the drawing, a picture count,
// then 16 bytes of fields and the data for each picture. Without a drawing there is no bundle.
Bytes WriteDrawingBundle(const Bytes& pann, const std::vector<DrawingBundlePicture>& pictures) {
  if (pann.empty()) return {};
  Bytes out(kBundleMagic, kBundleMagic + 4);
  PutU16(out, 1);
  PutU16(out, 0);
  PutU32(out, static_cast<uint32_t>(pann.size()));
  out.insert(out.end(), pann.begin(), pann.end());
  // The count must leave out the empty pictures that the loop skips, or the reader would look for
  // entries that are not there.
  const auto withBytes = std::count_if(pictures.begin(), pictures.end(), [](const auto& p) { return !p.bytes.empty(); });
  PutU32(out, static_cast<uint32_t>(withBytes));
  for (const DrawingBundlePicture& p : pictures) {
    if (p.bytes.empty()) continue;
    PutU32(out, p.key);
    PutU32(out, p.width);
    PutU32(out, p.height);
    PutU32(out, static_cast<uint32_t>(p.bytes.size()));
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  }
  return out;
}

bool ReadDrawingBundle(const uint8_t* data, size_t size, Bytes& pann, std::vector<DrawingBundlePicture>& pictures,
                       bool& isBundle) {
  // The outputs are cleared before data is read, so data must not point into pann.
  pann.clear();
  pictures.clear();
  isBundle = false;
  if (!data || size == 0) return false;
  // Anything without the bundle mark is handed back whole as the drawing with isBundle false;
  // whether it decodes is for the caller to find out.
  if (size < 12 || std::memcmp(data, kBundleMagic, 4) != 0) {
    pann.assign(data, data + size);
    return true;
  }
  isBundle = true;
  const auto fail = [&] {
    pann.clear();
    pictures.clear();
    return false;
  };
  if ((data[4] | data[5] << 8) != 1) return fail();
  const uint32_t length = GetU32(data + 8);
  // This test comes first so that size - 12 - length below cannot wrap around. The next one makes
  // sure the picture count is present.
  if (length > size - 12) return fail();
  if (size - 12 - length < 4) return fail();
  pann.assign(data + 12, data + 12 + length);
  size_t pos = 12 + size_t(length);
  const uint32_t count = GetU32(data + pos);
  pos += 4;
  // Each picture needs at least 16 bytes, which bounds the reserve. With size 180 and length 100,
  // 64 bytes remain after the count, so at most 4 pictures are accepted.
  if (count > (size - 16 - length) / 16) return fail();
  pictures.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (size - pos < 16) return fail();
    DrawingBundlePicture p;
    p.key = GetU32(data + pos);
    p.width = GetU32(data + pos + 4);
    p.height = GetU32(data + pos + 8);
    const uint32_t bytes = GetU32(data + pos + 12);
    pos += 16;
    // Comparing with what is left, rather than adding to pos, avoids overflow on a huge length.
    if (bytes > size - pos) return fail();
    p.bytes.assign(data + pos, data + pos + bytes);
    pos += bytes;
    pictures.push_back(std::move(p));
  }
  return true;
}

// The set gives each key once and in ascending order; images with key 0 are left out.
std::vector<uint32_t> CollectImagePictureKeys(const Document& drawing) {
  std::set<uint32_t> keys;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (const auto* image = std::get_if<ImageObject>(&drawing.GetNode(id).payload); image && image->pictureKey != 0) {
      keys.insert(static_cast<uint32_t>(image->pictureKey));
    }
  });
  return {keys.begin(), keys.end()};
}

std::shared_ptr<ImageAnnotationScene> MakeImageAnnotationScene() { return std::make_shared<ImageAnnotationScene>(); }

// Null means the bytes are not a usable drawing. Eight bytes are enough here, as only the mark and
// the version are examined before DecodePann applies its own size test.
SharedScene SceneFromBytes(const uint8_t* data, size_t size) {
  if (!data || size < 8 || std::memcmp(data, kPannMagic, 4) != 0) return nullptr;
  const uint16_t version = uint16_t(data[4] | data[5] << 8);
  if (version == 0) return nullptr;
  auto scene = MakeImageAnnotationScene();
  // A newer drawing cannot be decoded, so its bytes are kept as they came and scene->drawing is
  // left unfilled. SceneToBytes later returns the same bytes, and saving does not lose the
  // drawing.
  if (version > kPannVersion) {
    scene->preservedBytes.assign(data, data + size);
    scene->preservedVersion = version;
    return scene;
  }
  if (!DecodePann(data, size, scene->drawing)) return nullptr;
  return scene;
}

Bytes SceneToBytes(const SharedScene& scene) {
  if (!scene) return {};
  // Preserved bytes win over scene->drawing, so changes made to the drawing of such a scene are
  // not stored.
  if (!scene->preservedBytes.empty()) return scene->preservedBytes;
  if (scene->drawing.Count() < 2) return {};
  Bytes bytes = EncodePann(scene->drawing);
  // EncodePann reports a bad style by returning nothing, which would look like a scene without a
  // drawing. The exception keeps the two apart.
  if (bytes.empty()) {
    throw platform::ArchiveException(platform::ArchiveException::kBadSchema,
                                     "a picture's drawing has a style that cannot be stored");
  }
  return bytes;
}

void WriteSceneToArchive(platform::Archive& archive, const SharedScene& scene) {
  // The bytes are made before the first write, so an exception from SceneToBytes leaves nothing
  // half-written in the archive. No drawing is stored as a length of 0.
  const Bytes bytes = SceneToBytes(scene);
  archive.WriteU32(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) archive.WriteBytes(bytes);
}

// A drawing that does not decode gives null just as a length of 0 does, so the caller cannot tell
// the two apart.
SharedScene ReadSceneFromArchive(platform::Archive& archive) {
  const uint32_t count = archive.ReadU32();
  if (count == 0) return nullptr;
  const Bytes bytes = archive.ReadBytes(count);
  return SceneFromBytes(bytes.data(), bytes.size());
}

}  // namespace pathlib
