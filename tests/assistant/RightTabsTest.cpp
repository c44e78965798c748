// The right-pane tab list for each state, its fitting into a narrow strip,
// the Ctrl+digit rule and the agent status text.
#include "assistant/RightTabs.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

using righttabs::Tab;

// The cases turn a RightPaneTabState, default or derived from a mode, into a tab list, and pass
// that list on to the layout. TabsOf keeps just the tab ids, so the order is compared in one check
// and the flags apart from it. The layout returns its slots in the order of the list, so slots[i]
// describes tabs[i] even when the tab is hidden. The shortcut rule starts from the same state,
// while the agent status text depends on its arguments alone.
std::vector<Tab> TabsOf(const std::vector<RightPaneTab>& tabs) {
  std::vector<Tab> out;
  for (const RightPaneTab& tab : tabs) out.push_back(tab.tab);
  return out;
}

TEST(RightTabsTest, TabListFollowsTheState) {
  const std::vector<RightPaneTab> plain = BuildRightPaneTabs({});
  EXPECT_EQ(TabsOf(plain), (std::vector<Tab>{righttabs::kWrite, righttabs::kRewrite, righttabs::kAgent,
                                             righttabs::kScript, righttabs::kChat, righttabs::kThesaurus}));
  for (const RightPaneTab& tab : plain) EXPECT_TRUE(tab.enabled);

  RightPaneTabState picture;
  picture.pictureMode = true;
  picture.agentRunning = true;
  const std::vector<RightPaneTab> tabs = BuildRightPaneTabs(picture);
  // The Image tab is put in front, so the other tabs sit one place later than in the plain list. A
  // wrong count stops the test before the indexes below are used.
  ASSERT_EQ(tabs.size(), 7u);
  EXPECT_EQ(tabs[0], (RightPaneTab{righttabs::kImage, true, false, false, true}));
  EXPECT_FALSE(tabs[1].enabled);  // Write
  EXPECT_FALSE(tabs[2].enabled);  // AI Rewrite
  EXPECT_TRUE(tabs[3].busy);      // Agent
  EXPECT_FALSE(tabs[6].enabled);  // Thesaurus

  const RightPaneTabState merge = RightPaneTabStateForMode(kModeMerge, false, false, false);
  EXPECT_EQ(merge.activeTab, righttabs::kEditor);
  const std::vector<RightPaneTab> withMerge = BuildRightPaneTabs(merge);
  // The editor tab comes last and is the only one whose name depends on the state: the editor kind
  // chooses it, and an unknown kind such as 9 gives an empty name.
  EXPECT_EQ(withMerge.back(), (RightPaneTab{righttabs::kEditor, true, true}));
  EXPECT_EQ(RightPaneTabName(withMerge.back().tab, merge.editorKind), u"Merge");
  EXPECT_EQ(RightPaneTabName(righttabs::kEditor, kModePromptLibrary), u"Prompt Library");
  EXPECT_EQ(RightPaneTabName(righttabs::kEditor, 9), u"");
}

TEST(RightTabsTest, ActiveTabOfEachMode) {
  const struct {
    int mode;
    // Matters in editing mode alone, where it picks AI Rewrite over Write. The merge row sets it
    // too and still gets the editor tab.
    bool rewrite;
    Tab tab;
    int editorKind;
  } cases[] = {
      {kModeEditing, false, righttabs::kWrite, 0},    {kModeEditing, true, righttabs::kRewrite, 0},
      {kModeSystemPrompt, false, righttabs::kEditor, 3}, {kModeAgent, false, righttabs::kAgent, 0},
      {kModeScript, false, righttabs::kScript, 0},    {kModePicture, false, righttabs::kImage, 0},
      {kModeChat, false, righttabs::kChat, 0},        {kModeMerge, true, righttabs::kEditor, 7},
      {kModeThesaurus, false, righttabs::kThesaurus, 0},
  };
  for (const auto& c : cases) {
    const RightPaneTabState state = RightPaneTabStateForMode(c.mode, c.rewrite, false, false);
    EXPECT_EQ(state.activeTab, c.tab) << c.mode;
    EXPECT_EQ(state.editorKind, c.editorKind) << c.mode;
  }
}

