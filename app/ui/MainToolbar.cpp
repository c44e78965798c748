// The main toolbar's buttons, left to right.
#include "app/ui/MainToolbar.h"

#include "app/ui/CommandIds.h"
#include "ui/ToolbarLayout.h"

namespace appui {

// Builds the button lists of two toolbars as plain data: each entry pairs a command id with an
// icon file, a caption and, for some, tooltip texts, and separators stand between the groups.
// Nothing here draws or runs a command. Both functions keep no state and return a fresh vector by
// value, so a caller may change its copy freely. The main list gets two touches after it is built,
// one by rule and one by position; the markdown list is returned as written. The frame's
// BuildToolbar takes the main list, hides push buttons whose id the command table doesn't know,
// and hands the rest of the work to the toolbar host.
std::vector<::ui::ToolbarButtonSpec> BuildMainToolbarSpecs() {
  using ::ui::MakeToolbarButton;
  using ::ui::MakeToolbarSeparator;
  // The list is held in a local because the steps below still change entries in it. Order matters
  // twice: it is the left-to-right order on screen, and one button is later picked by its index. A
  // new id also needs an entry in the command table, or BuildToolbar sets the button's visible
  // flag to false and it doesn't show.
  std::vector<::ui::ToolbarButtonSpec> specs = {
      MakeToolbarButton(kCmdFileNew, u"new.png", u"New"),
      MakeToolbarButton(kCmdFileOpen, u"open-folder.png", u"Open"),
      MakeToolbarButton(kCmdFileSave, u"diskette.png", u"Save"),
      MakeToolbarSeparator(12),
      MakeToolbarButton(kCmdHouseStyle, u"", u"Prose Standard", u"House Style",
                        u"The book's look. Click to choose a preset or customise it."),
      MakeToolbarButton(kCmdReadingMode, u"book.png", u"Reading mode", u"Reading Mode",
                        u"Render the manuscript as a seamless book page; click a paragraph to edit it"),
      MakeToolbarButton(kCmdReadingLayout, u"", u"PDF Page", u"Reading Layout",
                        u"How Reading Mode sets the text: PDF Page keeps the print line breaks; EPUB reflows to the "
                        u"window and font."),
      MakeToolbarButton(kCmdJustify, u"justify.png", u"Justify Text", u"Justify Text",
                        u"Justify paragraphs to both margins in the editor, Reading Mode and the PDF export"),
      MakeToolbarSeparator(12),
      MakeToolbarButton(kCmdPreviousBlock, u"prev.png", u"Previous Block", u"Previous Block",
                        u"Select the previous block without moving keyboard focus."),
      MakeToolbarButton(kCmdNextBlock, u"next.png", u"Next Block", u"Next Block",
                        u"Select the next block without moving keyboard focus."),
      MakeToolbarSeparator(12),
      MakeToolbarButton(kCmdNormalParagraph, u"a.png", u"Normal Paragraph", u"Normal", u"Set Normal Paragraph Style."),
      MakeToolbarButton(kCmdH1, u"h1.png", u"Title Heading (H1)", u"H1", u"Set Title Heading Style."),
      MakeToolbarButton(kCmdH2, u"h2.png", u"Subtitle (H2)", u"H2", u"Set Subtitle style."),
      MakeToolbarButton(kCmdH3, u"h3.png", u"Heading (H3)", u"H3", u"Set Block Heading style."),
      MakeToolbarButton(kCmdStartChapter, u"", u"Chapter", u"Start Chapter Here (Ctrl+Shift+C)",
                        u"This block opens a chapter; again to undo."),
      MakeToolbarButton(kCmdInlineStyling, u"inlineh.png", u"Inline Visual Styling", u"Style Display",
                        u"Toggle visual heading and markdown labels."),
      MakeToolbarButton(kCmdFullDiff, u"diff.png", u"Show full Diff in comparison", u"Full Word Diff",
                        u"Use full added/removed diff when comparing live with version block"),
      MakeToolbarButton(kCmdHeatMap, u"heat.png", u"Show revision heat map", u"Heat Map",
                        u"Show a color strip per block indicating revision count (yellow = few, raspberry = many)"),
      MakeToolbarButton(kCmdAnimateVersions, u"animate.png", u"Animate Version Changes", u"Animate Version Changes",
                        u"When a block's version changes, its words slide to their new places"),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdEditNote, u"label.png", u"Edit Note"),
      MakeToolbarSeparator(12),
      MakeToolbarButton(kCmdRearrange, u"rearrange.png", u"Rearrange"),
      MakeToolbarButton(kCmdTextSelect, u"ibeam.png", u"Text Select"),
      MakeToolbarButton(kCmdManualSplit, u"split.png", u"Manual Split"),
      MakeToolbarSeparator(12),
      MakeToolbarButton(kCmdLlmSettings, u"settings.png", u"LLM Settings"),
      MakeToolbarButton(kCmdPromptScript, u"script.png", u"Prompt Script"),
  };
  // Buttons without tooltip texts show only their icon, like the others.
  for (auto& spec : specs) {
    // The kind is tested first so that separators keep their settings. New, Open and Edit Note,
    // for example, are made with a caption but no tooltip texts, so they are matched here, while
    // Reading Mode passes both and keeps the display style it was made with. Giving such a button
    // a tooltip of its own therefore also changes how it is displayed.
    if (spec.kind == ::ui::kToolbarPushButton && spec.button.tooltip.empty()) spec.button.displayStyle = 0;
  }
  // Index 6 is Reading Layout, counting from zero with separators included: New 0, Open 1, Save 2,
  // separator 3, House Style 4, Reading Mode 5, Reading Layout 6. Adding, removing or moving an
  // entry ahead of it puts the arrow on a different entry without any error, so this number has to
  // change along with the list.
  specs[6].button.menuArrow = true;
  // The caller gets its own vector, which BuildToolbar edits and then moves into the toolbar.
  return specs;
}

