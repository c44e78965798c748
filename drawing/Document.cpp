// The drawing's tree: lookups, insertion with generated unique names,
// renaming, detaching and erasing, reparenting, grouping, z-order, and
// copying subtrees between drawings.
#include "drawing/Document.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace pathlib {

std::string NodeNameStem(const Payload& payload) {
  switch (payload.index()) {
    case kGroup: return "group";
    case kPath: return "path";
    case kShape:
      switch (std::get<ShapeObject>(payload).shapeKind) {
        case ShapeKind::Ellipse: return "ellipse";
        case ShapeKind::Arrow: return "arrow";
        // Rectangles land here, as does any shape kind other than the ellipse and arrow, so those
        // objects are numbered together as rect1, rect2 and so on.
        default: return "rect";
      }
    case kTextBox: return "text";
    case kImage: return "image";
    default: return "shape";
  }
}

// The root takes the defaults of Node: parent 0, which ends each walk up the tree, an empty name
// that is not entered in the name index, and a group payload, the variant's first alternative.
// nextId starts at 2, past the root's id.
Document::Document() { nodes.emplace(rootId, Node{}); }

Node* Document::FindNode(uint32_t id) {
  const auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

const Node* Document::FindNode(uint32_t id) const {
  const auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

// Asks the index first and trusts an entry only if the object still carries that name. A name the
// index does not hold gives 0 at once; the linear scan runs only after an entry that failed the
// check. The root is not reported.
uint32_t Document::FindByName(const std::string& name) const {
  const auto entry = nameIndex_.find(name);
  if (entry == nameIndex_.end()) return 0;
  const Node* node = FindNode(entry->second);
  if (node && entry->second != rootId && node->name == name) return entry->second;
  // The entry went stale (a name written past Rename): look the slow way.
  for (const auto& [id, other] : nodes) {
    if (id != rootId && other.name == name) return id;
  }
  return 0;
}

PathStyle& Document::StyleOf(uint32_t id) {
  return std::visit(
      [](auto& payload) -> PathStyle& {
        // Inside the class the bare name Group means the method, so the type needs its namespace.
        // The branch is compile-time because a group has no style member to return.
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, pathlib::Group>) {
          throw std::bad_variant_access();
        } else {
          return payload.style;
        }
      },
      GetNode(id).payload);
}

// Ids come in drawing order. Hidden and locked objects are included, since ForEach does not filter
// on either flag.
std::vector<uint32_t> Document::SelectedIds() const {
  std::vector<uint32_t> ids;
  ForEach(rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (id != rootId && GetNode(id).selected) ids.push_back(id);
  });
  return ids;
}

// Keeps the given name if it is non-empty and free, otherwise generates one, so names stay unique
// whatever the caller passes. The parent field is overwritten to match the child list the id is
// appended to.
uint32_t Document::InsertNode(uint32_t parentId, Node node) {
  if (parentId == 0) parentId = rootId;
  Node* parent = FindNode(parentId);
  if (!parent) return 0;
  node.parent = parentId;
  if (node.name.empty() || FindByName(node.name) != 0) {
    const std::string stem = NodeNameStem(node.payload);
    uint32_t& counter = nameCounters[stem];
    if (counter == 0) counter = 1;
    std::string name;
    do {
      // The counter moves on even when the name is taken. With the counter at 4 and "rect4" in
      // use, the first pass rejects "rect4", the second takes "rect5", and the counter is left at
      // 6.
      name = stem + std::to_string(counter++);
    } while (FindByName(name) != 0);
    node.name = std::move(name);
  }
  RegisterName(node.name);
  const auto id = static_cast<uint32_t>(nextId++);
  // The index is filled before the node is moved into the map, because the move takes the name
  // with it.
  nameIndex_[node.name] = id;
  nodes.emplace(id, std::move(node));
  // The parent reference may have moved when the map grew.
  GetNode(parentId).children.push_back(id);
  return id;
}

uint32_t Document::AddPayload(uint32_t parentId, Payload payload) {
  Node node;
  node.payload = std::move(payload);
  return InsertNode(parentId, std::move(node));
}

uint32_t Document::AddGroup(uint32_t parentId) { return AddPayload(parentId, pathlib::Group{}); }

uint32_t Document::AddPath(uint32_t parentId, Path path, PathStyle style) {
  return AddPayload(parentId, PathObject{std::move(path), std::move(style)});
}

uint32_t Document::AddShape(uint32_t parentId, ShapeObject shape, PathStyle style) {
  shape.style = std::move(style);
  // The shape may arrive with an outline already cached; clearing the flag marks that outline as
  // out of date.
  shape.outlineValid = false;
  return AddPayload(parentId, std::move(shape));
}

uint32_t Document::AddTextBox(uint32_t parentId, TextBox textBox) { return AddPayload(parentId, std::move(textBox)); }

uint32_t Document::AddImage(uint32_t parentId, ImageObject image) { return AddPayload(parentId, std::move(image)); }

