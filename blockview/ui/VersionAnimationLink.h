// Hands the document's arm and commit calls for a changing block to the
// block pane's version animation, when one exists.
#pragma once

#include "document/DocumentView.h"

namespace blockview::ui {

// Install with document::SetVersionAnimation while a block pane exists.
class VersionAnimationLink final : public document::IVersionAnimation {
 public:
  void Arm(uint32_t blockId) override;
  void Commit() override;
};

}  // namespace blockview::ui
