// The View and House Style commands: themes, the book's presentation
// (inline styling, justification, hyphenation, quote style, chapter
// numbering and scene breaks, e-ink pictures)
// and the block view's display switches, reading mode and reading layout.
#include <wx/menu.h>

#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "platform/ui/WxText.h"
#include "app/ui/SettingsCommands.h"
#include "assistant/ui/RightPane.h"
#include "language/ui/ThesaurusPane.h"
#include "language/ui/QuoteReviewDialog.h"
#include "typeset/ui/PageSetupDialog.h"
#include "ui/MenuIds.h"
#include "ui/ToolbarHostWnd.h"

namespace appui {
namespace {

constexpr std::u16string_view kView = u"View";

// Any stored number but 0 counts as on; fallback answers for a setting that is not stored.
bool ViewSetting(CMainFrame& frame, std::u16string_view name, int fallback) {
  return frame.Settings().GetInt(kView, name, fallback) != 0;
}

// Sets the print style's switches as one step and lays the block view out
// again.
void SetPrintSwitches(CMainFrame& frame, bool justify, bool hyphenate, uint8_t quoteStyle) {
  // Typing still held in the panes goes into the document first, so that it is not mixed up with
  // the style change.
  CommitTyping(frame);
  const BookData& book = frame.Doc().book;
  // SetHouseStyle takes the whole presentation at once, so the print style and page layout are
  // handed back as they are.
  frame.Doc().SetHouseStyle(book.printStyle, justify, hyphenate, quoteStyle, book.pageLayout);
  Pane(frame)->ReflowAll();
}

// The page setup dialog on the book's page layout; a changed layout is one
// undo step, whose update lays the block view's pages out again.
void EditPageSetup(CMainFrame& frame) {
  CommitTyping(frame);
  const BookData& book = frame.Doc().book;
  // The dialog works on a copy. When it returns false the copy is dropped and the book is
  // untouched.
  PageLayout layout = book.pageLayout;
  if (!typeset::ui::ShowPageSetupDialog(layout, book.printStyle, book.hyphenate, frame.Doc().GetPageSetupFacts(),
                                        frame.View(), frame.View()->Palette())) {
    return;
  }
  frame.Doc().SetHouseStyle(book.printStyle, book.justify, book.hyphenate, book.quoteStyle, layout);
}

// One member of the print style set as one undo step.
void SetPrintStyleMember(CMainFrame& frame, uint8_t HouseStyle::*member, uint8_t value) {
  // The pointer to member picks the field: &HouseStyle::numbering with 4 sets the numbering that
  // kCmdNumberingRoman stands for. The other fields travel along in the copied style.
  CommitTyping(frame);
  const BookData& book = frame.Doc().book;
  HouseStyle style = book.printStyle;
  style.*member = value;
  frame.Doc().SetHouseStyle(style, book.justify, book.hyphenate, book.quoteStyle, book.pageLayout);
}

// The chapter numbering and scene-break styles have no menu item: scripts,
// recipes and keys reach them by number. The radio mark follows the style.
void AddPrintStyleChoices(CommandTable& table) {
  const std::pair<int, uint8_t> numbering[] = {{kCmdNumberingNone, 0}, {kCmdNumberingDigits, 1},
                                               {kCmdNumberingChapterDigits, 2}, {kCmdNumberingChapterWords, 3},
                                               {kCmdNumberingRoman, 4}};
  // The init capture copies value into each lambda, because a structured binding cannot portably
  // be captured by name before C++20.
  for (const auto& [id, value] : numbering) {
    table.Add({id, u"", ItemKind::kRadio,
               [value = value](CMainFrame& f) { SetPrintStyleMember(f, &HouseStyle::numbering, value); },
               [value = value](CMainFrame& f) { return CheckedIf(f.Doc().book.printStyle.numbering == value); }});
  }
  // Any scene break but the blank line marks Asterisks.
  for (const auto& [id, blankLine] : {std::pair{kCmdSceneBreakAsterisks, false}, std::pair{kCmdSceneBreakBlankLine, true}}) {
    table.Add({id, u"", ItemKind::kRadio,
               [blankLine = blankLine](CMainFrame& f) {
                 SetPrintStyleMember(f, &HouseStyle::sceneBreak, blankLine ? 1 : 0);
               },
               [blankLine = blankLine](CMainFrame& f) {
                 // A stored 1 ticks the blank line entry. With 0 or another number the comparison
                 // is false, which equals blankLine for the asterisks entry and ticks that one.
                 return CheckedIf((f.Doc().book.printStyle.sceneBreak == 1) == blankLine);
               }});
  }
}

// The order makes the undo step right. Both kinds of pending typing are committed before the
// snapshot, or undoing the switch would take the typing back too, and the snapshot is taken before
// the change, since it holds the state to return to.
void ToggleInlineStyling(CMainFrame& frame) {
  CommitTyping(frame);
  CBrindlecastDoc& doc = frame.Doc();
  doc.CommitPendingTextEdit();
  DocSnapshot before = doc.TakeSnapshot();
  // Any value but 1 counts as off and becomes 1.
  doc.book.inlineVisualStyling = doc.book.inlineVisualStyling == 1 ? 0 : 1;
  doc.PushSnapshotStep(std::move(before), 0);
  doc.UpdateAllViews(HintRebuildAll);
  Pane(frame)->ReflowAll();
}

void SetEinkMode(CMainFrame& frame, int32_t mode) {
  CBrindlecastDoc& doc = frame.Doc();
  // Choosing the current mode adds no undo step and only lays the view out again.
  if (mode != doc.book.einkMode) {
    CommitTyping(frame);
    doc.CommitPendingTextEdit();
    DocSnapshot before = doc.TakeSnapshot();
    doc.book.einkMode = mode;
    // Pictures are linked again only while e-ink preparation is on, and after the mode is set.
    // With it off the mode is merely recorded in the book.
    if (doc.book.einkEnabled) doc.LinkPictureBlocks();
    doc.PushSnapshotStep(std::move(before), 0);
    doc.UpdateAllViews(HintRebuildAll);
  }
  Pane(frame)->ReflowAll();
}

// The steps build on each other: the flag first, then the fonts dropped and loaded again from the
// book, then the reflow that lays out with them. Reflowing can move every block, so the selected
// one is brought back into view afterwards.
void ToggleReadingMode(CMainFrame& frame) {
  blockview::ui::CBlockPane& pane = *Pane(frame);
  pane.renderer.readingMode = !pane.renderer.readingMode;
  pane.renderer.ResetFonts();
  pane.renderer.UpdateFontsFromBook();
  pane.ReflowAll();
  pane.EnsureBlockVisible(frame.Doc().book.selectedBlockId);
  pane.Refresh();
  pane.UpdatePageDivisionState();
}

void SetReaderReflow(CMainFrame& frame, bool reflow) {
  // The setting is stored even when the renderer already agrees, because the menu ticks and the
  // button's label read the setting and not the renderer.
  frame.Settings().WriteInt(kView, u"ReaderReflow", reflow ? 1 : 0);
  blockview::ui::CBlockPane& pane = *Pane(frame);
  if (pane.renderer.readerReflow != reflow) {
    pane.renderer.SetReaderReflow(reflow);
    // Outside reading mode the new flag needs no layout now; ToggleReadingMode reflows when the
    // mode is entered.
    if (pane.renderer.readingMode) {
      pane.ReflowAll();
      pane.EnsureBlockVisible(frame.Doc().book.selectedBlockId);
      pane.Refresh();
    }
  }
  pane.UpdatePageDivisionState();
}

// The Reading Layout button's menu, under the button.
void ShowReadingLayoutMenu(CMainFrame& frame) {
  wxMenu menu;
  const bool reflow = ViewSetting(frame, u"ReaderReflow", 0);
  // The items carry the ids of the two reader commands in the table, so this menu needs no
  // handlers of its own.
  menu.AppendRadioItem(::ui::MenuId(kCmdReaderReflowPdf), "&PDF Page (print line breaks)")->Check(!reflow);
  menu.AppendRadioItem(::ui::MenuId(kCmdReaderReflowEpub), "&EPUB (reflow to window and font)")->Check(reflow);
  // The mouse position is the fallback for when the button is not on the toolbar or has no width,
  // as when the command comes from a key.
  wxPoint at = frame.ScreenToClient(wxGetMousePosition());
  for (const auto& item : frame.Toolbar()->Items()) {
    if (item.CommandId() == kCmdReadingLayout && item.rect.Width() > 0) {
      // The button's rectangle is in toolbar coordinates and PopupMenu wants the frame's, so the
      // bottom left corner goes through screen coordinates.
      at = frame.ScreenToClient(frame.Toolbar()->ClientToScreen(wxPoint(item.rect.left, item.rect.bottom)));
    }
  }
  // PopupMenu returns only after the menu has closed, so the menu can live on the stack.
  frame.PopupMenu(&menu, at);
}

}  // namespace

// Fills the table with an id, a text, a kind, an action and a state function for each command. The
// state functions read the book, the pane or the settings whenever they are asked, so ticks follow
// changes made elsewhere, such as by undo, and no action has to update them.
void AddViewCommands(CommandTable& table) {
  // The first six themes have an access key, the first five a status text.
  struct ThemeItem {
    const char16_t* text;
    const char16_t* status;
  };
  // A row's position is its theme index and must match the order of kThemeCommands. If kThemeCount
  // grows without a new row here, the extra entries hold null pointers.
  static constexpr ThemeItem kThemeItems[::ui::kThemeCount] = {
      {u"&White", u"Switch to the white theme\nTheme White"},
      {u"&Cream", u"Switch to the cream theme\nTheme Cream"},
      {u"&Dark Steel", u"Switch to the dark theme\nTheme Dark"},
      {u"&Midnight in Umeda", u"Switch to the midnight theme\nTheme Midnight"},
      {u"&Night Vision", u"Switch to the night vision theme\nTheme Night Vision"},
      {u"&Solar", u""},
      {u"Paper and Ink", u""},
      {u"Midnight Blue", u""},
      {u"Forest Study", u""},
      {u"Revision Crimson", u""},
  };
  for (int theme = 0; theme < ::ui::kThemeCount; ++theme) {
    Command command{kThemeCommands[theme], kThemeItems[theme].text, ItemKind::kRadio,
                    [theme](CMainFrame& f) {
                      // Picking the theme already in use does nothing.
                      if (f.View()->Theme() != theme) f.View()->SetTheme(theme);
                    },
                    [theme](CMainFrame& f) { return CheckedIf(f.View()->Theme() == theme); }};
    command.status = kThemeItems[theme].status;
    table.Add(std::move(command));
  }

  AddPrintStyleChoices(table);
  table.Add({kCmdInlineStyling, u"Inline Visual Styling", ItemKind::kCheck, ToggleInlineStyling,
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.inlineVisualStyling == 1); }});
  table.Add({kCmdJustify, u"&Justify Text", ItemKind::kCheck,
             [](CMainFrame& f) {
               const BookData& book = f.Doc().book;
               const bool justify = !book.justify;
               // Justification is stored twice, as a default in the settings and in the book.
               // Hyphenation below changes the book alone.
               f.Settings().WriteInt(kView, u"DefaultJustifyText", justify ? 1 : 0);
               SetPrintSwitches(f, justify, book.hyphenate, book.quoteStyle);
             },
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.justify); }});
  table.Add({kCmdHyphenation, u"&Hyphenation", ItemKind::kCheck,
             [](CMainFrame& f) {
               const BookData& book = f.Doc().book;
               SetPrintSwitches(f, book.justify, !book.hyphenate, book.quoteStyle);
             },
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.hyphenate); }});
  for (const auto& [id, text, style] : {std::tuple{kCmdQuotesUs, u"&US Smart Quotes (double)", 0},
                                        std::tuple{kCmdQuotesBritish, u"&British Smart Quotes (single)", 1},
                                        std::tuple{kCmdQuotesStraight, u"&Straight", 2}}) {
    table.Add({id, text, ItemKind::kRadio,
               [style = static_cast<uint8_t>(style)](CMainFrame& f) {
                 const BookData& book = f.Doc().book;
                 // Choosing the current quote style again would otherwise add an undo step that
                 // changes nothing.
                 if (book.quoteStyle != style) SetPrintSwitches(f, book.justify, book.hyphenate, style);
               },
               [style = style](CMainFrame& f) { return CheckedIf(f.Doc().book.quoteStyle == style); }});
  }
  // Both commands open the same review and differ only in the mode. The int{...} gives both tuples
  // one type, which the braced list requires.
  for (const auto& [id, text, mode] :
       {std::tuple{kCmdConvertQuotes, u"&Convert Book to This Style...", int{language::kQuoteListChanges}},
        std::tuple{kCmdReviewQuotes, u"&Review Quotes...", int{language::kQuoteListProblems}}}) {
    table.Add({id, text, ItemKind::kNormal, [mode = mode](CMainFrame& f) {
                 CommitTyping(f);
                 language::ui::RunQuoteReview(f.Doc(), mode, f.View()->Theme(), f.View()->Palette(), f.View());
               }});
  }
  table.Add({kCmdApostropheWords, u"&Apostrophe Words...", ItemKind::kNormal, [](CMainFrame& f) {
               CommitTyping(f);
               RunApostropheWords(f.View(), f.Doc(), f.View()->Theme(), f.View()->Palette());
             }});
  table.Add({kCmdShowQuoteMarks, u"Show Quote &Marks in the Editor", ItemKind::kCheck,
             [](CMainFrame& f) {
               // With nothing stored the marks count as on, so the first use writes 0. The state
               // function below must keep the same fallback of 1, or tick and toggle would
               // disagree.
               f.Settings().WriteInt(kView, u"ShowQuoteMarks", ViewSetting(f, u"ShowQuoteMarks", 1) ? 0 : 1);
               // The recheck follows the write, so that both panes can pick up the new value.
               f.View()->RightPane()->RecheckQuoteMarks();
               f.View()->ThesaurusPane()->RecheckQuotes();
             },
             [](CMainFrame& f) { return CheckedIf(ViewSetting(f, u"ShowQuoteMarks", 1)); }});
  table.Add({kCmdPageSetup, u"Page &Setup...", ItemKind::kNormal, EditPageSetup});
  table.Add({kCmdPrepareEink, u"Prepare Images for &E-ink", ItemKind::kCheck,
             [](CMainFrame& f) {
               // Pending typing is committed before the document changes its pictures, and the
               // view is laid out again afterwards.
               CommitTyping(f);
               f.Doc().PrepareImagesForEink(!f.Doc().book.einkEnabled);
               Pane(f)->ReflowAll();
             },
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.einkEnabled); }});
  // The mode is 1 for sixteen levels and 3 for three. Both state functions also pass einkEnabled,
  // so the entries depend on the switch above as well as on the mode.
  table.Add({kCmdEinkSixteenGreys, u"Type: &16 Grey Levels", ItemKind::kRadio, [](CMainFrame& f) { SetEinkMode(f, 1); },
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.einkMode == 1, f.Doc().book.einkEnabled); }});
  table.Add({kCmdEinkThreeGreys, u"Type: &3 Grey Levels - High Contrast", ItemKind::kRadio,
             [](CMainFrame& f) { SetEinkMode(f, 3); },
             [](CMainFrame& f) { return CheckedIf(f.Doc().book.einkMode == 3, f.Doc().book.einkEnabled); }});

  table.Add({kCmdFullDiff, u"Full Diff Live <> Edit", ItemKind::kCheck,
             [](CMainFrame& f) {
               // The new value is worked out once from the renderer, then given to the pane and
               // stored, so the two cannot differ.
               const bool on = !Pane(f)->renderer.fullDiff;
               Pane(f)->SetFullDiff(on);
               f.Settings().WriteInt(kView, u"FullDiff", on ? 1 : 0);
             },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->renderer.fullDiff); }});
  table.Add({kCmdHeatMap, u"Show Heat Map", ItemKind::kCheck,
             [](CMainFrame& f) {
               const bool on = !Pane(f)->renderer.showHeatMap;
               // The flag is set directly on the renderer, so the repaint has to be asked for
               // here. No reflow follows, as only the painting changes.
               Pane(f)->renderer.showHeatMap = on;
               Pane(f)->Refresh();
               f.Settings().WriteInt(kView, u"ShowHeatmap", on ? 1 : 0);
             },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->renderer.showHeatMap); }});
  table.Add({kCmdStickyChapterLine, u"Sticky Chapter Line", ItemKind::kCheck,
             [](CMainFrame& f) {
               const bool on = !Pane(f)->renderer.stickyChapterLine;
               Pane(f)->SetStickyChapterLine(on);
               f.Settings().WriteInt(kView, u"StickyChapterLine", on ? 1 : 0);
             },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->renderer.stickyChapterLine); }});
  table.Add({kCmdAnimateVersions, u"Animate Version Changes", ItemKind::kCheck,
             [](CMainFrame& f) { Pane(f)->SetAnimateVersions(!Pane(f)->AnimateVersions()); },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->AnimateVersions()); }});
  table.Add({kCmdReadingMode, u"Reading Mode", ItemKind::kCheck, ToggleReadingMode,
             [](CMainFrame& f) { return CheckedIf(Pane(f)->renderer.readingMode); }});
  // The ticks use the stored choice with a fallback of 0, so PDF Page is marked until EPUB has
  // been chosen, in reading mode or out of it.
  table.Add({kCmdReaderReflowPdf, u"&PDF Page (print line breaks)", ItemKind::kRadio,
             [](CMainFrame& f) { SetReaderReflow(f, false); },
             [](CMainFrame& f) { return CheckedIf(!ViewSetting(f, u"ReaderReflow", 0)); }});
  table.Add({kCmdReaderReflowEpub, u"&EPUB (reflow to window and font)", ItemKind::kRadio,
             [](CMainFrame& f) { SetReaderReflow(f, true); },
             [](CMainFrame& f) { return CheckedIf(ViewSetting(f, u"ReaderReflow", 0)); }});
  // The entry has no fixed text. Its state function supplies the current layout's name, which
  // changes as soon as SetReaderReflow has stored the choice.
  table.Add({kCmdReadingLayout, u"", ItemKind::kNormal, ShowReadingLayoutMenu, [](CMainFrame& f) {
               CommandState state;
               state.text = ViewSetting(f, u"ReaderReflow", 0) ? u"EPUB" : u"PDF Page";
               return state;
             }});
  // Both the toggle and the tick are left to the pane, whose state SetReaderReflow and
  // ToggleReadingMode update after each change.
  table.Add({kCmdShowPageDivision, u"Show Page &Division (PDF)", ItemKind::kCheck,
             [](CMainFrame& f) { Pane(f)->TogglePageDivision(); },
             [](CMainFrame& f) { return CheckedIf(Pane(f)->PageDivisionChecked()); }});
}

}  // namespace appui
