// The right-pane tab list, its fitting and the agent status text.
#include "assistant/RightTabs.h"

#include "platform/Numbers.h"

namespace assistant {
namespace {

using righttabs::Tab;

// Widens the digits char by char, which is right because a plain decimal number is ASCII.
std::u16string Decimal(int value) {
  const std::string digits = platform::FormatInt(value);
  return std::u16string(digits.begin(), digits.end());
}

// Adding 48, half of 96, before the truncating division rounds non-negative sizes to nearest: 13
// at 144 dpi is (1872 + 48) / 96 = 20, where plain division would give 19.
int Scale(int value96, int dpi) { return (value96 * dpi + 48) / 96; }

}  // namespace

// The editor kind matters only when the first switch finds no fixed caption, as for tab 7. Kind 0
// and kinds above 7 then give an empty caption.
std::u16string RightPaneTabName(Tab tab, int editorKind) {
  switch (tab) {
    case righttabs::kImage: return u"Image";
    case righttabs::kWrite: return u"Write";
    case righttabs::kRewrite: return u"AI Rewrite";
    case righttabs::kAgent: return u"Agent";
    case righttabs::kScript: return u"Script";
    case righttabs::kChat: return u"Chat";
    case righttabs::kThesaurus: return u"Thesaurus";
    default: break;
  }
  switch (editorKind) {
    case 1: return u"Prompt Script";
    case 2: return u"Prompt Library";
    case 3: return u"System Prompt";
    case 4: return u"Doc System Prompt";
    case 5: return u"Summarizer Prompt";
    case 6: return u"Step Text";
    case 7: return u"Merge";
    default: return {};
  }
}

// A mode that matches no case keeps the default active tab, Write, and editor kind 0. The picture
// flag is copied as given and does not depend on the mode.
RightPaneTabState RightPaneTabStateForMode(int mode, bool rewriteLayout, bool pictureMode, bool agentRunning) {
  RightPaneTabState state;
  state.pictureMode = pictureMode;
  state.agentRunning = agentRunning;
  switch (mode) {
    case kModeEditing: state.activeTab = rewriteLayout ? righttabs::kRewrite : righttabs::kWrite; break;
    case kModeAgent: state.activeTab = righttabs::kAgent; break;
    case kModeScript: state.activeTab = righttabs::kScript; break;
    case kModePicture: state.activeTab = righttabs::kImage; break;
    case kModeChat: state.activeTab = righttabs::kChat; break;
    case kModeThesaurus: state.activeTab = righttabs::kThesaurus; break;
    case kModeMerge:
      state.activeTab = righttabs::kEditor;
      state.editorKind = 7;
      break;
    default:
      // The mode doubles as the editor kind here, so modes 1 to 6 must keep the numbers that
      // RightPaneTabName uses for its captions. Merge is set apart above because its mode is 11
      // but its kind is 7.
      if (mode >= kModePromptScript && mode <= kModeStepText) {
        state.activeTab = righttabs::kEditor;
        state.editorKind = mode;
      }
      break;
  }
  return state;
}

// A tab's place in the list is not its number: without the Image tab, Write (1) sits at index 0.
// Callers therefore have to compare the `tab` field, as ShortcutTab and LayoutRightPaneTabs do. In
// picture mode the text tabs stay listed but disabled.
std::vector<RightPaneTab> BuildRightPaneTabs(const RightPaneTabState& state) {
  std::vector<RightPaneTab> tabs;
  const bool text = !state.pictureMode;
  if (state.pictureMode) tabs.push_back({righttabs::kImage, true, false, false, true});
  tabs.push_back({righttabs::kWrite, text});
  tabs.push_back({righttabs::kRewrite, text});
  tabs.push_back({righttabs::kAgent, true, false, state.agentRunning});
  tabs.push_back({righttabs::kScript, true});
  tabs.push_back({righttabs::kChat, true});
  tabs.push_back({righttabs::kThesaurus, text});
  // The editor tab is listed only while it is the active one, and it is the one tab with a close
  // box.
  if (state.activeTab == righttabs::kEditor && state.editorKind != 0)
    tabs.push_back({righttabs::kEditor, true, true});
  return tabs;
}

std::optional<Tab> ShortcutTab(const RightPaneTabState& state, int digit) {
  // Leaves out 0 (Image) and 7 (the editor), which are valid tab numbers but have no shortcut.
  if (digit < 1 || digit > 6) return std::nullopt;
  for (const RightPaneTab& tab : BuildRightPaneTabs(state)) {
    if (tab.tab == digit) return tab.enabled ? std::optional<Tab>(tab.tab) : std::nullopt;
  }
  return std::nullopt;
}

TabMetrics ScaledTabMetrics(int dpi) {
  TabMetrics m;
  m.padding = Scale(14, dpi);
  // Icon and gap are rounded separately and then added: at 120 dpi 23 + 10 = 33.
  m.icon = Scale(18, dpi) + Scale(8, dpi);
  m.close = Scale(16, dpi) + Scale(6, dpi);
  m.iconOnly = Scale(44, dpi);
  m.separatorGap = Scale(13, dpi);
  return m;
}

// At 96 dpi a 40 px caption makes Write 40 + 28 + 26 = 94 px wide, and the closable editor tab,
// which has no icon, 40 + 28 + 22 = 90 px.
int FullTabWidth(const RightPaneTab& tab, int captionWidth, const TabMetrics& metrics) {
  int width = captionWidth + 2 * metrics.padding;
  if (tab.tab != righttabs::kEditor) width += metrics.icon;
  if (tab.closable) width += metrics.close;
  return width;
}

std::vector<RightPaneTabSlot> LayoutRightPaneTabs(const std::vector<RightPaneTab>& tabs, Tab activeTab,
                                                  int available, const TabMetrics& metrics,
                                                  const std::function<int(const RightPaneTab&)>& captionWidth) {
  // Stays -1 when the active tab is not in the list; then the second attempt shows no caption at
  // all and the hiding loop spares no tab.
  int active = -1;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].tab == activeTab) active = static_cast<int>(i);

  // Captions are measured once here, since their widths are the same in every attempt below.
  std::vector<int> full(tabs.size());
  for (size_t i = 0; i < tabs.size(); ++i) full[i] = FullTabWidth(tabs[i], captionWidth(tabs[i]), metrics);

  std::vector<RightPaneTabSlot> slots(tabs.size());
  // Places the visible tabs from x = 0; returns the right end.
  const auto place = [&] {
    int x = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
      RightPaneTabSlot& slot = slots[i];
      slot.index = static_cast<int>(i);
      if (!slot.visible) {
        // A hidden tab keeps its slot, so slots and tabs stay parallel, but it gets zero width and
        // adds no separator gap.
        slot.left = slot.right = x;
        continue;
      }
      slot.left = x;
      slot.right = x + (slot.labelShown ? full[i] : metrics.iconOnly);
      x = slot.right;
      // The gap lies outside the slot, between its right edge and the next tab, yet it counts
      // towards the returned width.
      if (tabs[i].separatorAfter) x += metrics.separatorGap;
    }
    return x;
  };
  // Resets every slot before placing, so nothing from a failed attempt carries over into the next
  // one.
  const auto arrange = [&](auto labelShown) {
    for (size_t i = 0; i < slots.size(); ++i) {
      slots[i].visible = true;
      slots[i].labelShown = labelShown(static_cast<int>(i));
    }
    return place() <= available;
  };
  if (arrange([](int) { return true; })) return slots;
  if (arrange([active](int i) { return i == active; })) return slots;
  if (arrange([](int) { return false; })) return slots;
  // All slots are icon-only here, left so by the failed third attempt. Six tabs of 44 px need 264;
  // with 200 available and Write active, hiding Thesaurus gives 220 and hiding Chat 176, which
  // fits.
  for (int i = static_cast<int>(slots.size()) - 1; i >= 0; --i) {
    if (i == active) continue;
    slots[static_cast<size_t>(i)].visible = false;
    // Placing again after each hidden tab keeps the positions valid when the loop stops. If the
    // active tab alone is still too wide, it stays visible and runs past `available`.
    if (place() <= available) break;
  }
  return slots;
}

// Block progress wins over the step name. The block index is printed as it comes, so it counts
// from 1 with 0 meaning none, while the step index counts from 0 and is raised by one.
std::u16string FormatAgentStatusText(int blockIndex, int blockCount, int stepIndex, std::u16string_view stepName) {
  if (blockIndex != 0 && blockCount != 0)
    return u"Agent running: block " + Decimal(blockIndex) + u" of " + Decimal(blockCount);
  if (!stepName.empty()) return u"Agent running: step " + Decimal(stepIndex + 1) + u", " + std::u16string(stepName);
  return u"Agent running";
}

}  // namespace assistant
