// The rows of a step card per step type, and the field edits they lead to.
#include "agents/StepFieldRows.h"

#include <algorithm>
#include <string>

namespace agents {
namespace {

// Upper end of the range reported for slider rows, with 0 as the lower end.
constexpr int32_t kSliderMax = 9;

// Widening char by char is enough here because std::to_string yields only ASCII digits and a minus
// sign, which have the same codes in UTF-16.
std::u16string Decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Appends rows to a vector owned by the caller, which must outlive the builder. Each Add method
// appends exactly one row, so the order of calls is the order of the rows on the card.
class RowBuilder {
 public:
  explicit RowBuilder(std::vector<StepFieldRow>& rows) : rows_(rows) {}

  // The bool is stored twice: as the flag and as the ON or OFF caption. A caller that changes one
  // later has to change the other.
  void AddToggleRow(StepFieldPart part, std::u16string label, bool state) {
    StepFieldRow& row = Add(StepFieldRowKind::Toggle, part, std::move(label));
    row.valueFlag = state;
    row.valueText = state ? u"ON" : u"OFF";
  }
  // Range 0 to 9; the value text is the decimal value unless `text` says
  // otherwise.
  void AddSliderRow(StepFieldPart part, std::u16string label, int32_t value, std::u16string text = {}) {
    StepFieldRow& row = Add(StepFieldRowKind::Slider, part, std::move(label));
    row.minimum = 0;
    row.maximum = kSliderMax;
    // Negative settings are shown as 0. The default caption is built from this clamped number and
    // not from the argument, so -2 gives both the value 0 and the text "0".
    row.value = std::max(0, value);
    row.valueText = text.empty() ? Decimal(row.value) : std::move(text);
  }
  // The part is fixed to WriteMode, so a click on any choice row reaches the WriteMode case of
  // ApplyStepField. A second kind of choice would need a part parameter here.
  void AddChoiceRow(std::u16string label, std::u16string valueText) {
    Add(StepFieldRowKind::Choice, StepFieldPart::WriteMode, std::move(label)).valueText = std::move(valueText);
  }
  // A text box shows only a shortened one-line preview; the full text is edited through the row's
  // button. That is why the row carries two parts: its own, and the one its button sends.
  void AddTextBoxRow(StepFieldPart part, std::u16string label, std::u16string_view text, int32_t rowCount,
                     std::u16string placeholder) {
    StepFieldRow& row = Add(StepFieldRowKind::TextBox, part, std::move(label));
    row.valueText = TruncateText(text, 220);
    row.rowCount = rowCount;
    row.placeholder = std::move(placeholder);
    // Every part other than SystemPrompt gets the EditPrompt button, so a text box for a new field
    // needs its own branch here or its button would open the prompt.
    row.buttonPart = part == StepFieldPart::SystemPrompt ? StepFieldPart::EditSystemPrompt : StepFieldPart::EditPrompt;
  }
  // The 96-unit limit affects only the caption. An in-place edit starts from InplaceEditText,
  // which does not shorten the field, so a long value is not cut by editing it.
  void AddTextFieldRow(StepFieldPart part, std::u16string label, std::u16string_view text) {
    Add(StepFieldRowKind::TextField, part, std::move(label)).valueText = TruncateText(text, 96);
  }
  void AddExplanation(std::u16string text) {
    Add(StepFieldRowKind::Explanation, StepFieldPart::None, {}).valueText = std::move(text);
  }
  // Unlike the text boxes, the note is stored whole with its line breaks, since it does not pass
  // through TruncateText. The part is None, so only the button leads to an edit.
  void AddNoteRow(const std::u16string& text) {
    StepFieldRow& row = Add(StepFieldRowKind::NoteText, StepFieldPart::None, {});
    row.valueText = text;
    row.rowCount = 3;
    row.placeholder = u"(empty \u2014 click Edit to add a note)";
    row.buttonPart = StepFieldPart::EditNote;
  }

