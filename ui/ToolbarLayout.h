// The arithmetic of the toolbar host: its items with their runtime state and
// tooltip texts, which items a collapsed group hides, and where each item
// goes for a client size and dpi. No window is needed, so tests call it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/ToolbarButtonSpec.h"

namespace ui {

struct ToolbarHostItem {
  ToolbarButtonSpec spec;
  Rect rect;  // client pixels; empty while hidden or when it did not fit
  bool enabled = true;
  bool checked = false;
  bool expanded = true;
  std::u16string tooltipTitle;
  std::u16string tooltipText;

  bool IsClickable() const { return spec.kind == kToolbarPushButton || spec.kind == kToolbarGroupToggle; }
  std::int32_t CommandId() const;
  const std::u16string& IconName() const;
  std::int32_t IconSource() const;
  std::int32_t DisplayStyle() const;
  std::int32_t FixedWidth() const;
};

// A command's string resource: a prompt, a line feed, a short tip; empty when
// the command has none.
using CommandStringLookup = std::function<std::u16string(std::int32_t commandId)>;

// One item per spec, in order, with its starting state and tooltip texts.
std::vector<ToolbarHostItem> MakeToolbarItems(const std::vector<ToolbarButtonSpec>& specs,
                                              const CommandStringLookup& commandString = {});

// Whether item `index` takes no place in the layout.
bool IsToolbarItemHidden(const std::vector<ToolbarHostItem>& items, size_t index);

// What the layout measures: the width of a label in the toolbar font, and the
// width of an item's icon scaled to `pixelHeight` (0 when it has none).
struct ToolbarMeasures {
  std::function<int(std::u16string_view text)> textWidth;
  std::function<int(const ToolbarHostItem& item, int pixelHeight)> iconWidth;
};

// The item height for a client `height` at `dpi`, and the item top.
int ToolbarItemHeight(int height, int dpi);
// The icon height the layout sizes buttons for (painting draws them smaller).
int ToolbarLayoutIconHeight(int itemHeight, int dpi);
// The icon height painting uses.
int ToolbarPaintIconHeight(int itemHeight, int dpi);

// Where a push button or group toggle paints its parts, for its rectangle
// and the width of the icon it paints (0 without one): the content (icon and
// label) ends at `contentRight`, before a group toggle's arrow part; `label`
// is empty when no label is drawn; `menuArrow` is the small downward triangle
// of a button with the menu-arrow flag (empty without it), under the middle
// of the label, or of the content when no label is drawn.
struct ToolbarButtonParts {
  int contentRight = 0;
  Rect label;
  std::vector<Point> menuArrow;
};
ToolbarButtonParts ToolbarButtonPartsFor(const ToolbarHostItem& item, int iconWidth, int dpi);

// Places every item in a client area of `width` × `height` at `dpi`;
// `buttonPadding` is at 96 dpi. Items that do not fit stay empty while later,
// narrower ones are still tried. True when an item did not fit.
bool LayoutToolbarItems(std::vector<ToolbarHostItem>& items, int width, int height, int dpi, int buttonPadding,
                        const ToolbarMeasures& measures);

}  // namespace ui
