// The right pane's button strips: what each holds, how the version strip
// follows the selected block, and what each button does through the
// document's operations.
#include <wx/stc/stc.h>

#include <algorithm>

#include "assistant/VersionStrip.h"
#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "model/DefaultToGeorgia.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace assistant::ui {
namespace {

using ::ui::ColorRef;
using ::ui::MakeStripButtonSpec;
using ::ui::StripButtonSpec;

constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kLightText = Rgb(245, 247, 250);

ColorRef P(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }

// A caption rather than a button to press: fill and border are 0 and the style is flat, so just
// the text shows.
StripButtonSpec Label(int id, std::u16string text, const ::ui::ThemePalette& palette) {
  return MakeStripButtonSpec(id, std::move(text), 0, P(palette, 20), 0, ::ui::kStripFlatMedium);
}

// Items "0" to "9" of a count choice, with ids from `firstId`.
std::vector<::ui::StripChoiceItem> CountItems(int firstId) {
  // The ids run on from `firstId`: with 13, the item "3" gets id 16. OnPromptOptionClick turns the
  // id back into the count by subtracting the same base.
  std::vector<::ui::StripChoiceItem> items;
  for (int i = 0; i < 10; ++i) items.push_back({std::u16string(1, static_cast<char16_t>(u'0' + i)), firstId + i});
  return items;
}

}  // namespace

::ui::ButtonRendererWnd* CRightPane::Strip(int childId) const {
  // Ids of children that are not button strips, such as the editors and splitters, give null.
  switch (childId) {
    case kVersionTabStrip: return tabs_;
    case kMarkStrip: return marks_;
    case kVersionNavStrip: return nav_;
    case kDeleteStrip: return delete_;
    case kPromptOptionStrip: return promptOptions_;
    case kPromptSourceStrip: return promptSource_;
    case kAgentStrip: return agentStrip_;
    case kActionStrip: return actions_;
    case kResultStrip: return resultStrip_;
    default: return nullptr;
  }
}

// Read from the settings at each call and not cached, so a change made elsewhere counts at once. A
// missing value means on.
bool CRightPane::AutoSelectVariation() const { return settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0; }

