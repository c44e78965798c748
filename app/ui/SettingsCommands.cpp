/*
 * Runs the modal forms and questions behind the settings commands and the commands that rework
 * paragraphs, variations or word lists. The editing forms share one path: fields are filled from
 * the current values, the form runs, and after OK the answers are read back by field id and handed
 * to the settings store, the document or both. Cancelling such a form, or answering No to a
 * question, returns false before anything is written. The splitting and heading commands ask for
 * no input and leave the editing to the document, reporting with a message where the outcome needs
 * one. Nothing is kept here between calls.
 */
#include "app/ui/SettingsCommands.h"

#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app/ChapterOutline.h"
#include "app/SettingsNumbers.h"
#include "app/WordCountReport.h"
#include "app/ui/SmallDialogs.h"
#include "document/DocumentLifecycle.h"
#include "platform/ui/MessageBox.h"
#include "ui/UniversalInputDlg.h"

namespace appui {

using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

namespace {

// Caps that ReadNumber passes to the parser, one for each number field. They sit above the ranges
// the form recommends: 1000 against 50-400 for merging, 3000 against 400-2000 for splitting.
constexpr uint32_t kMaxOrphanLength = 1000;
constexpr uint32_t kMaxBlockLength = 3000;
constexpr uint32_t kMaxHeadingLength = 1000;
constexpr uint32_t kMaxAutosaveMinutes = 240;
constexpr uint32_t kMaxBackups = 9;

// An explanatory field. It gets no id, so its text is never read back; `rows` is chosen by hand to
// suit the length of the text.
ui::UXInputField Info(std::u16string label, std::u16string text, int rows) {
  ui::UXInputField field;
  field.kind = ui::kFieldInfo;
  field.label = std::move(label);
  field.value = std::move(text);
  field.rows = rows;
  return field;
}

// A number field, edited as text. The `id` must be the same string that is later given to
// ReadNumber. Decimal digits are plain ASCII, so widening them one char at a time gives valid
// UTF-16: 250 becomes u"250".
ui::UXInputField Text(std::u16string id, std::u16string label, uint32_t value) {
  ui::UXInputField field;
  field.kind = ui::kFieldText;
  field.id = std::move(id);
  field.label = std::move(label);
  const std::string digits = std::to_string(value);
  field.value.assign(digits.begin(), digits.end());
  return field;
}

void Tell(wxWindow* parent, std::u16string text, MessageIcon icon = MessageIcon::kNone) {
  MessageBoxRequest request;
  request.text = std::move(text);
  request.icon = icon;
  platform::ui::ShowMessageBox(parent, request);
}

std::u16string Decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Callers pass the value the form opened with as `fallback`, so the parser has the earlier number
// at hand for text it cannot use.
uint32_t ReadNumber(const ui::CUniversalUXInputDlg& form, std::u16string_view id, uint32_t fallback,
                    uint32_t maximum) {
  return app::ParseUnsignedAtMost(form.GetValue(std::u16string(id)), fallback, maximum);
}

// A negative stored number counts as 0, which both callers present as "off". The clamp has to come
// before the cast: -1 cast directly would turn into 4294967295. There is no upper limit here, so a
// large stored number is shown as it stands.
uint32_t StoredCount(const platform::ISettingsStore& settings, std::u16string_view section,
                     std::u16string_view name, int fallback) {
  return static_cast<uint32_t>(std::max(settings.GetInt(section, name, fallback), 0));
}

}  // namespace

// Changes three places on OK, in this order: `values`, the settings store, then the open document
// if there is one. Only the document's chunking limits are set here; its existing blocks are not
// merged or split by this function.
bool RunTextProcessingSettings(wxWindow* parent, platform::ISettingsStore& settings, app::AppSettings& values,
                               CBrindlecastDoc* doc, ui::ThemeIndex theme, const ui::ThemePalette& palette) {
  ui::UXInputField chapters;
  chapters.kind = ui::kFieldCheckbox;
  chapters.id = u"chapters";
  chapters.label = u"Detect prose chapter headings";
  chapters.checked = values.detectChapters;
  ui::CUniversalUXInputDlg form(
      u"Text Processing Settings",
      {Info(u"Short block merge",
            u"Blocks shorter than this merge with an adjacent block of the same kind (prose with prose, dialogue "
            u"with dialogue). Set to 0 to never merge. Reasonable range: 50-400.",
            3),
       Text(u"orphan", u"Merge blocks shorter than (char)", values.orphanMaxLength),
       Info(u"Maximum block length",
            u"Blocks longer than this are split at a sentence or line boundary near the middle. Set to 0 to never "
            u"split. The split point is chosen to produce roughly balanced halves rather than one block at the cap "
            u"plus a remainder. Reasonable range: 400-2000.",
            4),
       Text(u"max_block", u"Split blocks longer than (char)", values.maxBlockLength),
       Info(u"Markdown heading guard",
            u"When the chunker emits a markdown heading whose text exceeds this length, treat it as misclassified "
            u"prose, usually a setext misfire or a wrapped paragraph, and demote it to a regular paragraph block.",
            4),
       Text(u"max_heading", u"Demote headings longer than (char)", values.maxHeadingLength),
       chapters},
      parent);
  form.theme = theme;
  form.palette = palette;
  if (form.DoModal() != wxID_OK) return false;

  // The current number is the fallback, so each line reads its old value before replacing it.
  values.orphanMaxLength = ReadNumber(form, u"orphan", values.orphanMaxLength, kMaxOrphanLength);
  values.maxBlockLength = ReadNumber(form, u"max_block", values.maxBlockLength, kMaxBlockLength);
  values.maxHeadingLength = ReadNumber(form, u"max_heading", values.maxHeadingLength, kMaxHeadingLength);
  // A checkbox has no text to parse, so its field is looked up instead. If the form has no such
  // field, detection is turned off.
  const ui::UXInputField* box = form.FindField(u"chapters");
  values.detectChapters = box != nullptr && box->checked;
  // Runs after `values` is updated, because the values written are taken from there.
  for (const app::AppSetting setting : {app::AppSetting::kOrphanMaxLength, app::AppSetting::kMaxBlockLength,
                                        app::AppSetting::kMaxHeadingLength, app::AppSetting::kDetectChapters}) {
    app::WriteAppSetting(settings, values, setting, nullptr);
  }
  // The document holds its own chunking limits, separate from `values`. Without this step an open
  // document would go on with the old ones while the store already had the new.
  if (doc) {
    doc->chunking.orphanMaxLength = values.orphanMaxLength;
    doc->chunking.maxBlockLength = values.maxBlockLength;
    doc->chunking.maxHeadingLength = values.maxHeadingLength;
    doc->chunking.detectChapters = values.detectChapters;
  }
  return true;
}

// Works directly on the store, with no AppSettings in between, so a caller holding such a copy
// does not see the change through it.
bool RunSafetySettings(wxWindow* parent, platform::ISettingsStore& settings, ui::ThemeIndex theme,
                       const ui::ThemePalette& palette) {
  namespace keys = app::settingkeys;
  const uint32_t minutes = StoredCount(settings, keys::kAutosaveMinutes.section, keys::kAutosaveMinutes.name,
                                       keys::kAutosaveMinutesDefault);
  const uint32_t backups = StoredCount(settings, document::kBackupCountSection, document::kBackupCountName,
                                       document::kBackupCountDefault);
  ui::CUniversalUXInputDlg form(
      u"Safety Settings",
      {Info(u"Autosave",
            u"While you work, a snapshot of the modified document is written to a .autosave file next to your "
            u"document (unsaved documents are protected in the app data folder). Your actual file is only "
            u"written by explicit saves. After a crash, Quillfern offers the snapshot for recovery. Set to 0 to "
            u"turn autosave off.",
            5),
       Text(u"autosave_minutes", u"Autosave interval (minutes, 0 = off)", minutes),
       Info(u"Backups on save",
            u"Before a save overwrites your document, the previous state is kept as a .bak1 file next to it; "
            u"older states rotate to .bak2, .bak3, ... The .bak files are normal Quillfern documents. Set to 0 "
            u"to keep no backups.",
            4),
       Text(u"backup_count", u"Keep backup copies (0 = off)", backups)},
      parent);
  form.theme = theme;
  form.palette = palette;
  if (form.DoModal() != wxID_OK) return false;
  // `minutes` is already clamped, so a stored -5 opens as 0, and OK on the untouched form replaces
  // it with 0.
  settings.WriteInt(keys::kAutosaveMinutes.section, keys::kAutosaveMinutes.name,
                    static_cast<int>(ReadNumber(form, u"autosave_minutes", minutes, kMaxAutosaveMinutes)));
  settings.WriteInt(document::kBackupCountSection, document::kBackupCountName,
                    static_cast<int>(ReadNumber(form, u"backup_count", backups, kMaxBackups)));
  return true;
}

void ShowWordCount(wxWindow* parent, const CBrindlecastDoc& doc, ui::ThemeIndex theme,
                   const ui::ThemePalette& palette) {
  const std::vector<app::OutlineChapter> outline = app::BuildChapterOutline(doc.book);
  ui::UXInputField report;
  report.kind = ui::kFieldMultiLine;
  report.id = u"report";
  report.label = u"Word Count";
  report.value = app::BuildWordCountReport(doc.book, outline);
  // The box grows with the outline, with six rows to spare, up to 14 rows: 3 chapters give 9, and
  // from 8 chapters on it stays at 14.
  report.rows = static_cast<int>(std::min<size_t>(outline.size() + 6, 14));
  ui::CUniversalUXInputDlg form(u"Word Count", {report}, parent);
  form.theme = theme;
  form.palette = palette;
  // The answer is ignored, since edits to the report text go nowhere.
  form.DoModal();
}

// The view's selection wins; the book's own selected block counts only when that is empty. Block
// id 0 stands for no selection, so the result can be empty and callers must check for it.
std::vector<uint32_t> BlocksToSplit(const CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection) {
  if (!viewSelection.empty()) return viewSelection;
  if (doc.book.selectedBlockId != 0) return {doc.book.selectedBlockId};
  return {};
}

// Makes the same tests as RunSplit but shows no message, so the two must be changed together. The
// emptiness test is needed because all_of is true for an empty list.
bool CanSplit(const CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection) {
  const std::vector<uint32_t> ids = BlocksToSplit(doc, viewSelection);
  return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
    const BookBlock* block = doc.book.FindBlock(id);
    return block != nullptr && block->kind == kBlockText && block->versions.size() == 1;
  });
}

