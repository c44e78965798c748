// Skew and distort cages over the selected objects.
#include "drawing/CageEdit.h"

#include <cmath>

namespace pathlib {
namespace {

// Turns handle drags on a four-corner frame into changes of the selected objects. The constructor
// copies each editable object and sets up the frame, from the objects' joint box or from a cage
// they all share. BeginDrag freezes the corners and pivot, DragTo asks the behaviour for new
// corners worked out from those, and Apply rebuilds the objects from the copies; EndDrag makes the
// reached corners the new start. The lists of ids and copies run in parallel, so one index means
// the same object in each.
Point Middle(Point a, Point b) { return (a + b) * 0.5; }

bool IsCorner(int32_t id) { return id == 1 || id == 3 || id == 5 || id == 7; }
bool IsEdge(int32_t id) { return id == 2 || id == 4 || id == 6 || id == 8; }

// The corners at both ends of edge handle `id`.
std::pair<int, int> EdgeCorners(int32_t id) { return {id / 2 - 1, (id / 2) % 4}; }

Cage MakeCage(const Rect& box, const CageCorners& c) {
  Cage cage;
  cage.left = box.x0, cage.top = box.y0, cage.right = box.x1, cage.bottom = box.y1;
  cage.tl = c[0], cage.tr = c[1], cage.br = c[2], cage.bl = c[3];
  return cage;
}

CageCorners CornersOf(const Cage& cage) { return {cage.tl, cage.tr, cage.br, cage.bl}; }

// A null result means the kind cannot carry a cage; a pointer to an empty optional means it can
// but has none. The pointer leads into the node's payload, so it must not outlive it.
const std::optional<Cage>* CageOf(const Node& node) {
  if (const auto* s = std::get_if<ShapeObject>(&node.payload)) return &s->cage;
  if (const auto* t = std::get_if<TextBox>(&node.payload)) return &t->cage;
  if (const auto* a = std::get_if<AutoShape>(&node.payload)) return &a->cage;
  return nullptr;
}

// An object counts as locked when it or an ancestor below the root is locked. A broken parent link
// ends the walk as not locked.
bool LockedChain(const Document& document, uint32_t id) {
  for (uint32_t at = id; at != document.rootId;) {
    const Node* n = document.FindNode(at);
    if (!n) return false;
    if (n->locked) return true;
    at = n->parent;
  }
  return false;
}

}  // namespace

void CageBehaviour::warpPoints(const Rect& box, const CageCorners& c, Path& path) const {
  MapPathToQuad(path, box.x0, box.y0, box.x1, box.y1, c[0], c[1], c[2], c[3]);
}

CageCorners SkewBehaviour::dragHandle(const CageDragInput& in) const {
  CageCorners out = in.corners;
  if (IsCorner(in.handle)) {
    const double t1 = std::atan2(in.pointer.y - in.pivot.y, in.pointer.x - in.pivot.x);
    const double t0 = std::atan2(in.start.y - in.pivot.y, in.start.x - in.pivot.x);
    // The corners turn about the pivot by the angle the pointer has swept. A jump across the ±180
    // degree seam does no harm: from 170 to -170 gives -340, the same rotation as 20.
    const AffineMatrix2D r = AffineMatrix2D::Rotation(in.pivot, (t1 - t0) * 180 / M_PI);
    for (Point& p : out) p = r.Map(p);
  } else if (IsEdge(in.handle)) {
    // Both ends slide by the part of the drag that lies along the edge, so its length and
    // direction stay. On a level top edge, a delta of (5, 3) moves both corners by (5, 0).
    const auto [a, b] = EdgeCorners(in.handle);
    Point direction = in.corners[b] - in.corners[a];
    const double length = Length(direction);
    // An edge with almost no length is left unnormalised, which avoids dividing by zero and makes
    // the slide negligible.
    if (length > 1e-6) direction = direction / length;
    const double s = Dot(in.delta, direction);
    out[a] = out[a] + direction * s;
    out[b] = out[b] + direction * s;
  }
  return out;
}

CageCorners DistortBehaviour::dragHandle(const CageDragInput& in) const {
  CageCorners out = in.corners;
  if (IsCorner(in.handle)) {
    // Odd ids map to corner indices: handle 5 gives (5 - 1) / 2 = 2, the bottom right.
    out[(in.handle - 1) / 2] = out[(in.handle - 1) / 2] + in.delta;
  } else if (IsEdge(in.handle)) {
    // Handle 8 gives corners 3 and 0, the left edge, as the index wraps round.
    const auto [a, b] = EdgeCorners(in.handle);
    out[a] = out[a] + in.delta;
    out[b] = out[b] + in.delta;
  }
  return out;
}

CageEdit::CageEdit(Document& doc, std::vector<uint32_t> selected, std::unique_ptr<CageBehaviour> chosen)
    : document(doc), behaviour(std::move(chosen)) {
  for (uint32_t id : selected) {
    const Node* node = document.FindNode(id);
    // Images, locked objects and those without an identity chain drop out of the edit. An id with
    // no node stays in the list, and later steps pass over it.
    if (node && (node->Kind() == kImage || LockedChain(document, id) || !document.HasIdentityChain(id))) continue;
    ids.push_back(id);
  }
  Rect box = Rect::Accumulator();
  bool anyCage = false, allCaged = true, allEqual = true;
  std::optional<Cage> firstCage;
  for (uint32_t id : ids) {
    Path outline;
    std::optional<TextBox> textBox;
    std::optional<ShapeObject> shape;
    std::optional<PathStyle> shapeStyle;
    std::optional<AutoShape> autoShape;
    Node* node = document.FindNode(id);
    if (node) {
      if (auto* path = std::get_if<PathObject>(&node->payload)) {
        outline = path->path;
      } else if (auto* s = std::get_if<ShapeObject>(&node->payload)) {
        // Forces the outline to be computed afresh before it is measured and the shape copied.
        s->outlineValid = false;
        outline = s->Outline();
        shape = *s;
        shapeStyle = s->style;
      } else if (auto* t = std::get_if<TextBox>(&node->payload)) {
        t->EnsureLayout();
        outline = t->outline;
        textBox = *t;
      } else if (auto* a = std::get_if<AutoShape>(&node->payload)) {
        // The pieces are in the shape's own coordinates, so their nodes are mapped through its
        // transform. This joined outline only serves to measure the box.
        for (const AutoShapePath& piece : a->paths)
          for (PathNode n : piece.path.nodes) {
            n.SetPosition(a->transform.Map(n.Position()));
            outline.nodes.push_back(n);
          }
        autoShape = *a;
      }
    }
    // Paths, groups and missing nodes carry no cage.
    const std::optional<Cage>* cage = node ? CageOf(*node) : nullptr;
    if (cage && *cage) {
      anyCage = true;
      if (!firstCage) firstCage = **cage;
      else if (!(*firstCage == **cage)) allEqual = false;
    } else {
      allCaged = false;
    }
    if (!outline.Empty()) box.Merge(PathRect(outline));
    // One entry goes into every list on each turn, empty where the kind does not match, to keep
    // the indices aligned.
    outlines.push_back(std::move(outline));
    textBoxes.push_back(std::move(textBox));
    shapes.push_back(std::move(shape));
    shapeStyles.push_back(std::move(shapeStyle));
    autoShapes.push_back(std::move(autoShape));
  }
  // With no outline to measure, the zero box makes Degenerate() true, so no handles appear and no
  // drag starts.
  if (box.Empty()) {
    box = {};
  } else {
    for (auto [lo, hi] : {std::pair{&box.x0, &box.x1}, std::pair{&box.y0, &box.y1}}) {
      // A side shorter than 1 is widened to 1 about its centre, so a level line at y = 20 gets a
      // box from 19.5 to 20.5 and can still be dragged.
      if (*hi - *lo < 1) {
        const double centre = (*lo + *hi) / 2;
        *lo = centre - 0.5, *hi = centre + 0.5;
      }
    }
  }
  sourceBox = box;
  corners = {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x1, box.y1}, Point{box.x0, box.y1}};
  if (anyCage) {
    // Only when every object has the identical cage, source box included, does the edit carry on
    // from that cage instead of the measured box.
    if (allCaged && allEqual) {
      sourceBox = {firstCage->left, firstCage->top, firstCage->right, firstCage->bottom};
      corners = CornersOf(*firstCage);
    } else {
      // Mixed cages leave the edit empty: the zero box makes BeginDrag and Apply do nothing.
      refused = true;
      ids.clear();
      outlines.clear(), textBoxes.clear(), shapes.clear(), shapeStyles.clear(), autoShapes.clear();
      sourceBox = {};
      corners = {};
    }
  }
  startCorners = corners;
  if (ids.size() == 1)
    if (const Node* node = document.FindNode(ids[0]); node && node->pivot) pivot = *node->pivot, hasPivot = true;
  const AffineMatrix2D initial = FrameMap(corners);
  const double det = initial.Determinant();
  // An adopted cage can have c0, c1 and c3 on one line, which leaves no inverse to take.
  initialInverse_ = std::isfinite(det) && det != 0 ? initial.Inverse() : AffineMatrix2D{};
}

