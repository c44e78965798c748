// The Fill and Transparency tools' handles and edits.
#include "drawing/PaintManipulator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pathlib {
namespace {

// Turns the gradients and transparencies of selected objects into draggable handles, and writes
// edits back as undo steps. CollectTargets picks the editable targets, CollectHandles places their
// points and stops in the world, and HitTestHandle searches that list. An edit copies a target's
// effective style, changes the copy and hands it to ApplyStyle, which stores it. One-shot edits
// such as SetPaintKind first call Finish(false) to close a drag or live change still open; a drag
// runs BeginDrag, DragTo for each move, then Finish. Handle indexes 0 to 3 are geometry points,
// and 4 + i is stop i.
constexpr double kStopMin = 1e-6;
// Stops stay strictly between the ends, which have handles 0 and 1 of their own. MoveSelectedStops
// may pass this limit slightly to keep stops apart: three stops dragged to the far end land at
// 0.999999, 0.9999991 and 0.9999992.
constexpr double kStopMax = 0.999999;
// AddStopAt refuses to grow a list of this length. The 1e-7 spacing kept by MoveSelectedStops
// still fits easily: 4096 stops need about 0.0004 of the axis.
constexpr size_t kMaxStops = 4096;

// Channel 1 is the outline; any other value means the fill.
Paint& ChannelPaint(PathStyle& s, int32_t channel) { return channel == 1 ? s.outline : s.fill; }
Transparency& ChannelTransparency(PathStyle& s, int32_t channel) {
  return channel == 1 ? s.outlineTransparency : s.fillTransparency;
}
// Returns the geometry part that paints and transparencies share, as a reference into s, so a kind
// or point written through it changes that style directly.
PaintGeometry& Edited(PathStyle& s, int32_t channel, int32_t tmode) {
  if (tmode) return ChannelTransparency(s, channel);
  return ChannelPaint(s, channel);
}
size_t StopCount(PathStyle& s, int32_t channel, int32_t tmode) {
  return tmode ? ChannelTransparency(s, channel).stops.size() : ChannelPaint(s, channel).stops.size();
}

// The geometry points a kind offers as handles; Flat shows its centre instead.
std::vector<int> OfferedPoints(const PaintGeometry& g) {
  // A radial or diamond without hasP2 offers no third handle, so its second axis stays derived
  // from the first. Except when drawing a new gradient, DragTo moves only points listed here.
  switch (g.kind) {
    case kPaintLinear:
    case kPaintConical:
    case kPaintFolds:
    case kPaintWaves:
      return {0, 1};
    case kPaintRadial:
    case kPaintDiamond:
      return g.hasP2 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
    case kPaintThreeColor:
      return {0, 1, 2};
    case kPaintFourColor:
      return {0, 1, 2, 3};
    default:
      return {};
  }
}

Point PointOf(const PaintGeometry& g, int i) {
  // Without hasP2 the third point is computed from p0 and the second axis instead of being read
  // from p2.
  if (i == 2) return g.hasP2 ? g.p2 : g.p0 + g.SecondAxis();
  return g.HandlePoint(i);
}

void SetPoint(PaintGeometry& g, int i, Point p) {
  switch (i) {
    case 0: g.p0 = p; break;
    case 1: g.p1 = p; break;
    // Storing point 2 or 3 also raises its flag, which turns a derived point into a fixed one. A
    // circular radial keeps its form because OfferedPoints never lists point 2 for it.
    case 2: g.p2 = p, g.hasP2 = 1; break;
    case 3: g.p3 = p, g.hasP3 = 1; break;
    default: break;
  }
}

// The corner value a handle index stands for, or 4 + i for stop i.
uint64_t SlotOf(uint8_t kind, uint64_t index) { return index == 2 && IsStopKind(kind) ? 1 : index; }

// The slot's value: a colour, or a transparency level.
std::optional<uint32_t> GetSlot(PathStyle& s, int32_t channel, int32_t tmode, uint64_t index) {
  // Slots 0 to 3 index the fixed array, and later ones the stop list: index 5 reads stops[1]. An
  // index past the last stop gives nullopt instead of reading out of range.
  const uint64_t slot = SlotOf(Edited(s, channel, tmode).kind, index);
  if (tmode) {
    const Transparency& t = ChannelTransparency(s, channel);
    if (slot < 4) return t.levels[slot];
    if (slot - 4 < t.stops.size()) return t.stops[slot - 4].level;
    return std::nullopt;
  }
  const Paint& p = ChannelPaint(s, channel);
  if (slot < 4) return p.colors[slot];
  if (slot - 4 < p.stops.size()) return p.stops[slot - 4].color;
  return std::nullopt;
}

bool SetSlot(PathStyle& s, int32_t channel, int32_t tmode, uint64_t index, uint32_t value) {
  // Uses the same numbering as GetSlot. False means the stop does not exist and s is unchanged, so
  // callers skip ApplyStyle.
  const uint64_t slot = SlotOf(Edited(s, channel, tmode).kind, index);
  if (tmode) {
    Transparency& t = ChannelTransparency(s, channel);
    if (slot < 4) return t.levels[slot] = TransparencyLevel(value), true;
    if (slot - 4 < t.stops.size()) return t.stops[slot - 4].level = TransparencyLevel(value), true;
    return false;
  }
  Paint& p = ChannelPaint(s, channel);
  if (slot < 4) return p.colors[slot] = value, true;
  if (slot - 4 < p.stops.size()) return p.stops[slot - 4].color = value, true;
  return false;
}

// Flat with no axis to speak of: the second colour becomes opaque white, or
// the transparency runs from opaque to clear.
void PrepareGradientColors(PathStyle& s, int32_t channel, int32_t tmode) {
  PaintGeometry& g = Edited(s, channel, tmode);
  // Must run before the kind is changed, because it acts on flat paints alone. A flat paint whose
  // points still span an axis keeps its end colours, so switching from a gradient to flat and back
  // need not lose them.
  if (g.kind != kPaintFlat || Length(g.p1 - g.p0) >= 1e-9) return;
  if (tmode) {
    TransparencyLevel* levels = ChannelTransparency(s, channel).levels;
    levels[0] = 0, levels[1] = levels[2] = levels[3] = 255;
  } else {
    ChannelPaint(s, channel).colors[1] = 0xFFFFFFFFu;
  }
}

double Projection(const PaintGeometry& g, Point p) {
  const Point axis = g.p1 - g.p0;
  // The result is 0 at p0 and 1 at p1 and is not clamped. With p0 (0,0), p1 (100,0) and p (25,40)
  // it is 2500 / 10000 = 0.25. A zero-length axis gives 0 instead of dividing by zero.
  const double len2 = Dot(axis, axis);
  return len2 <= 1e-20 ? 0 : Dot(p - g.p0, axis) / len2;
}

}  // namespace