// Checks every block before splitting the first, so one unsuitable block in the selection refuses
// the whole command and leaves the document unchanged.
bool RunSplit(wxWindow* parent, CBrindlecastDoc& doc, const std::vector<uint32_t>& viewSelection) {
  std::vector<uint32_t> ids = BlocksToSplit(doc, viewSelection);
  if (ids.empty()) return false;
  for (const uint32_t id : ids) {
    const BookBlock* block = doc.book.FindBlock(id);
    if (block == nullptr || block->kind != kBlockText) {
      Tell(parent, u"Only text blocks can be split this way.");
      return false;
    }
    if (block->versions.size() != 1) {
      Tell(parent,
           u"This command can split only paragraphs with a single variation.\n\nCollapse or reduce the selected "
           u"paragraphs to one variation first.");
      return false;
    }
  }
  // Puts the blocks in book order, whatever order they were selected in: id 7 at index 2 goes
  // before id 3 at index 5. The indexes are compared before any split can shift them, and the loop
  // below works by id.
  std::sort(ids.begin(), ids.end(),
            [&](uint32_t a, uint32_t b) { return doc.book.IndexOfBlock(a) < doc.book.IndexOfBlock(b); });
  bool split = false;
  // SplitBlock stands on the left of the || so that it runs for every id. The other way round, the
  // first success would skip the remaining blocks.
  for (const uint32_t id : ids) split = doc.SplitBlock(id) || split;
  if (!split) Tell(parent, u"The selected paragraph(s) did not need splitting.");
  return split;
}