// Needs none of the main list's later steps: each push button here brings its own tooltip texts,
// so the icon-only rule would match nothing, and no entry is addressed by index. Entries can be
// reordered without touching other code in this function.
std::vector<::ui::ToolbarButtonSpec> BuildMarkdownToolbarSpecs() {
  using ::ui::MakeToolbarButton;
  using ::ui::MakeToolbarSeparator;
  // The ids are separate from the main toolbar's even where the captions look alike: H1 here sends
  // kCmdMarkdownH1, while the main toolbar's heading button sends kCmdH1.
  return {
      MakeToolbarButton(kCmdMarkdownBold, u"bold.png", u"Bold", u"Bold", u"Wrap selection with **bold** markers."),
      MakeToolbarButton(kCmdMarkdownItalic, u"italic.png", u"Italic", u"Italic", u"Wrap selection with *italic* markers."),
      MakeToolbarButton(kCmdMarkdownStrikethrough, u"strikethrough.png", u"Strikethrough", u"Strikethrough",
                        u"Wrap selection with ~~strikethrough~~ markers."),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdMarkdownH1, u"h1_small.png", u"H1", u"Heading 1", u"Apply H1 style to the current block."),
      MakeToolbarButton(kCmdMarkdownH2, u"h2_small.png", u"H2", u"Heading 2", u"Apply H2 style to the current block."),
      MakeToolbarButton(kCmdMarkdownH3, u"h3_small.png", u"H3", u"Heading 3", u"Apply H3 style to the current block."),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdMarkdownInlineCode, u"code.png", u"Code", u"Inline Code",
                        u"Wrap the selection with `inline code` markers."),
      MakeToolbarButton(kCmdMarkdownCodeBlock, u"codeblock.png", u"Code Block", u"Code Block",
                        u"Wrap the selection with ``` fenced code-block markers."),
      MakeToolbarButton(kCmdMarkdownTable, u"table.png", u"Table", u"Insert Table",
                        u"Pick a size and insert a markdown table at the caret."),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdShowWhitespace, u"whitespaces.png", u"Whitespace", u"Show Whitespace",
                        u"Toggle visible whitespace and end-of-line markers."),
      MakeToolbarButton(kCmdRightPaneLineNumbers, u"linenumber.png", u"Lines", u"Line Numbers",
                        u"Toggle the editor line-number margin."),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdProseZoomIn, u"zoomin.png", u"A+", u"Bigger Font",
                        u"Increase editor font size (same as Ctrl+MouseWheel up)."),
      MakeToolbarButton(kCmdProseZoomOut, u"zoomout.png", u"A-", u"Smaller Font",
                        u"Decrease editor font size (same as Ctrl+MouseWheel down)."),
      MakeToolbarSeparator(8),
      MakeToolbarButton(kCmdSynonymAtCaret, u"synonym.png", u"Synonym", u"Synonym",
                        u"Synonyms for the selected word, or the word at the caret."),
  };
}

}  // namespace appui
