// Node editing of a path: closing and breaking contours, deleting nodes,
// node types and handle classification, seam twins, moving nodes and
// handles, turning a line into a curve, and structural repair.
#include "drawing/Path.h"

#include <cmath>

namespace pathlib {
namespace {

// Edits the node list in place while keeping curves as control, control, end. ContourOf gives the
// range to work on, and IncomingHandle and OutgoingHandle look across a closed contour's seam
// through TwinNode, so its two coinciding end nodes behave as one point. BreakAt rebuilds a
// contour from anchors and segments, whereas DeleteNode cuts nodes out and lets Normalize repair
// or reject the result. MoveNode hands a dragged control point to AdjustOppositeHandle. Insertions
// and removals shift later nodes, so indices taken earlier must be looked up again.
bool IsControl(const PathNode& n) { return !n.onCurve; }

// The piece between two anchors without its ends. When `curved` is false it is a straight line and
// c1 and c2 carry no meaning.
struct Segment {
  bool curved = false;
  PathNode c1, c2;
};

// `index` is the position in the list before the rebuild; BreakAt uses it to check that control
// points lie between two anchors.
struct Anchor {
  PathNode node;
  size_t index = 0;
};

// Takes over the position only; all flags start cleared.
PathNode ControlNode(const PathNode& from) {
  return {kCurve, from.x, from.y, 0, 0, 0, 0, 0, 0};
}

// The anchor as a rebuilt node of the given verb: keeps its node type,
// loses selection and closing.
PathNode AnchorNode(const PathNode& a, uint8_t verb) {
  return {verb, a.x, a.y, 0, a.smooth, a.symmetric, 0, 1, 0};
}

// The segment's start is not written: it must already be the last node in `out`. The end's verb
// follows from the segment's shape, so an anchor that was a move-to can become the end of a line.
void AppendSegment(std::vector<PathNode>& out, const Segment& s, const PathNode& end) {
  if (s.curved) {
    out.push_back(ControlNode(s.c1));
    out.push_back(ControlNode(s.c2));
    out.push_back(AnchorNode(end, kCurve));
  } else {
    out.push_back(AnchorNode(end, kLineTo));
  }
}

}  // namespace

// A closed contour may end with a node on top of its first one, so one visible point is two nodes.
// This returns the other of the pair, in either direction, and nothing for nodes in between.
std::optional<size_t> Path::TwinNode(size_t index) const {
  if (index >= nodes.size() || !nodes[index].onCurve) return std::nullopt;
  const auto [first, last] = ContourOf(index);
  if (last == first || !nodes[last].onCurve || !nodes[last].closes) return std::nullopt;
  if (index != first && index != last) return std::nullopt;
  if (std::fabs(nodes[first].x - nodes[last].x) > 0.001 || std::fabs(nodes[first].y - nodes[last].y) > 0.001)
    return std::nullopt;
  return index == first ? last : first;
}

namespace {

// The incoming and outgoing control points of an on-curve node, looked up
// through its seam twin when the node has none of its own on that side.
std::optional<size_t> IncomingHandle(const Path& path, size_t i) {
  const auto& nodes = path.nodes;
  // The node before a contour's first is normally the previous contour's end, which is on-curve
  // and so is not mistaken for a handle.
  if (i > 0 && IsControl(nodes[i - 1])) return i - 1;
  // For a closed contour of move-to 0, controls 1 and 2, end 3, controls 4 and 5, end 6, node 0
  // has no control before it; its twin 6 supplies control 5.
  if (auto twin = path.TwinNode(i); twin && *twin > 0 && IsControl(nodes[*twin - 1])) return *twin - 1;
  return std::nullopt;
}

std::optional<size_t> OutgoingHandle(const Path& path, size_t i) {
  const auto& nodes = path.nodes;
  if (i + 1 < nodes.size() && IsControl(nodes[i + 1])) return i + 1;
  if (auto twin = path.TwinNode(i); twin && *twin + 1 < nodes.size() && IsControl(nodes[*twin + 1]))
    return *twin + 1;
  return std::nullopt;
}

}  // namespace

// Works on the last contour only and refuses one that is already closed.
bool Path::CloseContour() {
  if (nodes.size() < 2 || nodes.back().verb == kMoveTo || nodes.back().closes) return false;
  const size_t first = ContourOf(nodes.size() - 1).first;
  PathNode& last = nodes.back();
  // If the end already lies on the start, the flag is enough; otherwise a line node back to the
  // start is added and carries the flag.
  if (std::fabs(last.x - nodes[first].x) <= 1e-6 && std::fabs(last.y - nodes[first].y) <= 1e-6) {
    last.closes = 1;
  } else {
    nodes.push_back({kLineTo, nodes[first].x, nodes[first].y, 0, 0, 0, 0, 1, 1});
  }
  return true;
}

// A closed contour can be broken at any on-curve node, an open one only between its ends, where
// both sides keep a segment.
bool Path::CanBreakAt(size_t index) const {
  if (index >= nodes.size() || !nodes[index].onCurve) return false;
  const auto [first, last] = ContourOf(index);
  return nodes[last].closes || (index != first && index != last);
}

bool Path::BreakAt(size_t index) {
  if (index >= nodes.size() || !nodes[index].onCurve) return false;
  const auto [first, last] = ContourOf(index);
  const bool closed = nodes[last].closes != 0;

  // The contour as anchors and the segments between them; segments[j] runs
  // from anchor j to anchor j + 1.
  std::vector<Anchor> anchors;
  std::vector<Segment> segments;
  size_t k = 0;
  for (size_t i = first; i <= last; ++i) {
    if (!nodes[i].onCurve) continue;
    if (!anchors.empty()) {
      Segment s;
      // Counts as a curve only when both control points lie after the previous anchor; otherwise
      // the segment is rebuilt as a line.
      if (nodes[i].verb == kCurve && i >= 2 && i - 2 > anchors.back().index && IsControl(nodes[i - 1]) &&
          IsControl(nodes[i - 2])) {
        s.curved = true;
        s.c1 = nodes[i - 2];
        s.c2 = nodes[i - 1];
      }
      segments.push_back(s);
    }
    // k is the broken node's position among the anchors, taken before the push so that it equals
    // its slot.
    if (i == index) k = anchors.size();
    anchors.push_back({nodes[i], i});
  }
  const size_t count = anchors.size();
  if (count < 2) return false;
  if (!closed && (k == 0 || k == count - 1)) return false;

  std::vector<PathNode> rebuilt;
  size_t movedTo = 0;  // where the move-to at anchor k lands in `rebuilt`
  if (closed) {
    // Stays a straight line when the last anchor lies away from the first, as the closing edge is
    // then only implied.
    Segment closing;
    const Point a0 = anchors.front().node.Position(), an = anchors.back().node.Position();
    if (std::fabs(a0.x - an.x) <= 1e-6 && std::fabs(a0.y - an.y) <= 1e-6) {
      // The duplicate end goes and its segment becomes the closing one. A square stored with 5
      // anchors and 4 segments ends up with 4 of each, so that segment j again starts at anchor j.
      anchors.pop_back();
      closing = segments.back();
      segments.pop_back();
      if (k == anchors.size()) k = 0;  // the seam's later twin breaks where its first does
    }
    segments.push_back(closing);
    const size_t n = anchors.size();
    rebuilt.push_back(AnchorNode(anchors[k].node, kMoveTo));
    for (size_t step = 0; step + 1 < n; ++step) {
      // Indices wrap at the seam: with 4 anchors and k 2 the order is 2, 3, 0, and segment 3 ends
      // at anchor 0.
      const size_t seg = (k + step) % n;
      AppendSegment(rebuilt, segments[seg], anchors[(seg + 1) % n].node);
    }
  } else {
    rebuilt.push_back(AnchorNode(anchors[0].node, kMoveTo));
    for (size_t j = 0; j < k; ++j) AppendSegment(rebuilt, segments[j], anchors[j + 1].node);
    movedTo = rebuilt.size();
    // Anchor k is written twice, as the end of the first part and as the move-to of the second.
    rebuilt.push_back(AnchorNode(anchors[k].node, kMoveTo));
    for (size_t j = k; j + 1 < count; ++j) AppendSegment(rebuilt, segments[j], anchors[j + 1].node);
  }

  // The move-to at anchor k ends up as the only selected node.
  const size_t selectedIndex = first + movedTo;
  // Clears the selection of the whole path, not just of this contour.
  for (PathNode& n : nodes) n.selected = 0;
  nodes.erase(nodes.begin() + first, nodes.begin() + last + 1);
  nodes.insert(nodes.begin() + first, rebuilt.begin(), rebuilt.end());
  nodes[selectedIndex].selected = 1;
  return true;
}

std::optional<bool> Path::Normalize(bool* changed) {
  bool didChange = false;
  // Every return goes through here, so `changed` is written on failure too.
  auto done = [&](std::optional<bool> result) {
    if (changed) *changed = didChange;
    return result;
  };
  if (nodes.empty()) return done(false);
  auto set = [&](uint8_t& field, uint8_t value) {
    if (field != value) field = value, didChange = true;
  };
  // The first node becomes a move-to whatever it was, keeping its position.
  if (nodes[0].verb != kMoveTo) {
    set(nodes[0].verb, kMoveTo);
    set(nodes[0].closes, 0);
  }
  size_t i = 0;
  while (i < nodes.size()) {
    PathNode& node = nodes[i];
    if (node.verb == kMoveTo) {
      set(node.onCurve, 1);
      set(node.closes, 0);
      // Of several move-tos in a row the last survives. The index stays put because the next node
      // has slid into this place.
      if (i + 1 < nodes.size() && nodes[i + 1].verb == kMoveTo) {
        nodes.erase(nodes.begin() + i);
        didChange = true;
        continue;
      }
      ++i;
    } else if (node.verb == kLineTo) {
      set(node.onCurve, 1);
      ++i;
    } else {
      // Any verb other than move-to and line-to is treated as a curve.
      auto isCurve = [&](size_t j) { return j < nodes.size() && nodes[j].verb != kMoveTo && nodes[j].verb != kLineTo; };
      // Repairs made up to this point stay in the list, which is why DeleteNode keeps a copy.
      if (!isCurve(i + 1) || !isCurve(i + 2)) return done(std::nullopt);
      set(nodes[i].onCurve, 0);
      set(nodes[i + 1].onCurve, 0);
      set(nodes[i + 2].onCurve, 1);
      set(nodes[i].closes, 0);
      set(nodes[i + 1].closes, 0);
      i += 3;
    }
  }
  // A trailing move-to draws nothing and is dropped, but a path made of a single move-to is left
  // with it.
  while (nodes.size() >= 2 && nodes.back().verb == kMoveTo) {
    nodes.pop_back();
    didChange = true;
  }
  return done(!nodes.empty());
}

bool Path::DeleteNode(size_t index) {
  if (index >= nodes.size()) return false;
  const std::vector<PathNode> copy = nodes;
  const PathNode& node = nodes[index];
  if (node.verb == kCurve && node.onCurve && index >= 2) {
    // Removes the curve's end together with its two controls, so the following segment starts at
    // the previous anchor.
    nodes.erase(nodes.begin() + (index - 2), nodes.begin() + index + 1);
  } else if (IsControl(node)) {
    // Deleting a control point straightens its segment: the run of controls goes and the end
    // becomes a line. In move-to, control, control, end, deleting node 1 leaves the end as a line
    // node at index 1.
    size_t runStart = index;
    while (runStart > 0 && IsControl(nodes[runStart - 1])) --runStart;
    size_t end = index;
    while (end < nodes.size() && IsControl(nodes[end])) ++end;
    if (end >= nodes.size() || nodes[end].verb != kCurve) return false;
    PathNode line = nodes[end];
    line.verb = kLineTo;
    nodes.erase(nodes.begin() + runStart, nodes.begin() + end);
    nodes[runStart] = line;
  } else {
    // Without its move-to a contour runs on from the one before. At index 0 Normalize makes the
    // next node the move-to; if that was a lone curve's control, two curve nodes remain, which is
    // malformed, and the deletion is undone.
    nodes.erase(nodes.begin() + index);
  }
  // Tests for a missing result, not for false: a path emptied by the deletion counts as success.
  if (!Normalize()) {
    nodes = copy;
    return false;
  }
  return true;
}

void Path::SetNodeType(size_t index, int type) {
  if (index >= nodes.size() || !nodes[index].onCurve) return;
  const std::optional<size_t> twin = TwinNode(index);
  // Both nodes of a seam get the same type, since either may be the one looked at later.
  for (std::optional<size_t> i : {std::optional<size_t>(index), twin}) {
    if (!i) continue;
    nodes[*i].smooth = type == 1;
    nodes[*i].symmetric = type == 2;
  }
  // A corner has its handles pulled onto the anchor, which leaves them without length.
  if (type == 0) {
    for (std::optional<size_t> i : {std::optional<size_t>(index), twin}) {
      if (!i) continue;
      const Point at = nodes[*i].Position();
      if (auto in = IncomingHandle(*this, *i)) nodes[*in].SetPosition(at);
      if (auto out = OutgoingHandle(*this, *i)) nodes[*out].SetPosition(at);
    }
    return;
  }
  const std::optional<size_t> in = IncomingHandle(*this, index), out = OutgoingHandle(*this, index);
  // The type set above remains even when a handle is missing and nothing can be aligned.
  if (!in || !out) return;
  const Point at = nodes[index].Position(), b = nodes[*in].Position(), c = nodes[*out].Position();
  double h = Distance(at, b), m = Distance(c, at);
  if (h < 1e-6 && m < 1e-6) return;
  Point dir{};
  // Adds the unit directions of travel into and out of the node; a collapsed handle has no
  // direction and is left out.
  if (h > 1e-6) dir = dir + (at - b) / h;
  if (m > 1e-6) dir = dir + (c - at) / m;
  // Handles folded onto the same side cancel each other, so one side's direction is taken and the
  // division below has a length to work with.
  if (Length(dir) < 1e-6) dir = m > 1e-6 ? (c - at) / m : (at - b) / h;
  dir = dir / Length(dir);
  // Symmetric handles share the mean length, 2 and 4 becoming 3 each; smooth ones keep their own
  // lengths.
  if (type == 2) h = m = (h + m) / 2;
  nodes[*in].SetPosition(at - dir * h);
  nodes[*out].SetPosition(at + dir * m);
}

// Judges by the handles' positions and does not read the node's smooth and symmetric flags.
int Path::ClassifyHandles(size_t index) const {
  if (index >= nodes.size() || !nodes[index].onCurve) return 0;
  const Point at = nodes[index].Position();
  const std::optional<size_t> in = IncomingHandle(*this, index), out = OutgoingHandle(*this, index);
  const double h = in ? Distance(nodes[*in].Position(), at) : 0;
  const double c = out ? Distance(nodes[*out].Position(), at) : 0;
  if (h <= 0.001 && c <= 0.001) return 0;
  if (h > 0.001 && c > 0.001) {
    const double cosine = Dot(nodes[*in].Position() - at, nodes[*out].Position() - at) / (h * c);
    // Symmetric needs handles pointing opposite ways to within about 2.6 degrees and lengths
    // differing by at most 2 percent of the longer: 100 and 99 pass, 100 and 95 do not.
    if (cosine <= -0.999 && std::fabs(h - c) / std::max(h, c) <= 0.02) return 2;
  }
  return 1;
}

std::vector<size_t> Path::SelectedNodes() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].selected) out.push_back(i);
  return out;
}

