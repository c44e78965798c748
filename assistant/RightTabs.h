// The tabs over the right-hand area: which tabs the strip shows for the
// view's state, their captions and commands, how they are fitted into a
// narrow strip, the Ctrl+digit shortcuts and the agent status text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace righttabs {

// The tabs, numbered as the Ctrl+digit shortcuts count them.
enum Tab : std::int32_t {
  kImage = 0,
  kWrite = 1,
  kRewrite = 2,
  kAgent = 3,
  kScript = 4,
  kChat = 5,
  kThesaurus = 6,
  kEditor = 7,  // the open editor; its caption comes from the editor kind
};

}  // namespace righttabs

namespace assistant {

// Right-pane modes of the main view.
enum RightMode : int {
  kModeEditing = 0,  // the right editing pane, in its write or rewrite layout
  kModePromptScript = 1,
  kModePromptLibrary = 2,
  kModeSystemPrompt = 3,
  kModeDocSystemPrompt = 4,
  kModeSummarizerPrompt = 5,
  kModeStepText = 6,
  kModeAgent = 7,
  kModeScript = 8,
  kModePicture = 9,
  kModeChat = 10,
  kModeMerge = 11,
  kModeThesaurus = 12,
};

// The tab's caption; tab 7 takes it from the editor kind (1 to 7).
std::u16string RightPaneTabName(righttabs::Tab tab, int editorKind = 0);

// What the main view tells the strip.
struct RightPaneTabState {
  bool pictureMode = false;  // the selected block is a picture block
  righttabs::Tab activeTab = righttabs::kWrite;
  int editorKind = 0;  // used with tab 7
  bool agentRunning = false;
  bool operator==(const RightPaneTabState&) const = default;
};

// The state for right-pane mode `mode`; `rewriteLayout` is the editing
// pane's layout (View/RightPaneLayout 1).
RightPaneTabState RightPaneTabStateForMode(int mode, bool rewriteLayout, bool pictureMode, bool agentRunning);

struct RightPaneTab {
  righttabs::Tab tab = righttabs::kWrite;
  bool enabled = true;
  bool closable = false;
  bool busy = false;
  bool separatorAfter = false;
  bool operator==(const RightPaneTab&) const = default;
};

std::vector<RightPaneTab> BuildRightPaneTabs(const RightPaneTabState& state);

// The tab to switch to for Ctrl+`digit` (1 to 6), or none: the tab must be
// listed and enabled.
std::optional<righttabs::Tab> ShortcutTab(const RightPaneTabState& state, int digit);

// One laid-out tab; x from the strip's 8 px inset.
struct RightPaneTabSlot {
  int index = 0;  // into the tab list
  int left = 0;
  int right = 0;
  bool labelShown = true;
  bool visible = true;
  bool operator==(const RightPaneTabSlot&) const = default;
};

// Pixel sizes of the fitting, already scaled to the screen.
struct TabMetrics {
  int padding = 14;      // each side of the caption
  int icon = 18 + 8;     // icon and its gap, not for tab 7
  int close = 16 + 6;    // close box and its gap
  int iconOnly = 44;     // a tab without its caption
  int separatorGap = 13;
};
TabMetrics ScaledTabMetrics(int dpi);

// Full width of a tab with its caption `captionWidth` pixels wide.
int FullTabWidth(const RightPaneTab& tab, int captionWidth, const TabMetrics& metrics);

// Fits the tabs into `available` pixels, trying in turn: every tab with its
// caption; only the active tab with its caption; every tab icon-only; then
// hiding tabs from the end of the list, never the active one.
// `captionWidth` measures a tab's caption.
std::vector<RightPaneTabSlot> LayoutRightPaneTabs(const std::vector<RightPaneTab>& tabs,
                                                  righttabs::Tab activeTab, int available,
                                                  const TabMetrics& metrics,
                                                  const std::function<int(const RightPaneTab&)>& captionWidth);

// "Agent running: block 3 of 10", "Agent running: step 2, Rewrite" or
// "Agent running".
std::u16string FormatAgentStatusText(int blockIndex, int blockCount, int stepIndex, std::u16string_view stepName);

}  // namespace assistant