// Builds all strips from the palette and the theme. Existing buttons are cleared first, so it can
// run again after a theme change without doubling them. New buttons know nothing of the current
// state, so the checks, busy display, model label and prompt options are put back along the way.
void CRightPane::BuildVersionToolbar() {
  const ::ui::ThemePalette& p = palette_;
  ::ui::ButtonStripStyle style;
  ::ui::MakeButtonStripStyle(style, p, theme_);
  const auto& s = style.slots;
  for (::ui::ButtonRendererWnd* strip :
       {tabs_, marks_, nav_, delete_, promptOptions_, promptSource_, agentStrip_, actions_, resultStrip_}) {
    strip->renderer.ApplyStyle(style);
    strip->renderer.background = s[17];
    strip->ClearButtons();
  }
  // The Markdown toolbar takes the strips' look.
  toolbar_->colors = ::ui::MakePaneToolbarColors(p, P(p, 17), P(p, 16));
  // The fonts are renewed before the layout is computed again, because the space the buttons need
  // depends on them.
  toolbar_->UpdateFonts();
  toolbar_->ClearIconCaches();
  toolbar_->RecalcLayout();
  toolbar_->Refresh();

  // Fill and border both derive from one palette role, so the bronze buttons follow the theme.
  const ColorRef bronzeFill = BronzeFill(P(p, 1));
  const ColorRef bronzeBorder = BronzeBorder(P(p, 1));
  const ColorRef insetFill = InsetFill(s[17], s[0]);
  const ColorRef insetBorder = InsetBorder(s[17], s[0]);

  tabs_->SetSpacing(4, 4);
  StripButtonSpec liveTab = MakeStripButtonSpec(kButtonLiveTab, u" ", kVersionTabIdleColour, kWhite, P(p, 19),
                                                ::ui::kStripArrowTag);
  liveTab.pointedRight = true;
  tabs_->AddButton(liveTab);
  // Starts as a copy of the live tab and stays hidden until UpdateVersionStrip finds that it
  // should show.
  StripButtonSpec editTab = liveTab;
  editTab.id = kButtonEditTab;
  editTab.visible = false;
  tabs_->AddButton(editTab);
  tabs_->AddButton(MakeStripButtonSpec(kButtonCaption, u"", 0, P(p, 20), 0, ::ui::kStripTitle));

  marks_->SetSpacing(4, 4);
  StripButtonSpec swatches = MakeStripButtonSpec(kButtonMarks, u"", P(p, 18), P(p, 20), P(p, 19), ::ui::kStripColorStepper);
  // The first swatch is a grey stand for "no mark". The others take their colour from
  // ColourMarkValue, so item 52 is mark 2; OnGradeStripClick relies on this order.
  swatches.colorItems.push_back({Rgb(128, 128, 128), kFirstMarkItem});
  for (int i = 1; i < kColourMarkCount; ++i) swatches.colorItems.push_back({ColourMarkValue(i), kFirstMarkItem + i});
  marks_->AddButton(swatches);
  StripButtonSpec grade = MakeStripButtonSpec(kButtonGrade, u"0", P(p, 18), P(p, 20), P(p, 19), ::ui::kStripChoice);
  // Grade g gets id 55 + g, so grade 3 is item 58.
  for (int g = 0; g <= kMaxGrade; ++g) grade.choiceItems.push_back({std::u16string(GradeName(g)), kFirstGradeItem + g});
  marks_->AddButton(grade);
  marks_->AddButton(MakeStripButtonSpec(kButtonSetLive, u"Set Live", kLiveVersionColour, kWhite, kLiveVersionColour,
                                        ::ui::kStripPrimary));

  nav_->AddButton(MakeStripButtonSpec(kButtonPrevious, u"<", bronzeFill, kLightText, bronzeBorder, ::ui::kStripNormal));
  nav_->AddButton(Label(kButtonPosition, u"-", p));
  nav_->AddButton(MakeStripButtonSpec(kButtonNext, u">", bronzeFill, kLightText, bronzeBorder, ::ui::kStripNormal));
  nav_->AddButton(MakeStripButtonSpec(kButtonNewVersion, u"New Version", P(p, 1), kWhite, P(p, 1), ::ui::kStripNormal));
  nav_->AddButton(MakeStripButtonSpec(kButtonMergeVersions, u"Merge Versions", P(p, 1), kWhite, P(p, 1), ::ui::kStripNormal));
  StripButtonSpec sync = MakeStripButtonSpec(kButtonSyncLiveAndEdit, u"Sync Live and Edit Versions", s[15], P(p, 20), s[16],
                                             ::ui::kStripCheck);
  // The check mirrors the stored setting, which OnVersionNavClick changes.
  sync.checked = AutoSelectVariation();
  nav_->AddButton(sync);

  delete_->AddButton(MakeStripButtonSpec(kButtonDelete, u"Del", Rgb(123, 39, 46), kWhite, Rgb(174, 20, 33),
                                         ::ui::kStripPrimary));

  promptOptions_->SetSpacing(4, 4);
  promptOptions_->AddButton(Label(kButtonInclude, u"Include", p));
  StripButtonSpec previous = MakeStripButtonSpec(kButtonPreviousCount, u"", bronzeFill, kLightText, bronzeBorder, ::ui::kStripChoice);
  previous.choiceItems = CountItems(kFirstPreviousItem);
  promptOptions_->AddButton(previous);
  promptOptions_->AddButton(Label(kButtonPreviousLabel, u"prev blocks", p));
  // Copies the look of the previous-blocks choice. Both the id and the items must be replaced, or
  // a click here would change the count of previous blocks.
  StripButtonSpec next = previous;
  next.id = kButtonNextCount;
  next.choiceItems = CountItems(kFirstNextItem);
  promptOptions_->AddButton(next);
  promptOptions_->AddButton(Label(kButtonNextLabel, u"next blocks ", p));
  promptOptions_->AddButton(MakeStripButtonSpec(kButtonSystem, u"System", s[15], P(p, 20), s[16], ::ui::kStripCheck));
  // Stands in for the System check on summary blocks; UpdatePromptOptions shows one of the two.
  StripButtonSpec systemLabel = Label(kButtonSystemLabel, u"System", p);
  systemLabel.visible = false;
  promptOptions_->AddButton(systemLabel);
  promptOptions_->AddButton(
      MakeStripButtonSpec(kButtonSystemPromptEditor, u"...", insetFill, P(p, 20), insetBorder, ::ui::kStripCompact));
  promptOptions_->AddButton(MakeStripButtonSpec(kButtonDocSystem, u"Doc System", s[15], P(p, 20), s[16], ::ui::kStripCheck));
  promptOptions_->AddButton(
      MakeStripButtonSpec(kButtonDocSystemPromptEditor, u"...", insetFill, P(p, 20), insetBorder, ::ui::kStripCompact));
  promptOptions_->AddButton(MakeStripButtonSpec(kButtonSummaries, u"Summary ", s[15], P(p, 20), s[16], ::ui::kStripCheck));
  promptOptions_->AddButton(MakeStripButtonSpec(kButtonLore, u"Lore", s[15], P(p, 20), s[16], ::ui::kStripCheck));

  promptSource_->SetSpacing(0, 0);
  promptSource_->AddButton(MakeStripButtonSpec(kButtonEdit, u"Edit", s[6], s[7], s[8], ::ui::kStripNormal));
  promptSource_->AddButton(
      MakeStripButtonSpec(kButtonConfigure, u"CFG", Rgb(64, 88, 145), kWhite, Rgb(44, 62, 102), ::ui::kStripNormal));
  promptSource_->AddButton(Label(kButtonModelLabel, u"", p));
  // Must follow the adding of the label button, which it looks up by id to set the text.
  UpdateModelLabel();

  agentStrip_->SetSpacing(6, 6);
  agentStrip_->AddButton(Label(kButtonSummarizerAgent, u"Summarizer Agent", p));

  actions_->AddButton(MakeStripButtonSpec(kButtonRun, u"Run", s[0], s[1], s[2], ::ui::kStripNormal));
  StripButtonSpec busy = MakeStripButtonSpec(kButtonBusy, u"", s[0], s[1], s[2], ::ui::kStripBusy);
  busy.visible = false;
  actions_->AddButton(busy);
  // A theme change during a request would otherwise bring back the Run button and hide the
  // spinner.
  SetBusy(busy_);

  for (const auto& [id, label] : {std::pair{kButtonCopyToCurrent, u"Copy to Current Version"},
                                  std::pair{kButtonCopyToNew, u"Copy to New Version"},
                                  std::pair{kButtonInteractiveMerge, u"Interactive Merge"},
                                  std::pair{kButtonClear, u"Clear"}}) {
    resultStrip_->AddButton(MakeStripButtonSpec(id, label, P(p, 13), s[7], P(p, 13), ::ui::kStripNormal));
  }
  StripButtonSpec showChanges = MakeStripButtonSpec(kButtonShowChanges, u"Show Changes", s[15], P(p, 20), s[16],
                                                    ::ui::kStripCheck);
  // Taken from the member, so the toggle keeps its state when the strip is rebuilt.
  showChanges.checked = showChanges_;
  resultStrip_->AddButton(showChanges);

  // Fills in the checks and counts from the book, which the specs above leave at their defaults.
  UpdatePromptOptions(SelectedBlock());
  for (::ui::ButtonRendererWnd* strip :
       {tabs_, marks_, nav_, delete_, promptOptions_, promptSource_, agentStrip_, actions_, resultStrip_})
    strip->Repaint();
}

