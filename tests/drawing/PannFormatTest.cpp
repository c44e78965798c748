// The drawing format: round trips, fixtures of every older version built
// here, the reader's refusals, preserved newer drawings, bundles, and a
// hostile-input loop.
#include "drawing/PannFormat.h"

#include <gtest/gtest.h>

#include <random>

#include "drawing/detail/PannBytes.h"
#include "platform/Archive.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/fuzz/PannReaderFuzzCheck.h"

namespace {

using namespace pathlib;
using namespace pathlib::detail;

// Twelve bytes: four magic letters, a 16-bit version, a 16-bit zero and the 32-bit record count.
// The low byte of the version sits at index 4, which a later test reads directly.
Bytes Header(uint16_t version, uint32_t count) {
  Bytes out{'P', 'A', 'N', 'N'};
  PutU16(out, version);
  PutU16(out, 0);
  PutU32(out, count);
  return out;
}

// Decodes into a local document and moves it to the caller only on success, so a refused input
// leaves *out as it was.
bool Decodes(const Bytes& bytes, Document* out = nullptr) {
  Document d;
  const bool ok = DecodePann(bytes.data(), bytes.size(), d);
  if (ok && out) *out = std::move(d);
  return ok;
}

// Builds drawing records in the layout of one format version.
struct Fixture {
  // The version has to be known before anything is built, because Object and the payload builders
  // choose their layout by it.
  explicit Fixture(uint16_t v) : version(v) {}
  uint16_t version;
  uint32_t count = 0;
  Bytes body;

  // Appends one record and counts it for the header. In flags, 1 is visible, 2 locked, 4 says a
  // pivot follows and 8 says a name and properties follow, though those are written from version 9
  // on.
  void Object(uint32_t id, uint32_t parent, uint8_t kind, const Bytes& payload, uint8_t flags = 1,
              const std::string& name = "", const std::map<std::string, std::string>& properties = {},
              AffineMatrix2D local = {}) {
    ++count;
    PutU32(body, id);
    PutU32(body, parent);
    PutU8(body, kind);
    PutU8(body, flags);
    WriteMatrix(body, local);
    if (flags & 4) PutPoint(body, {1, 2});
    if (version >= 9 && (flags & 8)) {
      PutNarrow(body, name);
      PutU32(body, static_cast<uint32_t>(properties.size()));
      for (const auto& [k, v] : properties) {
        PutNarrow(body, k);
        PutNarrow(body, v);
      }
    }
    // Version 1 has no payload length, so its reader cannot step over a kind it does not know;
    // RecordRules tests exactly that.
    if (version >= 2) PutU32(body, static_cast<uint32_t>(payload.size()));
    body.insert(body.end(), payload.begin(), payload.end());
  }

  // From version 8 a style is the full paint layout. Before that it is 20 bytes: two colours, a
  // width, a cap and three single-byte fields.
  Bytes Style(Color fill = MakeColor(1, 2, 3), double width = 3, uint8_t cap = 0) const {
    Bytes out;
    if (version >= 8) {
      PathStyle style;
      style.fill = SolidPaint(fill);
      style.width = width;
      style.lineCap = cap;
      WritePathStyle(out, style);
      return out;
    }
    PutU32(out, fill);
    PutU32(out, MakeColor(4, 5, 6));
    PutF64(out, width);
    PutU8(out, cap);
    PutU8(out, 1);
    PutU8(out, 1);
    PutU8(out, 1);
    return out;
  }

  Bytes PathPayload(const Bytes& style) const {
    Bytes out = style;
    WritePath(out, drawing_test::Polygon({{0, 0}, {10, 0}, {10, 10}}));
    return out;
  }

  // Newer layouts differ in the middle as well as at the end: the two numbers from version 3 sit
  // before the matrix, while the cage from version 7 closes the payload. An arrow reads those two
  // as stem width and head length.
  Bytes ShapePayload(uint8_t kind, const Bytes& style, std::optional<Cage> cage = std::nullopt) const {
    Bytes out;
    PutU8(out, kind);
    for (double v : {0.0, 0.0, 40.0, 10.0, 2.0}) PutF64(out, v);
    if (version >= 3) {
      PutF64(out, 4);
      PutF64(out, 8);
    }
    WriteMatrix(out, AffineMatrix2D::Translation(5, 0));
    out.insert(out.end(), style.begin(), style.end());
    if (version >= 7) WriteCage(out, cage);
    return out;
  }

