// The version animation of the block view: when the text shown for a block
// changes, kept words glide from their old places to their new ones,
// removed words fade out, new words fade in tinted green and the card's
// bottom edge glides to its new height.
//
// Code that changes a block's shown text arms the animation before the
// change and commits it after; arming takes a picture of the view and the
// places of the block's words, committing takes pictures after the change,
// aligns the words and starts the host's 15 ms frame timer. Every frame is
// composed from those pictures alone. The animation reaches its window only
// through IVersionAnimationHost. UI thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "blockview/VersionAnimationFrames.h"

// The pane's window; the animation only tells whether there is one.
class wxWindow;

namespace blockview {

class CBlockRenderer;

// What the animation needs of the pane that shows it. Coordinates are the
// pane's client pixels. Deleting through the interface destroys the pane.
class IVersionAnimationHost {
 public:
  virtual ~IVersionAnimationHost() = default;
  // The host's window, or null while it has none.
  virtual wxWindow* GetHostWindow() = 0;
  virtual CBlockRenderer& GetRenderer() = 0;
  // Paints the whole client area, exactly as on screen, into `cr`.
  virtual void PaintContentTo(cairo_t* cr) = 0;
  // While non-zero the renderer leaves out the text of that block.
  virtual void SetAnimatedBlock(uint32_t blockId) = 0;
  // Content y at the top of the view.
  virtual int32_t GetScrollY() const = 0;
  // Width of the area that holds the blocks: client width minus the scroll
  // bar minus 8 scaled pixels.
  virtual int32_t GetTextWidth() const = 0;
  // False in reading mode, while a reflow is deferred, in manual-split or
  // rearrange mode, during a block drag or while a text highlight is shown.
  virtual bool CanAnimate() const = 0;

  // The window services the animation needs besides the above (an engine
  // cannot reach the window itself): the client rectangle, the frame timer
  // (id kTimerId) and a repaint of the whole client area.
  virtual Rect GetClientRect() const = 0;
  virtual void StartFrameTimer(int32_t milliseconds) = 0;
  virtual void StopFrameTimer() = 0;
  virtual void InvalidateWindow() = 0;
  // The desktop's switch for animations (GTK's gtk-enable-animations); a
  // host that cannot tell answers true.
  virtual bool DesktopAnimationsEnabled() const { return true; }
};

class VersionAnimation {
 public:
  // The frame timer's id on the pane and its period.
  static constexpr int32_t kTimerId = 3;
  static constexpr int32_t kFramePeriodMs = 15;

  VersionAnimation() = default;
  ~VersionAnimation();
  VersionAnimation(const VersionAnimation&) = delete;
  VersionAnimation& operator=(const VersionAnimation&) = delete;

  // Set when the pane's window exists; also makes this the process-wide
  // instance. Null detaches (and clears the process-wide instance when it
  // names this one).
  void SetHost(IVersionAnimationHost* newHost);
  // View/AnimateVersions; switching off stops and clears the arming.
  void SetEnabled(bool on);
  bool IsEnabled() const { return enabled; }
  bool IsRunning() const { return running; }
  bool IsArmed() const { return armedBlockId != 0; }

  // Before a change of the block's shown text.
  void Arm(uint32_t blockId);
  // After the change; without an armed block it does nothing.
  void Commit();
  // Ends a running animation and releases its pictures.
  void Stop();
  // Composes the frame for the current time into framePicture.
  void RenderFrame();
  // The pane's frame timer: stops a finished animation, else asks for the
  // next frame; kills the timer when nothing runs.
  void OnFrameTimer();
  // The pane's paint handler while running: when the view is where it was
  // at commit, renders the frame and draws it into `cr` (true); otherwise
  // stops the animation (false: the pane paints normally).
  bool PaintFrame(cairo_t* cr);

  // The clock: nanoseconds of a steady clock. Tests install their own.
  std::function<int64_t()> clock;
  int64_t Now() const;

  // ---- State ----
  IVersionAnimationHost* host = nullptr;
  bool enabled = true;
  uint32_t armedBlockId = 0;
  int32_t level = 0;  // 1 quick, 2 full
  int32_t armScrollY = 0;
  Rect armClientRect;
  std::vector<WordBox> oldWords;
  Rect oldCardRect;
  int32_t oldTextBottom = 0;
  FramePicture beforePicture;
  bool running = false;
  uint32_t animBlockId = 0;
  AnimationTimeline timeline;
  int64_t startTicks = 0;
  int32_t commitScrollY = 0;
  Rect clientRect;
  int32_t textWidth = 0;
  int32_t oldBottom = 0, newBottom = 0, newTop = 0;
  int32_t oldEdge = 0;
  int32_t runStart = -1, runEnd = -1;
  bool glide = false;
  std::vector<WordBox> newWords;
  std::vector<AlignOp> ops;
  std::vector<bool> changedBits;
  std::vector<WordSprite> oldSprites, newSprites;
  uint32_t highlightColour = 0;
  FramePicture afterPicture, barePicture, framePicture;
  std::filesystem::path dumpFolder;  // empty: no log and no dumps
  uint32_t animationNumber = 0;
  uint32_t dumpedFrames = 0;
  bool armedBefore = false;
  int64_t lastArmTicks = 0;

 private:
  void Log(const std::string& line) const;
  void DeletePictures();
  // Paints the view into `picture` with `animatedBlock` left out.
  bool TakePicture(FramePicture& picture, const Rect& client, uint32_t animatedBlock);
  // The layout of the block when it can be animated, else null.
  const BlockLayout* AnimatableLayout(uint32_t blockId) const;
  void FindBand();
  void ComposeBackground(int32_t cardBottom);
  void DumpFrame(double milliseconds);
};

// The block pane's animation, or null while there is none.
VersionAnimation* CurrentVersionAnimation();
// Commits a pending arming, if any; the clean-up path of a change that armed
// and then failed, so no arming outlives its change.
void CommitPendingVersionAnimation();

}  // namespace blockview