uint32_t Document::AddAutoShape(uint32_t parentId, AutoShape autoShape) {
  return AddPayload(parentId, std::move(autoShape));
}

// Keeps generated names ahead of numbered names that were given by hand or copied. "rect7" splits
// into "rect" and 7 and raises that stem's counter to at least 8; a counter is never lowered.
// Names with no trailing digits, or made of digits alone, are ignored.
void Document::RegisterName(const std::string& name) {
  size_t i = name.size();
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  const size_t digits = name.size() - i;
  // Nine digits give at most 999999999, so neither the parse nor the value + 1 below can overflow
  // 32 bits.
  if (digits == 0 || i == 0 || digits > 9) return;
  uint32_t value = 0;
  std::from_chars(name.data() + i, name.data() + name.size(), value);
  uint32_t& counter = nameCounters[name.substr(0, i)];
  if (counter < value + 1) counter = value + 1;
}

// Refuses the root, an empty name, a missing id and a name held by another object. Giving an
// object the name it already has succeeds.
bool Document::Rename(uint32_t id, const std::string& name) {
  if (id == rootId || name.empty() || !Contains(id)) return false;
  const uint32_t holder = FindByName(name);
  if (holder != 0 && holder != id) return false;
  Node& node = GetNode(id);
  // The old entry has to be found before the name is overwritten, and it is dropped only if it
  // points at this object; a stale entry may belong to another one.
  if (const auto old = nameIndex_.find(node.name); old != nameIndex_.end() && old->second == id) nameIndex_.erase(old);
  node.name = name;
  nameIndex_[name] = id;
  RegisterName(name);
  return true;
}

// Takes the id out of its parent's child list and nothing more: the object stays in the map and
// its parent field keeps the old value. Reparent and Remove finish the job.
void Document::Detach(uint32_t id) {
  const Node* node = FindNode(id);
  if (!node || id == rootId) return;
  Node* parent = FindNode(node->parent);
  if (!parent) return;
  std::erase(parent->children, id);
}

// Leaves the parent's child list alone, so a caller that keeps the parent must call Detach first,
// as Remove does.
void Document::EraseSubtree(uint32_t id) {
  if (!Contains(id)) return;
  std::vector<uint32_t> pending{id};
  while (!pending.empty()) {
    const uint32_t current = pending.back();
    pending.pop_back();
    const auto it = nodes.find(current);
    if (it == nodes.end()) continue;
    // A copy, because erasing the node below destroys its child list before the ids are queued.
    const std::vector<uint32_t> children = it->second.children;
    if (const auto named = nameIndex_.find(it->second.name); named != nameIndex_.end() && named->second == current) {
      nameIndex_.erase(named);
    }
    nodes.erase(it);
    pending.insert(pending.end(), children.begin(), children.end());
  }
}

bool Document::Remove(uint32_t id) {
  if (id == 0 || id == rootId || !Contains(id)) return false;
  Detach(id);
  EraseSubtree(id);
  return true;
}

// The index is counted after the object has left its old place. In [a, b, c], moving a to index 1
// of the same parent gives [b, a, c]. An index past the end appends, which is how Group uses
// UINT64_MAX. The local matrix is not adjusted to the new parent.
bool Document::Reparent(uint32_t id, uint32_t newParentId, uint64_t index) {
  if (id == 0 || id == rootId || !Contains(id)) return false;
  if (newParentId == 0) newParentId = rootId;
  if (!Contains(newParentId)) return false;
  // Climbs from the new parent to the root; meeting the object on the way means it would become
  // its own ancestor, and the subtree would be cut off in a loop.
  for (uint32_t walk = newParentId; walk != 0;) {
    if (walk == id) return false;
    const Node* node = FindNode(walk);
    if (!node) break;
    walk = node->parent;
  }
  Detach(id);
  GetNode(id).parent = newParentId;
  auto& siblings = GetNode(newParentId).children;
  siblings.insert(siblings.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(index, siblings.size())), id);
  return true;
}

// Needs at least two ids, all with the same parent; any missing id, the root or a stranger to that
// parent gives 0 before the drawing is changed.
uint32_t Document::Group(const std::vector<uint32_t>& ids) {
  if (ids.size() < 2) return 0;
  uint32_t parentId = 0;
  for (uint32_t id : ids) {
    const Node* node = FindNode(id);
    if (!node || id == rootId) return 0;
    if (parentId == 0) parentId = node->parent;
    if (node->parent != parentId) return 0;
  }
  if (!Contains(parentId)) return 0;
  const std::set<uint32_t> wanted(ids.begin(), ids.end());
  std::vector<uint32_t> members;
  size_t k = 0, before = 0;
  const auto& siblings = GetNode(parentId).children;
  // Scanning the siblings rather than the ids gives the members in drawing order, whatever order
  // the caller listed them in. k ends at the topmost member.
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (wanted.contains(siblings[i])) {
      members.push_back(siblings[i]);
      k = i;
    }
  }
  if (members.empty()) return 0;
  before = members.size() - 1;  // every member but the last lies before k
  const uint32_t group = AddGroup(parentId);
  for (uint32_t member : members) Reparent(member, group, UINT64_MAX);
  // The group takes the topmost member's place, less the members that left from below it. Grouping
  // a and c in [a, b, c, d] has k = 2 and before = 1, so the group goes to index 1: [b, group, d].
  Reparent(group, parentId, k - before);
  return group;
}

