// A vector drawing: a tree of objects under a root group, each with an id,
// a unique name, a local transform, flags, string properties, an optional
// pivot and one payload; its structure operations, walks, bounds, hit tests
// and the baking of matrices into object geometry. A plain value used by one
// thread at a time. Every walk uses an explicit stack, so a deeply nested
// drawing cannot exhaust the call stack.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "drawing/Objects.h"
#include "drawing/ShapeObject.h"

namespace pathlib {

struct PathObject {
  Path path;
  PathStyle style;

  friend bool operator==(const PathObject&, const PathObject&) = default;
};

struct Group {
  friend bool operator==(const Group&, const Group&) = default;
};

// The payload's index is the object kind: 0 group, 1 path, 2 shape, 3 text
// box, 4 image, 5 auto shape (also the kind byte of the drawing format).
using Payload = std::variant<Group, PathObject, ShapeObject, TextBox, ImageObject, AutoShape>;
enum NodeKind : uint8_t { kGroup = 0, kPath = 1, kShape = 2, kTextBox = 3, kImage = 4, kAutoShape = 5 };

struct Node {
  uint32_t parent = 0;
  std::vector<uint32_t> children;  // drawing order: the last is on top
  AffineMatrix2D local;            // own space into the parent's
  bool selected = false;
  bool visible = true;
  bool locked = false;
  std::string name;  // UTF-8, unique among the non-root objects; change it with Document::Rename
  std::map<std::string, std::string> properties;
  std::optional<Point> pivot;
  Payload payload;

  NodeKind Kind() const { return static_cast<NodeKind>(payload.index()); }
  // Applies `m` to the payload's geometry and paints; false for a group and
  // an empty path. `local` is not touched.
  static bool BakeTransform(Node& node, const AffineMatrix2D& m);
};

// The stem of generated names for a payload: group, path, rect, ellipse,
// arrow, text, image, shape.
std::string NodeNameStem(const Payload& payload);

class Document {
 public:
  // A new drawing holding its root group (id 1).
  Document();

  int32_t nextId = 2;
  uint32_t rootId = 1;
  std::unordered_map<uint32_t, Node> nodes;
  std::map<std::string, uint32_t> nameCounters;

  // Lookups. GetNode requires an existing id.
  Node& GetNode(uint32_t id) { return nodes.at(id); }
  const Node& GetNode(uint32_t id) const { return nodes.at(id); }
  Node* FindNode(uint32_t id);
  const Node* FindNode(uint32_t id) const;
  bool Contains(uint32_t id) const { return nodes.contains(id); }
  uint32_t FindByName(const std::string& name) const;
  // The payload's style; throws std::bad_variant_access for a group.
  PathStyle& StyleOf(uint32_t id);
  std::vector<uint32_t> SelectedIds() const;
  // The number of objects, the root included.
  size_t Count() const { return nodes.size(); }

  // Insertion: the new id, or 0 when the parent (0 means the root) is missing.
  uint32_t InsertNode(uint32_t parentId, Node node);
  uint32_t AddGroup(uint32_t parentId);
  uint32_t AddPath(uint32_t parentId, Path path, PathStyle style);
  uint32_t AddShape(uint32_t parentId, ShapeObject shape, PathStyle style);
  uint32_t AddTextBox(uint32_t parentId, TextBox textBox);
  uint32_t AddImage(uint32_t parentId, ImageObject image);
  uint32_t AddAutoShape(uint32_t parentId, AutoShape autoShape);

  bool Rename(uint32_t id, const std::string& name);
  void RegisterName(const std::string& name);

  void Detach(uint32_t id);
  void EraseSubtree(uint32_t id);
  bool Remove(uint32_t id);
  bool Reparent(uint32_t id, uint32_t newParentId, uint64_t index);
  uint32_t Group(const std::vector<uint32_t>& ids);
  std::vector<uint32_t> Ungroup(uint32_t id);
  bool BringToFront(uint32_t id);
  bool SendToBack(uint32_t id);

  // Copies the subtree of `sourceId` in `source` under `parentId`; the copy's
  // id, or 0. When source is this document, the parent must lie outside
  // the subtree.
  uint32_t CopySubtreeFrom(uint32_t parentId, const Document& source, uint32_t sourceId);

  // Walks: the start object and its descendants, each before its children,
  // with the product of the `local` matrices from the start object down.
  using Visitor = std::function<void(uint32_t id, const AffineMatrix2D& world)>;
  void ForEach(uint32_t startId, const Visitor& visit) const;
  void ForEachVisible(uint32_t startId, const Visitor& visit) const;
  AffineMatrix2D WorldTransform(uint32_t id) const;
  bool HasIdentityChain(uint32_t id) const;

  // What the visible subtree draws, in the parent's space; (0, 0, 0, 0)
  // when nothing. Refreshes the outline caches it reads.
  Rect VisibleBounds(uint32_t id);

  void TransformObject(uint32_t id, const AffineMatrix2D& m);
  bool TransformAll(const AffineMatrix2D& m);

 private:
  // Name to id, kept by insertion, renaming and erasing so that name lookups
  // stay constant-time in large drawings.
  std::unordered_map<std::string, uint32_t> nameIndex_;

  uint32_t AddPayload(uint32_t parentId, Payload payload);
  void Walk(uint32_t startId, bool visibleOnly, const Visitor& visit) const;
};

// The content bounds of one object in its own space; nothing for a group or
// an object that draws nothing.
std::optional<Rect> ContentBounds(Node& node);

// The canvas's queries over a drawing: the objects lying wholly inside a
// rectangle, and every object under a point (tolerance in each object's own
// space), both topmost first, skipping hidden and locked subtrees.
std::vector<uint32_t> CollectObjectsInRect(Document& drawing, const Rect& rect);
std::vector<uint32_t> HitTestObjectAt(Document& drawing, Point point, double tolerance);
// The ids that have no ancestor among the given ones, in drawing order.
std::vector<uint32_t> TopLevelOf(const Document& drawing, const std::vector<uint32_t>& ids);

// The rectangle and arrow marks of old documents, as drawing objects under
// the root.
uint32_t AddLegacyRectangleAnnotation(Document& drawing, double x, double y, double w, double h, uint8_t r,
                                      uint8_t g, uint8_t b, double width);
uint32_t AddLegacyArrowAnnotation(Document& drawing, double cx, double cy, double w, double h, double angle,
                                  uint8_t r, uint8_t g, uint8_t b);

}  // namespace pathlib