  // Writes counted lists in a fixed order, adding the pieces of versions 5 to 8 where they apply.
  // Repeated overrideNames are written as given, so a test can break the uniqueness rule.
  Bytes AutoShapePayload(const std::vector<std::u16string>& overrideNames = {}) const {
    Bytes out;
    PutWide(out, u"star.shape");
    PutF64(out, 100);
    PutF64(out, 50);
    WriteMatrix(out, {});
    const Bytes style = Style();
    out.insert(out.end(), style.begin(), style.end());
    PutU32(out, 1);  // numbers
    PutWide(out, u"points");
    PutF64(out, 5);
    PutU32(out, 0);  // strings
    PutU32(out, 1);  // paths
    PutWide(out, u"body");
    out.insert(out.end(), style.begin(), style.end());
    WritePath(out, drawing_test::Polygon({{0, 0}, {1, 0}, {1, 1}}));
    PutU32(out, 1);  // texts
    for (const char16_t* s : {u"label", u"Hi"}) PutWide(out, s);
    for (double v : {0.0, 0.0, 10.0, 10.0, 12.0}) PutF64(out, v);
    PutU32(out, MakeColor(9, 9, 9));
    PutWide(out, u"center");
    PutWide(out, u"Segoe UI");
    PutU8(out, 1);
    if (version >= 8) {
      PutU8(out, 0);
      WriteTransparency(out, {});
    }
    PutU32(out, 1);  // handles
    PutWide(out, u"tip");
    PutPoint(out, {3, 4});
    PutWide(out, u"");
    PutWide(out, u"drag");
    if (version >= 6) PutWide(out, u"#ff0000");
    if (version >= 5) {
      PutU32(out, 1);
      PutWide(out, u"label");
      PutWide(out, u"Hello");
    }
    if (version >= 7) WriteCage(out, std::nullopt);
    if (version >= 8) {
      WritePaintOverride(out, {});
      PutU32(out, static_cast<uint32_t>(overrideNames.size()));
      for (const auto& name : overrideNames) {
        PutWide(out, name);
        WritePaintOverride(out, {});
      }
    }
    return out;
  }