// ComputeVersionStrip makes the decisions from the block, its position and its label; this method
// copies the result into the strips. A rule about what is enabled or shown belongs there, not
// here.
void CRightPane::UpdateVersionStrip() {
  const BookBlock* block = SelectedBlock();
  // Counted from 1, with 0 for no block: the block at index 2 is at position 3.
  int position = 0;
  if (block) {
    const auto& blocks = doc_->book.blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].id == block->id) position = static_cast<int>(i) + 1;
  }
  const std::u16string label = block && blockLabelProvider ? blockLabelProvider(*block) : std::u16string();
  const VersionStripState state = ComputeVersionStrip(block, position, label, palette_.PanelBack);

  nav_->EnableButton(kButtonPrevious, state.previousEnabled);
  nav_->EnableButton(kButtonNext, state.nextEnabled);
  nav_->EnableButton(kButtonNewVersion, state.newVersionEnabled);
  nav_->EnableButton(kButtonMergeVersions, state.mergeEnabled);
  nav_->renderer.SetButtonText(kButtonPosition, state.navigationLabel);
  // Without a block, the New Version button keeps the text and colours it had; its enabled state
  // is set above in either case.
  if (state.hasBlock) {
    nav_->renderer.SetButtonText(kButtonNewVersion, state.newVersionLabel);
    nav_->SetButtonColors(kButtonNewVersion, Rgb(255, 255, 255), state.newVersionColour, state.newVersionColour);
  }
  // The setting can also change outside this strip, so the check is read again at each update.
  if (::ui::StripButton* sync = nav_->renderer.Find(kButtonSyncLiveAndEdit)) sync->spec.checked = AutoSelectVariation();
  marks_->EnableButton(kButtonSetLive, state.setLiveEnabled);
  delete_->EnableButton(kButtonDelete, state.deleteEnabled);

  // The fields are written straight into the button, and the repaint at the end of the method
  // makes them visible.
  const auto showTab = [this](int id, const VersionTab& tab) {
    ::ui::StripButton* button = tabs_->renderer.Find(id);
    if (!button) return;
    button->spec.visible = tab.visible;
    button->spec.label = tab.label;
    button->spec.shortLabel = tab.shortLabel;
    button->spec.fill = tab.fill;
    tabs_->SetButtonMarks(id, tab.pointedLeft, tab.pointedRight);
  };
  showTab(kButtonLiveTab, state.liveTab);
  showTab(kButtonEditTab, state.editTab);
  if (::ui::StripButton* caption = tabs_->renderer.Find(kButtonCaption)) {
    caption->spec.label = state.caption;
    // The position is kept apart from the caption's label, as a suffix with its own text.
    caption->spec.suffix = state.positionCaption;
  }
  // The caption in the body font of the book's print style.
  if (doc_) tabs_->renderer.SetLabelFont(platform::Utf16ToUtf8(model::DefaultToGeorgia(doc_->book.printStyle.bodyFont)), 16, 700);

  // The copy buttons name and colour the version they would write to, so the result strip has to
  // follow the selected block just like the navigation strip.
  if (state.hasBlock) {
    resultStrip_->renderer.SetButtonText(kButtonCopyToNew, state.newVersionLabel);
    resultStrip_->SetButtonColors(kButtonCopyToNew, Rgb(255, 255, 255), state.newVersionColour, state.newVersionColour);
    resultStrip_->renderer.SetButtonText(kButtonCopyToCurrent, state.copyToCurrentLabel);
    resultStrip_->SetButtonColors(kButtonCopyToCurrent, Rgb(255, 255, 255), state.editColourTinted,
                                  state.editColourTinted);
  }
  // This is an index into the swatches added in BuildVersionToolbar, where 0 is the grey one.
  if (::ui::StripButton* swatches = marks_->renderer.Find(kButtonMarks)) swatches->spec.colorIndex = state.markIndex;
  marks_->SetChoiceIndex(kButtonGrade, state.grade);
  for (::ui::ButtonRendererWnd* strip : {tabs_, marks_, nav_, delete_, resultStrip_}) strip->Repaint();
}