// These kinds are measured along the single axis from p0 to p1, which is what gives a stop's
// offset a place to sit.
bool IsStopKind(uint8_t kind) {
  return kind == kPaintLinear || kind == kPaintRadial || kind == kPaintConical || kind == kPaintDiamond ||
         kind == kPaintFolds || kind == kPaintWaves;
}

std::vector<PaintTarget> PaintManipulator::CollectTargets() const {
  std::vector<PaintTarget> targets;
  document.ForEachVisible(document.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    const Node& node = document.GetNode(id);
    if (node.Kind() == kGroup) return;
    bool selected = false;
    // Walks up through the parents, so an object inside a selected group counts as selected too.
    // The walk ends at id 0 or at a parent that cannot be found.
    for (uint32_t at = id; at != 0;) {
      const Node* n = document.FindNode(at);
      if (!n) break;
      if (n->selected) {
        selected = true;
        break;
      }
      at = n->parent;
    }
    if (!selected) return;
    // With both channels in play, the fill stands for the pair and EditTargets adds the outline
    // when an edit is stored. This gives one set of handles per object instead of two on top of
    // each other.
    PaintTarget target{id, std::nullopt, channelMode == kChannelFillAndOutline ? 0 : channelMode};
    // An active segment narrows the target to that part of the auto shape; otherwise the target
    // covers the whole shape.
    if (const auto* shape = std::get_if<AutoShape>(&node.payload); shape && !shape->activeSegment.empty()) {
      target.segment = shape->activeSegment;
    }
    // When the fill cannot be edited, as on an open path, the outline takes its place. An object
    // with neither channel editable is dropped by the next test.
    if (!PaintHandleRef{target}.IsEditable(document, transparencyMode) && channelMode == kChannelFillAndOutline) {
      target.channel = 1;
    }
    if (PaintHandleRef{target}.IsEditable(document, transparencyMode)) targets.push_back(std::move(target));
  });
  return targets;
}

