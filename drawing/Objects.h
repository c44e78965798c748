// The payload records of drawing objects (text boxes, pictures, auto shapes)
// beside the shapes and paths of the other headers, the box type and bounds
// accumulator, paint overrides, paint targets and the node-handle set.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Cage.h"
#include "drawing/Geometry.h"
#include "drawing/Paint.h"
#include "drawing/Path.h"
#include "drawing/RichText.h"
#include "drawing/TextLayout.h"

namespace pathlib {

class Document;

// A box in drawing units: left, top, right, bottom. Empty when x0 > x1 or
// y0 > y1; an accumulator starts as Rect::Accumulator().
struct Rect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;

  static Rect Accumulator() { return {INFINITY, INFINITY, -INFINITY, -INFINITY}; }
  bool Empty() const { return x0 > x1 || y0 > y1; }
  // True when x0 < x1 and y0 < y1.
  bool HasArea() const { return x0 < x1 && y0 < y1; }
  // Grows this box to hold `r`; an empty `r` changes nothing, an empty
  // accumulator takes `r` whole.
  void Merge(const Rect& r);
  // The smallest box holding the four corners mapped by `m`.
  Rect Transformed(const AffineMatrix2D& m) const;
  Rect Inflated(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  bool Contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The path's bounds as a Rect; (0, 0, 0, 0) for an empty path.
Rect PathRect(const Path& path);

// A closed four-node contour around the box, every node an anchor.
Path MakeRectPath(const Rect& r);

// One bit per node: the nodes the node tool shows as handles.
std::vector<bool> NodeHandleSet(const Path& path);

// Paints laid over a style; a present member replaces the style's.
struct PaintOverride {
  std::optional<Paint> fill;
  std::optional<Paint> stroke;
  std::optional<Transparency> fillTransparency;
  std::optional<Transparency> strokeTransparency;

  bool Empty() const { return !fill && !stroke && !fillTransparency && !strokeTransparency; }
  // A default style with the present members put in place.
  PathStyle AsStyle() const;
  // Moves the present geometries by the unit-box map of `box`
  // (or its inverse).
  void FitToBox(const Rect& box, bool inverse);

  friend bool operator==(const PaintOverride&, const PaintOverride&) = default;
};

// Rich text laid out in a box. Box values are in box space; `transform`
// maps box space into the object's local space, the cage distorts after it.
// The layout and its outline are caches, rebuilt by EnsureLayout whenever
// the text's revision or LayoutHash changed or `outlineValid` was cleared.
struct TextBox {
  textlib::RichText text;
  double left = 32;
  double top = 60;
  double width = 520;
  double paragraphGap = 4;
  std::vector<Rect> areas;
  int32_t boxMode = 0;  // 0..2
  AffineMatrix2D transform;
  PathStyle style;
  std::optional<Path> textPath;
  std::optional<Cage> cage;
  bool layoutFlag = false;
  Path outline;  // cache, local space; not stored
  bool outlineValid = false;
  // Caches beside the outline: the layout, and the outline split by glyph
  // colour (colour 0 = the box's own fill).
  struct OutlineGroup {
    Path path;
    uint32_t color = 0;  // ARGB
  };
  textlib::TextLayout layout;
  std::vector<OutlineGroup> groups;
  uint64_t layoutRevision = 0;
  uint64_t layoutHash = 0;

  // Hash of everything but the text and the style that shapes the layout.
  uint64_t LayoutHash() const;
  bool LayoutStale() const { return !outlineValid || text.revision != layoutRevision || LayoutHash() != layoutHash; }
  // Rebuilds the caches with the process-wide text services; without them
  // the box has an empty layout and no outline.
  void Relayout();
  void EnsureLayout() {
    if (LayoutStale()) Relayout();
  }
  // The frame (left, top, left + width, top + max(text height, 12)).
  Rect ContentBounds();
  // The content bounds' four corners through `transform` and the cage,
  // as an axis-aligned box in local space.
  Rect TransformedBounds();
  Point MapThroughCage(Point p) const { return cage ? cage->MapPoint(p) : p; }
  struct PathPoint {
    Point point;
    double angle = 0;  // degrees
    bool found = false;
  };
  // The point `distance` along the text path; before its start or past its
  // end the text continues straight along the end tangents.
  PathPoint PointOnTextPath(double distance) const;
  // A box-space rectangle as a closed outline in local space, bent along
  // the text path when there is one.
  Path RectOutline(double x0, double y0, double x1, double y1) const;
  struct Decoration {
    Path path;
    uint64_t element = 0;
    uint32_t color = 0;
  };
  // Underline bars and inline-object boxes, in local space.
  std::vector<Decoration> DecorationOutlines() const;
  struct GlyphOutline {
    Path path;  // local space
    char32_t codepoint = 0;
    uint64_t element = 0;  // index of the glyph's element in the text
    uint32_t color = 0;    // ARGB; 0 = the box's own fill
  };
  // One outline per drawn glyph, placed as the box draws it (for turning
  // text into paths); lays the box out first when stale. Empty without the
  // text services; glyphs without contours (spaces) are left out.
  std::vector<GlyphOutline> GlyphOutlines();

  // The characters [first, last) with their styles; throws std::out_of_range
  // ("invalid text fragment range") for a range outside the text.
  textlib::RichTextFragment ExportFragment(uint64_t first, uint64_t last) const;
  // Replaces the selection with the fragment at the caret; an empty text
  // takes the fragment's scale and kerning.
  void InsertFragment(const textlib::RichTextFragment& fragment);
  // Moves a scale other than 1 out of `transform` into the text, the box
  // values, the areas and the text path, raising the text's revision. The
  // text's change log is emptied and the layout marked stale in any case.
  void BakeScale();

  friend bool operator==(const TextBox& a, const TextBox& b);
};

// The defaults of a new text box, recording on.
TextBox InitTextBox();

// A pool picture placed in the drawing: `transform` maps pixel space
// (0, 0)..(w, h) into local space.
struct ImageObject {
  uint64_t pictureKey = 0;
  uint32_t pixelWidth = 0;
  uint32_t pixelHeight = 0;
  AffineMatrix2D transform;
  PathStyle style = DefaultImageStyle();

  // The placed picture's border, rebuilt when size or placement changed.
  const Path& Outline();
  void Transform(const AffineMatrix2D& m) { transform = m * transform; }
  static PathStyle DefaultImageStyle();

  friend bool operator==(const ImageObject& a, const ImageObject& b) {
    return a.pictureKey == b.pictureKey && a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight &&
           a.transform == b.transform && a.style == b.style;
  }

 private:
  Path outline_;
  AffineMatrix2D keyTransform_;
  int64_t keyWidth_ = -1;
  int64_t keyHeight_ = -1;
};

struct AutoShapePath {
  std::u16string segment;
  Path path;  // shape space
  PathStyle style;

  // Outline within max(tol, width / 2) when stroked, or inside when filled.
  bool HitTest(Point p, double tolerance) const;
  friend bool operator==(const AutoShapePath&, const AutoShapePath&) = default;
};

struct AutoShapeText {
  std::u16string name;
  std::u16string text;
  Rect box;
  double fontSize = 0;
  Color color = 0;
  std::u16string align = u"left";
  std::u16string fontFamily = u"Segoe UI";
  bool bold = false;
  std::optional<Paint> paint;
  Transparency transparency;

  friend bool operator==(const AutoShapeText&, const AutoShapeText&) = default;
};

struct AutoShapeHandle {
  std::u16string name;
  Point position;
  std::u16string info;
  std::u16string action = u"drag";
  std::u16string extra;

  friend bool operator==(const AutoShapeHandle&, const AutoShapeHandle&) = default;
};

// Which parts of a style a property-bar change touched.
struct SegmentStyleChange {
  bool fillColor = false;  // red, green and blue of the fill colour
  bool fillAlpha = false;
  bool filled = false;
  bool outlineColor = false;
  bool stroked = false;
  bool width = false;
};

// "#RRGGBB" when opaque, else "#AARRGGBB", upper-case digits.
std::u16string ColorToHex(Color c);

// A shape drawn by a ".shape" program: its parameters, the content the last
// run generated (in shape space), and the paints laid over that content.
struct AutoShape {
  std::u16string fileName;
  double designWidth = 0;
  double designHeight = 0;
  AffineMatrix2D transform;
  std::optional<Cage> cage;
  std::map<std::u16string, double> numbers;
  std::vector<std::u16string> keepColorSegments;
  std::vector<std::u16string> editableTextSegments;
  std::map<std::u16string, std::u16string> editedTexts;
  std::map<std::u16string, std::u16string> strings;
  PaintOverride overrides;
  std::map<std::u16string, PaintOverride> segmentOverrides;
  std::vector<AutoShapePath> paths;
  std::vector<AutoShapeText> texts;
  std::vector<AutoShapeHandle> handles;
  std::u16string activeSegment;
  PathStyle style;

  static constexpr size_t kMaxHandles = 1024;

  Rect ContentBounds() const;
  Rect SegmentBounds(const std::optional<std::u16string>& segment) const;
  // Shape space to local space: `transform`, then the cage.
  Point MapPoint(Point p) const;
  const AutoShapePath* FindPath(const std::u16string& segment) const;
  std::u16string SegmentAt(Point p, double tolerance) const;
  void ApplyPaintOverrides();
  AutoShape NormalizedPaintOverrides() const;
  void Transform(const AffineMatrix2D& m);
  // Applies a fill, outline or width change to the segment's paths and texts
  // and records it in `strings` so later runs keep it. False (nothing
  // recorded) when the segment has no path and no text was recoloured.
  bool SetSegmentStyle(const std::u16string& segment, const PathStyle& style, const SegmentStyleChange& change,
                       bool excludeTexts);

  friend bool operator==(const AutoShape&, const AutoShape&) = default;
};

// Where a document names an auto shape's program: a bare file name ending
// ".shape" inside the shapes folder. A name with a folder part, a drive, or
// no ".shape" ending gives nothing, so a stored path is never opened as given.
std::optional<std::filesystem::path> ResolveShapeProgram(const std::filesystem::path& shapesFolder,
                                                         const std::u16string& fileName);

// What a paint edit applies to: an object, optionally one segment of an auto
// shape, and the channel (1 the outline, anything else the fill).
struct PaintTarget {
  uint32_t nodeId = 0;
  std::optional<std::u16string> segment;
  int32_t channel = 0;

  // Paint space: an object's own coordinates, or for an auto shape those of
  // its generated content before its transform and cage.
  Rect Bounds(Document& document) const;
  // The style the target shows, with an auto shape's overrides laid over.
  PathStyle EffectiveStyle(const Document& document) const;
  // Writes the target's channel of `style` (its transparency in
  // transparency mode, else its paint) into the document.
  void StoreStyle(Document& document, int32_t transparencyMode, const PathStyle& style) const;
  std::optional<Point> WorldToPaint(const Document& document, Point world) const;
  Point PaintToWorld(const Document& document, Point p) const;

  friend bool operator==(const PaintTarget& a, const PaintTarget& b) {
    return a.nodeId == b.nodeId && a.channel == b.channel && a.segment == b.segment;
  }
};

struct PaintHandleRef {
  PaintTarget target;
  uint64_t handleIndex = 0;  // 0..3 the geometry points, 4 + i the stop i

  // Whether the target's channel may be edited (the index plays no part).
  bool IsEditable(const Document& document, int32_t transparencyMode) const;

  friend bool operator==(const PaintHandleRef&, const PaintHandleRef&) = default;
};

// Brings a style's unchecked numbers into range: a width that is negative,
// NaN or infinite, caps and joins outside 0..2, ramp values out of range or
// not finite, points that are not finite. Producers of styles (old files,
// scripts) call it so that every drawing can be written and read back.
// Returns whether anything changed.
bool MakeStyleValid(PathStyle& style);

}  // namespace pathlib
