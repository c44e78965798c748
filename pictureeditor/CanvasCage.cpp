// The controller's Skew and Distort modes: the cage frame round the selected
// top-level objects, its handles, and presses that select objects or start
// a handle drag (one undo step per drag that changed something).
#include <algorithm>
#include <memory>

#include "pictureeditor/CanvasController.h"

namespace pictureeditor {

namespace {

// Every object of `id`'s subtree that is not a group, in drawing order; false
// when the subtree holds a picture.
bool CollectCageMembers(const pathlib::Document& drawing, uint32_t id, std::vector<uint32_t>& out) {
  const pathlib::Node* node = drawing.FindNode(id);
  if (!node) return true;
  if (node->Kind() == pathlib::kImage) return false;
  if (node->Kind() != pathlib::kGroup) out.push_back(id);
  for (uint32_t child : node->children)
    if (!CollectCageMembers(drawing, child, out)) return false;
  return true;
}

}  // namespace

void CanvasController::RebuildCageEdit() {
  // A group's members each join the frame; an object holding a picture
  // stays out of it.
  std::vector<uint32_t> ids;
  for (uint32_t top : TopLevelSelection()) {
    std::vector<uint32_t> members;
    if (CollectCageMembers(drawing, top, members)) ids.insert(ids.end(), members.begin(), members.end());
  }
  if (ids.empty()) {
    cageEdit_.reset();
    return;
  }
  const bool distort = mode_ == CanvasMode::Distort;
  if (cageEdit_ && !cageEdit_->refused && cageEdit_->behaviour->isAffine() == !distort && cageStamp_ == editStamp_) {
    size_t kept = 0;
    for (uint32_t id : ids)
      if (std::find(cageEdit_->ids.begin(), cageEdit_->ids.end(), id) != cageEdit_->ids.end()) ++kept;
    if (kept == ids.size() && kept == cageEdit_->ids.size()) return;
  }
  cageStamp_ = UINT64_MAX;
  std::unique_ptr<pathlib::CageBehaviour> behaviour;
  if (mode_ == CanvasMode::Distort) {
    behaviour = std::make_unique<pathlib::DistortBehaviour>();
  } else {
    behaviour = std::make_unique<pathlib::SkewBehaviour>();
  }
  cageEdit_ = std::make_unique<pathlib::CageEdit>(drawing, ids, std::move(behaviour));
}

void CanvasController::RememberCageResult() { cageStamp_ = editStamp_; }

std::u16string CanvasController::CageMessage() const {
  return cageEdit_ && cageEdit_->refused ? std::u16string(pathlib::kMixedCagesMessage) : std::u16string();
}

int32_t CanvasController::HitCageHandle(Point p, double tolerance) const {
  if (!cageEdit_ || cageEdit_->refused) return 0;
  // The nearest enabled handle strictly inside the tolerance; the earlier
  // of two at the same distance.
  int32_t best = 0;
  double bestDistance = tolerance;
  for (const pathlib::CageHandle& h : cageEdit_->Handles()) {
    if (!h.enabled) continue;
    const double d = pathlib::Distance(p, h.point);
    if (d < bestDistance) best = h.id, bestDistance = d;
  }
  return best;
}

}  // namespace pictureeditor