std::vector<size_t> Path::SelectedAnchors() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].selected && nodes[i].onCurve) out.push_back(i);
  return out;
}

void Path::MoveNode(size_t index, Point p, bool moveHandles, bool moveTwin) {
  if (index >= nodes.size()) return;
  // Must be found before the node moves, because twins are recognised by lying within 0.001 of
  // each other.
  const std::optional<size_t> twin = moveTwin ? TwinNode(index) : std::nullopt;
  const Point delta = p - nodes[index].Position();
  nodes[index].SetPosition(p);
  if (moveHandles) {
    if (nodes[index].onCurve) {
      // Only handles next to this node move along. Those beyond the seam belong to the twin and
      // are moved by its own call, so none shifts twice.
      if (index > 0 && IsControl(nodes[index - 1])) nodes[index - 1].SetPosition(nodes[index - 1].Position() + delta);
      if (index + 1 < nodes.size() && IsControl(nodes[index + 1]))
        nodes[index + 1].SetPosition(nodes[index + 1].Position() + delta);
    } else {
      AdjustOppositeHandle(index, p);
    }
  }
  // Passing false for the twin keeps the two nodes from calling each other endlessly.
  if (twin) MoveNode(*twin, nodes[*twin].Position() + delta, moveHandles, false);
}

void Path::AdjustOppositeHandle(size_t controlIndex, Point position) {
  if (controlIndex >= nodes.size()) return;
  std::optional<size_t> anchor, opposite;
  // A control directly after an on-curve node is that node's outgoing handle; any other belongs to
  // the next on-curve node.
  if (controlIndex > 0 && nodes[controlIndex - 1].onCurve) {
    anchor = controlIndex - 1;
    opposite = IncomingHandle(*this, *anchor);
  } else {
    for (size_t i = controlIndex + 1; i < nodes.size(); ++i) {
      if (nodes[i].onCurve) {
        anchor = i;
        break;
      }
    }
    if (anchor) opposite = OutgoingHandle(*this, *anchor);
  }
  // The opposite handle may turn out to be the control itself, which must not be moved here.
  if (!anchor || !opposite || *opposite == controlIndex) return;
  const PathNode& a = nodes[*anchor];
  if (!a.smooth && !a.symmetric) return;
  const Point at = a.Position();
  double r = Distance(at, position);
  // A handle lying on its anchor gives no direction; dividing by 1 yields a zero offset, and the
  // opposite handle falls onto the anchor too.
  if (r == 0) r = 1;
  // With the anchor at (0, 0) and the handle at (3, 4), a symmetric node puts the opposite at (-3,
  // -4), while a smooth one whose opposite was 10 long puts it at (-6, -8).
  const double len = a.symmetric ? r : Distance(nodes[*opposite].Position(), at);
  nodes[*opposite].SetPosition(at + (at - position) / r * len);
}

bool Path::SegmentToCurve(size_t index) {
  if (index >= nodes.size() || nodes[index].verb != kLineTo) return false;
  const std::optional<size_t> s = PreviousOnCurve(index);
  if (!s) return false;
  const Point start = nodes[*s].Position(), end = nodes[index].Position();
  nodes[index].verb = kCurve;
  // Controls at one and two thirds keep the segment's straight shape: from 0 to 9 they lie at 3
  // and 6. The end node keeps its flags and moves to index + 2.
  const Point p1 = start + (end - start) / 3, p2 = start + (end - start) * (2.0 / 3.0);
  nodes.insert(nodes.begin() + index, {PathNode{kCurve, p1.x, p1.y, 0, 0, 0, 0, 0, 0},
                                       PathNode{kCurve, p2.x, p2.y, 0, 0, 0, 0, 0, 0}});
  return true;
}

}  // namespace pathlib