bool PaintManipulator::IsSelected(const PaintTarget& target, uint64_t index,
                                  const std::vector<PaintHandleRef>& selection) const {
  return std::find(selection.begin(), selection.end(), PaintHandleRef{target, index}) != selection.end();
}

std::vector<PaintHandle> PaintManipulator::CollectHandles() const {
  std::vector<PaintHandle> handles;
  for (const PaintTarget& target : CollectTargets()) {
    // A local copy, because the channel helpers need a mutable style; nothing done to it here
    // reaches the document.
    PathStyle style = target.EffectiveStyle(document);
    const PaintGeometry& g = Edited(style, target.channel, transparencyMode);
    std::vector<std::pair<uint64_t, Point>> points;
    if (g.kind == kPaintFlat) {
      // A flat paint has no axis to show, so its single handle, index 0, sits at the centre of the
      // bounds and edits slot 0.
      const Rect b = target.Bounds(document);
      points.push_back({0, {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}});
    } else {
      for (int i : OfferedPoints(g)) points.push_back({uint64_t(i), PointOf(g, i)});
      if (IsStopKind(g.kind)) {
        const size_t n = StopCount(style, target.channel, transparencyMode);
        for (size_t i = 0; i < n; ++i) {
          const double offset = transparencyMode ? ChannelTransparency(style, target.channel).stops[i].offset
                                                 : ChannelPaint(style, target.channel).stops[i].offset;
          // A stop lies on the straight line between the end points: offset 0.25 puts it a quarter
          // of the way from p0 to p1. Stops are added after the points, which matters to
          // HitTestHandle.
          points.push_back({4 + i, g.p0 + (g.p1 - g.p0) * offset});
        }
      }
    }
    for (const auto& [index, p] : points) {
      PaintHandle h;
      h.ref = {target, index};
      h.world = target.PaintToWorld(document, p);
      h.selected = IsSelected(target, index, handleSelection);
      const uint32_t value = GetSlot(style, target.channel, transparencyMode, index).value_or(0);
      if (transparencyMode) {
        // Level 0, opaque, shows as white, and level 255, clear, as black.
        const uint8_t grey = uint8_t(255 - value);
        h.color = MakeColor(grey, grey, grey, 255);
      } else {
        h.color = value;
      }
      handles.push_back(std::move(h));
    }
  }
  return handles;
}

std::optional<PaintHandle> PaintManipulator::HitTestHandle(Point world, double tolerance) const {
  const std::vector<PaintHandle> handles = CollectHandles();
  // Searches backwards so that the handle collected last wins where several overlap. Within one
  // target, a stop is therefore found before an end point beneath it.
  for (auto it = handles.rbegin(); it != handles.rend(); ++it)
    if (Distance(it->world, world) <= tolerance) return *it;
  return std::nullopt;
}

std::optional<PaintTarget> PaintManipulator::HitTestAxis(Point world, double tolerance) const {
  for (const PaintTarget& target : CollectTargets()) {
    PathStyle style = target.EffectiveStyle(document);
    const PaintGeometry& g = Edited(style, target.channel, transparencyMode);
    if (!IsStopKind(g.kind)) continue;
    // Both ends are mapped first and the distance is measured in world units, so the tolerance
    // does not vary with an object's scale.
    const Point a = target.PaintToWorld(document, g.p0), b = target.PaintToWorld(document, g.p1);
    const Point axis = b - a;
    const double len2 = Dot(axis, axis);
    // The nearest place on the axis is limited to the segment between its ends; an axis of no
    // length is tested as the single point a.
    const double t = len2 <= 1e-20 ? 0 : std::clamp(Dot(world - a, axis) / len2, 0.0, 1.0);
    if (Distance(a + axis * t, world) <= tolerance) return target;
  }
  return std::nullopt;
}

bool PaintManipulator::SelectHandle(const PaintHandleRef& handle, bool toggle) {
  const auto found = std::find(handleSelection.begin(), handleSelection.end(), handle);
  if (toggle) {
    if (found != handleSelection.end()) handleSelection.erase(found);
    else handleSelection.push_back(handle);
  } else if (found == handleSelection.end()) {
    // A plain click on a handle that is already selected keeps the whole selection, so that
    // several handles can be dragged together.
    handleSelection = {handle};
  }
  return true;
}