// Until a pivot is set this is the mean of the current corners, so it moves with them; BeginDrag
// therefore keeps its own copy for the drag.
Point CageEdit::Pivot() const {
  if (hasPivot) return pivot;
  return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
}

std::vector<CageHandle> CageEdit::Handles() const {
  std::vector<CageHandle> out;
  if (Degenerate()) return out;
  for (int32_t id = 1; id <= 8; ++id) {
    const Point p = id % 2 == 1 ? corners[(id - 1) / 2] : Middle(corners[EdgeCorners(id).first], corners[EdgeCorners(id).second]);
    out.push_back({id, p, behaviour->handleEnabled(id)});
  }
  out.push_back({kCagePivotHandle, Pivot(), true});
  return out;
}

Point CageEdit::SnapPivot(Point p, double tolerance) const {
  const CageCorners& c = corners;
  const Point candidates[] = {c[0], c[1], c[2], c[3], Middle(c[0], c[1]), Middle(c[1], c[2]), Middle(c[2], c[3]),
                              Middle(c[3], c[0]), (c[0] + c[1] + c[2] + c[3]) * 0.25};
  Point best = p;
  double bestDistance = INFINITY;
  for (Point q : candidates) {
    const double d = Distance(p, q);
    // The nearest candidate within the tolerance wins, and on a tie the later one, so the centre
    // beats a corner at equal distance. With none in reach the point comes back as given.
    if (d <= tolerance && d <= bestDistance) best = q, bestDistance = d;
  }
  return best;
}