std::vector<uint32_t> Document::Ungroup(uint32_t id) {
  const Node* node = FindNode(id);
  if (!node || id == rootId || node->Kind() != kGroup) return {};
  const uint32_t parentId = node->parent;
  const Node* parent = FindNode(parentId);
  if (!parent) return {};
  const auto at = std::find(parent->children.begin(), parent->children.end(), id);
  if (at == parent->children.end()) return {};
  const auto k = static_cast<uint64_t>(at - parent->children.begin());
  // Copied because each Reparent below takes an id out of the group's own list.
  const std::vector<uint32_t> children = node->children;
  // Each child goes in just below the group and pushes it up by one. With [a, G, d] and G holding
  // x and y, k is 1, giving [a, x, G, d] and then [a, x, y, G, d].
  for (size_t i = 0; i < children.size(); ++i) Reparent(children[i], parentId, k + i);
  // Must come after the children have moved out, since Remove erases whatever is still inside.
  Remove(id);
  return children;
}

// True means the order changed. An object already on top gives false, as does the root, which has
// no parent to be ordered in.
bool Document::BringToFront(uint32_t id) {
  const Node* node = FindNode(id);
  Node* parent = node ? FindNode(node->parent) : nullptr;
  if (!parent) return false;
  auto& list = parent->children;
  const auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end() || at + 1 == list.end()) return false;
  list.erase(at);
  list.push_back(id);
  return true;
}

bool Document::SendToBack(uint32_t id) {
  const Node* node = FindNode(id);
  Node* parent = node ? FindNode(node->parent) : nullptr;
  if (!parent) return false;
  auto& list = parent->children;
  const auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end() || at == list.begin()) return false;
  list.erase(at);
  list.insert(list.begin(), id);
  return true;
}

uint32_t Document::CopySubtreeFrom(uint32_t parentId, const Document& source, uint32_t sourceId) {
  if (!source.Contains(sourceId)) return 0;
  // (source id, destination parent) pairs, handled in drawing order; the
  // children of a copy are pushed last to first so they keep their order.
  std::vector<std::pair<uint32_t, uint32_t>> pending{{sourceId, parentId}};
  uint32_t top = 0;
  while (!pending.empty()) {
    const auto [from, into] = pending.back();
    pending.pop_back();
    // When copying within one drawing this pointer outlives the insertion below, because
    // std::unordered_map does not move its elements when it grows.
    const Node* original = source.FindNode(from);
    if (!original) continue;
    Payload payload = original->Kind() == kGroup ? Payload{pathlib::Group{}} : original->payload;
    const uint32_t copy = AddPayload(into, std::move(payload));
    if (copy == 0) {
      if (from == sourceId) return 0;
      continue;
    }
    if (from == sourceId) top = copy;
    // Fails without harm when the name is already taken, as it is when copying within one drawing;
    // the copy then keeps the name generated on insertion.
    Rename(copy, original->name);
    Node& node = GetNode(copy);
    node.properties = original->properties;
    const NodeKind kind = original->Kind();
    if (kind == kGroup || kind == kPath || kind == kShape) node.local = original->local;
    node.visible = original->visible;
    node.locked = original->locked;
    node.pivot = original->pivot;
    node.selected = false;
    if (auto* shape = std::get_if<AutoShape>(&node.payload)) shape->activeSegment.clear();
    // The child list is read before anything is added: when copying within
    // one drawing the destination may be the source's own parent.
    const std::vector<uint32_t> children = original->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, copy);
  }
  return top;
}

std::vector<uint32_t> TopLevelOf(const Document& drawing, const std::vector<uint32_t>& ids) {
  std::set<uint32_t> wanted(ids.begin(), ids.end());
  // The root is an ancestor of everything else, so leaving it in the set would suppress all the
  // other ids.
  wanted.erase(drawing.rootId);
  wanted.erase(0);
  std::vector<uint32_t> result;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const AffineMatrix2D&) {
    if (!wanted.contains(id)) return;
    // Any wanted ancestor drops the id, not just the direct parent: given a group and an object
    // two levels inside it, only the group is returned.
    uint32_t walk = drawing.GetNode(id).parent;
    // A chain longer than the drawing can only be a loop.
    for (size_t steps = 0; walk != 0 && steps <= drawing.Count(); ++steps) {
      if (wanted.contains(walk)) return;
      const Node* node = drawing.FindNode(walk);
      if (!node) break;
      walk = node->parent;
    }
    result.push_back(id);
  });
  return result;
}

}  // namespace pathlib
