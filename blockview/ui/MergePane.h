// The "Interactive Merge" pane: the merge segments of a block's edit version
// against another version or a proposed text as cells whose changes a click
// accepts or keeps, a preview of the merged result, and buttons that write
// the result into the edit version or a new version.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blockview/MergePaneLayout.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
class wxMouseEvent;
class wxScrollWinEvent;
class wxSizeEvent;

namespace platform {
class ISettingsStore;
}
namespace ui {
class ButtonRendererWnd;
}

namespace blockview::ui {

// The texts the pane paints and what lies behind them: a change's old text
// on its red box and new text on its green one, unchanged text on the bands
// of the rows (and between them, on the pane), the result's heading and
// counter, and the merged text; each reads at ::ui::kBodyTextContrast.
struct MergePaneTextColours {
  ::ui::TextColors oldText, newText, kept, heading, result;
};
MergePaneTextColours MakeMergePaneTextColours(const ::ui::ThemePalette& palette);

// Window and control ids of the pane and its button strips.
constexpr int kMergePaneId = 1009;
constexpr int kMergeTopStripId = 9101;
constexpr int kMergeBottomStripId = 9102;
constexpr int kMergeSelectorStripId = 9103;

// Button ids, one table for all three strips.
enum MergeButton : int {
  kMergeTitle = 1,
  kMergeAcceptAll = 2,
  kMergeKeepAll = 3,
  kMergeCopyToEdit = 4,
  kMergeAddVersion = 5,
  kMergeCancel = 6,
  kMergeEditLabel = 7,
  kMergePrevious = 8,
  kMergeCounter = 9,
  kMergeNext = 10,
  kMergeOtherLabel = 11,
};

// UI thread only. The main view owns one instance and shows it in right-pane
// mode 11; it sets the document, the settings store and the close callback.
class CMergePane : public platform::ui::CairoWindow {
 public:
  CMergePane(wxWindow* parent, wxWindowID id = kMergePaneId, platform::ISettingsStore* settings = nullptr,
             const ::ui::TextMeasurer& measurer = ::ui::DefaultTextMeasurer());

  void SetDocument(CBrindlecastDoc* doc) { doc_ = doc; }
  void SetCloseCallback(std::function<void()> callback) { onClose_ = std::move(callback); }

  // A text merge: the block's edit version text against a proposed text.
  // A non-empty `incompleteNote` marks the proposal as the start of a reply
  // that stopped early: the pane shows the note over the merged result and
  // asks before a commit takes any of its changes.
  void BeginTextMerge(uint32_t blockId, const std::u16string& baseText, const std::u16string& proposedText,
                      std::u16string incompleteNote = {});
  // Asked before accepted changes of an incomplete proposal replace the edit
  // version's text (false) or become a new version (true); the commit goes
  // ahead only on true.
  void SetIncompleteCommitCheck(std::function<bool(bool addAsNewVersion)> check) {
    incompleteCheck_ = std::move(check);
  }
  // A version merge of the block's edit version against `otherIndex`; does
  // nothing when the block, its edit index or `otherIndex` is not valid or
  // the two are the same version.
  void StartVersionMerge(uint32_t blockId, int32_t otherIndex);
  // Sets every change's accepted flag; repaints when something changed.
  void SetAllAccepted(bool value);
  // Writes the merged text into the edit version, or as a new version of
  // the block (one undo step), then calls the close callback. Nothing
  // happens, and the pane stays, when the incomplete-proposal check says no.
  void CommitMerge(bool addAsNewVersion);
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Toggles change `index` as a click on it does; false when it is none.
  bool ToggleChange(int index);
  // The change under a client point, -1 none.
  int HitTestChange(wxPoint client) const;
  // The version after the other version in `direction` (+1 or -1) that is
  // not the edit version; -1 when there is none.
  int32_t NextOtherVersion(int direction) const;

  uint32_t BlockId() const { return blockId_; }
  const std::u16string& IncompleteNote() const { return incompleteNote_; }
  const std::vector<blockview::MergeSegment>& Segments() const { return segments_; }
  const std::u16string& MergedText() const { return mergedText_; }
  const blockview::MergeLayout& Layout() const { return layout_; }
  const ::ui::Rect& VersionsArea() const { return versionsArea_; }
  const ::ui::Rect& ResultArea() const { return resultArea_; }
  bool SelectorMode() const { return selectorMode_; }
  int32_t OtherVersionIndex() const { return otherIndex_; }
  int FontSize() const { return fontSize_; }
  int ScrollPosition() const { return scroll_; }
  int ContentHeight() const { return layout_.contentHeight; }
  int HoverIndex() const { return hover_; }
  bool IsLayoutDirty() const { return layoutDirty_; }
  ::ui::ButtonRendererWnd* TopStrip() const { return topStrip_; }
  ::ui::ButtonRendererWnd* BottomStrip() const { return bottomStrip_; }
  ::ui::ButtonRendererWnd* SelectorStrip() const { return selectorStrip_; }
  // Lays the cells out now when the layout is dirty (painting does it too).
  void EnsureLayout();

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void CreateButtons();
  void UpdateButtons();
  void UpdateVersionSelector();
  void ShowAcceptButtons(bool shown);
  void RebuildTextFonts();
  void LayoutControls();
  void LayoutSegments();
  void UpdateScrollBar();
  void RebuildMergedText();
  void ResetView();
  void Repaint();
  void OnTopClick(int id);
  void OnBottomClick(int id);
  void OnSelectorClick(int id);
  bool MayCommit(bool addAsNewVersion) const;
  void SetIncompleteNote(std::u16string note);
  int IncompleteNoteHeight() const;
  void Close();

  void PaintVersions(cairo_t* cr);
  void PaintChange(cairo_t* cr, size_t index, int dx, int dy);
  void PaintBoxText(cairo_t* cr, const ::ui::Rect& box, std::u16string_view text,
                    const std::vector<std::u16string>& lines, bool struck,
                    ::ui::ColorRef color);
  void PaintResult(cairo_t* cr);

  void OnSize(wxSizeEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnScroll(wxScrollWinEvent& event);

  const ::ui::TextMeasurer& measurer_;
  platform::ISettingsStore* settings_ = nullptr;
  CBrindlecastDoc* doc_ = nullptr;
  std::function<void()> onClose_;
  std::function<bool(bool)> incompleteCheck_;
  uint32_t blockId_ = 0;
  std::u16string incompleteNote_;
  std::vector<blockview::MergeSegment> segments_;
  blockview::MergeLayout layout_;
  std::u16string mergedText_;
  int scroll_ = 0;
  int wheelRemainder_ = 0;
  int hover_ = -1;
  bool layoutDirty_ = true;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
  ::ui::ButtonRendererWnd* topStrip_ = nullptr;
  ::ui::ButtonRendererWnd* bottomStrip_ = nullptr;
  ::ui::ButtonRendererWnd* selectorStrip_ = nullptr;
  bool selectorMode_ = false;
  int32_t otherIndex_ = -1;
  int fontSize_ = 12;
  ::ui::FontSpec textFont_;
  ::ui::FontSpec previewFont_;
  ::ui::FontSpec smallFont_;
  ::ui::FontSpec labelFont_;
  ::ui::Rect versionsArea_;
  ::ui::Rect resultArea_;
};

}  // namespace blockview::ui
