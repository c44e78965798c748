// The Paragraph, Block Tools and Settings commands and the block view's
// context menu: paragraph styles, chapters and breaks, new blocks, notes,
// deleting and splitting, the block view's modes, and the settings forms.
#include "app/AppSettings.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "assistant/ui/RightPane.h"
#include "language/ui/ThesaurusPane.h"
#include "app/ui/SettingsCommands.h"
#include "document/ChapterDetection.h"
#include "document/ChapterPlan.h"
#include "model/ChapterList.h"
#include "platform/ui/MessageBox.h"

namespace appui {
namespace {

// A block of `kind` with `note` after the selected block, as one step.
void AddBlock(CMainFrame& frame, uint32_t kind, std::u16string note, uint8_t structure = kStructureBody) {
  // The typing is committed before the selected id is read, so the text being typed is in the
  // document by the time the new block goes in after it.
  CommitTyping(frame);
  frame.Doc().AddBlockOfKind(frame.Doc().book.selectedBlockId, kind, u"", std::move(note), structure);
}

void SetStyle(CMainFrame& frame, int32_t style) {
  if (!SelectedBlock(frame)) return;
  CommitTyping(frame);
  frame.Doc().SetParagraphStyle(frame.Doc().book.selectedBlockId, style);
}

// The first argument of CheckedIf is the check mark and the second is whether the command can be
// used. With nothing selected both are false, so the style items are neither checked nor enabled.
CommandState StyleState(CMainFrame& frame, int32_t style) {
  const BookBlock* block = SelectedBlock(frame);
  return CheckedIf(block && block->paragraphStyle == style, block != nullptr);
}

// StartChapterHere refuses these blocks, and the state function of its command repeats the test so
// the menu agrees with the action.
bool IsBreak(const BookBlock& block) {
  return block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
}

// One command serves as an on and off switch. PlanChapterStart picks the outcome from the block's
// structure, kind, heading level and texts: turn a chapter back into body, mark the block as a
// chapter, split it after its heading, or put a new heading block in front of it.
void StartChapterHere(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  if (!block) return;
  CommitTyping(frame);
  // Committing can change the blocks, so the pointer from before it may be out of date and is
  // fetched again before anything is read through it.
  block = SelectedBlock(frame);
  const bool chapter = block->structure == kStructureChapter;
  // A block that is already a chapter passes without the support and break tests, because for it
  // the command has to remain able to undo the chapter.
  if (!chapter && (IsSupportBlock(*block) || IsBreak(*block))) return;
  // The texts of all versions are copied in their stored order, since the plan also receives
  // liveIndex and uses the two together.
  std::vector<std::u16string> texts;
  for (const BlockVersion& version : block->versions) texts.emplace_back(version.text.str());
  // The range test relies on the title, subtitle and heading styles having consecutive values. A
  // plain paragraph, or any other style, is passed as level 0.
  const int level = block->paragraphStyle >= kStyleTitle && block->paragraphStyle <= kStyleHeading
                        ? block->paragraphStyle
                        : 0;
  const document::ChapterStartPlan plan = document::PlanChapterStart(
      block->structure, block->kind == kBlockText, level, texts, static_cast<int>(block->liveIndex));
  CBrindlecastDoc& doc = frame.Doc();
  // The id is copied because the calls below change the document, after which `block` should no
  // longer be read.
  const uint32_t id = block->id;
  switch (plan.action) {
    case document::kChapterToBody: doc.SetStructureKind(id, kStructureBody); break;
    case document::kMarkAsChapter: doc.SetStructureKind(id, kStructureChapter); break;
    case document::kSplitAfterHeading: doc.MakeChapterStart(id, plan.splitAt); break;
    default:
      // A result of 0 means no heading was inserted, and then the writer's selection is left as it
      // was. Otherwise the start of the new heading is selected, ready to be typed over.
      if (doc.InsertChapterHeadingBefore(id) != 0) frame.View()->SelectInWriter(0, 7);
      break;
  }
}

// Flips the flag directly on the block instead of through a document method, so this function has
// to do the undo bookkeeping and the view update itself.
void ToggleNumberedChapter(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  if (!block || block->structure != kStructureChapter) return;
  CommitTyping(frame);
  CBrindlecastDoc& doc = frame.Doc();
  // The pending edit must be closed before the snapshot is taken. Otherwise the snapshot would
  // lack that text, and undoing the numbering would take the typing away with it.
  doc.CommitPendingTextEdit();
  // This is the state that undo returns to, so it has to be taken before the flag changes. It is
  // moved into the undo step once the change is made.
  DocSnapshot before = doc.TakeSnapshot();
  BookBlock* changed = doc.book.FindBlock(block->id);
  changed->numbered = !changed->numbered;
  doc.PushSnapshotStep(std::move(before), changed->id);
  doc.UpdateAllViews(HintChaptersChanged);
}

// Returns 0 when nothing is selected, when the block is not text, or when it is neither body nor
// chapter. SetChapters and its menu state both treat 0 as not available.
int HeadingLevelOfSelected(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  if (!block || block->kind != kBlockText ||
      (block->structure != kStructureBody && block->structure != kStructureChapter))
    return 0;
  return model::HeadingLevel(*block);
}

// Uses the heading level of the selected block as the pattern for the whole book. The plan made
// here serves the question to the user; the document gets just the level and makes the change
// itself.
void SetChapters(CMainFrame& frame) {
  const int level = HeadingLevelOfSelected(frame);
  if (level <= 0) return;
  CommitTyping(frame);
  CBrindlecastDoc& doc = frame.Doc();
  // The outline is built after the commit, so the changes listed in the question reflect the text
  // as it stands now.
  const document::ChapterDetectionResult plan = document::PlanSetChapters(model::BuildBlockOutline(doc.book), level);
  // The user is asked when at least one block would gain or lose chapter status. If both lists are
  // empty, SetChapters below runs without a question.
  if (!plan.promote.empty() || !plan.demote.empty()) {
    const BlockVersion* live = SelectedBlock(frame)->LiveVersion();
    std::u16string line = live ? std::u16string(live->text.str()) : std::u16string();
    // Keeps the first line for the question: "The Storm\r\nIt rained" becomes "The Storm". Without
    // a line break the search returns npos, and substr then keeps the whole text.
    line = line.substr(0, line.find_first_of(u"\r\n"));
    platform::ui::MessageBoxRequest request;
    request.text = document::SetChaptersQuestion(plan, line);
    request.buttons = platform::ui::MessageButtons::kYesNo;
    request.icon = platform::ui::MessageIcon::kQuestion;
    // Closing the box or answering No leaves the chapters as they are, but the typing committed
    // above stays committed.
    if (platform::ui::ShowMessageBox(&frame, request) != platform::ui::MessageAnswer::kYes) return;
  }
  doc.SetChapters(level);
}

// A break is an ordinary text block with no text and no note, told apart by its structure value
// alone. It needs a selected block to follow.
void InsertBreak(CMainFrame& frame, uint8_t structure) {
  if (!SelectedBlock(frame)) return;
  AddBlock(frame, kBlockText, u"", structure);
}

void EditNote(CMainFrame& frame) {
  const BookBlock* block = SelectedBlock(frame);
  if (!block) return;
  CommitTyping(frame);
  // A block without a note first gets the placeholder "Note", so there is something to edit.
  if (block->note.empty()) {
    frame.Doc().SetBlockNote(block->id, u"Note");
    // The new note changes the block's layout, so the pane is laid out again before the note
    // editor is opened in it.
    Pane(frame)->ReflowAll();
  }
  Pane(frame)->BeginNoteEdit(frame.Doc().book.selectedBlockId);
}

void RemoveAllNotes(CMainFrame& frame) {
  CommitTyping(frame);
  // A result of 0 means there was nothing to remove. The menu item is disabled in that case, so
  // the message serves a command that arrives by another way.
  if (frame.Doc().RemoveAllNotes() == 0) {
    platform::ui::MessageBoxRequest request;
    request.text = u"No notes to clear.";
    request.icon = platform::ui::MessageIcon::kInformation;
    platform::ui::ShowMessageBox(&frame, request);
  }
}

// Reads the stored choice, not the pane's current mode. The menu's check mark and ToggleTextSelect
// both go by this value, with off as the default.
bool TextSelectSetting(CMainFrame& frame) { return frame.Settings().GetInt(u"View", u"LeftPaneTextSelectMode", 0) != 0; }

// Keeps the setting and the pane in step. The setting is written in every case, while the pane is
// touched just when its mode differs, which avoids a needless mode change.
void SetTextSelect(CMainFrame& frame, bool on) {
  frame.Settings().WriteInt(u"View", u"LeftPaneTextSelectMode", on ? 1 : 0);
  if (Pane(frame)->TextSelectMode() != on) Pane(frame)->SetTextSelectMode(on);
}

// Text select and manual split exclude each other, so turning this one on turns the other off.
// Turning it off does not bring manual split back.
void ToggleTextSelect(CMainFrame& frame) {
  const bool on = !TextSelectSetting(frame);
  SetTextSelect(frame, on);
  if (on && Pane(frame)->ManualSplitMode()) Pane(frame)->SetManualSplitMode(false);
}

// Manual split is read from the pane and has no stored setting here. Turning it on also clears the
// stored text select choice, so that mode does not return from the settings later.
void ToggleManualSplit(CMainFrame& frame) {
  const bool on = !Pane(frame)->ManualSplitMode();
  Pane(frame)->SetManualSplitMode(on);
  if (on) SetTextSelect(frame, false);
}

}  // namespace

// Fills the table with one entry per command: id, menu text, item kind, action and, where needed,
// a function for its state. An empty {} stands for no state function. The actions and states run
// later, with the frame handed to them, so they look up the selection afresh at that time.
void AddBlockCommands(CommandTable& table) {
  // Paragraph styles.
  for (const auto& [id, text, style] :
       {std::tuple{kCmdNormalParagraph, u"Paragraph", kStyleParagraph}, std::tuple{kCmdH1, u"H1 Title", kStyleTitle},
        std::tuple{kCmdH2, u"H2 Subtitle", kStyleSubtitle}, std::tuple{kCmdH3, u"H3 Heading", kStyleHeading}}) {
    // The style is copied into the lambdas because the list the loop runs over is gone once the
    // loop ends, while the table keeps the lambdas.
    table.Add({id, text, ItemKind::kCheck, [style = style](CMainFrame& f) { SetStyle(f, style); },
               [style = style](CMainFrame& f) { return StyleState(f, style); }});
  }

  // Chapters and breaks.
  table.Add({kCmdStartChapter, u"Start Chapter Here\tCtrl+Shift+C", ItemKind::kCheck, StartChapterHere,
             [](CMainFrame& f) {
               const BookBlock* block = SelectedBlock(f);
               const bool chapter = block && block->structure == kStructureChapter;
               // Enabled for a chapter, which the command turns back, and for any selected block
               // that is neither a support block nor a break. These are the same conditions
               // StartChapterHere checks.
               return CheckedIf(chapter, chapter || (block && !IsSupportBlock(*block) && !IsBreak(*block)));
             }});
  table.Add({kCmdNumberedChapter, u"Numbered Chapter", ItemKind::kCheck, ToggleNumberedChapter, [](CMainFrame& f) {
               const BookBlock* block = SelectedBlock(f);
               const bool chapter = block && block->structure == kStructureChapter;
               // `chapter` is false when nothing is selected, so the && keeps the null pointer
               // from being read.
               return CheckedIf(chapter && block->numbered, chapter);
             }});
  table.Add({kCmdSetChapters, u"Set Chapters...", ItemKind::kNormal, SetChapters,
             [](CMainFrame& f) { return EnabledIf(HeadingLevelOfSelected(f) > 0); }});
  table.Add({kCmdInsertPageBreak, u"Insert Page Break", ItemKind::kNormal,
             [](CMainFrame& f) { InsertBreak(f, kStructurePageBreak); },
             [](CMainFrame& f) { return EnabledIf(SelectedBlock(f) != nullptr); }});
  table.Add({kCmdInsertSceneBreak, u"Insert Scene Break", ItemKind::kNormal,
             [](CMainFrame& f) { InsertBreak(f, kStructureSceneBreak); },
             [](CMainFrame& f) { return EnabledIf(SelectedBlock(f) != nullptr); }});

  // New blocks and notes.
  for (const auto& [id, text, kind, note] :
       {std::tuple{kCmdAddSummary, u"Add Summary", kBlockSummary, u"Summary"},
        std::tuple{kCmdAddLore, u"Add Lore", kBlockLore, u"Lore"},
        std::tuple{kCmdAddOutline, u"Add Outline", kBlockOutline, u"Outline"},
        std::tuple{kCmdAddNotes, u"Add Notes", kBlockNotes, u"Notes"},
        std::tuple{kCmdAddText, u"Add Text", kBlockText, u""}}) {
    // `note` is captured as a pointer to a string literal, which lives as long as the program, so
    // copying the pointer is enough. It becomes a string when AddBlock is called.
    table.Add({id, text, ItemKind::kNormal, [kind = kind, note = note](CMainFrame& f) { AddBlock(f, kind, note); },
               {}});
  }
  table.Add({kCmdAddImageBlock, u"Add Image Block", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               CBrindlecastDoc& doc = f.Doc();
               doc.CommitPendingTextEdit();
               // The snapshot comes before NewPictureBlock, so it holds the book as it was before
               // any part of this command ran, and a single undo step covers it.
               DocSnapshot before = doc.TakeSnapshot();
               doc.InsertPreparedBlock(doc.book.selectedBlockId, doc.NewPictureBlock({}, 0, 0), std::move(before));
             }});
  table.Add({kCmdAddTitlePage, u"Add Title Page", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               f.Doc().InsertTitlePage(u"", u"");
             }});
  table.Add({kCmdEditNote, u"Edit Note", ItemKind::kNormal, EditNote, {}});
  table.Add({kCmdRemoveAllNotes, u"Remove All Notes", ItemKind::kNormal, RemoveAllNotes, [](CMainFrame& f) {
               for (const BookBlock& block : f.Doc().book.blocks) {
                 // One note anywhere in the book is enough, so the scan stops at the first.
                 if (!block.note.empty()) return EnabledIf(true);
               }
               return EnabledIf(false);
             }});
  table.Add({kCmdFontIncrease, u"Increase", ItemKind::kNormal, [](CMainFrame& f) { Pane(f)->IncreaseFontSize(); }, {}});
  table.Add({kCmdFontDecrease, u"Decrease", ItemKind::kNormal, [](CMainFrame& f) { Pane(f)->DecreaseFontSize(); }, {}});

  // Deleting, inserting and splitting.
  table.Add({kCmdDeleteBlock, u"Delete", ItemKind::kNormal,
             [](CMainFrame& f) {
               // The state below asks just whether the book has blocks, so the command can arrive
               // with nothing selected. An id of 0 means no selection, and then nothing is
               // deleted.
               if (f.Doc().book.selectedBlockId == 0) return;
               CommitTyping(f);
               f.Doc().DeleteBlock(f.Doc().book.selectedBlockId);
             },
             [](CMainFrame& f) { return EnabledIf(!f.Doc().book.blocks.empty()); }});
  table.Add({kCmdInsertEmpty, u"Insert Empty", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               CBrindlecastDoc& doc = f.Doc();
               // An empty book has no block to insert after, and calling back() on its empty list
               // would be undefined, so it gets its first block by a separate call.
               if (doc.book.blocks.empty()) {
                 doc.AddFirstBlock();
               } else {
                 // Without a selection the new block goes to the end. With blocks 4, 9 and 7 in
                 // that order and none selected, it is inserted after 7.
                 const uint32_t after = SelectedBlock(f) ? doc.book.selectedBlockId : doc.book.blocks.back().id;
                 doc.InsertEmptyBlockAfter(after);
               }
             }});
  table.Add({kCmdSplit, u"Split", ItemKind::kNormal,
             [](CMainFrame& f) {
               CommitTyping(f);
               // The ids are gathered after the commit, so the split works on the selection and
               // text as they are then.
               RunSplit(&f, f.Doc(), SelectedBlockIds(f));
             },
             [](CMainFrame& f) { return EnabledIf(CanSplit(f.Doc(), SelectedBlockIds(f))); }});

  // The block view's modes and block stepping.
  table.Add({kCmdTextSelect, u"Text Select", ItemKind::kCheck, ToggleTextSelect,
             [](CMainFrame& f) { return CheckedIf(TextSelectSetting(f)); }});
  table.Add({kCmdManualSplit, u"Manual Split", ItemKind::kCheck, ToggleManualSplit, [](CMainFrame& f) {
               const BookBlock* block = SelectedBlock(f);
               const bool on = Pane(f)->ManualSplitMode();
               // While the mode is on, the item stays enabled whatever is selected, so the user
               // can leave it. Turning it on needs a text block with at least one version.
               return CheckedIf(on, on || (block && block->kind == kBlockText && !block->versions.empty()));
             }});
  table.Add({kCmdRearrange, u"Rearrange", ItemKind::kCheck,
             [](CMainFrame& f) { Pane(f)->SetRearrangeMode(!Pane(f)->RearrangeMode()); },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->RearrangeMode()); }});
  table.Add({kCmdPreviousBlock, u"&Previous Block", ItemKind::kNormal,
             [](CMainFrame& f) { Pane(f)->SelectAdjacentBlock(false); }, {}});
  table.Add({kCmdNextBlock, u"&Next Block", ItemKind::kNormal, [](CMainFrame& f) { Pane(f)->SelectAdjacentBlock(true); },
             {}});
  table.Add({kCmdSyncLiveWithEdit, u"Sync Live with Edit Version", ItemKind::kCheck,
             [](CMainFrame& f) {
               // `on` is the new value, true when the stored one is 0. A missing setting reads as
               // 1, so the first use writes 0 and turns the syncing off, matching the check mark's
               // default.
               const bool on = f.Settings().GetInt(u"View", u"AutoSelectVariation", 1) == 0;
               f.Settings().WriteInt(u"View", u"AutoSelectVariation", on ? 1 : 0);
               // Both panes are told after the setting is written, so neither syncs while the old
               // value is still stored.
               f.View()->RightPane()->SyncLiveAndEditVersions();
               f.View()->ThesaurusPane()->SyncLiveAndEditVersions();
             },
             [](CMainFrame& f) { return CheckedIf(f.Settings().GetInt(u"View", u"AutoSelectVariation", 1) != 0); }});

  // Block tools and settings.
  table.Add({kCmdWordCount, u"Word Count...", ItemKind::kNormal,
             [](CMainFrame& f) {
               // Without the commit, words still being typed would be missing from the count.
               CommitTyping(f);
               ShowWordCount(&f, f.Doc(), f.Theme(), f.View()->Palette());
             },
             {}, {}, u"Word counts for the manuscript and each chapter\nWord Count"});
  table.Add({kCmdAutoSplit, u"Auto-Split Paragraphs", ItemKind::kNormal, [](CMainFrame& f) {
               // This tool and the ones after it that work on the document commit the typing
               // first, so they see the current text.
               CommitTyping(f);
               RunAutoSplitParagraphs(&f, f.Doc());
             }});
  table.Add({kCmdReplaceMarkdownHeadings, u"Replace # markdown with H Style", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               RunReplaceMarkdownHeadings(&f, f.Doc());
             }});
  table.Add({kCmdCollapse, u"Collapse", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               RunCollapseVariations(&f, f.Doc());
             }});
  table.Add({kCmdSetLiveVariations, u"Set Live Variations...", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               RunSetLiveVariations(&f, f.Doc());
             }});
  table.Add({kCmdAddSummaryPoints, u"Add Summary Points", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               RunAddSummaryPoints(&f, f.Settings(), f.Doc());
             }});
  table.Add({kCmdTextProcessingSettings, u"Text Processing Settings...", ItemKind::kNormal, [](CMainFrame& f) {
               // The values are read from the settings on each opening, so the form starts from
               // what is stored, not from an earlier visit.
               app::AppSettings values = app::ReadAppSettings(f.Settings(), nullptr);
               RunTextProcessingSettings(&f, f.Settings(), values, &f.Doc(), f.Theme(), f.View()->Palette());
             }});
  table.Add({kCmdSafetySettings, u"Safety Settings", ItemKind::kNormal,
             [](CMainFrame& f) { RunSafetySettings(&f, f.Settings(), f.Theme(), f.View()->Palette()); }});
  // Disabled while the book holds no project words. The editor reloads its dictionary only if the
  // reset reports true.
  table.Add({kCmdResetProjectDictionary, u"Reset Project Dictionary", ItemKind::kNormal,
             [](CMainFrame& f) {
               // The words go from the spelling engine too, and the editor is checked again.
               if (RunResetProjectDictionary(&f, f.Doc())) f.View()->ReloadProjectDictionary();
             },
             [](CMainFrame& f) { return EnabledIf(!f.Doc().book.projectWords.empty()); }});
}

}  // namespace appui
