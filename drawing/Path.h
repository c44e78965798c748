// The path model: a list of nodes forming contours of straight and cubic
// segments, with its queries (flattening, bounds, containment, arc length,
// nearest point, hit tests), segment splitting and node editing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/Geometry.h"

namespace pathlib {

enum PathVerb : uint8_t { kMoveTo = 0, kLineTo = 1, kCurve = 2 };

// One node. A cubic segment is three curve nodes in a row: two control
// points (onCurve 0) and the end point (onCurve 1); it starts at the
// previous on-curve node. A corner has neither `smooth` nor `symmetric`.
struct PathNode {
  uint8_t verb = kMoveTo;
  double x = 0;
  double y = 0;
  uint8_t selected = 0;
  uint8_t smooth = 0;
  uint8_t symmetric = 0;
  uint8_t spare = 0;
  uint8_t onCurve = 1;
  uint8_t closes = 0;  // set on the last node of a closed contour

  Point Position() const { return {x, y}; }
  void SetPosition(Point p) { x = p.x, y = p.y; }
  friend bool operator==(const PathNode&, const PathNode&) = default;
};

// One point of a flattened path; `node` is the node whose segment made it,
// `t` the segment parameter there.
struct FlatPoint {
  double x = 0;
  double y = 0;
  uint64_t node = 0;
  double t = 0;
  uint8_t startsContour = 0;
  uint8_t closesContour = 0;
};

enum PathHitKind : int { kHitNothing = 0, kHitNode = 1, kHitControl = 2, kHitSegment = 3 };

struct PathHit {
  int kind = kHitNothing;
  uint64_t index = 0;  // the node, or the node that ends the segment
  double distance = 0;
  double t = 0;        // parameter on the segment; 0 for nodes
};

struct PathBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

struct PointAtLengthResult {
  Point point;
  Point tangent;  // unit vector, or zero past the end or on a zero-length piece
  bool found = false;
};

struct NearestPointResult {
  Point point;
  double distance = 0;
  double length = 0;  // arc length from the path's start to the point
  bool found = false;
};

// Appends the flattening of the cubic p0..p3 (node index, parameters t0..t1)
// to `out`: splits at the middle until both control points lie within the
// tolerance of the chord or depth 12 is reached, so at most 4096 points.
void FlattenCubic(Point p0, Point p1, Point p2, Point p3, uint64_t node, double t0, double t1,
                  double tolerance, int depth, std::vector<FlatPoint>& out);

struct Path {
  std::vector<PathNode> nodes;

  bool Empty() const { return nodes.empty(); }
  size_t Size() const { return nodes.size(); }
  friend bool operator==(const Path&, const Path&) = default;

  // Queries. Tolerances are in drawing units; flattening uses at least 0.01.
  std::vector<FlatPoint> Flatten(double tolerance) const;
  PathBounds Bounds() const;
  // Nonzero winding; open contours count as closed.
  bool ContainsPoint(Point p, double tolerance) const;
  PointAtLengthResult PointAtLength(double length, double tolerance) const;
  NearestPointResult NearestPoint(Point p, double tolerance) const;
  PathHit HitTestNode(Point p, double tolerance) const;
  PathHit HitTestSegment(Point p, double tolerance) const;

  // Building and splitting; a false result leaves the path unchanged.
  void Append(uint8_t verb, Point p, uint8_t selected = 0, uint8_t smooth = 0, uint8_t symmetric = 0,
              uint8_t spare = 0, uint8_t onCurve = 1);
  bool CloseLast();
  bool SplitSegment(size_t index, double t);
  // Only the closed contours, in order: what a back end fills.
  Path ClosedContours() const;

  // Node editing (PathEditing.cpp). All in place, never throwing; false
  // means nothing changed.
  bool CloseContour();
  bool CanBreakAt(size_t index) const;
  bool BreakAt(size_t index);
  bool DeleteNode(size_t index);
  void SetNodeType(size_t index, int type);  // 0 corner, 1 smooth, 2 symmetric
  int ClassifyHandles(size_t index) const;   // 0 corner, 1 smooth, 2 symmetric look
  std::optional<size_t> TwinNode(size_t index) const;
  std::vector<size_t> SelectedNodes() const;
  std::vector<size_t> SelectedAnchors() const;
  void MoveNode(size_t index, Point p, bool moveHandles, bool moveTwin);
  bool SegmentToCurve(size_t index);
  void AdjustOppositeHandle(size_t controlIndex, Point position);
  // Repairs the verb structure. Returns whether the path is non-empty;
  // `changed` reports whether anything changed; nullopt on a malformed curve
  // (a curve node not followed by two more curve nodes), path then unspecified.
  std::optional<bool> Normalize(bool* changed = nullptr);

  // The contour holding `index`: first and last node indices.
  std::pair<size_t, size_t> ContourOf(size_t index) const;
  // The nearest on-curve node before `index`, if any.
  std::optional<size_t> PreviousOnCurve(size_t index) const;
};

}  // namespace pathlib
