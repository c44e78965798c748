// The rich text of text boxes: styled elements (characters, inline objects,
// nudges, line breaks) with paragraph styles anchored at element positions,
// the editable text with caret, selection, revision and change log, caret
// stops by grapheme cluster, plain-text extraction, and the process-wide
// registry of typeface names. Positions are element indices throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace textlib {

// Process-wide table of typeface family names (UTF-8). Id 0 is the empty
// name; ids are handed out in order of first interning and never reused.
// Thread-safe; a failed lock raises std::system_error.
namespace FontRegistry {
uint32_t Intern(const std::string& name);
// The name of an id; an unknown id gives the empty name. The reference stays
// valid for the life of the process.
const std::string& Name(uint32_t id);
}  // namespace FontRegistry

// The id of the default typeface "ZizuRizeva".
uint32_t DefaultFontId();

// The style of one element. Lengths are drawing units.
struct TextStyle {
  uint32_t font = DefaultFontId();
  double size = 18.0;
  double stretch = 1.0;
  double size_factor = 1.0;
  double rise_em = 0;
  double letter_spacing = 0;
  double rise = 0;
  double word_spacing = 0;
  double rotation = 0;  // degrees
  bool bold = false;
  bool italic = false;
  bool underline = false;
  uint32_t color = 0;  // ARGB; 0 means the text box's own fill

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

enum class TextElementKind : uint32_t { Character = 0, InlineObject = 1, Nudge = 2, LineBreak = 3 };

struct TextElement {
  TextElementKind kind = TextElementKind::Character;
  uint32_t codepoint = 0;
  TextStyle style;
  std::string text;  // payload of an inline object, UTF-8, not interpreted here
  double object_width = 16.0;
  double object_ascent = 14.0;
  double object_descent = 2.0;
  double nudge_dx = 0;
  double nudge_dy = 0;

  friend bool operator==(const TextElement&, const TextElement&) = default;
};

struct TabStop {
  double position = 0;
  int32_t alignment = 0;           // 0 left, 1 right, 2 centre, 3 decimal
  int32_t decimal_char = U'.';
  int32_t leader_char = 0;         // 0: no leader

  friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct ListMarker {
  std::u32string text = U"\u2022";
  double width = 24.0;
  double text_indent = 32.0;
  TextStyle style;

  friend bool operator==(const ListMarker&, const ListMarker&) = default;
};

struct ParagraphStyle {
  double left_indent = 0;
  double right_indent = 0;
  double first_line_indent = 0;
  double line_spacing = 4.0;
  double line_spacing_factor = 1.0;
  int32_t line_spacing_mode = 0;  // 0 add, 1 at least, 2 multiply
  int32_t alignment = 0;          // 0 left, 1 centre, 2 right, 3 justify
  std::vector<TabStop> tab_stops;
  std::optional<ListMarker> list_marker;

  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Anchors a paragraph style at `start`; `end` is kept up to date by edits.
struct ParagraphRange {
  uint64_t start = 0;
  uint64_t end = 0;
  ParagraphStyle style;

  friend bool operator==(const ParagraphRange&, const ParagraphRange&) = default;
};

struct RichTextFragment {
  std::vector<TextElement> elements;
  std::vector<ParagraphRange> paragraph_ranges;
  double font_scale = 1.0;
  bool kerning = false;

  friend bool operator==(const RichTextFragment&, const RichTextFragment&) = default;
};

// Change log entries.
struct InsertChange {
  uint64_t index = 0;
  std::vector<TextElement> elements;
};
struct EraseChange {
  uint64_t index = 0;
  std::vector<TextElement> elements;
  std::vector<ParagraphRange> removed_ranges;
};
struct RestyleChange {
  uint64_t index = 0;
  std::vector<TextStyle> old_styles;
  std::vector<TextStyle> new_styles;
};
struct ParagraphStyleChange {
  uint64_t index = 0;
  std::optional<ParagraphStyle> old_style;
  ParagraphStyle new_style;
};
struct FontScaleChange {
  double old_scale = 1.0;
  double new_scale = 1.0;
};
struct KerningChange {
  bool old_kerning = false;
  bool new_kerning = false;
};
struct ScaleChange {
  double sx = 1.0;
  double sy = 1.0;
};
// The alternatives' indices are the change kinds 0..6.
using TextChange = std::variant<InsertChange, EraseChange, RestyleChange, ParagraphStyleChange, FontScaleChange,
                                KerningChange, ScaleChange>;

// A paragraph: [start, end) with `end` the index of its U+000A or the count.
struct Paragraph {
  uint64_t start = 0;
  uint64_t end = 0;
  ParagraphStyle style;
};

// Editable rich text. Not thread-safe; owned by its text box. Range errors
// throw std::out_of_range before any change; other operations clamp.
struct RichText : RichTextFragment {
  uint64_t caret = 0;
  uint64_t anchor = 0;
  uint64_t focus = 0;
  uint64_t revision = 0;
  std::vector<TextChange> changes;
  bool recording = false;

  uint64_t Count() const { return elements.size(); }
  bool HasSelection() const { return anchor != focus; }

  bool IsCaretStop(uint64_t index) const;
  uint64_t PrevCaretStop(uint64_t index) const;
  // The first caret stop after `index`, or the count.
  uint64_t NextCaretStop(uint64_t index) const;
  void SetCaret(uint64_t index);
  void MoveCaretForward(bool extend);

  void InsertCharAtCaret(char32_t codepoint, const TextStyle& style);
  void InsertAtCaret(const std::u32string& text, const TextStyle& style);
  void InsertNudgeAtCaret(double dx, double dy, const TextStyle& style);
  void InsertFragmentAtCaret(const RichTextFragment& fragment);
  // Erases [a, b) and returns a; the caret is left to the caller.
  uint64_t Erase(uint64_t a, uint64_t b);
  bool DeleteBackward();
  bool DeleteForward();

  void SetStyles(uint64_t n, const TextStyle& style);
  // An empty function throws std::bad_function_call.
  void ModifyStyleRange(uint64_t a, uint64_t b, const std::function<void(TextStyle&)>& edit);
  void SetParagraphStyle(uint64_t index, const ParagraphStyle& style);

  RichTextFragment ExtractFragment(uint64_t a, uint64_t b) const;
  std::vector<Paragraph> Paragraphs() const;
  std::string PlainText() const;
  std::string PlainTextRange(uint64_t a, uint64_t b) const;
  static std::u32string Codepoints(const RichTextFragment& fragment);

  // Scales every length (sx across, sy down); no log entry, no revision change.
  void Scale(double sx, double sy);
  void RecordChange(TextChange change);

 private:
  void CollapseCaret(uint64_t index) { caret = anchor = focus = index; }
  void ReplaceSelection();
  // Inserts at p, shifting ranges and recording; neither caret nor revision.
  void InsertElementsAt(uint64_t p, std::vector<TextElement> inserted);
  void InsertElementsAtCaret(std::vector<TextElement> inserted);
};

// Grapheme cluster break class of a code point (the classes of the caret rules).
enum class GraphemeBreakClass : int {
  Other = 0, CR = 1, LF = 2, Control = 3, Extend = 4, ZWJ = 5, Regional_Indicator = 6, Prepend = 7,
  SpacingMark = 8, L = 9, V = 10, T = 11, LV = 12, LVT = 13, Extended_Pictographic = 14,
};
GraphemeBreakClass ClassifyGraphemeBreak(char32_t cp);

}  // namespace textlib