 private:
  // The returned reference points into the vector and is valid only until the next emplace_back,
  // which may reallocate. Callers finish filling one row before they add another.
  StepFieldRow& Add(StepFieldRowKind kind, StepFieldPart part, std::u16string label) {
    StepFieldRow& row = rows_.emplace_back();
    row.kind = kind;
    row.part = part;
    row.label = std::move(label);
    return row;
  }
  std::vector<StepFieldRow>& rows_;
};

// The in-place edited text field of a step, or null when the part is not
// one of the step's text fields.
template <typename Step>
auto TextFieldOf(Step& step, StepFieldPart part) -> decltype(&step.saveIncremental.postfix) {
  // The step type is checked along with the part, so a part that belongs to another step type
  // yields null instead of a field the step does not use. Being a template, the function gives a
  // pointer to const for a const step and a writable one otherwise, which lets InplaceEditText and
  // ApplyStepField share one lookup.
  if (part == StepFieldPart::StartsWith && step.type == AgentStepType::AddSummaryPoints)
    return &step.summaryPoints.startsWithText;
  if (step.type != AgentStepType::SaveIncremental) return nullptr;
  if (part == StepFieldPart::Postfix) return &step.saveIncremental.postfix;
  if (part == StepFieldPart::Filename) return &step.saveIncremental.filename;
  return nullptr;
}

}  // namespace

// Each line break character becomes one space, then spaces and tabs are trimmed from both ends.
// Inner runs are not collapsed: " a\r\nb " becomes "a  b" with two spaces, because \r and \n are
// replaced separately.
std::u16string SingleLineText(std::u16string_view text) {
  std::u16string line(text);
  std::replace_if(line.begin(), line.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  const size_t first = line.find_first_not_of(u" \t");
  // Text that is empty or all blank has no first character to keep. Returning here also guarantees
  // that the search for the last one succeeds.
  if (first == std::u16string::npos) return {};
  const size_t last = line.find_last_not_of(u" \t");
  return line.substr(first, last - first + 1);
}

// The limit counts UTF-16 units after the text has been flattened and trimmed, and the dots come
// on top of it. With limit 3, "abc" stays as it is and "abcdef" becomes "abc...", so a result can
// be up to limit + 3 units long.
std::u16string TruncateText(std::u16string_view text, size_t limit) {
  std::u16string line = SingleLineText(text);
  if (line.size() <= limit) return line;
  line.resize(limit);
  return line + u"...";
}

// Builds the rows afresh from the step's current settings, so they are a snapshot and must be
// rebuilt after ApplyStepField changes the step. An unlisted step type gives an empty list.
std::vector<StepFieldRow> BuildStepFieldRows(const AgentRecipeStep& step) {
  std::vector<StepFieldRow> rows;
  RowBuilder add(rows);
  switch (step.type) {
    case AgentStepType::SaveIncremental:
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", step.saveIncremental.enabled);
      add.AddTextFieldRow(StepFieldPart::Postfix, u"Postfix", step.saveIncremental.postfix);
      add.AddTextFieldRow(StepFieldPart::Filename, u"Filename (Optional)", step.saveIncremental.filename);
      add.AddExplanation(
          u"If filename set, it saves to Documents/Quillfern/Saves/{filename}. Leave empty to save next to the "
          u"document.");
      break;
    case AgentStepType::SetActiveVariation: {
      const int32_t number = step.setActiveVariation.variationNumber;
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", step.setActiveVariation.enabled);
      // An empty caption makes AddSliderRow print the number, so only 0 is replaced by a word: 0
      // shows "Latest" and 3 shows "3".
      add.AddSliderRow(StepFieldPart::Variation, u"Variation", number, number == 0 ? u"Latest" : u"");
      add.AddExplanation(
          u"Sets every block in the document to the selected variation number. Use 0 for the latest variation.");
      break;
    }
    case AgentStepType::Collapse:
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", step.collapse.enabled);
      add.AddExplanation(u"Keeps only the live variation on every block, discarding all others. Required before Split.");
      break;
    case AgentStepType::AddSummaryPoints:
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", step.summaryPoints.enabled);
      add.AddTextFieldRow(StepFieldPart::StartsWith, u"Starts With", step.summaryPoints.startsWithText);
      add.AddExplanation(
          u"Inserts an empty summary block before every block whose text starts with the given prefix. Has no effect "
          u"if a summary block already exists there.");
      break;
    case AgentStepType::SplitParagraphs:
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", step.splitParagraphs.enabled);
      add.AddExplanation(
          u"Splits only eligible text blocks that contain multiple paragraphs. Skips blocks with multiple variations, "
          u"and skips summary, lore, and outline blocks.");
      break;
    case AgentStepType::AiLoopText: {
      const AiLoopTextSettings& g = step.aiLoopText;
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", g.enabled);
      // Only OverwriteCurrent is tested, so any other value shows as "Add New Version". The
      // WriteMode case of ApplyStepField tests the same way, which keeps the caption and the next
      // toggle in agreement.
      add.AddChoiceRow(u"Write Mode",
                       g.writeMode != AgentTextWriteMode::OverwriteCurrent ? u"Add New Version" : u"Overwrite Current");
      add.AddSliderRow(StepFieldPart::IncludePreviousBlocks, u"Include Previous Blocks", g.includePreviousBlocks);
      // Zero or less reads as OFF for both version bounds, while the slider itself stands at 0.
      add.AddSliderRow(StepFieldPart::MinVersions, u"MIN (Process If Versions >=)", g.minVersions,
                       g.minVersions <= 0 ? u"OFF" : u"");
      add.AddSliderRow(StepFieldPart::MaxVersions, u"MAX (Process If Versions <=)", g.maxVersions,
                       g.maxVersions <= 0 ? u"OFF" : u"");
      add.AddToggleRow(StepFieldPart::IncludeChaptersAndNoted, u"Include Chapters and Noted Blocks",
                       g.includeBlocksWithLabels);
      add.AddToggleRow(StepFieldPart::IncludeSummaries, u"Include Summaries", g.includeSummaries);
      add.AddToggleRow(StepFieldPart::IncludeLore, u"Include Lore", g.includeLore);
      add.AddToggleRow(StepFieldPart::IncludeSystemPrompt, u"Include System Prompt", g.includeSystemPrompt);
      add.AddTextBoxRow(StepFieldPart::SystemPrompt, u"System Prompt", g.systemPrompt, 3, u"<global system prompt>");
      add.AddTextBoxRow(StepFieldPart::Prompt, u"Prompt", g.prompt, 4, {});
      // The system prompt row stays on the card but is disabled while its toggle is off. It is
      // found by its part, so rows can be added or reordered above without breaking this.
      if (!g.includeSystemPrompt) {
        for (StepFieldRow& row : rows) {
          if (row.part == StepFieldPart::SystemPrompt) row.enabled = false;
        }
      }
      break;
    }
    case AgentStepType::AiLoopSummarize: {
      const AiLoopSummarizeSettings& g = step.aiLoopSummarize;
      add.AddToggleRow(StepFieldPart::Enabled, u"Enabled", g.enabled);
      add.AddChoiceRow(u"Write Mode", g.writeMode != AgentSummaryWriteMode::OverwriteCurrent ? u"Fill If Empty Only"
                                                                                             : u"Overwrite Current");
      add.AddToggleRow(StepFieldPart::IncludeLore, u"Include Lore", g.includeLore);
      add.AddTextBoxRow(StepFieldPart::Prompt, u"Prompt", g.prompt, 4, {});
      break;
    }
    case AgentStepType::Note: add.AddNoteRow(step.note.text); break;
    default: break;
  }
  // Runs after the switch so that it covers the rows of every step type and overrides what a case
  // has set. The Enabled toggle is left out; otherwise a step that was switched off could not be
  // switched on again from its card.
  if (!step.Enabled()) {
    for (StepFieldRow& row : rows) {
      if (row.part != StepFieldPart::Enabled) row.enabled = false;
    }
  }
  return rows;
}

// Gives the starting text of an in-place edit, unshortened but on one line. ApplyStepField
// compares the edited text with this same form to detect an unchanged edit, so the two must keep
// using the same conversion. A part that is not a text field of the step gives an empty string.
std::u16string InplaceEditText(const AgentRecipeStep& step, StepFieldPart part) {
  const std::u16string* field = TextFieldOf(step, part);
  return field ? SingleLineText(*field) : std::u16string();
}

bool IsSliderPart(StepFieldPart part) {
  return part == StepFieldPart::Variation || part == StepFieldPart::IncludePreviousBlocks ||
         part == StepFieldPart::MinVersions || part == StepFieldPart::MaxVersions;
}

// These are the parts TextFieldOf can resolve, though only for the matching step type. A new
// in-place field has to be added here, in TextFieldOf and in the text case of ApplyStepField.
bool IsTextFieldPart(StepFieldPart part) {
  return part == StepFieldPart::StartsWith || part == StepFieldPart::Postfix || part == StepFieldPart::Filename;
}

bool IsEditButtonPart(StepFieldPart part) {
  return part == StepFieldPart::EditPrompt || part == StepFieldPart::EditSystemPrompt || part == StepFieldPart::EditNote;
}

// Each step type keeps its own enabled flag, so the type selects which one to flip. Types without
// a case, such as Note, return false and the step is left untouched.
bool ToggleStepEnabled(AgentRecipeStep& step) {
  bool* flag = nullptr;
  switch (step.type) {
    case AgentStepType::SaveIncremental: flag = &step.saveIncremental.enabled; break;
    case AgentStepType::SetActiveVariation: flag = &step.setActiveVariation.enabled; break;
    case AgentStepType::Collapse: flag = &step.collapse.enabled; break;
    case AgentStepType::AddSummaryPoints: flag = &step.summaryPoints.enabled; break;
    case AgentStepType::SplitParagraphs: flag = &step.splitParagraphs.enabled; break;
    case AgentStepType::AiLoopText: flag = &step.aiLoopText.enabled; break;
    case AgentStepType::AiLoopSummarize: flag = &step.aiLoopSummarize.enabled; break;
    default: return false;
  }
  *flag = !*flag;
  return true;
}

// Applies one click, slider move or finished edit to the step and tells the caller what to do
// next. The part is checked against the step type before anything is written, so a mismatched part
// changes no setting. Commit alone does not prove that a value changed, since several cases report
// it unconditionally. The value argument matters only to slider parts, and fromEdit and editText
// only to text fields.
StepFieldEffect ApplyStepField(AgentRecipeStep& step, StepFieldPart part, int32_t value, bool fromEdit,
                               const std::u16string& editText) {
  StepFieldEffect effect;
  const bool textLoop = step.type == AgentStepType::AiLoopText;
  const bool summaryLoop = step.type == AgentStepType::AiLoopSummarize;
  switch (part) {
    case StepFieldPart::Enabled:
      ToggleStepEnabled(step);
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::Variation:
      // Zero is accepted because it selects the latest variation; negative values are dropped.
      if (step.type == AgentStepType::SetActiveVariation && value >= 0) step.setActiveVariation.variationNumber = value;
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::StartsWith:
    case StepFieldPart::Postfix:
    case StepFieldPart::Filename: {
      // Text fields take two calls. The first, with fromEdit false, only asks the caller to open
      // the editor; the second, with fromEdit true, brings the finished text and may store it.
      if (!fromEdit) {
        effect.action = StepFieldAction::BeginInplaceEdit;
        break;
      }
      // The edit starts with the whole field on one line; ending it with
      // that text unchanged (Enter, Escape or a click elsewhere) keeps the
      // field as it was, line breaks included.
      std::u16string* field = TextFieldOf(step, part);
      // A null field means the part does not belong to this step type. In both cases the effect
      // keeps its default action, so no Commit is reported.
      if (!field || editText == SingleLineText(*field)) break;
      *field = editText;
      effect.action = StepFieldAction::Commit;
      break;
    }
    case StepFieldPart::IncludePreviousBlocks:
    case StepFieldPart::MinVersions:
    case StepFieldPart::MaxVersions:
      if (textLoop && value >= 0) {
        // Binding a reference to the chosen setting lets the three sliders share one assignment.
        int32_t& target = part == StepFieldPart::IncludePreviousBlocks ? step.aiLoopText.includePreviousBlocks
                          : part == StepFieldPart::MinVersions         ? step.aiLoopText.minVersions
                                                                       : step.aiLoopText.maxVersions;
        target = value;
      }
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::IncludeChaptersAndNoted:
      if (textLoop) step.aiLoopText.includeBlocksWithLabels = !step.aiLoopText.includeBlocksWithLabels;
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::IncludeSummaries:
      if (textLoop) step.aiLoopText.includeSummaries = !step.aiLoopText.includeSummaries;
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::IncludeLore:
      // Both loops have their own lore flag, and at most one of the two conditions holds because a
      // step has a single type.
      if (textLoop) step.aiLoopText.includeLore = !step.aiLoopText.includeLore;
      if (summaryLoop) step.aiLoopSummarize.includeLore = !step.aiLoopSummarize.includeLore;
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::IncludeSystemPrompt:
      if (textLoop) step.aiLoopText.includeSystemPrompt = !step.aiLoopText.includeSystemPrompt;
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::WriteMode:
      if (textLoop) {
        step.aiLoopText.writeMode = step.aiLoopText.writeMode == AgentTextWriteMode::OverwriteCurrent
                                        ? AgentTextWriteMode::AddNewVariation
                                        : AgentTextWriteMode::OverwriteCurrent;
      }
      if (summaryLoop) {
        step.aiLoopSummarize.writeMode = step.aiLoopSummarize.writeMode == AgentSummaryWriteMode::OverwriteCurrent
                                             ? AgentSummaryWriteMode::FillIfEmptyOnly
                                             : AgentSummaryWriteMode::OverwriteCurrent;
      }
      effect.action = StepFieldAction::Commit;
      break;
    case StepFieldPart::EditPrompt:
      // The effect carries a pointer to the step's own string, so the caller edits the field
      // directly. The step must stay alive and must not move while that pointer is in use, for
      // instance through growth of a vector holding it. No Commit is reported here, as nothing has
      // changed yet.
      if (textLoop || summaryLoop) {
        effect = {StepFieldAction::EditText, u"Prompt", textLoop ? &step.aiLoopText.prompt : &step.aiLoopSummarize.prompt};
      }
      break;
    case StepFieldPart::EditSystemPrompt:
      if (textLoop) effect = {StepFieldAction::EditText, u"System Prompt", &step.aiLoopText.systemPrompt};
      break;
    case StepFieldPart::EditNote:
      if (step.type == AgentStepType::Note) effect = {StepFieldAction::EditText, u"Note", &step.note.text};
      break;
    default: break;
  }
  return effect;
}

}  // namespace agents