// Digits count from one over the tabs without Image. A picture block puts Image in front of the
// list, yet digit 5 still means Chat, so the digit can't be used as an index into that list.
TEST(RightTabsTest, CtrlDigitNeedsAnEnabledListedTab) {
  RightPaneTabState state;
  EXPECT_EQ(ShortcutTab(state, 1), righttabs::kWrite);
  EXPECT_EQ(ShortcutTab(state, 6), righttabs::kThesaurus);
  EXPECT_EQ(ShortcutTab(state, 0), std::nullopt);  // Image is never a shortcut
  EXPECT_EQ(ShortcutTab(state, 7), std::nullopt);
  state.pictureMode = true;
  EXPECT_EQ(ShortcutTab(state, 1), std::nullopt);  // Write is disabled on a picture block
  EXPECT_EQ(ShortcutTab(state, 2), std::nullopt);
  EXPECT_EQ(ShortcutTab(state, 5), righttabs::kChat);
}

// Each step uses the exact width at which it just fits: 6 x 94 = 564 for all labels, 94 + 5 x 44 =
// 314 for one label, 6 x 44 = 264 for icons alone.
TEST(RightTabsTest, NarrowStripsLoseLabelsThenTabsButNeverTheActiveOne) {
  const TabMetrics metrics;  // 96 dpi
  const std::vector<RightPaneTab> tabs = BuildRightPaneTabs({});  // six tabs, Write active
  const auto caption = [](const RightPaneTab&) { return 40; };
  const int full = FullTabWidth(tabs[0], 40, metrics);  // 40 + 28 + 26
  ASSERT_EQ(full, 94);

  auto slots = LayoutRightPaneTabs(tabs, righttabs::kWrite, 6 * full, metrics, caption);
  for (const RightPaneTabSlot& slot : slots) EXPECT_TRUE(slot.labelShown && slot.visible);
  EXPECT_EQ(slots[5].right, 6 * full);

  // Step 2: only the active tab keeps its label.
  slots = LayoutRightPaneTabs(tabs, righttabs::kRewrite, full + 5 * 44, metrics, caption);
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].labelShown, i == 1) << i;
  EXPECT_EQ(slots[1].left, 44);
  EXPECT_EQ(slots[1].right, 44 + full);

  // Step 3: every tab icon-only.
  slots = LayoutRightPaneTabs(tabs, righttabs::kRewrite, 6 * 44, metrics, caption);
  for (const RightPaneTabSlot& slot : slots) EXPECT_TRUE(!slot.labelShown && slot.visible);

  // Step 4: tabs go from the end; the active last tab stays.
  slots = LayoutRightPaneTabs(tabs, righttabs::kThesaurus, 3 * 44, metrics, caption);
  const bool visible[] = {true, true, false, false, false, true};
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].visible, visible[i]) << i;
  EXPECT_EQ(slots[5].left, 88);

  // A separator after the Image tab takes its gap; a closable editor tab
  // has no icon but a close box.
  RightPaneTabState state = RightPaneTabStateForMode(kModeMerge, false, true, false);
  const std::vector<RightPaneTab> merge = BuildRightPaneTabs(state);
  // The strip is far wider than needed, so every tab has its full width: 40 + 28 + 22 = 90 for the
  // editor tab.
  slots = LayoutRightPaneTabs(merge, righttabs::kEditor, 10000, metrics, caption);
  EXPECT_EQ(slots[1].left, slots[0].right + 13);
  EXPECT_EQ(slots.back().right - slots.back().left, 40 + 28 + 22);
}

// A block number above zero wins, whatever the step. With block 0 the step is shown with its name,
// counted from one, so index 1 reads as step 2. With neither a block nor a step name, the bare
// text remains.
TEST(RightTabsTest, AgentStatusText) {
  EXPECT_EQ(FormatAgentStatusText(3, 10, 0, u"Rewrite"), u"Agent running: block 3 of 10");
  EXPECT_EQ(FormatAgentStatusText(0, 10, 1, u"Rewrite"), u"Agent running: step 2, Rewrite");
  EXPECT_EQ(FormatAgentStatusText(0, 0, 1, u""), u"Agent running");
  EXPECT_EQ(FormatAgentStatusText(3, 12, 0, u"AI Loop (Text)"), u"Agent running: block 3 of 12");
  EXPECT_EQ(FormatAgentStatusText(0, 12, 1, u"Collapse"), u"Agent running: step 2, Collapse");
}

}  // namespace
}  // namespace assistant
