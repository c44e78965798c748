// The canvas controller's keys, numbered commands and editing operations:
// typing with its undo groups, text keys, transforms of the selection,
// delete, group, z-order, hide, lock, node types, conversion to a path,
// text styling, and the object and rich-text clipboards.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "pictureeditor/CanvasController.h"
#include "pictureeditor/KeyChords.h"

namespace pictureeditor {

using pathlib::AffineMatrix2D;
using pathlib::Node;
using pathlib::Path;
using pathlib::Rect;

// Callers must go on with the returned index and not the one they passed in:
// SetNodeTypeOfSelection gives the new type to the node at the returned index.
size_t PrepareNodeForSmoothing(Path& path, size_t i);

// ---- typing and keys ----

// Typing makes word-sized undo steps: a word with the spaces after it, and
// each line feed on its own. The group stays open across keystrokes until
// such a break, the window's typing timer, a caret move, another command or
// a change of mode closes it.
namespace {

// 2 for tab and space, 3 for a line feed, 1 for any other character.
int32_t TypingKind(char32_t ch) { return ch == U'\t' || ch == U' ' ? 2 : ch == U'\n' ? 3 : 1; }

}  // namespace

// Compares the coming character with the kind of the one before it, so it must run before
// lastTypingKind_ is updated. Typing "ab cd" gives kinds 1 1 2 1 1: the space continues the word,
// and the c, a 1 after a 2, breaks. The steps are "ab " and "cd". With no group open there is
// nothing to break and the answer is false.
bool CanvasController::TypingBreaks(char32_t ch) const {
  const int32_t kind = TypingKind(ch);
  return typingOpen_ && (lastTypingKind_ == 3 || kind == 3 || (lastTypingKind_ == 2 && kind == 1));
}

// Returns false only when no text is being edited. The edit opened for the first character is left
// open on purpose, so the next call adds to the same undo step; whatever else starts an edit has
// to call CloseTypingGroup first.
bool CanvasController::TypeCharacter(char32_t ch) {
  if (!textEditor_) return false;
  // A key pressed while the pointer is down is used up without typing, so the text does not change
  // in the middle of a drag.
  if (pointerDown_) return true;
  if (!typingOpen_) {
    BeginEdit();
    typingOpen_ = true;
  } else if (TypingBreaks(ch)) {
    // Ending and reopening at once leaves typingOpen_ true: the finished word becomes a step and
    // this character starts the next one.
    EndEdit();
    BeginEdit();
  }
  textEditor_->InsertChar(ch);
  // Stored after the insertion, because TypingBreaks needs the previous character's kind until
  // then.
  lastTypingKind_ = TypingKind(ch);
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// Returns true as soon as the chord is known, even if RunCommand then reports that it changed
// nothing. The key counts as used either way.
bool CanvasController::ChordCommand(std::string_view key, PointerModifiers m) {
  const std::optional<int32_t> id = FindCanvasCommand(key, m);
  if (!id) return false;
  RunCommand(*id);
  return true;
}

// Without a text editor the key goes straight to the command table. With one, modifier prefixes in
// the name are turned into flags first, so "ctrl+b" and "b" with the ctrl flag take the same path
// through TextKey.
bool CanvasController::OnKey(std::string_view keyName, PointerModifiers m) {
  if (!textEditor_) return ChordCommand(keyName, m);
  std::string key(keyName);
  // Passes repeat until one strips nothing, so prefixes may come in any order: "shift+ctrl+left"
  // loses "shift+" in the first pass and "ctrl+" in the second.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (auto [prefix, flag] : {std::pair{"ctrl+", &m.ctrl}, {"shift+", &m.shift}, {"alt+", &m.alt}}) {
      // The name must be longer than the prefix, so a prefix is never stripped down to an empty
      // key. "ctrl++" becomes "+" with ctrl set.
      if (key.size() > std::string_view(prefix).size() && key.starts_with(prefix)) {
        key.erase(0, std::string_view(prefix).size());
        *flag = true;
        stripped = true;
      }
    }
  }
  return TextKey(std::move(key), m);
}

