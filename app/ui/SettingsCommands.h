// The bodies of the Settings menu's two forms, Word Count, Reset Project
// Dictionary and the block commands that ask or report something (Split,
// Auto-Split Paragraphs, Replace # markdown with H Style, Collapse, Set Live
// Variations, Add Summary Points). Each shows its forms and messages over
// `parent` and calls one document operation; the caller commits the panes'
// pending typing first and refreshes what the change touches.
#pragma once

#include <cstdint>
#include <vector>

#include "app/AppSettings.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "ui/Theme.h"

class wxWindow;

namespace appui {

// Text Processing Settings: the chunking sizes and the chapter switch. On OK
// `values` takes the four values, Chunking/OrphanMaxLength, MaxBlockLength,
// MaxHeadingLength and DetectChapters are written in that order, and `doc`
// (may be null) takes them as its own chunking settings. True on OK.
bool RunTextProcessingSettings(wxWindow* parent, platform::ISettingsStore& settings, app::AppSettings& values,
                               CBrindlecastDoc* doc, ui::ThemeIndex theme, const ui::ThemePalette& palette);

// Safety Settings: Files/AutosaveMinutes (0..240) and Files/BackupCount (0..9),
// read now and written on OK. True on OK.
bool RunSafetySettings(wxWindow* parent, platform::ISettingsStore& settings, ui::ThemeIndex theme,
                       const ui::ThemePalette& palette);

// Word Count: the report of the manuscript's and each chapter's words in a
// read-only form.
void ShowWordCount(wxWindow* parent, const CBrindlecastDoc& doc, ui::ThemeIndex theme,
                   const ui::ThemePalette& palette);

// The blocks Split works on: the block view's selection `viewSelection` in
// the order of selection, or, when it is empty, the document's selected
// block; empty when there is neither.
std::vector<uint32_t> BlocksToSplit(const CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection);
// Split's update: every block to split is a text block with exactly one version.
bool CanSplit(const CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection);
// Split: checks the blocks (a message and nothing split at the first that
// cannot be), then splits them in book order. True when anything was split.
bool RunSplit(wxWindow* parent, CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection);

// Auto-Split Paragraphs under a wait cursor; says so when nothing needed it.
bool RunAutoSplitParagraphs(wxWindow* parent, CBrindlecastDoc& doc);
// Replace # markdown with H Style under a wait cursor, with its report.
bool RunReplaceMarkdownHeadings(wxWindow* parent, CBrindlecastDoc& doc);
// Collapse: asks first (No preselected).
bool RunCollapseVariations(wxWindow* parent, CBrindlecastDoc& doc);
// Set Live Variations...: asks for the version number, starting at 1.
bool RunSetLiveVariations(wxWindow* parent, CBrindlecastDoc& doc);
// Add Summary Points: asks for the prefix (Tools/AddSummaryPointsPrefix),
// stores a non-empty one and inserts the summary blocks.
bool RunAddSummaryPoints(wxWindow* parent, platform::ISettingsStore& settings, CBrindlecastDoc& doc);
// Apostrophe Words...: the book's words read as elisions after a single
// mark ('tis, 'em), one a line, edited in a form and stored as one step.
// True when the list changed.
bool RunApostropheWords(wxWindow* parent, CBrindlecastDoc& doc, ui::ThemeIndex theme, const ui::ThemePalette& palette);
// Reset Project Dictionary: asks, then empties the book's project words and
// marks the document modified (no undo step) when it has any. True when the
// answer was Yes: the spelling engines then take the book's words again.
bool RunResetProjectDictionary(wxWindow* parent, CBrindlecastDoc& doc);

}  // namespace appui
