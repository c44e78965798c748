// The record that describes one toolbar item (push button, separator, group
// toggle or text label); the main toolbar, the right pane and the chat pane
// build lists of them for their toolbar hosts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// The push-button part of an item.
struct ToolbarButtonText {
  std::int32_t commandId = 0;   // 0 sends nothing
  std::u16string iconName;      // PNG file name in the host's icon folder; empty: no icon
  std::int32_t iconSource = 1;  // 1 a file; other values a built-in resource name
  std::u16string tooltip;       // title line of the tooltip
  std::u16string description;   // explanatory text of the tooltip
  std::u16string label;         // drawn only in display style 2
  bool visible = true;
  bool enabled = true;           // initial state; the command update sets the live one
  bool checked = false;
  std::int32_t displayStyle = 0;  // 0 icon only, 1 icon with fixed width, 2 icon and label
  std::int32_t fixedWidth = 0;    // pixels at 96 dpi, display style 1
  bool menuArrow = false;         // the command opens a menu
  bool keepIconColors = false;    // never inverted on a dark background
};

enum ToolbarItemKind : std::int32_t {
  kToolbarPushButton = 0,
  kToolbarSeparator = 1,
  kToolbarGroupToggle = 2,
  kToolbarTextLabel = 3,
};

struct ToolbarButtonSpec {
  std::int32_t kind = kToolbarPushButton;
  ToolbarButtonText button;
  std::int32_t separatorWidth = 8;  // pixels at 96 dpi
  // Group toggle: a button with an arrow part that shows or hides members.
  std::int32_t groupCommandId = 0;
  std::u16string groupIconName;
  std::int32_t groupIconSource = 1;
  std::u16string groupTooltip;
  std::u16string groupDescription;
  bool groupVisible = true;
  bool groupEnabled = true;
  std::int32_t groupDisplayStyle = 0;
  std::int32_t groupFixedWidth = 0;
  std::int32_t memberCount = 0;  // following items hidden when memberCommandIds is empty
  std::vector<std::int32_t> memberCommandIds;
  bool initiallyExpanded = true;
  // Text label.
  std::u16string text;
  bool textVisible = true;
  std::int32_t minimumWidth = 0;  // pixels at 96 dpi
};

// A kind-0 button with icon source 1; display style 2 (the label alone) when
// `iconName` is empty, else 0 (the icon alone).
ToolbarButtonSpec MakeToolbarButton(std::int32_t commandId, std::u16string iconName, std::u16string label,
                                    std::u16string tooltip = {}, std::u16string description = {});
ToolbarButtonSpec MakeToolbarSeparator(std::int32_t width);

}  // namespace ui
