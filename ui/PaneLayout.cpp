// The flex pass and drag arithmetic of the pane layout.
#include "ui/PaneLayout.h"

#include <algorithm>

namespace ui {
namespace {

bool IsVertical(const PaneLayoutNode& node) { return node.orientation == kLayoutVertical; }

int AxisLength(const PaneLayoutNode& node) { return IsVertical(node) ? node.rect.Height() : node.rect.Width(); }

// Length a fixed or sized box asks for: its size (min when unset) within its limits.
int RequestedLength(const PaneLayoutNode& node) {
  const int wanted = node.size < 0 ? node.min : node.size;
  return std::min(std::max(wanted, node.min), node.max);
}

// Sets the children end to end from the parent's leading edge, each across the parent's full
// breadth. It reads the lengths LayoutChildren has settled, so it must run after them and before
// the children lay out their own.
void Place(PaneLayoutNode& parent) {
  int pos = IsVertical(parent) ? parent.rect.top : parent.rect.left;
  for (auto& child : parent.children) {
    if (IsVertical(parent)) {
      child->rect = {parent.rect.left, pos, parent.rect.right, pos + child->length};
    } else {
      child->rect = {pos, parent.rect.top, pos + child->length, parent.rect.bottom};
    }
    pos += child->length + parent.gap;
  }
}

// Shares the space left among fill boxes by weight, taking out any box whose
// share falls outside its limits and sharing again among the rest.
void ShareAmongFills(std::vector<PaneLayoutNode*> candidates, int available, int rest) {
  // Counts the pixels given to boxes already taken out of the sharing. With 300 pixels and two
  // boxes of weight 1, one with min 200, the first round offers 150 each; that box is set to 200
  // and the other gets the 100 left in the second round.
  int clamped = 0;
  for (;;) {
    const int space = available - clamped - rest;
    // With nothing left to share, the boxes still waiting keep the minimum LayoutChildren gave
    // them beforehand.
    if (space <= 0) return;
    float weights = 0.0f;
    for (auto* c : candidates) weights += c->weight;
    std::vector<PaneLayoutNode*> remaining;
    for (auto* c : candidates) {
      const float share = c->weight / weights * static_cast<float>(space);
      if (static_cast<float>(c->min) > share) {
        c->length = c->min;
        clamped += c->min;
      } else if (share > static_cast<float>(c->max)) {
        c->length = c->max;
        clamped += c->max;
      } else {
        remaining.push_back(c);
      }
    }
    // When every box has met a limit there is nobody left to share with; if those limits were
    // maximums, the leftover space stays empty.
    if (remaining.empty()) return;
    if (remaining.size() == candidates.size()) break;
    candidates = std::move(remaining);
  }
  // Nothing clamped in the last round: share exactly, the last box takes the rest.
  const int space = available - clamped - rest;
  float weights = 0.0f;
  for (auto* c : candidates) weights += c->weight;
  int given = 0;
  for (size_t i = 0; i + 1 < candidates.size(); ++i) {
    candidates[i]->length = static_cast<int>(static_cast<float>(space) * (candidates[i]->weight / weights) + 0.5f);
    given += candidates[i]->length;
  }
  // Taking the remainder instead of a rounded share makes the lengths add up exactly: three equal
  // boxes in 100 pixels get 33, 33 and 34.
  candidates.back()->length = space - given;
}

}  // namespace

PaneLayout::PaneLayout() {
  owner = this;
  RegisterRoot();
}

void PaneLayout::RegisterRoot() {
  id = 0;
  kind = kLayoutFill;
  orientation = kLayoutVertical;
  gap = 0;
  min = 0;
  max = INT_MAX;
  weight = 1.0f;
  rect = {};
  // The map holds plain pointers into the tree, so it has to be emptied whenever the boxes are
  // dropped; the root then goes back in under id 0, which no child can take.
  nodes_.clear();
  nodes_[0] = this;
}

PaneLayoutNode* PaneLayout::AddChild(PaneLayoutNode* parentNode, int childId, int childKind, int childOrientation) {
  if (!parentNode || nodes_.count(childId)) return nullptr;
  auto node = std::make_unique<PaneLayoutNode>();
  node->id = childId;
  node->kind = childKind;
  node->orientation = childOrientation;
  node->owner = this;
  node->parent = parentNode;
  // The pointer is taken before the move empties `node`. It stays valid while the vector grows,
  // because the box itself lives on the heap.
  PaneLayoutNode* added = node.get();
  parentNode->children.push_back(std::move(node));
  nodes_[childId] = added;
  return added;
}

PaneLayoutNode* PaneLayout::FindNode(int nodeId) const {
  const auto it = nodes_.find(nodeId);
  return it == nodes_.end() ? nullptr : it->second;
}

void PaneLayout::SetConstraint(int nodeId, const SizeConstraint& constraint) {
  PaneLayoutNode* node = FindNode(nodeId);
  if (!node) return;
  node->min = std::max(constraint.min, 0);
  // The minimum wins over a smaller maximum: {200, 50} becomes 200 to 200. A weight of zero or
  // less becomes 1, since ShareAmongFills divides by the sum of the weights.
  node->max = std::max(constraint.max, node->min);
  node->weight = constraint.weight > 0.0f ? constraint.weight : 1.0f;
}

void PaneLayout::SetSizeRange(int nodeId, int minLength, int maxLength) {
  PaneLayoutNode* node = FindNode(nodeId);
  if (!node) return;
  SetConstraint(nodeId, {minLength, maxLength, 1.0f});
  // Read after SetConstraint, so the size is the corrected minimum and not a negative argument.
  node->size = node->min;
}

void PaneLayout::SetResizable(int nodeId, int requested, int minLength) {
  PaneLayoutNode* node = FindNode(nodeId);
  if (!node) return;
  node->min = std::max(minLength, 0);
  node->max = INT_MAX;
  node->weight = 1.0f;
  // Stored as given, even below the minimum; RequestedLength applies the limits at layout time and
  // reads a negative value as unset.
  node->size = requested;
}

int PaneLayout::GetSize(int nodeId) const {
  const PaneLayoutNode* node = FindNode(nodeId);
  return node ? node->size : 0;
}

Rect PaneLayout::GetRect(int nodeId) const {
  const PaneLayoutNode* node = FindNode(nodeId);
  return node ? node->rect : Rect{};
}

bool PaneLayout::GetResizeRange(int nodeId, int& low, int& high) const {
  const PaneLayoutNode* node = FindNode(nodeId);
  if (!node || node->kind != kLayoutSized) return false;
  low = node->min;
  high = node->max;
  if (const PaneLayoutNode* p = node->parent) {
    // The free length is the parent's axis less the gaps and what the siblings need. A fill
    // sibling counts with its minimum, as it can give up the rest; others count with their
    // requested length. In a 500-pixel parent with gap 10 and one fill sibling of min 100, this
    // box may grow to 390.
    long long free = AxisLength(*p) - static_cast<long long>(p->gap) * (static_cast<long long>(p->children.size()) - 1);
    for (const auto& sibling : p->children) {
      if (sibling.get() == node) continue;
      free -= sibling->kind == kLayoutFill ? sibling->min : RequestedLength(*sibling);
    }
    high = static_cast<int>(std::min<long long>(high, free));
  }
  // When the siblings leave less than the minimum, the range shrinks to the minimum alone.
  if (high < low) high = low;
  return true;
}

bool PaneLayout::GetDragRange(int nodeId, int edge, int& low, int& high) const {
  const PaneLayoutNode* node = FindNode(nodeId);
  if (!node || node->kind != kLayoutSized || !node->parent) return false;
  // Top and bottom edges can be dragged in a vertical parent, left and right ones in any other.
  const bool acrossVertical = edge == 1 || edge == 3;
  if (edge < 0 || edge > 3 || acrossVertical != IsVertical(*node->parent)) return false;
  int min = 0;
  int max = 0;
  GetResizeRange(nodeId, min, max);
  const Rect& r = node->rect;
  switch (edge) {
    // Dragging a left or top edge holds the opposite edge still, so the largest size gives the
    // lowest position: with the right edge at 500 and sizes 100 to 300, the left edge may go from
    // 200 to 400.
    case 0: low = r.right - max; high = r.right - min; break;
    case 1: low = r.bottom - max; high = r.bottom - min; break;
    case 2: low = r.left + min; high = r.left + max; break;
    default: low = r.top + min; high = r.top + max; break;
  }
  return true;
}

bool PaneLayout::DragEdgeTo(int nodeId, int edge, int position) {
  int low = 0;
  int high = 0;
  if (!GetDragRange(nodeId, edge, low, high)) return false;
  position = std::min(std::max(position, low), high);
  PaneLayoutNode* node = FindNode(nodeId);
  // The fixed edge comes from the last flex pass. This function changes the size and leaves the
  // rectangle alone, so a further drag before the next pass still measures from the old one.
  const Rect& r = node->rect;
  switch (edge) {
    case 0: node->size = r.right - position; break;
    case 1: node->size = r.bottom - position; break;
    case 2: node->size = position - r.left; break;
    default: node->size = position - r.top; break;
  }
  return true;
}

void PaneLayout::Reset() {
  children.clear();
  RegisterRoot();
}

void PaneLayout::ScaleKindToFit(PaneLayoutNode& node, int scaledKind, int target, int currentTotal) {
  // The last box of the kind takes what the rounded ones leave: 100, 100, 100 scaled to 200 become
  // 67, 67, 66.
  PaneLayoutNode* last = nullptr;
  for (auto& child : node.children) {
    if (child->kind == scaledKind) last = child.get();
  }
  if (!last) return;
  const float ratio = currentTotal > 0 ? static_cast<float>(target) / static_cast<float>(currentTotal) : 0.0f;
  int sum = 0;
  for (auto& child : node.children) {
    if (child->kind != scaledKind) continue;
    int length = child.get() == last ? target - sum
                                     : static_cast<int>(static_cast<float>(child->length) * ratio + 0.5f);
    // Rounding up can overshoot the target before the last box is reached: four boxes of 1 scaled
    // to 2 give 1, 1, 1 and then -1, which is held at 0.
    child->length = std::max(length, 0);
    sum += child->length;
  }
}

// Works from the top down: `node.rect` must be set before the call, and each child is entered
// after it has its own rectangle, because that is what it measures its children by.
void PaneLayout::LayoutChildren(PaneLayoutNode& node) {
  const int n = static_cast<int>(node.children.size());
  if (n == 0) return;
  const int available = AxisLength(node) - node.gap * (n - 1);
  // Without room the children collapse to the parent's corner. The recursion still goes down, so
  // that deeper boxes do not keep rectangles from an earlier pass.
  if (available <= 0) {
    for (auto& child : node.children) {
      child->rect = {node.rect.left, node.rect.top, node.rect.left, node.rect.top};
      child->length = 0;
      LayoutChildren(*child);
    }
    return;
  }
  std::vector<PaneLayoutNode*> fills;
  int fixedSum = 0;
  int sizedSum = 0;
  int fillSum = 0;
  for (auto& child : node.children) {
    if (child->kind == kLayoutFill) {
      child->length = child->min;
      fills.push_back(child.get());
      fillSum += child->length;
    } else {
      child->length = RequestedLength(*child);
      (child->kind == kLayoutSized ? sizedSum : fixedSum) += child->length;
    }
  }
  const int total = fixedSum + sizedSum + fillSum;
  if (total > available && total > 0) {
    // Too little room: fixed boxes keep their lengths, fill boxes shrink
    // first to what is left, sized boxes share whatever remains after them.
    const int room = std::max(available - fixedSum, 0);
    // For 300 available with fixed 100, sized 150 and fill minimums of 100, the room is 200: the
    // fills get 100 and the sized boxes are scaled from 150 to 100.
    const int fillShare = std::min(fillSum, room);
    ScaleKindToFit(node, kLayoutFill, fillShare, fillSum);
    ScaleKindToFit(node, kLayoutSized, std::min(sizedSum, room - fillShare), sizedSum);
  } else if (!fills.empty()) {
    ShareAmongFills(fills, available, total - fillSum);
  }
  Place(node);
  for (auto& child : node.children) LayoutChildren(*child);
}

}  // namespace ui