// A summary block hides System, Summary and Lore and shows the plain System label instead. A null
// block is treated like an ordinary one.
void CRightPane::UpdatePromptOptions(const BookBlock* block) {
  const bool summary = block && block->kind == kBlockSummary;
  const auto show = [this](int id, bool visible) {
    if (::ui::StripButton* button = promptOptions_->renderer.Find(id)) button->spec.visible = visible;
  };
  show(kButtonSystem, !summary);
  show(kButtonSystemLabel, summary);
  show(kButtonSummaries, !summary);
  show(kButtonLore, !summary);
  const BookData* book = doc_ ? &doc_->book : nullptr;
  const auto check = [this](int id, bool checked) {
    if (::ui::StripButton* button = promptOptions_->renderer.Find(id)) button->spec.checked = checked;
  };
  // Without a document System shows as checked, while the other switches are off and both counts
  // are 0.
  check(kButtonSystem, book ? book->includeSystemPrompt : true);
  check(kButtonDocSystem, book && book->includeDocSystemPrompt);
  check(kButtonSummaries, book && book->includeSummaries);
  check(kButtonLore, book && book->includeLore);
  // The choice has ten items, so a stored 12 shows as 9. Just the display is limited; the book
  // keeps its value until the user picks another.
  promptOptions_->SetChoiceIndex(kButtonPreviousCount, book ? std::clamp(book->previousBlocks, 0, 9) : 0);
  promptOptions_->SetChoiceIndex(kButtonNextCount, book ? std::clamp(book->nextBlocks, 0, 9) : 0);
  promptOptions_->Repaint();
}

