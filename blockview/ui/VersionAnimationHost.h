// The window side of the block view's version animation: what the
// animation asks of the pane that shows it. The block pane implements it.
#pragma once

#include <cairo.h>

#include <cstdint>

class wxWindow;

namespace blockview {
class CBlockRenderer;
}

namespace blockview::ui {

class IVersionAnimationHost {
 public:
  // Deleting through the interface destroys the implementing pane.
  virtual ~IVersionAnimationHost() = default;
  // The host's window, or null when it has none.
  virtual wxWindow* GetHostWindow() = 0;
  virtual CBlockRenderer& GetRenderer() = 0;
  // Paints the whole client area, exactly as on screen, into `cr`.
  virtual void PaintContentTo(cairo_t* cr) = 0;
  // While not 0, painting leaves out the text of that block.
  virtual void SetAnimatedBlock(uint32_t blockId) = 0;
  // Content y at the top of the view, pixels.
  virtual int32_t GetScrollY() const = 0;
  // Width of the area that holds the blocks: client width less the
  // scrollbar less 8 scaled pixels.
  virtual int32_t GetTextWidth() const = 0;
  // False in reading mode, while a reflow is deferred, in manual-split or
  // rearrange mode, during a block drag or while a text highlight is shown.
  virtual bool CanAnimate() const = 0;
};

}  // namespace blockview::ui