  Bytes Finish() const {
    Bytes out = Header(version, count);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

// Fills nodes of several payload kinds with many non-default values, so a field lost in the round
// trip shows up. Some nodes sit inside the group and others beside it, which exercises the parent
// links.
Document RichDrawing() {
  Document d;
  const uint32_t g = d.AddGroup(0);
  Node& group = d.GetNode(g);
  group.local = AffineMatrix2D::Translation(3, 4);
  group.pivot = Point{1, 1};
  group.properties = {{"b", "2"}, {"a", "1"}};
  d.Rename(g, "layer");

  PathStyle fancy;
  fancy.fill.kind = kPaintRadial;
  fancy.fill.p1 = {5, 0};
  fancy.fill.hasP2 = 1;
  fancy.fill.p2 = {0, 9};
  fancy.fill.stops = {{0.25, MakeColor(1, 2, 3)}, {0.75, MakeColor(4, 5, 6)}};
  fancy.fillTransparency.kind = kPaintLinear;
  fancy.fillTransparency.stops = {{0.5, 128}};
  fancy.width = 0;
  const uint32_t path = d.AddPath(g, drawing_test::Polygon({{0, 0}, {10, 0}, {10, 10}}), fancy);
  d.GetNode(path).locked = true;

  ShapeObject rect;
  rect.p1 = {20, 10};
  rect.cornerRadius = 3;
  d.AddShape(0, rect, {});
  ShapeObject arrow = ShapeObject::MakeArrow(0, 0, 50, 10, 4, 6);
  arrow.ApplyTransform(AffineMatrix2D::Rotation({25, 5}, 30));
  Cage cage;
  cage.right = cage.bottom = 10;
  cage.tr = {10, 0}, cage.br = {12, 12}, cage.bl = {0, 10};
  arrow.cage = cage;
  const uint32_t a = d.AddShape(0, arrow, {});
  d.GetNode(a).visible = false;

  TextBox box = InitTextBox();
  box.text.InsertAtCaret(U"Hello, drawing", {});
  box.transform = AffineMatrix2D::Translation(7, 7);
  box.boxMode = 2;
  box.textPath = drawing_test::Polygon({{0, 0}, {100, 0}}, false);
  d.AddTextBox(g, box);

  ImageObject image;
  // The low 32 bits are 7. CollectImagePictureKeys returns 32-bit keys, so the round-trip test
  // expects 7 there.
  image.pictureKey = 0x100000007ull;
  image.pixelWidth = 64;
  image.pixelHeight = 32;
  image.transform = AffineMatrix2D::Scaling(0.5, 0.5);
  d.AddImage(0, image);

  AutoShape shape;
  shape.fileName = u"callout.shape";
  shape.numbers = {{u"radius", 4}};
  shape.strings = {{u"body:fill", u"#ff0000"}};
  shape.editedTexts = {{u"label", u"Typed"}};
  shape.paths.push_back({u"body", drawing_test::Polygon({{0, 0}, {5, 0}, {5, 5}}), {}});
  AutoShapeText text;
  text.name = u"label";
  text.text = u"Hi";
  text.box = {0, 0, 5, 5};
  text.paint = SolidPaint(MakeColor(0, 128, 0));
  shape.texts.push_back(text);
  shape.handles.push_back({u"tip", {1, 2}, u"size", u"click", u"#00ff00"});
  shape.overrides.stroke = SolidPaint(MakeColor(1, 1, 1));
  // An override that is present but has default contents; it has to come back as present, not as
  // missing.
  shape.segmentOverrides[u"body"].fillTransparency = Transparency{};
  shape.cage = cage;
  d.AddAutoShape(g, shape);
  return d;
}

TEST(PannFormat, EmptyDrawing) {
  // The root is implied and not stored, so a new document encodes to a header with zero records.
  const Bytes empty = Header(9, 0);
  EXPECT_EQ(EncodePann(Document{}), empty);
  Document d;
  // The decoded document is moved over this one, so the group must vanish and leave only the root.
  d.AddGroup(0);
  ASSERT_TRUE(Decodes(empty, &d));
  EXPECT_EQ(d.Count(), 1u);
  Bytes extra = empty;
  extra.push_back(0);
  EXPECT_FALSE(Decodes(extra));
  EXPECT_FALSE(DecodePann(nullptr, 0, d));
  EXPECT_FALSE(Decodes(Bytes(empty.begin(), empty.end() - 1)));
}

TEST(PannFormat, RoundTripKeepsTreeNamesAndPayloads) {
  const Document source = RichDrawing();
  const Bytes bytes = EncodePann(source);
  ASSERT_FALSE(bytes.empty());
  Document read;
  ASSERT_TRUE(Decodes(bytes, &read));
  // Ids are renumbered in walk order on reading; from then on the bytes are
  // a fixed point.
  const Bytes renumbered = EncodePann(read);
  Document again;
  ASSERT_TRUE(Decodes(renumbered, &again));
  EXPECT_EQ(EncodePann(again), renumbered);
  EXPECT_EQ(read.Count(), source.Count());

  // New ids follow the walk order from 2.
  std::vector<uint32_t> order;
  read.ForEach(read.rootId, [&](uint32_t id, const AffineMatrix2D&) { order.push_back(id); });
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i + 1);

  const Node& group = read.GetNode(read.FindByName("layer"));
  EXPECT_EQ(group.local, AffineMatrix2D::Translation(3, 4));
  EXPECT_EQ(group.pivot, (Point{1, 1}));
  EXPECT_EQ(group.properties.at("a"), "1");
  // Two walks pair the nodes by position: the first records the source ids, the second fills in
  // the copies. Ids change on reading, but walk order and node count do not.
  std::vector<std::pair<uint32_t, const Node*>> pairs;
  source.ForEach(source.rootId, [&](uint32_t id, const AffineMatrix2D&) { pairs.emplace_back(id, nullptr); });
  size_t i = 0;
  read.ForEach(read.rootId, [&](uint32_t id, const AffineMatrix2D&) { pairs[i++].second = &read.GetNode(id); });
  for (const auto& [sourceId, copy] : pairs) {
    const Node& original = source.GetNode(sourceId);
    EXPECT_EQ(copy->name, original.name);
    EXPECT_EQ(copy->Kind(), original.Kind());
    EXPECT_EQ(copy->visible, original.visible);
    EXPECT_EQ(copy->locked, original.locked);
    if (original.Kind() == kShape) {
      const auto& a = std::get<ShapeObject>(original.payload);
      const auto& b = std::get<ShapeObject>(copy->payload);
      EXPECT_EQ(a.shapeKind, b.shapeKind);
      EXPECT_EQ(a.transform, b.transform);
      EXPECT_EQ(a.cage, b.cage);
      EXPECT_EQ(a.stemWidth, b.stemWidth);
      EXPECT_EQ(a.headLength, b.headLength);
    } else if (original.Kind() == kTextBox) {
      const auto& a = std::get<TextBox>(original.payload);
      const auto& b = std::get<TextBox>(copy->payload);
      // Text is compared through an exported fragment because editing state is not kept: the copy
      // starts with its caret at 0 and an empty change list.
      EXPECT_EQ(a.ExportFragment(0, a.text.Count()), b.ExportFragment(0, b.text.Count()));
      EXPECT_EQ(a.transform, b.transform);
      EXPECT_EQ(a.textPath, b.textPath);
      EXPECT_EQ(a.boxMode, b.boxMode);
      EXPECT_EQ(b.text.caret, 0u);
      EXPECT_TRUE(std::get<TextBox>(copy->payload).text.changes.empty());
    } else if (original.Kind() == kAutoShape) {
      EXPECT_EQ(std::get<AutoShape>(original.payload), std::get<AutoShape>(copy->payload));
    } else if (original.Kind() == kPath) {
      EXPECT_EQ(std::get<PathObject>(original.payload), std::get<PathObject>(copy->payload));
    } else if (original.Kind() == kImage) {
      EXPECT_TRUE(std::get<ImageObject>(original.payload) == std::get<ImageObject>(copy->payload));
    }
  }
  EXPECT_EQ(CollectImagePictureKeys(read), (std::vector<uint32_t>{7}));
}

TEST(PannFormat, EveryOlderVersionReads) {
  for (uint16_t v = 1; v <= 9; ++v) {
    SCOPED_TRACE(v);
    Fixture f{v};
    // The 8 is set for old versions too, yet they hold no name, so the reader must ignore the
    // flag, generate group1 and leave the properties empty.
    f.Object(10, 0, kGroup, {}, 1 | 8, "frame", {{"k", "v"}}, AffineMatrix2D::Translation(1, 1));
    f.Object(11, 10, kPath, f.PathPayload(f.Style()), 1 | 2 | 4);
    f.Object(12, 10, kShape, f.ShapePayload(2, f.Style()));
    if (v >= 4) f.Object(13, 0, kAutoShape, f.AutoShapePayload());
    Document d;
    ASSERT_TRUE(Decodes(f.Finish(), &d));
    // Records 10 to 13 become nodes 2 to 5 in file order, the root being 1.
    const Node& group = d.GetNode(2);
    EXPECT_EQ(group.name, v >= 9 ? "frame" : "group1");
    EXPECT_EQ(group.properties.size(), v >= 9 ? 1u : 0u);
    EXPECT_EQ(group.local, AffineMatrix2D::Translation(1, 1));
    const Node& path = d.GetNode(3);
    EXPECT_EQ(path.parent, 2u);
    EXPECT_TRUE(path.locked);
    EXPECT_EQ(path.pivot, (Point{1, 2}));
    const auto& style = std::get<PathObject>(path.payload).style;
    EXPECT_EQ(style.fill.colors[0], MakeColor(1, 2, 3));
    // Old styles carry a single fill colour, so the remaining ones take the opaque white of a
    // default paint.
    if (v < 8) {
      EXPECT_EQ(style.fill.colors[1], 0xFFFFFFFFu);
    }
    EXPECT_EQ(style.width, 3);
    const auto& arrow = std::get<ShapeObject>(d.GetNode(4).payload);
    EXPECT_EQ(arrow.shapeKind, ShapeKind::Arrow);
    EXPECT_EQ(arrow.transform, AffineMatrix2D::Translation(5, 0));
    // Versions 1 and 2 lack the two arrow numbers. Passing -1 makes MakeArrow choose its own
    // defaults, which the reader has to match.
    const ShapeObject defaults = ShapeObject::MakeArrow(0, 0, 40, 10, -1, -1);
    EXPECT_EQ(arrow.stemWidth, v >= 3 ? 4 : defaults.stemWidth);
    EXPECT_EQ(arrow.headLength, v >= 3 ? 8 : defaults.headLength);
    if (v >= 4) {
      const auto& shape = std::get<AutoShape>(d.GetNode(5).payload);
      EXPECT_EQ(shape.fileName, u"star.shape");
      EXPECT_EQ(shape.editedTexts.size(), v >= 5 ? 1u : 0u);
      EXPECT_EQ(shape.handles[0].extra, v >= 6 ? u"#ff0000" : u"");
      EXPECT_FALSE(shape.cage.has_value());
      EXPECT_TRUE(shape.overrides.Empty());
      EXPECT_FALSE(shape.texts[0].paint.has_value());
    }
    // Whatever an old file held is written back at the current version.
    const Bytes again = EncodePann(d);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[4], 9);
  }
}

struct Refusal {
  const char* what;
  // Breaks one rule in a default style, so a refusal can be put down to that rule.
  std::function<void(PathStyle&)> edit;
};

TEST(PannFormat, StyleRulesRefuseVersion8AndLaterAndTheEncoder) {
  const std::vector<Refusal> cases = {
      {"stop at 0", [](PathStyle& s) { s.fill.stops = {{0.0, 1}}; }},
      {"stop at 1", [](PathStyle& s) { s.fill.stops = {{1.0, 1}}; }},
      {"same offset", [](PathStyle& s) { s.fill.stops = {{0.5, 1}, {0.5, 2}}; }},
      {"4097 stops",
       [](PathStyle& s) {
         // Offsets run from 1/4098 to 4097/4098, rising and strictly inside 0 to 1, so nothing but
         // the count is out of bounds.
         for (int i = 1; i <= 4097; ++i) s.fill.stops.push_back({i / 4098.0, 1});
       }},
      {"spread 4", [](PathStyle& s) { s.outline.spread = 4; }},
      {"kind 9", [](PathStyle& s) { s.fill.kind = 9; }},
      {"gain 1.5", [](PathStyle& s) { s.fillTransparency.gain = 1.5; }},
      {"cap 3", [](PathStyle& s) { s.lineCap = 3; }},
      {"negative width", [](PathStyle& s) { s.width = -1; }},
      {"NaN width", [](PathStyle& s) { s.width = NAN; }},
      {"transparency stop at 0", [](PathStyle& s) { s.outlineTransparency.stops = {{0.0, 9}}; }},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    PathStyle style;
    c.edit(style);
    EXPECT_TRUE(EncodeStyleBlob(style).empty());
    Document d;
    d.AddPath(0, drawing_test::Polygon({{0, 0}, {1, 1}}), style);
    EXPECT_TRUE(EncodePann(d).empty());
    for (uint16_t v : {8, 9}) {
      Fixture f{v};
      Bytes payload;
      // WritePathStyle is called directly because EncodePann gives no bytes for this style; the
      // decoder has to refuse it by itself.
      WritePathStyle(payload, style);
      WritePath(payload, drawing_test::Polygon({{0, 0}, {1, 1}}));
      f.Object(5, 0, kPath, payload);
      EXPECT_FALSE(Decodes(f.Finish()));
    }
    // Repaired, the same style is stored.
    MakeStyleValid(style);
    EXPECT_FALSE(EncodeStyleBlob(style).empty());
  }
}

// Version 7 is read leniently: a width of -4 becomes 0, NaN becomes the default 2 and the unknown
// cap 3 becomes round. Refusing, as version 8 does, would make the whole drawing unreadable.
TEST(PannFormat, Version7StylesAreTakenAndMadeValid) {
  Fixture f{7};
  f.Object(5, 0, kPath, f.PathPayload(f.Style(MakeColor(1, 2, 3), -4, 3)));
  f.Object(6, 0, kPath, f.PathPayload(f.Style(MakeColor(1, 2, 3), NAN, 0)));
  Document d;
  ASSERT_TRUE(Decodes(f.Finish(), &d));
  const auto& first = std::get<PathObject>(d.GetNode(2).payload).style;
  EXPECT_EQ(first.lineCap, kCapRound);
  // A width no version-8 reader would take is brought into range, so the
  // drawing can be saved again.
  EXPECT_EQ(first.width, 0);
  EXPECT_EQ(std::get<PathObject>(d.GetNode(3).payload).style.width, 2.0);
  EXPECT_FALSE(EncodePann(d).empty());
}

TEST(PannFormat, RecordRules) {
  {  // unknown parents, the writer's root and later records land under the root
    Fixture f{9};
    // Ids 5, 6, 7 and 8 become 2, 3, 4 and 5. Record 7 names 8 before 8 has been read, so it goes
    // under the root, whereas 8 finds 5 already known and lands under node 2.
    f.Object(5, 1, kGroup, {});
    f.Object(6, 77, kGroup, {});
    f.Object(7, 8, kGroup, {});
    f.Object(8, 5, kGroup, {});
    Document d;
    ASSERT_TRUE(Decodes(f.Finish(), &d));
    EXPECT_EQ(d.GetNode(d.rootId).children, (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(d.GetNode(5).parent, 2u);
  }
  for (uint16_t v : {1, 2}) {  // a kind from a newer writer
    Fixture f{v};
    // Kind 6 is unknown. Version 1 gives no length to skip by, so the file is refused; version 2
    // skips the three bytes, and the child that named the skipped record moves to the root.
    f.Object(5, 0, 6, {1, 2, 3});
    f.Object(6, 5, kGroup, {});
    Document d;
    if (v == 1) {
      EXPECT_FALSE(Decodes(f.Finish()));
    } else {
      ASSERT_TRUE(Decodes(f.Finish(), &d));
      EXPECT_EQ(d.Count(), 2u);
      EXPECT_EQ(d.GetNode(2).parent, d.rootId);
    }
  }
  {  // a name already borne, repeated keys and ids
    Fixture f{9};
    // Two records claim id 5 and the same name. The second gets the generated name group2 and
    // takes over the id, so the child of 5 ends up under node 3.
    f.Object(5, 0, kGroup, {}, 1 | 8, "same", {{"k", "1"}});
    f.Object(5, 0, kGroup, {}, 1 | 8, "same");
    Bytes props;
    f.Object(6, 5, kGroup, {});
    Document d;
    ASSERT_TRUE(Decodes(f.Finish(), &d));
    EXPECT_EQ(d.GetNode(2).name, "same");
    EXPECT_EQ(d.GetNode(3).name, "group2");
    EXPECT_EQ(d.GetNode(4).parent, 3u);  // id 5 now means the later record
  }
  {  // a repeated property key keeps the later value
    // Built by hand because Fixture::Object takes a std::map, which cannot hold one key twice.
    Bytes bytes = Header(9, 1);
    PutU32(bytes, 5);
    PutU32(bytes, 0);
    PutU8(bytes, kGroup);
    PutU8(bytes, 9);
    WriteMatrix(bytes, {});
    PutNarrow(bytes, "");
    PutU32(bytes, 2);
    for (const char* value : {"first", "second"}) {
      PutNarrow(bytes, "key");
      PutNarrow(bytes, value);
    }
    PutU32(bytes, 0);
    Document d;
    ASSERT_TRUE(Decodes(bytes, &d));
    EXPECT_EQ(d.GetNode(2).properties.at("key"), "second");
  }
  {  // a local matrix that is not finite
    Fixture f{9};
    f.Object(5, 0, kGroup, {}, 1, "", {}, {NAN, 0, 0, 1, 0, 0});
    EXPECT_FALSE(Decodes(f.Finish()));
  }
  {  // a payload not read to its end
    Fixture f{9};
    // A group has no payload to read, so a single leftover byte makes the record invalid.
    f.Object(5, 0, kGroup, {0});
    EXPECT_FALSE(Decodes(f.Finish()));
  }
}

TEST(PannFormat, CagesAndAutoShapeRules) {
  Cage flat;
  flat.right = 0;  // x1 equal to x0
  flat.bottom = 5;
  Fixture f{9};
  f.Object(5, 0, kShape, f.ShapePayload(0, f.Style(), flat));
  EXPECT_FALSE(Decodes(f.Finish()));

  Fixture present{9};
  Bytes payload = present.ShapePayload(0, present.Style(), Cage{0, 0, 5, 5, {}, {5, 0}, {5, 5}, {0, 5}});
  // The 12 numbers take 96 bytes, so the presence byte is the 97th from the end. A 2 there still
  // counts as present, not just a 1.
  payload[payload.size() - 97] = 2;  // presence byte before the 12 numbers
  present.Object(5, 0, kShape, payload);
  Document d;
  ASSERT_TRUE(Decodes(present.Finish(), &d));
  EXPECT_TRUE(std::get<ShapeObject>(d.GetNode(2).payload).cage.has_value());

  Fixture v3{3};
  // Auto shapes begin with version 4. Unlike the unknown kind 6 in a version 2 file, this one is
  // not skipped in version 3 but refuses the whole file.
  v3.Object(5, 0, kAutoShape, Fixture{4}.AutoShapePayload());
  EXPECT_FALSE(Decodes(v3.Finish()));

  Fixture repeated{9};
  // A repeated override name refuses the file, whereas for a repeated property key the later value
  // wins.
  repeated.Object(5, 0, kAutoShape, repeated.AutoShapePayload({u"a", u"a"}));
  EXPECT_FALSE(Decodes(repeated.Finish()));
  Fixture distinct{9};
  distinct.Object(5, 0, kAutoShape, distinct.AutoShapePayload({u"a", u"b"}));
  EXPECT_TRUE(Decodes(distinct.Finish()));
}

TEST(PannFormat, StyleBlob) {
  PathStyle style;
  style.width = 5;
  const Bytes blob = EncodeStyleBlob(style);
  ASSERT_GE(blob.size(), 2u);
  // The blob opens with a 16-bit style version, low byte first, which is 8 and not the drawing's
  // 9. Setting the second byte to 1 makes it 264, which is refused.
  EXPECT_EQ(blob[0], 8);
  EXPECT_EQ(blob[1], 0);
  PathStyle read;
  ASSERT_TRUE(DecodeStyleBlob(blob.data(), blob.size(), read));
  EXPECT_EQ(read, style);
  Bytes wrongVersion = blob;
  wrongVersion[1] = 1;
  EXPECT_FALSE(DecodeStyleBlob(wrongVersion.data(), wrongVersion.size(), read));
  Bytes longer = blob;
  longer.push_back(0);
  EXPECT_FALSE(DecodeStyleBlob(longer.data(), longer.size(), read));
  EXPECT_FALSE(DecodeStyleBlob(blob.data(), 1, read));
}

// A version 10 drawing is not parsed: the scene carries its bytes beside a document holding just
// the root, and saving hands the same bytes back. The header claims three records but five bytes
// follow, which shows that the body is not looked into.
TEST(PannFormat, NewerDrawingsArePreservedByteForByte) {
  Bytes newer = Header(10, 3);
  newer.insert(newer.end(), {1, 2, 3, 4, 5});
  const SharedScene scene = SceneFromBytes(newer.data(), newer.size());
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->preservedVersion, 10);
  EXPECT_EQ(scene->drawing.Count(), 1u);
  EXPECT_EQ(SceneToBytes(scene), newer);

  auto out = platform::Archive::ForStoring();
  // Three scenes go in one after another and are read back in the same order. The null scene and
  // the one with just a root both come back as null.
  WriteSceneToArchive(out, scene);
  WriteSceneToArchive(out, nullptr);
  WriteSceneToArchive(out, MakeImageAnnotationScene());  // only a root: nothing
  const Bytes stored = out.TakeBuffer();
  auto in = platform::Archive::ForLoading(stored);
  const SharedScene back = ReadSceneFromArchive(in);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->preservedBytes, newer);
  EXPECT_FALSE(ReadSceneFromArchive(in));
  EXPECT_FALSE(ReadSceneFromArchive(in));

  Bytes zero = Header(0, 0);
  EXPECT_FALSE(SceneFromBytes(zero.data(), zero.size()));
  Bytes broken = Header(9, 1);
  EXPECT_FALSE(SceneFromBytes(broken.data(), broken.size()));

  auto shortData = platform::Archive::ForStoring();
  // A length of 100 with no bytes behind it has to raise the archive's end-of-file exception, not
  // pass as a null scene.
  shortData.WriteU32(100);
  const Bytes truncated = shortData.TakeBuffer();
  auto reader = platform::Archive::ForLoading(truncated);
  try {
    ReadSceneFromArchive(reader);
    ADD_FAILURE() << "short data read";
  } catch (const platform::ArchiveException& e) {
    EXPECT_EQ(e.cause(), platform::ArchiveException::kEndOfFile);
  }
}

TEST(PannFormat, AnUnstorableDrawingFailsTheSave) {
  auto scene = MakeImageAnnotationScene();
  PathStyle bad;
  // Join 9 breaks the style rules, so the drawing cannot be encoded. The save has to throw,
  // because an empty entry would read back like a scene without a drawing and the path would be
  // lost silently.
  bad.lineJoin = 9;
  scene->drawing.AddPath(0, drawing_test::Polygon({{0, 0}, {1, 1}}), bad);
  auto out = platform::Archive::ForStoring();
  try {
    WriteSceneToArchive(out, scene);
    ADD_FAILURE() << "stored";
  } catch (const platform::ArchiveException& e) {
    EXPECT_EQ(e.cause(), platform::ArchiveException::kBadSchema);
  }
}

TEST(PannFormat, Bundles) {
  const Bytes pann = EncodePann(RichDrawing());
  // The second picture has no bytes, so it does not survive the trip and reading returns one.
  std::vector<DrawingBundlePicture> pictures = {{7, 2, 3, {1, 2, 3}}, {8, 1, 1, {}}};
  const Bytes bundle = WriteDrawingBundle(pann, pictures);
  EXPECT_TRUE(WriteDrawingBundle({}, pictures).empty());
  Bytes readPann;
  std::vector<DrawingBundlePicture> readPictures;
  bool isBundle = false;
  ASSERT_TRUE(ReadDrawingBundle(bundle.data(), bundle.size(), readPann, readPictures, isBundle));
  EXPECT_TRUE(isBundle);
  EXPECT_EQ(readPann, pann);
  ASSERT_EQ(readPictures.size(), 1u);
  EXPECT_EQ(readPictures[0], pictures[0]);

  Bytes trailing = bundle;
  // Bytes after the bundle are tolerated, while a bare drawing with one extra byte is refused by
  // DecodePann.
  trailing.push_back(9);
  EXPECT_TRUE(ReadDrawingBundle(trailing.data(), trailing.size(), readPann, readPictures, isBundle));
  Bytes version2 = bundle;
  version2[4] = 2;
  EXPECT_FALSE(ReadDrawingBundle(version2.data(), version2.size(), readPann, readPictures, isBundle));
  // A refusal also clears the output, which still held the drawing from the read before.
  EXPECT_TRUE(readPann.empty());
  Bytes hugeCount = bundle;
  // The drawing starts at byte 12, so this is the first byte behind it, part of the picture count.
  // At 0xFF it claims more pictures than there is data for.
  hugeCount[12 + pann.size()] = 0xFF;
  EXPECT_FALSE(ReadDrawingBundle(hugeCount.data(), hugeCount.size(), readPann, readPictures, isBundle));
  ASSERT_TRUE(ReadDrawingBundle(pann.data(), pann.size(), readPann, readPictures, isBundle));
  EXPECT_FALSE(isBundle);
  EXPECT_EQ(readPann, pann);
  EXPECT_FALSE(ReadDrawingBundle(nullptr, 0, readPann, readPictures, isBundle));
}

TEST(PannFormat, HugeCountsAreRefusedBeforeAllocating) {
  Bytes bytes = Header(9, 0xFFFFFFFF);
  EXPECT_FALSE(Decodes(bytes));
  Fixture f{9};
  Bytes payload = f.Style();
  // Claims over two billion nodes with nothing behind the number, so the reader has to weigh a
  // count against the bytes left before it reserves memory.
  PutU32(payload, 0x7FFFFFFF);  // path nodes
  f.Object(5, 0, kPath, payload);
  EXPECT_FALSE(Decodes(f.Finish()));
}

TEST(PannFormat, HostileInputLoop) {
  std::vector<Bytes> seeds = {EncodePann(RichDrawing())};
  for (uint16_t v : {1, 4, 7}) {
    Fixture f{v};
    f.Object(10, 0, kGroup, {});
    f.Object(11, 10, kPath, f.PathPayload(f.Style()));
    f.Object(12, 10, kShape, f.ShapePayload(1, f.Style()));
    if (v >= 4) f.Object(13, 0, kAutoShape, f.AutoShapePayload());
    seeds.push_back(f.Finish());
  }
  // Unedited, the seeds must read; otherwise the edits would start from inputs that are refused
  // anyway and exercise little.
  for (const Bytes& seed : seeds) ASSERT_TRUE(pann_fuzz::CheckInput(seed.data(), seed.size()));
  std::mt19937 rng(20261213);
  int read = 0;
  const int runs = 6000;
  for (int run = 0; run < runs; ++run) {
    Bytes b = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 3);
    // A cut at position 0 empties the buffer, and rng() % b.size() would then divide by zero,
    // hence the check before each edit.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] = uint8_t(rng()); break;
        case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 2: b.resize(at); break;
        case 3: b.insert(b.begin() + at, uint8_t(rng())); break;
        case 4:
          // Over a 32-bit count or length this gives 0xFFFFFFFF; near the end it stops at the last
          // byte.
          for (size_t k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = 0xFF;
          break;
      }
    }
    read += pann_fuzz::CheckInput(b.data(), b.size());
  }
  // Both outcomes have to occur: no successes or no refusals would mean the edits reached just one
  // side of the reader.
  EXPECT_GT(read, 0);
  EXPECT_LT(read, runs);
}

}  // namespace

