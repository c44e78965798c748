// Toolbar items, their visibility and their placement.
#include "ui/ToolbarLayout.h"

#include <algorithm>

#include "ui/DpiScale.h"

namespace ui {
namespace {

std::u16string Trim(std::u16string text) {
  auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; };
  size_t begin = 0;
  while (begin < text.size() && isSpace(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string WithoutCarriageReturns(std::u16string text) {
  std::erase(text, u'\r');
  return text;
}

// The spec's own texts win, and the command's string fills just the ones left empty. From "Open a
// file", a line feed and "Open", the title becomes "Open" and the text "Open a file"; a string
// without a line feed serves as both. Command 0 or an empty lookup function skips the query.
void FillTooltip(ToolbarHostItem& item, const CommandStringLookup& commandString) {
  const bool group = item.spec.kind == kToolbarGroupToggle;
  std::u16string title = group ? item.spec.groupTooltip : item.spec.button.tooltip;
  std::u16string text = group ? item.spec.groupDescription : item.spec.button.description;
  const std::int32_t command = item.CommandId();
  if ((title.empty() || text.empty()) && command != 0 && commandString) {
    const std::u16string resource = commandString(command);
    if (!resource.empty()) {
      const size_t feed = resource.find(u'\n');
      const std::u16string tip = feed == std::u16string::npos ? resource : resource.substr(feed + 1);
      const std::u16string prompt = feed == std::u16string::npos ? resource : resource.substr(0, feed);
      if (title.empty()) title = tip;
      if (text.empty()) text = prompt;
    }
  }
  // A push button still without a title takes its label; a group toggle may end up with an empty
  // title.
  if (!group && title.empty()) title = item.spec.button.label;
  title = WithoutCarriageReturns(std::move(title));
  // Title and text are shown joined by a line feed, so the title itself has to stay on one line.
  std::replace(title.begin(), title.end(), u'\n', u' ');
  item.tooltipTitle = Trim(std::move(title));
  item.tooltipText = Trim(WithoutCarriageReturns(std::move(text)));
}

bool HiddenBySpec(const ToolbarHostItem& item) {
  switch (item.spec.kind) {
    case kToolbarPushButton: return !item.spec.button.visible;
    case kToolbarGroupToggle: return !item.spec.groupVisible;
    case kToolbarTextLabel: return !item.spec.textVisible;
    default: return false;
  }
}

}  // namespace

// Group toggles keep their own set of fields in the spec. This and the four accessors below pick
// between that set and `button`, which separators and labels read too.
std::int32_t ToolbarHostItem::CommandId() const {
  return spec.kind == kToolbarGroupToggle ? spec.groupCommandId : spec.button.commandId;
}
const std::u16string& ToolbarHostItem::IconName() const {
  return spec.kind == kToolbarGroupToggle ? spec.groupIconName : spec.button.iconName;
}
std::int32_t ToolbarHostItem::IconSource() const {
  return spec.kind == kToolbarGroupToggle ? spec.groupIconSource : spec.button.iconSource;
}
std::int32_t ToolbarHostItem::DisplayStyle() const {
  return spec.kind == kToolbarGroupToggle ? spec.groupDisplayStyle : spec.button.displayStyle;
}
std::int32_t ToolbarHostItem::FixedWidth() const {
  return spec.kind == kToolbarGroupToggle ? spec.groupFixedWidth : spec.button.fixedWidth;
}

std::vector<ToolbarHostItem> MakeToolbarItems(const std::vector<ToolbarButtonSpec>& specs,
                                              const CommandStringLookup& commandString) {
  std::vector<ToolbarHostItem> items;
  items.reserve(specs.size());
  for (const ToolbarButtonSpec& spec : specs) {
    ToolbarHostItem item;
    item.spec = spec;
    if (spec.kind == kToolbarPushButton) {
      item.enabled = spec.button.enabled;
      item.checked = spec.button.checked;
    } else if (spec.kind == kToolbarGroupToggle) {
      item.enabled = spec.groupEnabled;
      item.expanded = spec.initiallyExpanded;
    }
    if (item.IsClickable()) FillTooltip(item, commandString);
    items.push_back(std::move(item));
  }
  return items;
}

// `index` must be below items.size(). A collapsed group hides its members even while the group
// itself is hidden, and a member that is a group toggle hides like the rest.
bool IsToolbarItemHidden(const std::vector<ToolbarHostItem>& items, size_t index) {
  for (size_t g = 0; g < items.size(); ++g) {
    const ToolbarHostItem& group = items[g];
    if (group.spec.kind != kToolbarGroupToggle || group.expanded) continue;
    if (group.spec.memberCommandIds.empty()) {
      // Without ids the members are the `memberCount` items right after the group: at position 2
      // with a count of 3 it hides items 3, 4 and 5. A negative count hides nothing.
      if (index > g && index <= g + static_cast<size_t>(std::max(0, group.spec.memberCount))) return true;
    } else if (index != g && std::find(group.spec.memberCommandIds.begin(), group.spec.memberCommandIds.end(),
                                       items[index].CommandId()) != group.spec.memberCommandIds.end()) {
      // Ids match anywhere in the row, before or after the group. The group's own position is left
      // out, so listing its own command does not hide it.
      return true;
    }
  }
  return HiddenBySpec(items[index]);
}

// At 96 dpi a height of 36 gives 34 - 8 = 26; a height of 20 would give 10 and is raised to 16.
int ToolbarItemHeight(int height, int dpi) {
  const int m16 = ScaleAtDpi(16, dpi);
  return std::max(m16, std::max(m16, height - ScaleAtDpi(2, dpi)) - 2 * ScaleAtDpi(4, dpi));
}

// An item 26 high at 96 dpi gives 20. The floor of 12 is in device pixels and does not grow with
// the dpi, unlike the one for painting.
int ToolbarLayoutIconHeight(int itemHeight, int dpi) {
  const int s = itemHeight - ScaleAtDpi(6, dpi);
  return s < 13 ? 12 : s;
}

int ToolbarPaintIconHeight(int itemHeight, int dpi) {
  return std::max(ScaleAtDpi(12, dpi), itemHeight - 2 * ScaleAtDpi(4, dpi));
}

namespace {

// The width of a group toggle's arrow part, at 96 dpi.
constexpr int kGroupArrowWidth = 14;

bool HasMenuArrow(const ToolbarHostItem& item) {
  return item.spec.kind == kToolbarPushButton && item.spec.button.menuArrow;
}

}  // namespace

ToolbarButtonParts ToolbarButtonPartsFor(const ToolbarHostItem& item, int iconWidth, int dpi) {
  auto M = [dpi](int v) { return ScaleAtDpi(v, dpi); };
  const Rect& r = item.rect;
  ToolbarButtonParts parts;
  const bool group = item.spec.kind == kToolbarGroupToggle;
  parts.contentRight = group ? std::max(r.left, r.right - M(2) - M(kGroupArrowWidth)) : r.right;
  if (!group && item.DisplayStyle() == 2 && !item.spec.button.label.empty()) {
    // With the left edge at 100, 96 dpi and an icon 18 wide, the label starts at 100 + 8 + 18 + 6
    // = 132.
    const int textLeft = iconWidth > 0 ? r.left + M(8) + iconWidth + M(6) : r.left + M(8);
    parts.label = Rect{textLeft, r.top, parts.contentRight - M(8), r.bottom};
  }
  if (HasMenuArrow(item)) {
    const int c = parts.label.IsEmpty() ? (r.left + parts.contentRight) / 2 : (parts.label.left + parts.label.right) / 2;
    const int tip = r.bottom - M(4);
    parts.menuArrow = {{c - M(3), tip - M(3)}, {c + M(3), tip - M(3)}, {c, tip}};
  }
  return parts;
}

// `x` is the left edge of the next item. Each rectangle is cleared before the item is tried, so
// one that is hidden or does not fit keeps no place from an earlier layout.
bool LayoutToolbarItems(std::vector<ToolbarHostItem>& items, int width, int height, int dpi, int buttonPadding,
                        const ToolbarMeasures& measures) {
  auto M = [dpi](int v) { return ScaleAtDpi(v, dpi); };
  const int h = ToolbarItemHeight(height, dpi);
  const int top = (height - h) / 2;
  const int limit = width - M(8);
  int x = M(8);
  bool overflow = false;
  for (size_t i = 0; i < items.size(); ++i) {
    ToolbarHostItem& item = items[i];
    item.rect = Rect{};
    if (IsToolbarItemHidden(items, i)) continue;
    int itemWidth = 0;
    switch (item.spec.kind) {
      case kToolbarSeparator: {
        const int w = M(item.spec.separatorWidth);
        // A separator is placed without the check against `limit` and does not set `overflow`. It
        // advances `x` by its own width, without the gap of 2 that follows other items.
        item.rect = Rect{x, top, x + w, top + h};
        if (w >= 1) x += w;
        continue;
      }
      case kToolbarTextLabel: {
        itemWidth = std::max(M(item.spec.minimumWidth), 2 * M(6));
        if (!item.spec.text.empty() && measures.textWidth) {
          itemWidth = std::max(itemWidth, 2 * M(6) + measures.textWidth(item.spec.text));
        }
        break;
      }
      case kToolbarPushButton:
      case kToolbarGroupToggle: {
        const int iconWidth =
            item.IconName().empty() || !measures.iconWidth ? 0 : measures.iconWidth(item, ToolbarLayoutIconHeight(h, dpi));
        int w = M(28);
        if (iconWidth > 0) w = std::max(w, iconWidth + 2 * M(buttonPadding));
        if (item.DisplayStyle() == 1 && item.FixedWidth() > 0) w = std::max(w, M(item.FixedWidth()));
        if (item.spec.kind == kToolbarPushButton && item.DisplayStyle() == 2 && !item.spec.button.label.empty()) {
          const int labelWidth = measures.textWidth ? measures.textWidth(item.spec.button.label) : 0;
          // At 96 dpi with padding 8, an icon 20 wide gives 36, and a label of 40 makes that 36 +
          // 6 + 40 = 82. Without an icon the same label gives 40 + 16 = 56.
          w = iconWidth > 0 ? w + M(6) + labelWidth : std::max(M(28), labelWidth + 2 * M(buttonPadding));
        }
        if (item.spec.kind == kToolbarGroupToggle) w += M(kGroupArrowWidth);
        itemWidth = w;
        break;
      }
      default:
        continue;
    }
    if (x + itemWidth > limit) {
      // `x` stays put, so a narrower item may still take this place: with a width of 200 the limit
      // is 192, and at x = 150 an item of 50 is refused while one of 30 fits.
      overflow = true;
      continue;
    }
    item.rect = Rect{x, top, x + itemWidth, top + h};
    x += itemWidth + M(2);
  }
  return overflow;
}

ToolbarButtonSpec MakeToolbarButton(std::int32_t commandId, std::u16string iconName, std::u16string label,
                                    std::u16string tooltip, std::u16string description) {
  ToolbarButtonSpec spec;
  spec.kind = kToolbarPushButton;
  spec.button.commandId = commandId;
  // Has to read `iconName` before the next line moves it away. Without an icon the style is 2, the
  // one that draws the label.
  spec.button.displayStyle = iconName.empty() ? 2 : 0;
  spec.button.iconName = std::move(iconName);
  spec.button.iconSource = 1;
  spec.button.label = std::move(label);
  spec.button.tooltip = std::move(tooltip);
  spec.button.description = std::move(description);
  return spec;
}

ToolbarButtonSpec MakeToolbarSeparator(std::int32_t width) {
  ToolbarButtonSpec spec;
  spec.kind = kToolbarSeparator;
  spec.separatorWidth = width;
  return spec;
}

}  // namespace ui
