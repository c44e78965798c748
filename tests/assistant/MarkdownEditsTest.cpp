// The right pane's Markdown operations, as a table of texts before and
// after with the selection marked: [ and ] around a selection, | a caret.
#include "assistant/MarkdownEdits.h"

#include <gtest/gtest.h>

#include <functional>

namespace assistant {
namespace {

// The selection counts bytes of the text with the marks already taken out.
struct Marked {
  std::string text;
  EditorSelection selection;
};

// "a[bc]d" → text "abcd" with bytes 1 to 3 selected; "ab|c" a caret at 2.
Marked Parse(std::string_view marked) {
  Marked out;
  for (char c : marked) {
    // Measured on the output so far, so an earlier mark does not shift a later one.
    const int at = static_cast<int>(out.text.size());
    if (c == '[') {
      out.selection.start = at;
    } else if (c == ']') {
      out.selection.end = at;
    } else if (c == '|') {
      out.selection = {at, at};
    } else {
      out.text += c;
    }
  }
  return out;
}

// The tests mark the result instead of parsing the expected text, because the pipes of a Markdown
// table would be read there as carets.
std::string Mark(const std::string& text, EditorSelection s) {
  std::string out = text;
  if (s.start == s.end) return out.insert(static_cast<size_t>(s.start), "|");
  // The end goes in first: a bracket put in at the start would shift the end by one.
  out.insert(static_cast<size_t>(s.end), "]");
  return out.insert(static_cast<size_t>(s.start), "[");
}

using Operation = std::function<std::optional<MarkdownEdit>(std::string_view, EditorSelection)>;

// The marker is captured by value, since the operation is called after this function has returned.
Operation Wrap(std::string marker) {
  return [marker](std::string_view t, EditorSelection s) { return WrapSelectionWithMarkup(t, s, marker); };
}
// Only the start of the selection is passed on; it picks the line.
Operation Heading(int level) {
  return [level](std::string_view t, EditorSelection s) { return ApplyHeadingMarkup(t, s.start, level); };
}
Operation Fence() { return [](std::string_view t, EditorSelection s) { return ToggleCodeBlock(t, s); }; }
// The row count includes the header: 3 rows give the header, its rule line and two empty rows, and
// 1 row gives no empty row.
Operation Table(int rows, int columns) {
  return [rows, columns](std::string_view t, EditorSelection s) { return InsertMarkdownTable(t, s, rows, columns); };
}

struct Case {
  const char* name;
  Operation operation;
  const char* before;
  const char* after;
};

TEST(MarkdownEditsTest, OperationsTable) {
  // Unwrapping looks at the whole run of marks beside the selection. In "a **[word]** b" the
  // asterisks belong to bold, so italic adds its own pair and makes three on each side.
  const Case cases[] = {
      {"bold on an empty selection", Wrap("**"), "ab|cd", "ab**|**cd"},
      {"bold wraps a word", Wrap("**"), "a [word] b", "a **[word]** b"},
      {"bold again unwraps", Wrap("**"), "a **[word]** b", "a [word] b"},
      {"a selection holding its markers unwraps", Wrap("**"), "a [**word**] b", "a [word] b"},
      {"italic inside bold wraps", Wrap("*"), "a **[word]** b", "a ***[word]*** b"},
      {"italic unwraps a single pair", Wrap("*"), "a *[word]* b", "a [word] b"},
      {"inline code", Wrap("`"), "[x]", "`[x]`"},
      {"strikethrough", Wrap("~~"), "no [more]", "no ~~[more]~~"},
      {"H2 on a one-mark line", Heading(2), "first\n# Ti|tle", "first\n## Ti|tle"},
      {"H2 on an H2 line switches it off", Heading(2), "## Ti|tle\nnext", "Ti|tle\nnext"},
      {"H1 on a plain line", Heading(1), "Pla|in", "# Pla|in"},
      {"code fence in mid-line", Fence(), "say [code] now", "say \n```\n[code]\n```\n now"},
      {"code fence again removes it", Fence(), "say \n```\n[code]\n```\n now", "say [code] now"},
      {"code fence over whole lines", Fence(), "a\n[b]\nc", "a\n```\n[b]\n```\nc"},
      {"a 3 by 2 table at a line start", Table(3, 2), "x\n|",
       "x\n| [Header 1] | Header 2 |\n| --- | --- |\n|   |   |\n|   |   |"},
      {"a table in mid-line gets its own lines", Table(1, 1), "ab|cd", "ab\n| [Header 1] |\n| --- |\ncd"},
  };
  for (const Case& c : cases) {
    const Marked before = Parse(c.before);
    const std::optional<MarkdownEdit> edit = c.operation(before.text, before.selection);
    ASSERT_TRUE(edit.has_value()) << c.name;
    // The edit's selection refers to the text after the edit: bolding bytes 2 to 6 of "a word b"
    // moves the selection to 4 to 8.
    EXPECT_EQ(Mark(ApplyMarkdownEdit(before.text, *edit), edit->selection), c.after) << c.name;
  }
}

// An empty marker, a heading level of 4, or a table without rows or columns gives no edit at all,
// rather than one that changes nothing.
TEST(MarkdownEditsTest, NothingToDo) {
  EXPECT_FALSE(WrapSelectionWithMarkup("abc", {0, 1}, "").has_value());
  EXPECT_FALSE(ApplyHeadingMarkup("abc", 1, 4).has_value());
  EXPECT_FALSE(InsertMarkdownTable("abc", {0, 0}, 0, 3).has_value());
  EXPECT_FALSE(InsertMarkdownTable("abc", {0, 0}, 2, 0).has_value());
}

}  // namespace
}  // namespace assistant