// Arm comes before the operation and Commit after it, on the failure path too, so an exception
// does not leave the animation armed. With block 0, or when no animation is registered, the
// operation runs by itself.
void CRightPane::RunAnimated(std::uint32_t animatedBlock, const std::function<void()>& operation) {
  document::IVersionAnimation* animation = animatedBlock != 0 ? document::CurrentVersionAnimation() : nullptr;
  if (animation) animation->Arm(animatedBlock);
  try {
    operation();
  } catch (...) {
    if (animation) animation->Commit();
    // The error still reaches the caller; only the animation is finished here.
    throw;
  }
  if (animation) animation->Commit();
}

void CRightPane::OnGradeStripClick(int id) {
  if (!doc_ || currentBlockId_ == 0) return;
  // Waiting typing belongs to the version edited so far, so it is written before the operation can
  // change which version that is.
  FlushPendingEditorSync();
  // Copied because a document operation may refresh the pane and with it currentBlockId_.
  const std::uint32_t block = currentBlockId_;
  if (id == kButtonSetLive) {
    RunAnimated(block, [&] { doc_->SetLiveToEdit(block); });
  } else if (id >= kFirstMarkItem && id < kFirstMarkItem + kColourMarkCount) {
    // The offset in the item range is the mark's index: item 53 gives ColourMarkValue(3).
    doc_->SetVersionColourMark(block, ColourMarkValue(id - kFirstMarkItem));
  } else if (id >= kFirstGradeItem && id <= kFirstGradeItem + kMaxGrade) {
    // The upper bound is included, as grades run from 0 to kMaxGrade; item 55 sets grade 0.
    doc_->SetVersionGrade(block, id - kFirstGradeItem);
  }
}