bool RunAutoSplitParagraphs(wxWindow* parent, CBrindlecastDoc& doc) {
  bool split = false;
  {
    // The inner scope ends the busy cursor before the message box opens.
    wxBusyCursor wait;
    split = doc.AutoSplitParagraphs();
  }
  if (!split) Tell(parent, u"No eligible paragraphs needed splitting.");
  return split;
}

bool RunReplaceMarkdownHeadings(wxWindow* parent, CBrindlecastDoc& doc) {
  uint32_t converted = 0;
  uint32_t skipped = 0;
  bool changed = false;
  {
    wxBusyCursor wait;
    changed = doc.ReplaceMarkdownHeadings(converted, skipped);
  }
  // A change with nothing skipped is the one outcome that shows no message. The others tell the
  // user what was skipped, or that no headings were found.
  if (changed && skipped > 0) {
    Tell(parent,
         u"Replaced Markdown headings in " + Decimal(converted) + u" block(s).\n\nSkipped " + Decimal(skipped) +
             u" multi-variation text block(s) that would require restructuring.",
         MessageIcon::kInformation);
  } else if (!changed && skipped == 0) {
    Tell(parent, u"No Markdown headings were found to replace.", MessageIcon::kInformation);
  } else if (!changed) {
    Tell(parent,
         u"No Markdown headings were replaced.\n\n" + Decimal(skipped) +
             u" multi-variation text block(s) containing Markdown headings were skipped.",
         MessageIcon::kInformation);
  }
  return changed;
}