bool CageEdit::BeginDrag(int32_t id, Point world) {
  // The pivot handle does not depend on the behaviour, so handleEnabled is not asked about it.
  if (Degenerate() || id < 1 || id > kCagePivotHandle || (id != kCagePivotHandle && !behaviour->handleEnabled(id))) {
    return false;
  }
  changed = false;
  activeHandle = uint32_t(id);
  dragStart = world;
  startCorners = corners;
  pivotStart = Pivot();
  return true;
}

void CageEdit::EndDrag() {
  activeHandle = 0;
  startCorners = corners;
}

void CageEdit::DragTo(Point world) {
  if (activeHandle == 0) return;
  if (activeHandle == kCagePivotHandle) {
    pivot = SnapPivot(pivotStart + (world - dragStart), 6);
    hasPivot = true;
    // A single object keeps the pivot on its node, where the constructor finds it again; for
    // several objects it lives only in this edit.
    if (ids.size() == 1)
      if (Node* node = document.FindNode(ids[0])) {
        node->pivot = pivot;
        changed = true;
      }
    return;
  }
  // Passing the starting corners makes each move replace the last: a pointer at +3 and then +5
  // shifts by 5, not 8.
  const CageCorners next =
      behaviour->dragHandle({int32_t(activeHandle), startCorners, dragStart, world, world - dragStart, pivotStart});
  // Stays true for the rest of the drag, even if the corners return to where they began.
  if (next != corners) changed = true;
  corners = next;
  Apply();
}