void CRightPane::OnVersionNavClick(int id) {
  if (id == kButtonSyncLiveAndEdit) {
    // Flips the stored setting and ignores the button's own check, which SyncLiveAndEditVersions
    // then sets to match. This comes before the block check, so the setting can be changed without
    // a document.
    settings_.WriteInt(u"View", u"AutoSelectVariation", AutoSelectVariation() ? 0 : 1);
    SyncLiveAndEditVersions();
    return;
  }
  if (!doc_ || currentBlockId_ == 0) return;
  // Stepping to another version with typing still waiting would leave that text tied to a version
  // no longer shown.
  FlushPendingEditorSync();
  const std::uint32_t block = currentBlockId_;
  switch (id) {
    case kButtonPrevious: RunAnimated(block, [&] { doc_->PreviousVariation(block); }); break;
    case kButtonNext: RunAnimated(block, [&] { doc_->NextVariation(block); }); break;
    case kButtonNewVersion:
      // The new version starts from the text in the prose editor. It is animated only when the
      // live version follows the edit version, since otherwise the block's live text stays the
      // same.
      RunAnimated(AutoSelectVariation() ? block : 0, [&] { doc_->AddVersion(block, ::ui::GetEditorText(prose_)); });
      break;
    case kButtonMergeVersions:
      if (onMergeVersions) onMergeVersions();
      break;
    default: break;
  }
}

// Turning the setting off changes just the toggle; the live version stays where it is. Turning it
// on makes the edit version live at once, after waiting typing is written.
void CRightPane::SyncLiveAndEditVersions() {
  const bool on = AutoSelectVariation();
  if (::ui::StripButton* sync = nav_->renderer.Find(kButtonSyncLiveAndEdit)) sync->spec.checked = on;
  nav_->Repaint();
  if (!on || !doc_ || currentBlockId_ == 0) return;
  FlushPendingEditorSync();
  doc_->SetLiveToEdit(currentBlockId_);
}

void CRightPane::OnDeleteClick(int id) {
  // The strip holds one button, so another id is ignored, as is a click without a document or
  // block.
  if (id != kButtonDelete || !doc_ || currentBlockId_ == 0) return;
  FlushPendingEditorSync();
  doc_->DeleteVersion(currentBlockId_);
}

void CRightPane::OnPromptOptionClick(int id) {
  if (!doc_) return;
  BookData& book = doc_->book;
  // The button's check already holds the new state when the click arrives, and the book takes it
  // over. If both agree nothing is written, so the book is not marked as modified for no change.
  const auto setSwitch = [&](bool& value) {
    const ::ui::StripButton* button = promptOptions_->renderer.Find(id);
    if (!button || value == button->spec.checked) return;
    value = button->spec.checked;
    doc_->SetModifiedFlag(true);
  };
  // Picking the count that is already set leaves the modified flag alone.
  const auto setCount = [&](int32_t& value, int count) {
    if (value == count) return;
    value = count;
    doc_->SetModifiedFlag(true);
  };
  switch (id) {
    case kButtonSystemPromptEditor:
      // The same "..." button serves both kinds of block: on a summary it opens the summarizer
      // prompt, elsewhere the system prompt.
      if (onEditPrompt) onEditPrompt(currentIsSummary_ ? PromptToEdit::kSummarizer : PromptToEdit::kSystem);
      break;
    case kButtonDocSystemPromptEditor:
      if (onEditPrompt) onEditPrompt(PromptToEdit::kDocSystem);
      break;
    case kButtonSystem: setSwitch(book.includeSystemPrompt); break;
    case kButtonDocSystem: setSwitch(book.includeDocSystemPrompt); break;
    case kButtonSummaries: setSwitch(book.includeSummaries); break;
    case kButtonLore: setSwitch(book.includeLore); break;
    default:
      // Ids 13 to 22 set the previous blocks and 25 to 34 the next ones, so item 17 means 4
      // previous blocks. The ranges do not overlap, so at most one line acts, and the ids of the
      // plain labels match neither.
      if (id >= kFirstPreviousItem && id < kFirstPreviousItem + 10) setCount(book.previousBlocks, id - kFirstPreviousItem);
      if (id >= kFirstNextItem && id < kFirstNextItem + 10) setCount(book.nextBlocks, id - kFirstNextItem);
      break;
  }
}

}  // namespace assistant::ui
