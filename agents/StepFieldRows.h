// The field rows an expanded step card shows (labels, values, ranges,
// placeholders, explanations and which rows are usable), and what a press
// on a field does to the step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agents/AgentRecipe.h"

namespace agents {

// Integer rectangle in canvas pixels: left and top inclusive, right and
// bottom exclusive.
struct CanvasRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const CanvasRect&) const = default;
};

enum class StepFieldRowKind : int32_t {
  Toggle = 0,
  Slider = 1,
  Choice = 2,
  TextBox = 3,
  TextField = 4,
  Explanation = 5,
  NoteText = 6,
};

// The field a row edits, or the Edit button it carries.
enum class StepFieldPart : int32_t {
  None = 0,
  Enabled = 1,
  Variation = 2,
  StartsWith = 3,
  IncludePreviousBlocks = 4,
  MinVersions = 5,
  MaxVersions = 6,
  IncludeChaptersAndNoted = 7,
  IncludeSummaries = 8,
  IncludeLore = 9,
  IncludeSystemPrompt = 10,
  WriteMode = 11,
  Prompt = 12,
  Postfix = 13,
  Filename = 14,
  SystemPrompt = 15,
  EditPrompt = 16,
  EditSystemPrompt = 17,
  EditNote = 18,
};

struct StepFieldRow {
  StepFieldRowKind kind = StepFieldRowKind::Toggle;
  StepFieldPart part = StepFieldPart::None;
  CanvasRect rowRect;      // set by the canvas layout
  CanvasRect controlRect;  // switch, slider track, choice button or text box
  CanvasRect buttonRect;   // the Edit button
  StepFieldPart buttonPart = StepFieldPart::EditPrompt;
  int32_t rowCount = 1;  // height in row units
  std::u16string label;
  std::u16string valueText;
  std::u16string placeholder;
  bool valueFlag = false;  // a toggle's state
  bool enabled = true;     // disabled rows are greyed and never hit
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t value = 0;
};

// CR and LF become spaces; spaces and tabs are trimmed at both ends.
std::u16string SingleLineText(std::u16string_view text);
// The single-line text cut to its first `limit` UTF-16 units, with "..."
// appended when it was longer.
std::u16string TruncateText(std::u16string_view text, size_t limit);

// The rows of a step's card in order, with their usability applied.
std::vector<StepFieldRow> BuildStepFieldRows(const AgentRecipeStep& step);

bool IsSliderPart(StepFieldPart part);
bool IsTextFieldPart(StepFieldPart part);
bool IsEditButtonPart(StepFieldPart part);

// What a press on a field (or the end of its in-place edit) asks of the pane.
enum class StepFieldAction {
  Nothing,         // only the selection changes
  Commit,          // the step changed: save, relayout, repaint
  BeginInplaceEdit,  // open the in-place edit over the field
  EditText,        // open the text editor over `text` with `title`
};

struct StepFieldEffect {
  StepFieldAction action = StepFieldAction::Nothing;
  std::u16string title;           // EditText: the dialog's title
  std::u16string* text = nullptr;  // EditText: the whole field, written on OK
};

// Applies a press on `part` of `step`. `value` is a slider's value under the
// cursor (ignored when negative); `fromEdit` and `editText` carry the result
// of an in-place edit, stored as typed.
StepFieldEffect ApplyStepField(AgentRecipeStep& step, StepFieldPart part, int32_t value, bool fromEdit,
                               const std::u16string& editText);

// The text an in-place edit of a text field (parts 3, 13, 14) starts with:
// the whole field on one line. Ending the edit with this text unchanged
// stores nothing. Empty for a part the step does not have.
std::u16string InplaceEditText(const AgentRecipeStep& step, StepFieldPart part);

// Flips the `enabled` flag of the step's own group; false for a Note, which
// has none.
bool ToggleStepEnabled(AgentRecipeStep& step);

}  // namespace agents