AffineMatrix2D CageEdit::FrameMap(const CageCorners& c) const {
  const double w = std::max(sourceBox.x1 - sourceBox.x0, 1e-9), h = std::max(sourceBox.y1 - sourceBox.y0, 1e-9);
  AffineMatrix2D m;
  m.a = (c[1].x - c[0].x) / w;
  m.b = (c[3].x - c[0].x) / h;
  m.c = (c[1].y - c[0].y) / w;
  m.d = (c[3].y - c[0].y) / h;
  m.tx = c[0].x - sourceBox.x0 * m.a - sourceBox.y0 * m.b;
  m.ty = c[0].y - sourceBox.x0 * m.c - sourceBox.y0 * m.d;
  return m;
}

void CageEdit::Apply() {
  if (Degenerate()) return;
  const bool affine = behaviour->isAffine();
  // The change of the frame since the edit began; for objects without a cage
  // the frame began as the box itself, so this is the frame map.
  const AffineMatrix2D a = FrameMap(corners) * initialInverse_;
  const Cage cage = MakeCage(sourceBox, corners);
  const bool hasArea = sourceBox.x1 > sourceBox.x0 && sourceBox.y1 > sourceBox.y0;
  for (size_t i = 0; i < ids.size(); ++i) {
    Node* node = document.FindNode(ids[i]);
    if (!node) continue;
    // The node must still be of the kind that was copied, or the copy is not put back.
    if (auto* s = std::get_if<ShapeObject>(&node->payload); s && shapes[i]) {
      *s = *shapes[i];
      if (affine) {
        s->ApplyTransform(a);
      } else {
        s->cage = cage;
        s->outlineValid = false;
      }
      // Restoring the style after ApplyTransform means the transform below reaches it exactly
      // once.
      s->style = *shapeStyles[i];
      if (affine) {
        s->style.Transform(a);
      } else if (hasArea) {
        for (PaintGeometry* g : {static_cast<PaintGeometry*>(&s->style.fill), static_cast<PaintGeometry*>(&s->style.outline),
                                 static_cast<PaintGeometry*>(&s->style.fillTransparency),
                                 static_cast<PaintGeometry*>(&s->style.outlineTransparency)}) {
          MapPaintGeometryToQuad(*g, sourceBox.x0, sourceBox.y0, sourceBox.x1, sourceBox.y1, corners[0], corners[1],
                                 corners[2], corners[3]);
        }
      }
    } else if (auto* as = std::get_if<AutoShape>(&node->payload); as && autoShapes[i]) {
      *as = *autoShapes[i];
      if (affine) {
        as->Transform(a);
      } else {
        as->cage = cage;
      }
    } else if (auto* t = std::get_if<TextBox>(&node->payload); t && textBoxes[i]) {
      *t = *textBoxes[i];
      if (affine) {
        // Text that already has a cage is moved by its corners alone. Otherwise `a` goes on the
        // left, so it acts after the text's own transform.
        if (t->cage) {
          t->cage->TransformCorners(a);
        } else {
          t->transform = a * textBoxes[i]->transform;
        }
      } else {
        t->cage = cage;
      }
      t->outlineValid = false;
    } else if (auto* p = std::get_if<PathObject>(&node->payload)) {
      Path warped = outlines[i];
      // A frame back on its box gives the path back exactly, not rounded
      // through the bilinear map.
      if (corners != CageCorners{Point{sourceBox.x0, sourceBox.y0}, Point{sourceBox.x1, sourceBox.y0},
                                 Point{sourceBox.x1, sourceBox.y1}, Point{sourceBox.x0, sourceBox.y1}}) {
        // Serves skews too, since the bilinear map onto a parallelogram is affine.
        behaviour->warpPoints(sourceBox, corners, warped);
      }
      p->path = std::move(warped);
    }
  }
}

}  // namespace pathlib