// The order of the tests matters. Alt is handled first and swallows whatever it does not know,
// then the ctrl chords, then the caret and editing keys, and only what is left is typed as a
// character. Most unknown keys return true, so they do not reach the canvas commands while text is
// being edited.
bool CanvasController::TextKey(std::string key, PointerModifiers m) {
  pathlib::TextBox* box = textEditor_->Box();
  auto done = [&] {
    RelayoutTexts();
    NotifyChanged();
    return true;
  };
  auto caretMoved = [&] { textEditor_->AfterCaretMove(); };
  if (m.alt) {
    // Shift makes the alt steps ten times larger: alt+left nudges by 1, alt+shift+left by 10. The
    // same g serves for nudging, rotation and letter spacing.
    const double g = m.shift ? 10 : 1;
    if (key == "left") return NudgeText(-g, 0);
    if (key == "right") return NudgeText(g, 0);
    if (key == "up") return NudgeText(0, -g);
    if (key == "down") return NudgeText(0, g);
    if (key == "[" || key == "]") {
      const double d = key == "[" ? -g : g;
      return ApplyTextStyleChange([d](textlib::TextStyle& s) { s.rotation += d; });
    }
    if (key == "," || key == "<" || key == "." || key == ">") {
      const double d = (key == "," || key == "<") ? -g : g;
      return ApplyTextStyleChange([d](textlib::TextStyle& s) { s.letter_spacing += d; });
    }
    return true;
  }
  if (m.ctrl) {
    if (key == "a") {
      CloseTypingGroup();
      if (box) {
        // The selection runs from anchor to focus, so selecting everything puts the anchor at 0
        // and the caret and focus at the element count.
        box->text.anchor = 0;
        box->text.caret = box->text.focus = box->text.Count();
      }
      caretMoved();
      return done();
    }
    if (key == "c" || key.empty()) {
      CloseTypingGroup();
      if (auto f = textEditor_->CopySelection()) WriteRichTextFragmentToClipboard(*f);
      return true;
    }
    if (key == "x") return CutText(), true;
    if (key == "v") return PasteText(), true;
    if (key == "b" || key == "i" || key == "u") return ToggleTextFlag(key == "b" ? 0 : key == "i" ? 1 : 2), true;
    // The key is renamed instead of handled here, so ctrl with = or + falls through to the same
    // "plus" branch that a key named "plus" takes.
    if (key == "=" || key == "+") key = "plus";
  }
  const bool hasSelection = box && box->text.HasSelection();
  // One key has three meanings: with shift it enlarges the type, with a selection it widens the
  // letter spacing, and otherwise it inserts a nudge at the caret. Shift is tested first and so
  // wins over a selection.
  if (key == "plus") {
    if (m.shift) return ApplyTextStyleChange([](textlib::TextStyle& s) { s.size += 2; });
    if (hasSelection) return ApplyTextStyleChange([](textlib::TextStyle& s) { s.letter_spacing += 1; });
    return NudgeText(2, 0);
  }
  if (key == "minus" || key == "-") {
    // The size stops at 4: from 5 a step gives max(4, 3) = 4, and further steps stay there.
    if (m.shift) return ApplyTextStyleChange([](textlib::TextStyle& s) { s.size = std::max(4.0, s.size - 2); });
    if (hasSelection) return ApplyTextStyleChange([](textlib::TextStyle& s) { s.letter_spacing -= 1; });
    return NudgeText(-2, 0);
  }
  // The keys below need a text box. Without one they are used up and do nothing.
  if (!box) return true;
  textlib::RichText& text = box->text;
  const uint64_t n = text.Count();
  if (key == "left") {
    CloseTypingGroup();
    // At 0 the caret stays put, so PrevCaretStop is never asked for a stop before the start of the
    // text.
    text.caret = text.caret == 0 ? 0 : text.PrevCaretStop(text.caret);
    // With shift the anchor stays behind and the selection grows or shrinks; without it the anchor
    // joins the caret and the selection collapses.
    if (!m.shift) text.anchor = text.caret;
    text.focus = text.caret;
    caretMoved();
    return done();
  }
  if (key == "right") {
    CloseTypingGroup();
    text.MoveCaretForward(m.shift);
    caretMoved();
    return done();
  }
  if (key == "up" || key == "down") {
    CloseTypingGroup();
    key == "up" ? textEditor_->MoveLineUp(m.shift) : textEditor_->MoveLineDown(m.shift);
    return done();
  }
  if (key == "home") {
    CloseTypingGroup();
    // With shift the old anchor is kept, but cut to the current element count in case it lies
    // beyond the end.
    text.anchor = m.shift ? std::min(text.anchor, n) : 0;
    text.caret = text.focus = 0;
    caretMoved();
    return done();
  }
  if (key == "end") {
    CloseTypingGroup();
    // Walks back from the end to the nearest position where a caret may stand. The loop ends at 0
    // at the latest, so an empty text gives 0.
    uint64_t stop = n;
    while (stop > 0 && !text.IsCaretStop(stop)) --stop;
    if (m.shift) {
      text.anchor = std::min(text.anchor, n);
      text.caret = text.focus = n;
    } else {
      text.caret = text.focus = text.anchor = stop;
    }
    caretMoved();
    return done();
  }
  if (key == "back" || key == "backspace" || key == "delete") {
    CloseTypingGroup();
    // Each press of a deleting key is an undo step of its own, opened and closed here. Only typed
    // characters share a group.
    BeginEdit();
    if (pathlib::TextBox* b = textEditor_->Box()) key == "delete" ? b->text.DeleteForward() : b->text.DeleteBackward();
    textEditor_->AfterEdit();
    EndEdit();
    return done();
  }
  if (key == "return" || key == "enter") return TypeCharacter(U'\n');
  if (key == "space" && !m.ctrl) return TypeCharacter(32);
  if (key == "escape") {
    // The group is closed before the mode changes, so the last word typed is a finished undo step
    // when text editing ends.
    CloseTypingGroup();
    SetMode(CanvasMode::Select);
    return true;
  }
  if (m.ctrl && (key == "z" || key == "y")) {
    // Undo and redo go to the command table even while text is edited. The open word is closed
    // first, which makes it the step that undo takes back.
    CloseTypingGroup();
    return ChordCommand(key, m);
  }
  // Only a single character without ctrl goes on to be typed. Names of several characters, control
  // codes and bytes above 127 stop here, though names that start with f, such as "f5", are still
  // tried as commands. The cast to uint8_t matters where char is signed: a high byte would
  // otherwise compare as negative.
  if (key.size() > 1 || (key.size() == 1 && (uint8_t(key[0]) < 32 || uint8_t(key[0]) > 127)) || m.ctrl) {
    if (!key.empty() && key[0] == 'f') return ChordCommand(key, m);
    return true;
  }
  if (key.empty()) return true;
  char32_t c = char32_t(uint8_t(key[0]));
  // Shift changes only the letters a to z: 'a' becomes 'A', while digits and punctuation are typed
  // as the key name gives them.
  if (m.shift && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  return TypeCharacter(c);
}

// ---- commands ----

bool CanvasController::RunCommand(int32_t id) {
  // The history must not move under a running drag, which still works on the state it started
  // from. This is tested before the typing group is closed, so a refused undo changes nothing.
  if ((id == kCmdUndo || id == kCmdRedo) && pointerDown_ && dragKind_ != kDragNone) return false;
  // Every other command starts from a closed typing group, so its edit cannot end up in the same
  // undo step as the words typed before it.
  CloseTypingGroup();
  switch (id) {
    case kCmdUndo: return Undo();
    case kCmdRedo: return Redo();
    case kCmdNewPath:
      mode_ = CanvasMode::EditNodes;
      CreatePath({});
      return true;
    case kCmdNewRectangle:
    case kCmdNewEllipse: {
      pathlib::ShapeObject shape;
      shape.shapeKind = id == kCmdNewRectangle ? pathlib::ShapeKind::Rectangle : pathlib::ShapeKind::Ellipse;
      shape.p0 = {260, 180};
      shape.p1 = {500, 340};
      shape.cornerRadius = id == kCmdNewRectangle ? 28 : 0;
      CreateShape(shape);
      return true;
    }
    // Selected text boxes are tried first and converted together. Only if there are none, or none
    // gave a result, is the primary object converted.
    case kCmdConvertToPath: return ConvertTextToPaths() || ConvertToPath();
    case kCmdGroup: GroupSelection(); return true;
    case kCmdUngroup: UngroupSelection(); return true;
    case kCmdToggleHidden: ToggleHidden(); return true;
    case kCmdToggleLocked: ToggleLocked(); return true;
    case kCmdDelete: return DeleteSelection();
    case kCmdDeselect:
      // While nodes are being edited, only their selection flags are cleared and the object stays
      // selected. Otherwise the object selection itself is dropped.
      if (nodeEditor_) {
        if (Path* path = nodeEditor_->EditedPath())
          for (auto& node : path->nodes) node.selected = 0;
      } else {
        SelectOnly(0);
      }
      RelayoutTexts();
      NotifyChanged();
      return true;
    case kCmdClosePath: {
      // The path is checked before the edit opens, so without one no undo step is begun. It is
      // then fetched again inside the edit instead of keeping a pointer across BeginEdit.
      if (!PrimaryPath()) return false;
      BeginEdit();
      if (Path* path = PrimaryPath()) path->CloseContour();
      EndEdit();
      RelayoutTexts();
      NotifyChanged();
      return true;
    }
    case kCmdNodeCorner: return SetNodeTypeOfSelection(0);
    case kCmdNodeSmooth: return SetNodeTypeOfSelection(1);
    case kCmdNodeSymmetric: return SetNodeTypeOfSelection(2);
    // Scaling up and then down does not return to the old size: 1.1 * 0.9 = 0.99.
    case kCmdScaleUp: return ScaleSelection(1.1);
    case kCmdScaleDown: return ScaleSelection(0.9);
    case kCmdRotateLeft: return RotateSelection(-15);
    case kCmdRotateRight: return RotateSelection(15);
    case kCmdSkewRight: return SkewSelection(10);
    case kCmdSkewLeft: return SkewSelection(-10);
    case kCmdRefresh: NotifyChanged(); return true;
    case kCmdNextObject: {
      const std::vector<uint32_t> leaves = AllLeaves();
      if (leaves.empty()) {
        SelectOnly(0);
        return true;
      }
      const auto at = std::find(leaves.begin(), leaves.end(), primaryId);
      // Steps through the leaves and wraps at the end. With leaves 4, 7, 9 and 9 as primary the
      // index is (2 + 1) % 3 = 0, so 4 comes next. With no primary, or one that is no longer a
      // leaf, it starts at the first.
      SelectOnly(primaryId == 0 || at == leaves.end() ? leaves[0] : leaves[size_t(at - leaves.begin() + 1) % leaves.size()]);
      return true;
    }
    case kCmdForward:
    case kCmdBackward: {
      if (primaryId == 0) return false;
      BeginEdit();
      if (!SwapWithSibling(primaryId, id == kCmdForward)) {
        AbandonEdit();
        return false;
      }
      EndEdit();
      RelayoutTexts();
      NotifyChanged();
      return true;
    }
    case kCmdModeSelect: return SetMode(CanvasMode::Select);
    case kCmdModeNodes: return SetMode(CanvasMode::EditNodes);
    case kCmdModeText: return SetMode(CanvasMode::Text);
    case kCmdModeSkew: return SetMode(CanvasMode::Skew);
    case kCmdModeDistort: return SetMode(CanvasMode::Distort);
    case kCmdFlowAround: {
      BeginEdit();
      bool any = false;
      for (uint32_t leaf : SelectedLeaves()) {
        Node& node = drawing.GetNode(leaf);
        if (node.Kind() != pathlib::kTextBox) continue;
        auto& box = std::get<pathlib::TextBox>(node.payload);
        box.layoutFlag = !box.layoutFlag;
        if (!box.layoutFlag) box.areas.clear();
        // The flag alone does not redo the layout; the cached outline has to be marked stale so
        // that the text is laid out again.
        box.outlineValid = false;
        any = true;
      }
      if (!any) {
        AbandonEdit();
        return false;
      }
      EndEdit();
      return true;
    }
    case kCmdSelectAll:
      // A rectangle far larger than a drawing is used in place of its real bounds, so none need to
      // be worked out first.
      SelectIds(pathlib::CollectObjectsInRect(drawing, {-1e12, -1e12, 1e12, 1e12}), false);
      return true;
    case kCmdCopy: CopySelection(); return true;
    case kCmdCut: CutSelection(); return true;
    case kCmdPaste: PasteFragment(); return true;
    case kCmdDuplicate: DuplicateSelection(); return true;
    default: return false;  // 10-14, and the cage and paint modes this canvas does not offer
  }
}

// Exchanges an object with its neighbour in the parent's child list, where later children lie
// further to the front. It returns false for the root, an unknown id or an object already at that
// end. It opens no edit itself: the caller does so, and abandons it when nothing moved.
bool CanvasController::SwapWithSibling(uint32_t id, bool forward) {
  Node* node = drawing.FindNode(id);
  if (!node || node->parent == 0) return false;
  Node* parent = drawing.FindNode(node->parent);
  if (!parent) return false;
  auto& kids = parent->children;
  const auto at = std::find(kids.begin(), kids.end(), id);
  if (at == kids.end()) return false;
  if (forward) {
    if (at + 1 == kids.end()) return false;
    std::iter_swap(at, at + 1);
  } else {
    if (at == kids.begin()) return false;
    std::iter_swap(at, at - 1);
  }
  return true;
}

// ---- selection transforms ----

bool CanvasController::TransformSelection(const AffineMatrix2D& m) {
  // The leaves are transformed one by one, so a selected group is changed through its members.
  const std::vector<uint32_t> leaves = SelectedLeaves();
  if (leaves.empty()) return false;
  BeginEdit();
  bool baked = false;
  for (uint32_t id : leaves) {
    Node& node = drawing.GetNode(id);
    if (Node::BakeTransform(node, m)) {
      baked = true;
      // The pivot goes through the same matrix as the shape, otherwise the object would later turn
      // about the place it had before.
      if (node.pivot) node.pivot = m.Map(*node.pivot);
    }
  }
  // If no leaf accepted the transform, the edit is abandoned so that undo gets no empty step.
  if (!baked) {
    AbandonEdit();
    return false;
  }
  EndEdit();
  // The editors are rebuilt after the edit because the geometry they were made for has changed.
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::ScaleSelection(double s) {
  const Rect b = SelectionBounds();
  if (!b.HasArea()) return false;
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  // The offset keeps the centre of the selection in place: with cx = 100 and s = 1.1 it is -10,
  // and 100 * 1.1 - 10 is 100 again.
  return TransformSelection({s, 0, 0, s, cx * (1 - s), cy * (1 - s)});
}

bool CanvasController::RotateSelection(double degrees) {
  const Rect b = SelectionBounds();
  if (!b.HasArea()) return false;
  return TransformSelection(AffineMatrix2D::Rotation({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}, degrees));
}

bool CanvasController::SkewSelection(double degrees) {
  const Rect b = SelectionBounds();
  if (!b.HasArea()) return false;
  const double t = std::tan(degrees * std::numbers::pi / 180), cy = (b.y0 + b.y1) / 2;
  return TransformSelection({1, t, 0, 1, -cy * t, 0});
}

// ---- structure ----

bool CanvasController::DeleteSelection() {
  if (Path* path = PrimaryPath(); path && !path->SelectedNodes().empty()) {
    BeginEdit();
    path = PrimaryPath();
    std::vector<size_t> nodes = path->SelectedNodes();
    // Highest index first, so that removing a node does not shift the indices that are still to be
    // deleted.
    std::sort(nodes.rbegin(), nodes.rend());
    for (size_t n : nodes) path->DeleteNode(n);
    EndEdit();
    RebuildEditors();
    RelayoutTexts();
    NotifyChanged();
    return true;
  }
  if (SelectedLeaves().empty()) return false;
  const std::vector<uint32_t> tops = TopLevelSelection();
  if (tops.empty()) return false;
  BeginEdit();
  for (uint32_t id : tops)
    if (id != drawing.rootId) drawing.Remove(id);
  EndEdit();
  // The old primary object may just have been removed, so its id is cleared before anything looks
  // it up.
  primaryId = 0;
  const std::vector<uint32_t> leaves = AllLeaves();
  if (!leaves.empty()) {
    SelectOnly(leaves.back());
  } else {
    RebuildEditors();
    RelayoutTexts();
    NotifyChanged();
  }
  return true;
}

// Fewer than two top-level objects make no group and no undo step.
bool CanvasController::GroupSelection() {
  const std::vector<uint32_t> tops = TopLevelSelection();
  if (tops.size() < 2) return false;
  BeginEdit();
  const uint32_t g = drawing.Group(tops);
  EndEdit();
  if (g != 0) {
    lastCreatedId_ = g;
    SelectOnly(g);
  } else {
    RebuildEditors();
    RelayoutTexts();
    NotifyChanged();
  }
  return g != 0;
}

// Only the groups in the selection are dissolved. Afterwards their former children and the other
// selected objects are all selected, and the last freed child becomes the primary object.
bool CanvasController::UngroupSelection() {
  const std::vector<uint32_t> tops = TopLevelSelection();
  std::vector<uint32_t> groups, others;
  for (uint32_t id : tops) (drawing.GetNode(id).Kind() == pathlib::kGroup ? groups : others).push_back(id);
  if (groups.empty()) return false;
  BeginEdit();
  std::vector<uint32_t> freed;
  for (uint32_t g : groups) {
    const std::vector<uint32_t> kids = drawing.Ungroup(g);
    freed.insert(freed.end(), kids.begin(), kids.end());
  }
  EndEdit();
  ClearSelectionFlags();
  for (uint32_t id : others) drawing.GetNode(id).selected = true;
  for (uint32_t id : freed)
    if (Node* n = drawing.FindNode(id)) n->selected = true;
  primaryId = !freed.empty() ? freed.back() : others.empty() ? 0 : others.back();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// The ids are expected from back to front. Going forward, the front one must move first: with
// children A B C and A, B selected, B passes C to give A C B, then A passes C to give C A B.
// Starting with A would swap A and B and then swap them back.
bool CanvasController::StepZOrder(bool forward, const std::vector<uint32_t>& ids) {
  bool swapped = false;
  if (forward) {
    // The swap stands on the left of the || so that it runs for every id, even after one has
    // already succeeded.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) swapped = SwapWithSibling(*it, true) || swapped;
  } else {
    for (uint32_t id : ids) swapped = SwapWithSibling(id, false) || swapped;
  }
  return swapped;
}

// The shared frame of the z-order operations: it opens the edit, lets the callback reorder, and
// keeps the step only if the callback reports a change. The callback must therefore return false
// when the order is the same as before.
bool CanvasController::ReorderSelection(bool closeTyping,
                                        const std::function<bool(const std::vector<uint32_t>&)>& reorder) {
  const std::vector<uint32_t> tops = TopLevelSelection();
  if (tops.empty()) return false;
  if (closeTyping) CloseTypingGroup();
  BeginEdit();
  if (!reorder(tops)) {
    AbandonEdit();
    return false;
  }
  EndEdit();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::StepSelectionZOrder(bool forward) {
  return ReorderSelection(false, [&](const std::vector<uint32_t>& tops) { return StepZOrder(forward, tops); });
}

bool CanvasController::BringForward() { return StepSelectionZOrder(true); }

bool CanvasController::SendBackward() { return StepSelectionZOrder(false); }

bool CanvasController::MoveSelectionToEnd(bool front) {
  return ReorderSelection(true, [&](std::vector<uint32_t> tops) {
    // Back to front to the front, front to back to the back: the moved
    // objects keep their order among themselves.
    if (!front) std::reverse(tops.begin(), tops.end());
    const std::vector<uint32_t> before = drawing.GetNode(drawing.rootId).children;
    for (uint32_t id : tops) front ? drawing.BringToFront(id) : drawing.SendToBack(id);
    // Objects already at that end trade places and come back: no step.
    return drawing.GetNode(drawing.rootId).children != before;
  });
}

bool CanvasController::BringSelectionToFront() { return MoveSelectionToEnd(true); }

bool CanvasController::SendSelectionToBack() { return MoveSelectionToEnd(false); }

namespace {

// The result follows the order in which ForEach walks the tree, not the order in which the objects
// were selected. The root is left out even if its flag is set.
std::vector<uint32_t> FlaggedInOrder(const pathlib::Document& drawing) {
  std::vector<uint32_t> out;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (id != drawing.rootId && drawing.GetNode(id).selected) out.push_back(id);
  });
  return out;
}

}  // namespace

// Flips one flag of the flagged objects, or of the primary one when none is
// flagged, as one edit.
bool CanvasController::ToggleNodeFlag(bool pathlib::Node::*flag) {
  std::vector<uint32_t> ids = FlaggedInOrder(drawing);
  if (ids.empty() && primaryId != 0 && drawing.Contains(primaryId)) ids.push_back(primaryId);
  if (ids.empty()) return false;
  BeginEdit();
  // Each object flips its own flag, so a mixed selection stays mixed: one visible and one hidden
  // object trade states.
  for (uint32_t id : ids) drawing.GetNode(id).*flag = !(drawing.GetNode(id).*flag);
  EndEdit();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::ToggleHidden() { return ToggleNodeFlag(&pathlib::Node::visible); }

bool CanvasController::ToggleLocked() { return ToggleNodeFlag(&pathlib::Node::locked); }

namespace {

// Finds the on-curve node a handle belongs to. With nodes on, off, off, on at 0 to 3, handle 2
// finds 3 right after it, while handle 1 has another handle after it and falls back to 0.
std::optional<size_t> AnchorOf(const Path& path, size_t n) {
  if (path.nodes[n].onCurve) return n;
  if (n + 1 < path.nodes.size() && path.nodes[n + 1].onCurve) return n + 1;
  return path.PreviousOnCurve(n);
}

}  // namespace

bool CanvasController::SetNodeTypeOfSelection(int type) {
  Path* path = PrimaryPath();
  if (!path) return false;
  // A node and its handles may all be selected and lead to the same anchor; the set keeps it once,
  // so it is converted once.
  std::set<size_t> anchors;
  for (size_t n : path->SelectedNodes())
    if (const auto a = AnchorOf(*path, n)) anchors.insert(*a);
  if (anchors.empty()) return false;
  BeginEdit();
  path = PrimaryPath();
  // Taken from the highest index down, because preparing a node may change the node count, and the
  // anchors still waiting lie below it.
  for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
    if (type == 0) {
      path->SetNodeType(*it, 0);
    } else {
      path->SetNodeType(PrepareNodeForSmoothing(*path, *it), type);
    }
  }
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::BreakPathAtSelection() {
  Path* path = PrimaryPath();
  if (!path) return false;
  std::optional<size_t> node;
  // Only the first selected node that leads to an anchor counts; the path is broken at one place
  // per call.
  for (size_t n : path->SelectedNodes())
    if ((node = AnchorOf(*path, n))) break;
  if (!node || !path->CanBreakAt(*node)) return false;
  BeginEdit();
  const bool broke = PrimaryPath()->BreakAt(*node);
  if (!broke) {
    AbandonEdit();
    return false;
  }
  EndEdit();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// Replaces the primary shape or text box with a path of its outline. The outline and style are
// taken while the object still exists, since the object is removed before the path is added.
bool CanvasController::ConvertToPath() {
  Node* node = drawing.FindNode(primaryId);
  if (!node || (node->Kind() != pathlib::kShape && node->Kind() != pathlib::kTextBox)) return false;
  Path outline;
  if (auto* box = std::get_if<pathlib::TextBox>(&node->payload)) {
    box->EnsureLayout();
    outline = box->outline;
  } else {
    outline = std::get<pathlib::ShapeObject>(node->payload).Outline();
  }
  const pathlib::PathStyle style = drawing.StyleOf(primaryId);
  BeginEdit();
  // The path takes the object's place, name, properties, pivot and flags.
  Node kept = drawing.GetNode(primaryId);
  // A full copy of the node is used from here on, because references into the old one are no use
  // after Remove.
  const uint32_t parent = kept.parent ? kept.parent : drawing.rootId;
  const auto& kids = drawing.GetNode(parent).children;
  // The position among the siblings is read before the removal; Reparent then moves the new path
  // from where AddPath put it to that place.
  const uint64_t index = uint64_t(std::find(kids.begin(), kids.end(), primaryId) - kids.begin());
  drawing.Remove(primaryId);
  const uint32_t id = drawing.AddPath(parent, std::move(outline), style);
  drawing.Reparent(id, parent, index);
  drawing.Rename(id, kept.name);
  Node& made = drawing.GetNode(id);
  made.properties = kept.properties;
  made.pivot = kept.pivot;
  made.visible = kept.visible;
  made.locked = kept.locked;
  EndEdit();
  lastCreatedId_ = id;
  SelectOnly(id);
  return true;
}

// Turns each selected text box into one path, or into a group when it has several pieces, all
// within one undo step. Boxes that yield nothing stay as they are.
bool CanvasController::ConvertTextToPaths() {
  std::vector<uint32_t> texts;
  for (uint32_t id : SelectedLeaves())
    if (drawing.GetNode(id).Kind() == pathlib::kTextBox) texts.push_back(id);
  if (texts.empty()) return false;
  BeginEdit();
  std::vector<uint32_t> results;
  for (uint32_t t : texts) {
    const Node kept = drawing.GetNode(t);
    const uint32_t parent = kept.parent ? kept.parent : drawing.rootId;
    const auto& kids = drawing.GetNode(parent).children;
    const uint64_t index = uint64_t(std::find(kids.begin(), kids.end(), t) - kids.begin());
    auto& box = std::get<pathlib::TextBox>(drawing.GetNode(t).payload);
    box.EnsureLayout();
    std::vector<std::pair<Path, uint32_t>> pieces;
    // Decorations are added before the glyphs, so the letters lie in front of their decoration.
    for (auto& d : box.DecorationOutlines()) pieces.emplace_back(std::move(d.path), d.color);
    for (auto& g : box.GlyphOutlines()) pieces.emplace_back(std::move(g.path), g.color);
    // With no separate pieces the outline of the whole box is used, and colour 0 leaves the box's
    // own style in force. If that is empty too, the box is skipped before anything was removed.
    if (pieces.empty()) {
      if (box.outline.Empty()) continue;
      pieces.emplace_back(box.outline, 0);
    }
    // Copied out of the box, because the loop below adds nodes to the drawing and the box itself
    // is removed after it.
    const pathlib::PathStyle style = box.style;
    std::vector<uint32_t> made;
    for (auto& [path, argb] : pieces) {
      pathlib::PathStyle s = style;
      if (argb != 0) {
        // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF336699 gives
        // red 51, green 102, blue 153 and alpha 255.
        s.fill = pathlib::SolidPaint(pathlib::MakeColor(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb),
                                                        uint8_t(argb >> 24)));
        for (int i = 1; i < 4; ++i) s.fill.colors[i] = pathlib::MakeColor(255, 255, 255, 255);
        s.filled = true;
      }
      made.push_back(drawing.AddPath(parent, std::move(path), s));
    }
    drawing.Remove(t);
    // A single piece takes the place of the text directly; a group is made only for two or more.
    const uint32_t result = made.size() == 1 ? made[0] : drawing.Group(made);
    if (result == 0) continue;
    drawing.Reparent(result, parent, index);
    drawing.Rename(result, kept.name);
    Node& node = drawing.GetNode(result);
    node.properties = kept.properties;
    node.pivot = kept.pivot;
    node.visible = kept.visible;
    node.locked = kept.locked;
    results.push_back(result);
  }
  if (results.empty()) {
    AbandonEdit();
    return false;
  }
  EndEdit();
  ClearSelectionFlags();
  for (uint32_t id : results) drawing.GetNode(id).selected = true;
  primaryId = lastCreatedId_ = results.back();
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// ---- text styling ----

bool CanvasController::ApplyTextStyleChange(const std::function<void(textlib::TextStyle&)>& edit) {
  if (!textEditor_) return false;
  CloseTypingGroup();
  pathlib::TextBox* box = textEditor_->Box();
  if (box && box->text.HasSelection()) {
    BeginEdit();
    box = textEditor_->Box();
    const uint64_t n = box->text.Count();
    // The selection may have been made backwards, so the smaller end is the start. Both ends are
    // cut to the element count: anchor 8, focus 3 and n = 6 give the range 3 to 6.
    const uint64_t a = std::min({box->text.anchor, box->text.focus, n});
    const uint64_t b = std::min(std::max(box->text.anchor, box->text.focus), n);
    box->text.ModifyStyleRange(a, b, edit);
    box->text.changes.clear();
    box->outlineValid = false;
    EndEdit();
  } else {
    textEditor_->ApplyStyleAtCaret(edit);
  }
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// The new value is decided once and then set everywhere, so a mixed selection becomes uniform. The
// index is 0 for bold, 1 for italic, and anything else for underline.
bool CanvasController::ToggleTextFlag(int which) {
  if (!textEditor_) return false;
  auto flag = [which](textlib::TextStyle& s) -> bool& { return which == 0 ? s.bold : which == 1 ? s.italic : s.underline; };
  bool value;
  pathlib::TextBox* box = textEditor_->Box();
  if (box && box->text.HasSelection()) {
    const uint64_t n = box->text.Count();
    const uint64_t a = std::min({box->text.anchor, box->text.focus, n});
    const uint64_t b = std::min(std::max(box->text.anchor, box->text.focus), n);
    value = false;
    // One character without the flag is enough to turn it on for all: bold and plain together
    // become bold, and only a second call turns it off.
    for (uint64_t i = a; i < b; ++i) value = value || !flag(box->text.elements[i].style);
  } else {
    textlib::TextStyle s = textEditor_->StyleAtCaret();
    value = !flag(s);
  }
  return ApplyTextStyleChange([flag, value](textlib::TextStyle& s) { flag(s) = value; });
}

// The shift is stored in the text itself, as a nudge inserted at the caret with the style found
// there, and makes one undo step.
bool CanvasController::NudgeText(double dx, double dy) {
  if (!textEditor_ || !textEditor_->Box()) return false;
  CloseTypingGroup();
  BeginEdit();
  pathlib::TextBox* box = textEditor_->Box();
  box->text.InsertNudgeAtCaret(dx, dy, textEditor_->StyleAtCaret());
  box->text.changes.clear();
  box->outlineValid = false;
  textEditor_->ForgetGoal();
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::CutText() {
  if (!textEditor_) return false;
  CloseTypingGroup();
  const auto f = textEditor_->CopySelection();
  // The text is erased only after the clipboard has accepted it; if there is nothing to copy or
  // the write fails, the text stays.
  if (!f || !WriteRichTextFragmentToClipboard(*f)) return false;
  BeginEdit();
  pathlib::TextBox* box = textEditor_->Box();
  const uint64_t a = std::min(box->text.anchor, box->text.focus), b = std::max(box->text.anchor, box->text.focus);
  box->text.Erase(a, b);
  box->text.caret = box->text.anchor = box->text.focus = a;
  textEditor_->AfterEdit();
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

bool CanvasController::PasteText() {
  if (!textEditor_ || !textEditor_->Box()) return false;
  CloseTypingGroup();
  // The clipboard is read before the edit opens, so an empty or unusable one leaves both the
  // selection and the history alone. The caret's style is handed to the reader.
  const auto f = ReadRichTextFragmentFromClipboard(textEditor_->StyleAtCaret());
  if (!f || f->elements.empty()) return false;
  BeginEdit();
  pathlib::TextBox* box = textEditor_->Box();
  const uint64_t n = box->text.Count();
  const uint64_t a = std::min({box->text.anchor, box->text.focus, n});
  const uint64_t b = std::min(std::max(box->text.anchor, box->text.focus), n);
  // Pasting replaces the selection: it is erased first and the caret set to its start, where the
  // fragment then goes in. Both belong to one undo step.
  if (a < b) box->text.Erase(a, b);
  box->text.caret = box->text.anchor = box->text.focus = a;
  box->text.InsertFragmentAtCaret(*f);
  textEditor_->AfterEdit();
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// Sets the same spacing on each paragraph and returns whether one of them changed, which lets the
// caller drop an edit without effect.
bool SetBoxLineSpacing(pathlib::TextBox& box, double factor) {
  bool changed = false;
  for (const textlib::Paragraph& p : box.text.Paragraphs()) {
    textlib::ParagraphStyle style = p.style;
    style.line_spacing_mode = 2;
    // The factor is held between 0.2 and 4: 0.1 becomes 0.2 and 5 becomes 4.
    style.line_spacing_factor = std::max(0.2, std::min(4.0, factor));
    if (style == p.style) continue;
    box.text.SetParagraphStyle(p.start, style);
    box.outlineValid = false;
    changed = true;
  }
  return changed;
}

bool CanvasController::SetLineSpacing(double factor) {
  CloseTypingGroup();
  BeginEdit();
  bool changed = false;
  for (uint32_t id : TextTargets()) {
    Node* node = drawing.FindNode(id);
    if (!node || node->Kind() != pathlib::kTextBox) continue;
    // The call stands before the || so that later boxes are still set after the first one has
    // changed.
    changed = SetBoxLineSpacing(std::get<pathlib::TextBox>(node->payload), factor) || changed;
  }
  if (!changed) {
    AbandonEdit();
    return false;
  }
  EndEdit();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// ---- object clipboard ----

std::vector<uint32_t> CanvasController::FragmentIds() {
  if (textEditor_) return {};
  CloseTypingGroup();
  std::vector<uint32_t> flagged = FlaggedInOrder(drawing);
  const std::set<uint32_t> set(flagged.begin(), flagged.end());
  std::vector<uint32_t> ids;
  for (uint32_t id : flagged) {
    bool inside = false;
    // Climbs from parent to parent until a flagged one is found or the root's parent, 0, is
    // reached.
    for (uint32_t at = drawing.GetNode(id).parent; at != 0 && !inside; at = drawing.FindNode(at) ? drawing.GetNode(at).parent : 0)
      inside = set.contains(at);
    if (!inside) ids.push_back(id);
  }
  return ids;
}

// Builds a separate document with a copy of each subtree under its root, so later changes to the
// drawing do not touch it. No ids give no fragment.
std::optional<pathlib::Document> CanvasController::SelectionFragment(const std::vector<uint32_t>& ids) {
  if (ids.empty()) return std::nullopt;
  pathlib::Document fragment;
  for (uint32_t id : ids) fragment.CopySubtreeFrom(fragment.rootId, drawing, id);
  return fragment;
}

bool CanvasController::CopySelection() {
  const auto fragment = SelectionFragment(FragmentIds());
  if (!fragment) return false;
  WriteObjectFragmentToClipboard(*fragment, documentGeneration, picturePool);
  // Starts the paste offsets afresh, so the first paste of this copy is shifted by 12 again.
  pasteCount_ = 0;
  return true;
}

bool CanvasController::CutSelection() {
  const std::vector<uint32_t> ids = FragmentIds();
  const auto fragment = SelectionFragment(ids);
  if (!fragment) return false;
  // The fragment is written before the removal, and the same ids serve for both, so exactly what
  // was copied is removed.
  WriteObjectFragmentToClipboard(*fragment, documentGeneration, picturePool);
  pasteCount_ = 0;
  // What was copied goes, and only that: a member cut out of a group
  // leaves the rest of the group.
  BeginEdit();
  for (uint32_t id : ids)
    if (id != drawing.rootId && drawing.Contains(id)) drawing.Remove(id);
  EndEdit();
  primaryId = 0;
  RebuildEditors();
  RelayoutTexts();
  NotifyChanged();
  return true;
}

// Goes around the clipboard, so its content and the paste count stay as they are. The fragment
// carries no pictures, so InsertFragment leaves the image keys alone; they already refer to this
// canvas's pool.
bool CanvasController::DuplicateSelection() {
  const auto fragment = SelectionFragment(FragmentIds());
  if (!fragment) return false;
  ObjectFragment f;
  f.drawing = *fragment;
  return InsertFragment(f, 12, 12);
}

bool CanvasController::PasteFragment() {
  if (textEditor_) return false;
  CloseTypingGroup();
  std::optional<ClipboardFragment> read = ReadObjectFragmentFromClipboard(documentGeneration);
  if (!read) return false;
  // Repeated pastes of an own copy step away from the original by 12, 24, 36 and so on, so they do
  // not cover each other. Content from elsewhere keeps its own position.
  const double offset = read->ownCopy ? 12.0 * (pasteCount_ + 1) : 0;
  const bool inserted = InsertFragment(read->fragment, offset, offset);
  // Counted only after a successful paste, so a failed one leaves no gap in the offsets.
  if (inserted && read->ownCopy) ++pasteCount_;
  return inserted;
}

// Copies the fragment's top objects under the root, moves them by dx and dy and selects them, all
// as one edit. The pictures are handled first, because the key map must be complete before the
// image objects are adjusted.
bool CanvasController::InsertFragment(const ObjectFragment& fragment, double dx, double dy) {
  BeginEdit();
  // The carried pictures join the pool once each, found by content; the
  // keys of the pasted image objects follow them.
  std::map<uint32_t, uint32_t> keys;
  for (const pathlib::DrawingBundlePicture& picture : fragment.pictures) {
    // Pictures without data or size are passed over, as are sizes that would not fit the int32_t
    // fields of the asset. Images that used such a picture get key 0 below.
    if (!picturePool || picture.bytes.empty() || picture.width == 0 || picture.height == 0 ||
        picture.width > INT32_MAX || picture.height > INT32_MAX)
      continue;
    uint32_t key = 0;
    for (const auto& [k, asset] : *picturePool) {
      if (asset.bytes == picture.bytes && asset.width == int32_t(picture.width) &&
          asset.height == int32_t(picture.height)) {
        key = k;
        break;
      }
    }
    if (key == 0) {
      // Keys start at 1, because 0 stands for no picture here. The map is sorted, so its last key
      // plus one is free: keys 1, 2 and 5 give 6.
      key = picturePool->empty() ? 1 : picturePool->rbegin()->first + 1;
      PictureAsset asset{picture.bytes, int32_t(picture.width), int32_t(picture.height)};
      (*picturePool)[key] = asset;
      // The new asset is also queued in pendingPool_. It may be moved from here, since the pool
      // already holds its own copy.
      pendingPool_.pictures.emplace_back(key, std::move(asset));
    }
    keys[picture.key] = key;
  }
  std::vector<uint32_t> added;
  for (uint32_t child : fragment.drawing.GetNode(fragment.drawing.rootId).children) {
    const uint32_t id = drawing.CopySubtreeFrom(drawing.rootId, fragment.drawing, child);
    if (id != 0) added.push_back(id);
  }
  if (added.empty()) {
    AbandonEdit();
    EndEdit();
    return false;
  }
  for (uint32_t id : added) {
    // The walk goes through the whole copied subtree, so images nested in groups get their new
    // keys too.
    drawing.ForEach(id, [&](uint32_t at, const AffineMatrix2D&) {
      if (auto* image = std::get_if<pathlib::ImageObject>(&drawing.GetNode(at).payload)) {
        // Pictures that came with the fragment are the ones it shows; a key
        // none of them answers would name an unrelated picture here.
        if (!fragment.pictures.empty()) {
          const auto mapped = keys.find(uint32_t(image->pictureKey));
          image->pictureKey = mapped == keys.end() ? 0 : mapped->second;
        }
      }
    });
    if (dx != 0 || dy != 0) drawing.TransformObject(id, AffineMatrix2D::Translation(dx, dy));
  }
  EndEdit();
  lastCreatedId_ = added.back();
  SelectIds(added, false);
  return true;
}

}  // namespace pictureeditor