std::vector<PaintTarget> PaintManipulator::EditTargets(const PaintTarget& target) const {
  // The given target always comes first, without a check. The opposite channel joins only in
  // fill-and-outline mode and only if it can be edited itself.
  std::vector<PaintTarget> out{target};
  if (channelMode == kChannelFillAndOutline) {
    PaintTarget other = target;
    other.channel = target.channel == 1 ? 0 : 1;
    if (PaintHandleRef{other}.IsEditable(document, transparencyMode)) out.push_back(other);
  }
  return out;
}

void PaintManipulator::ApplyStyle(const PaintTarget& target, const PathStyle& edited) {
  for (const PaintTarget& t : EditTargets(target)) {
    if (t.channel == target.channel) {
      t.StoreStyle(document, transparencyMode, edited);
      continue;
    }
    // The other channel starts from its own effective style and takes over just the paint or the
    // transparency, whichever is being edited. The copy of edited is needed because the channel
    // helpers take a mutable style.
    PathStyle own = t.EffectiveStyle(document);
    PathStyle source = edited;
    if (transparencyMode) {
      ChannelTransparency(own, t.channel) = ChannelTransparency(source, target.channel);
    } else {
      ChannelPaint(own, t.channel) = ChannelPaint(source, target.channel);
    }
    t.StoreStyle(document, transparencyMode, own);
  }
}

void PaintManipulator::CancelEdit() {
  // Puts the whole document back to the state held by the history and closes the edit without
  // EndEdit, for edits that turn out to change nothing.
  document = history.before;
  history.depth = 0;
}

bool PaintManipulator::SetPaintKind(uint8_t kind, bool circular) {
  Finish(false);
  const std::vector<PaintTarget> targets = CollectTargets();
  if (targets.empty()) return false;
  history.BeginEdit();
  handleSelection.clear();
  for (const PaintTarget& target : targets) {
    PathStyle style = target.EffectiveStyle(document);
    // Comes before the new kind is set, since PrepareGradientColors looks for a paint that is
    // still flat.
    if (kind != kPaintFlat) PrepareGradientColors(style, target.channel, transparencyMode);
    PaintGeometry& g = Edited(style, target.channel, transparencyMode);
    g.kind = kind;
    const Rect b = target.Bounds(document);
    g.PlaceInBox(b.x0, b.y0, b.x1, b.y1);
    // Cleared after PlaceInBox so that the circular form holds whatever the placement did. With
    // hasP2 at 0, the radial offers two handles instead of three.
    if (kind == kPaintRadial && circular) g.hasP2 = 0;
    ApplyStyle(target, style);
    // The old selection may name points or stops the new kind lacks, so each target starts again
    // with handle 0.
    handleSelection.push_back({target, 0});
  }
  history.EndEdit();
  return true;
}

bool PaintManipulator::SetHandleColor(Color color) {
  if (transparencyMode || handleSelection.empty()) return false;
  Finish(false);
  history.BeginEdit();
  bool any = false;
  for (const PaintHandleRef& ref : handleSelection) {
    if (!ref.IsEditable(document, transparencyMode)) continue;
    // The style is read afresh for every handle, so two selected handles of one target build on
    // each other. Reading it once before the loop would lose the first colour.
    PathStyle style = ref.target.EffectiveStyle(document);
    if (!SetSlot(style, ref.target.channel, transparencyMode, ref.handleIndex, color)) continue;
    ApplyStyle(ref.target, style);
    any = true;
  }
  if (any) history.EndEdit();
  else CancelEdit();
  return any;
}

bool PaintManipulator::SetTransparencyPercent(unsigned percent, bool live) {
  if (!transparencyMode) return false;
  std::vector<PaintHandleRef> handles = handleSelection;
  // With no handle selected, slot 0 of every target is used; TransparencyPercent falls back in the
  // same way, so both work on the same handles.
  if (handles.empty())
    for (const PaintTarget& t : CollectTargets()) handles.push_back({t, 0});
  if (handles.empty()) return false;
  // The first live call opens one edit and later calls reuse it, so moving a slider makes a single
  // undo step. Finish(true) can still bring back the state before the first call.
  if (!hasSnapshot) {
    snapshot = document;
    savedSelection = handleSelection;
    hasSnapshot = true;
    history.BeginEdit();
    historyOpened = true;
  }
  // Rounds percent to a level from 0 to 255: 50 gives (12750 + 50) / 100 = 128. Values above 100
  // count as 100.
  const uint32_t level = (std::min(percent, 100u) * 255 + 50) / 100;
  for (const PaintHandleRef& ref : handles) {
    if (!ref.IsEditable(document, transparencyMode)) continue;
    PathStyle style = ref.target.EffectiveStyle(document);
    if (SetSlot(style, ref.target.channel, transparencyMode, ref.handleIndex, level)) ApplyStyle(ref.target, style);
  }
  if (!live) Finish(false);
  return true;
}