namespace {

// Groups nested `depth` deep, each the child of the one before.
Bytes NestedGroups(uint32_t depth) {
  Document d;
  uint32_t parent = d.rootId;
  for (uint32_t i = 0; i < depth; ++i) parent = d.AddGroup(parent);
  return EncodePann(d);
}

// Nesting is capped at 256 levels: a drawing that deep reads, one level more
// is refused (and a million levels is refused as fast as the cap is met).
TEST(PannFormat, NestingDeeperThanTheCapIsRefused) {
  ASSERT_EQ(kMaxPannDepth, 256u);
  Document read;
  EXPECT_TRUE(Decodes(NestedGroups(256), &read));
  EXPECT_EQ(read.Count(), 257u);
  EXPECT_FALSE(Decodes(NestedGroups(257)));

  // Hand-built records: each group the child of the one before.
  auto records = [](uint32_t deep) {
    Bytes bytes = Header(9, deep);
    for (uint32_t i = 0; i < deep; ++i) {
      // Ids start at 2 and the first parent is 1, the root, so each later record hangs under the
      // one before it.
      PutU32(bytes, i + 2);
      PutU32(bytes, i + 1);
      PutU8(bytes, 0);  // a group
      PutU8(bytes, 1);  // visible, no name
      for (double value : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}) PutF64(bytes, value);
      PutU32(bytes, 0);  // no payload
    }
    return bytes;
  };
  // Three levels show that the hand-built bytes are well formed, so the refusal of a million comes
  // from the depth. At 62 bytes a record that input is about 62 MB, and its count does match its
  // data.
  ASSERT_TRUE(Decodes(records(3), &read));
  EXPECT_EQ(read.Count(), 4u);
  EXPECT_FALSE(Decodes(records(1000000)));
}

}  // namespace
