// The Markdown operations of the right pane's editor: wrapping the selection
// in emphasis markers (and unwrapping it), heading marks, code fences and
// table insertion. They work on the editor's UTF-8 text with byte positions,
// as the editing component does; every marker is ASCII.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace assistant {

// A selection or caret: byte positions, start <= end.
struct EditorSelection {
  int start = 0;
  int end = 0;
};

// One edit as one undo action: bytes [from, to) of the old text become
// `insert`; afterwards `selection` (positions in the new text) is selected.
struct MarkdownEdit {
  int from = 0;
  int to = 0;
  std::string insert;
  EditorSelection selection;
};

// Wraps the selection in `marker` ("**", "*", "~~", "`"), or unwraps it when
// it sits between two markers or itself starts and ends with one. A single
// star inside a double-star pair wraps rather than unwraps. An empty
// selection gets a marker pair with the caret between. Nothing for an empty
// marker.
std::optional<MarkdownEdit> WrapSelectionWithMarkup(std::string_view text, EditorSelection selection,
                                                    std::string_view marker);
// Gives the caret's line `level` (1 to 3) "#" marks and a blank, replacing
// 1 to 3 marks it has; a line already at that level loses its marks.
std::optional<MarkdownEdit> ApplyHeadingMarkup(std::string_view text, int caret, int level);
// Puts three-backquote fences on lines of their own around the selection,
// or removes the fences (and the line breaks they added) around it.
std::optional<MarkdownEdit> ToggleCodeBlock(std::string_view text, EditorSelection selection);
// A table of `rows` rows (the header counts) and `columns` columns in place
// of the selection, on lines of its own; the first header text is selected.
std::optional<MarkdownEdit> InsertMarkdownTable(std::string_view text, EditorSelection selection, int rows,
                                                int columns);

// The text after the edit (what the editor shows once it is applied).
std::string ApplyMarkdownEdit(std::string_view text, const MarkdownEdit& edit);

}  // namespace assistant