std::optional<int32_t> PaintManipulator::TransparencyPercent() const {
  if (!transparencyMode) return std::nullopt;
  std::vector<PaintHandleRef> handles = handleSelection;
  if (handles.empty())
    for (const PaintTarget& t : CollectTargets()) handles.push_back({t, 0});
  std::optional<int32_t> result;
  for (const PaintHandleRef& ref : handles) {
    if (!ref.IsEditable(document, transparencyMode)) continue;
    PathStyle style = ref.target.EffectiveStyle(document);
    const std::optional<uint32_t> t = GetSlot(style, ref.target.channel, transparencyMode, ref.handleIndex);
    if (!t) continue;
    // The inverse rounding: level 128 gives (12800 + 127) / 255 = 50, so a percentage set above
    // reads back unchanged. Handles are compared by percent, so levels 127 and 128 both count as
    // 50.
    const int32_t percent = int32_t((*t * 100 + 127) / 255);
    // Differing values give nullopt, the same answer as when nothing can be read.
    if (result && *result != percent) return std::nullopt;
    result = percent;
  }
  return result;
}

bool PaintManipulator::ModifyPaints(const PaintModifier& modify) {
  Finish(false);
  const std::vector<PaintTarget> targets = CollectTargets();
  if (targets.empty()) return false;
  history.BeginEdit();
  for (const PaintTarget& target : targets) {
    PathStyle style = target.EffectiveStyle(document);
    // The first argument refers to the geometry inside one of the other two, whichever the mode
    // edits. All three point into a local copy, so modify must not keep them, and changes to the
    // part not being edited are not stored.
    modify(Edited(style, target.channel, transparencyMode), ChannelPaint(style, target.channel),
           ChannelTransparency(style, target.channel));
    ApplyStyle(target, style);
  }
  history.EndEdit();
  return true;
}

bool PaintManipulator::AddStopAt(Point world, double tolerance) {
  Finish(false);
  const std::optional<PaintTarget> target = HitTestAxis(world, tolerance);
  if (!target) return false;
  const std::optional<Point> p = target->WorldToPaint(document, world);
  if (!p) return false;
  PathStyle style = target->EffectiveStyle(document);
  const PaintGeometry& g = Edited(style, target->channel, transparencyMode);
  // The click is projected onto the axis in paint space, then kept off both ends.
  const double t = std::clamp(Projection(g, *p), kStopMin, kStopMax);
  history.BeginEdit();
  const auto offsetAt = [&](size_t i) {
    return transparencyMode ? ChannelTransparency(style, target->channel).stops[i].offset
                            : ChannelPaint(style, target->channel).stops[i].offset;
  };
  const size_t n = StopCount(style, target->channel, transparencyMode);
  if (n >= kMaxStops) {
    CancelEdit();
    return false;
  }
  size_t at = 0;
  while (at < n && offsetAt(at) < t) ++at;
  // A stop within 1e-6 on either side is selected instead of doubled.
  for (size_t near : {at, at - 1}) {
    if (near < n && std::abs(offsetAt(near) - t) <= 1e-6) {
      CancelEdit();
      handleSelection = {{*target, 4 + near}};
      return true;
    }
  }
  if (transparencyMode) {
    Transparency& tr = ChannelTransparency(style, target->channel);
    // Inserting at this index keeps the stops in rising order: with stops at 0.25 and 0.75 and t =
    // 0.5, at is 1 and the new handle is 5. The level is computed before the list changes.
    tr.stops.insert(tr.stops.begin() + ptrdiff_t(at), {t, tr.LevelAtParameter(t)});
  } else {
    Paint& paint = ChannelPaint(style, target->channel);
    paint.stops.insert(paint.stops.begin() + ptrdiff_t(at), {t, paint.ColorAtParameter(t)});
  }
  ApplyStyle(*target, style);
  handleSelection = {{*target, 4 + at}};
  history.EndEdit();
  return true;
}