bool RunCollapseVariations(wxWindow* parent, CBrindlecastDoc& doc) {
  if (!platform::ui::AskYesNoWarning(
          parent, u"This will go through the whole document and remove every variation that is not the current live "
                  u"variation for its paragraph.\n\nAfter this, each paragraph will keep only one variation.\n\n"
                  u"Do you want to continue?"))
    return false;
  return doc.CollapseVariations();
}

bool RunSetLiveVariations(wxWindow* parent, CBrindlecastDoc& doc) {
  CSwitchAllToDlg dialog(parent);
  dialog.number = 1;
  if (dialog.DoModal() != wxID_OK) return false;
  return doc.SetLiveVariations(static_cast<uint32_t>(dialog.number));
}

bool RunAddSummaryPoints(wxWindow* parent, platform::ISettingsStore& settings, CBrindlecastDoc& doc) {
  namespace keys = app::settingkeys;
  CAddSummaryPointsDlg dialog(parent);
  dialog.prefix = settings.GetString(keys::kAddSummaryPointsPrefix.section, keys::kAddSummaryPointsPrefix.name,
                                     keys::kAddSummaryPointsPrefixDefault);
  if (dialog.DoModal() != wxID_OK || dialog.prefix.empty()) return false;
  // Stored before the search, so the prefix is remembered even when no paragraph matches it.
  settings.WriteString(keys::kAddSummaryPointsPrefix.section, keys::kAddSummaryPointsPrefix.name, dialog.prefix);
  if (doc.AddSummaryPoints(dialog.prefix) > 0) return true;
  Tell(parent, u"No matching paragraphs found.", MessageIcon::kInformation);
  return false;
}

// Returns true once the user answers Yes, even if the dictionary was already empty. The document
// is marked modified only when there were words to remove.
bool RunResetProjectDictionary(wxWindow* parent, CBrindlecastDoc& doc) {
  MessageBoxRequest request;
  request.text = u"Clear the project dictionary? All words added to this project's dictionary will be removed.";
  request.buttons = MessageButtons::kYesNo;
  request.icon = MessageIcon::kWarning;
  if (platform::ui::ShowMessageBox(parent, request) != MessageAnswer::kYes) return false;
  if (!doc.book.projectWords.empty()) {
    doc.book.projectWords.clear();
    doc.SetModifiedFlag();
  }
  return true;
}

bool RunApostropheWords(wxWindow* parent, CBrindlecastDoc& doc, ui::ThemeIndex theme, const ui::ThemePalette& palette) {
  std::u16string list;
  for (const std::u16string& word : doc.book.apostropheWords) list += word + u"\r\n";
  ui::UXInputField words;
  words.kind = ui::kFieldMultiLine;
  words.id = u"words";
  words.label = u"Words";
  words.value = std::move(list);
  words.rows = 10;
  ui::CUniversalUXInputDlg form(
      u"Apostrophe Words",
      {Info(u"Apostrophe words",
            u"Words this book always reads as starting with an apostrophe (\u2019im, \u2019ere), one a line, without "
            u"the apostrophe. \u201CAlways read ... as an apostrophe\u201D adds to this list.",
            3),
       std::move(words)},
      parent);
  form.theme = theme;
  form.palette = palette;
  if (form.DoModal() != wxID_OK) return false;
  // Every line, the last one too even when empty; the document trims the
  // words and drops the empty ones.
  std::vector<std::u16string> lines;
  const std::u16string text = form.GetValue(u"words");
  // Splits at each line feed: "im\nere\n" gives "im", "ere" and "". On the last line `end` is
  // npos, and substr cuts the oversized count down to what is left. The push comes before the
  // break so that this line is kept.
  for (size_t start = 0;;) {
    const size_t end = text.find(u'\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return doc.SetApostropheWords(lines);
}

}  // namespace appui
