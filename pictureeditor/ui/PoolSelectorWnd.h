// The picture pool selector: a scrolling grid of the document's pool
// pictures shown over the picture editor; a click picks a picture for the
// loaded block and hides the grid.
#pragma once

#include <cairo.h>
#include <wx/event.h>

#include <functional>
#include <map>
#include <vector>

#include "model/BookData.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace pictureeditor::ui {

struct PoolCell {
  uint32_t pictureId = 0;
  ::ui::Rect rect;  // content coordinates
};

// The cells of `pool` in a grid `clientWidth` wide: 200 px cells after a
// 12 px margin, at least one column, empty entries left out.
std::vector<PoolCell> LayOutPoolCells(const PicturePool& pool, int clientWidth, int cell, int margin);

class CImagePoolSelectorWnd : public platform::ui::CairoWindow {
 public:
  CImagePoolSelectorWnd(wxWindow* parent, wxWindowID id = 8006);
  ~CImagePoolSelectorWnd() override;

  const PicturePool* pool = nullptr;
  bool shown = false;
  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  std::function<void(uint32_t pictureId)> onPick;

  // Forgets the thumbnails, lays the cells out again and scrolls to the top.
  void RebuildLayout();
  const std::vector<PoolCell>& Cells() const { return cells_; }
  int ScrollPosition() const { return scroll_; }
  int ContentHeight() const { return contentHeight_; }
  // Clamps the scroll position to the content and sets the scroll bar.
  void UpdateScrollBar();
  void ScrollBy(int delta);

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  cairo_surface_t* Thumbnail(uint32_t pictureId);
  void ClearThumbnails();
  void OnDown(wxMouseEvent& e);
  void OnWheel(wxMouseEvent& e);
  void OnScroll(wxScrollWinEvent& e);
  std::vector<PoolCell> cells_;
  int scroll_ = 0;
  int contentHeight_ = 0;
  int wheelRemainder_ = 0;
  std::map<uint32_t, cairo_surface_t*> thumbnails_;
};

}  // namespace pictureeditor::ui