bool PaintManipulator::DeleteSelectedStops() {
  Finish(false);
  history.BeginEdit();
  bool erased = false;
  for (const PaintTarget& target : CollectTargets()) {
    PathStyle style = target.EffectiveStyle(document);
    bool here = false;
    // Runs from the last stop to the first, so that an erase does not shift the indexes still to
    // be compared with the selection.
    for (size_t i = StopCount(style, target.channel, transparencyMode); i-- > 0;) {
      if (!IsSelected(target, 4 + i, handleSelection)) continue;
      if (transparencyMode) {
        auto& stops = ChannelTransparency(style, target.channel).stops;
        stops.erase(stops.begin() + ptrdiff_t(i));
      } else {
        auto& stops = ChannelPaint(style, target.channel).stops;
        stops.erase(stops.begin() + ptrdiff_t(i));
      }
      here = true;
    }
    // Only targets that lost a stop are written, so that nothing else gains
    // an override or a changed style.
    if (here) ApplyStyle(target, style), erased = true;
  }
  if (erased) history.EndEdit();
  else CancelEdit();
  // Remaining stops may have moved to other indexes, so every stop handle is dropped from the
  // selection, while point handles stay.
  std::erase_if(handleSelection, [](const PaintHandleRef& r) { return r.handleIndex >= 4; });
  return erased;
}

void PaintManipulator::BeginDrag(Point world, const std::optional<PaintHandle>&, const std::optional<PaintTarget>& whole,
                                 const std::optional<PaintTarget>& create) {
  Finish(false);
  dragStart = world;
  wholeTarget = whole;
  createTarget = create;
  // DragTo moves the handles saved here, so the selection must be up to date before this call.
  savedSelection = handleSelection;
  snapshot = document;
  hasSnapshot = true;
  // No undo step is opened yet; DragTo does that on the first real movement, so a click without
  // movement leaves the history alone.
  historyOpened = thresholdPassed = false;
}

bool PaintManipulator::DragTo(Point world) {
  if (!hasSnapshot) return false;
  const double distance = Distance(world, dragStart);
  if (distance < 1e-8) return false;
  const bool creating = createTarget || createOnAll;
  if (creating && !thresholdPassed) {
    // Drawing a new gradient waits until the pointer has moved dragThreshold world units. Once
    // that is passed, the flag lets the drag come closer to the start again.
    if (distance < dragThreshold) return false;
    thresholdPassed = true;
  }
  if (!historyOpened) {
    history.BeginEdit();
    historyOpened = true;
  }
  // Each move starts again from the saved document and selection and applies the full distance
  // from dragStart. Without this, successive moves would add up, and stop indexes renumbered by
  // the last move would be taken for the original ones.
  document = snapshot;
  handleSelection = savedSelection;
  for (const PaintTarget& target : CollectTargets()) {
    const bool whole = wholeTarget && *wholeTarget == target;
    const bool create = creating && (createOnAll || (createTarget && *createTarget == target));
    const bool handles = std::any_of(savedSelection.begin(), savedSelection.end(),
                                     [&](const PaintHandleRef& r) { return r.target == target; });
    if (!whole && !create && !handles) continue;
    // Both positions are mapped separately for each target, since objects with different
    // transforms see the same pointer movement as different distances.
    const std::optional<Point> start = target.WorldToPaint(document, dragStart);
    const std::optional<Point> current = target.WorldToPaint(document, world);
    if (!start || !current) continue;
    const Point delta = *current - *start;
    PathStyle style = target.EffectiveStyle(document);
    PaintGeometry& g = Edited(style, target.channel, transparencyMode);
    if (create) {
      PrepareGradientColors(style, target.channel, transparencyMode);
      if (g.kind == kPaintFlat) g.kind = kPaintLinear;
      g.p0 = *start;
      g.p1 = *current;
      // The extra points are placed at right angles to the drawn axis, at equal length. From (0,0)
      // to (30,10), p2 becomes (-10,30) and p3 (20,40).
      if (g.hasP2) g.p2 = *start + Point{-delta.y, delta.x};
      if (g.hasP3) g.p3 = *current + Point{-delta.y, delta.x};
    } else {
      // On kinds other than flat and linear, dragging point 0 carries the whole gradient along, so
      // a radial keeps its size when its centre moves. On a linear gradient the start moves alone
      // and changes the axis.
      const bool all = whole || (IsSelected(target, 0, savedSelection) && g.kind != kPaintFlat && g.kind != kPaintLinear);
      for (int i : OfferedPoints(g))
        if (all || IsSelected(target, uint64_t(i), savedSelection)) SetPoint(g, i, PointOf(g, i) + delta);
      // Runs after the points are moved, so the shift is measured on the new axis. A
      // whole-gradient drag leaves offsets alone, because stops follow the axis anyway.
      if (!whole && IsStopKind(g.kind)) MoveSelectedStops(target, style, *start, *current);
    }
    ApplyStyle(target, style);
  }
  return true;
}

