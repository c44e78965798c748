// The block pane as the host of the version animation: its frame timer, the
// desktop's animation switch, the "Animate Version Changes" choice and the
// link that lets the document's Undo and Redo reach the animation.
#include "blockview/ui/BlockPane.h"
#include "platform/ui/DesktopSettings.h"

namespace blockview::ui {

void CBlockPane::StartFrameTimer(int32_t milliseconds) { frameTimer_.Start(milliseconds); }

void CBlockPane::StopFrameTimer() { frameTimer_.Stop(); }

bool CBlockPane::DesktopAnimationsEnabled() const { return platform::ui::DesktopAnimationsEnabled(); }

void CBlockPane::SetAnimateVersions(bool on) {
  versionAnimation.SetEnabled(on);
  settings_.WriteInt(u"View", u"AnimateVersions", on ? 1 : 0);
}

void CBlockPane::LinkVersionAnimation(bool attached) {
  if (attached) {
    document::SetVersionAnimation(&animationLink_);
  } else if (document::CurrentVersionAnimation() == &animationLink_) {
    document::SetVersionAnimation(nullptr);
  }
}

}  // namespace blockview::ui