void PaintManipulator::MoveSelectedStops(const PaintTarget& target, PathStyle& style, Point start, Point current) {
  const PaintGeometry& g = Edited(style, target.channel, transparencyMode);
  // The movement counts along the axis only: moving 20 units along an axis of 100 shifts the
  // selected offsets by 0.2, and sideways movement adds nothing.
  const double shift = Projection(g, current) - Projection(g, start);
  std::vector<double> offsets;
  const size_t n = StopCount(style, target.channel, transparencyMode);
  for (size_t i = 0; i < n; ++i) {
    double offset = transparencyMode ? ChannelTransparency(style, target.channel).stops[i].offset
                                     : ChannelPaint(style, target.channel).stops[i].offset;
    if (IsSelected(target, 4 + i, savedSelection)) offset = std::clamp(offset + shift, kStopMin, kStopMax);
    offsets.push_back(offset);
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes rather than stops, so that order can later map old places to new ones. The
  // stable sort keeps stops with equal offsets in their former sequence.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  std::vector<double> sorted(n);
  for (size_t j = 0; j < n; ++j) {
    // Leaves room for the stops on either side, then forces a gap of at least 1e-7. Two stops at
    // 0.5 become 0.5 and 0.5000001, so offsets keep rising strictly and stay inside 0 to 1.
    sorted[j] = std::clamp(offsets[order[j]], double(j + 1) * 1e-7, 1 - double(n - j) * 1e-7);
    if (j > 0) sorted[j] = std::max(sorted[j], sorted[j - 1] + 1e-7);
  }
  const auto reorder = [&](auto& stops) {
    auto copy = stops;
    for (size_t j = 0; j < n; ++j) {
      stops[j] = copy[order[j]];
      stops[j].offset = sorted[j];
    }
  };
  if (transparencyMode) reorder(ChannelTransparency(style, target.channel).stops);
  else reorder(ChannelPaint(style, target.channel).stops);
  // Selected stops keep their selection when they pass others. If order is {1, 0}, old stop 0 is
  // now at 1 and handle 4 becomes 5. The old index is saved first, so a renumbered handle is not
  // matched again.
  for (PaintHandleRef& ref : handleSelection) {
    if (!(ref.target == target) || ref.handleIndex < 4) continue;
    const size_t old = ref.handleIndex - 4;
    for (size_t j = 0; j < n; ++j)
      if (order[j] == old) ref.handleIndex = 4 + j;
  }
}

void PaintManipulator::Finish(bool cancel) {
  // Without an open drag or live change there is nothing to close, which is why edits can call
  // this freely at their start.
  if (!hasSnapshot) return;
  if (cancel) {
    document = snapshot;
    handleSelection = savedSelection;
  }
  // A drag that never moved has no edit open, so the history must not be closed for it.
  if (historyOpened) {
    if (cancel) CancelEdit();
    else history.EndEdit();
  }
  hasSnapshot = false;
  // Releases the copy of the document, which is of no use once the edit is over.
  snapshot = Document();
  wholeTarget.reset();
  createTarget.reset();
  historyOpened = thresholdPassed = createOnAll = false;
}

PathStyle FitStyleToBounds(const PathStyle& style, const Rect& box) {
  // A side of 1e-9 or less counts as 1, so that a flat or empty box does not squash the gradient
  // to nothing. A box from (10,20) to (110,70) scales by 100 and 50, taking (0.5,0.5) to (60,45).
  const double w = box.x1 - box.x0 > 1e-9 ? box.x1 - box.x0 : 1;
  const double h = box.y1 - box.y0 > 1e-9 ? box.y1 - box.y0 : 1;
  PathStyle out = style;
  out.Transform({w, 0, 0, h, box.x0, box.y0});
  return out;
}

}  // namespace pathlib
