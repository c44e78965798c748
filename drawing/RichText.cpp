// Editing of rich text: caret stops, inserts, erases, style edits,
// paragraphs, fragments, plain text, scaling, and the font registry.
#include "drawing/RichText.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace textlib {

namespace {

// The two members are kept in step: a name's id is its index in `names`, and `ids` maps it back.
// Slot 0 is filled from the start, so ids handed out by Intern begin at 1. Entries are only ever
// added, which keeps each id valid once given out.
struct Registry {
  std::mutex mutex;
  std::deque<std::string> names{std::string()};  // a deque keeps references stable
  std::unordered_map<std::string, uint32_t> ids;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives to process exit
  return *registry;
}

}  // namespace

// Lookup and insertion happen under one lock, so two threads interning the same new name get the
// same id.
uint32_t FontRegistry::Intern(const std::string& name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.ids.find(name);
  if (it != r.ids.end()) return it->second;
  // The size before the push is the index the new name will occupy.
  const auto id = uint32_t(r.names.size());
  r.names.push_back(name);
  r.ids.emplace(name, id);
  return id;
}

// The reference stays usable after the lock is released, because entries are not erased or changed
// and growth at the end of a deque does not move them. An id that was not handed out yields slot
// 0.
const std::string& FontRegistry::Name(uint32_t id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return id < r.names.size() ? r.names[id] : r.names[0];
}

uint32_t DefaultFontId() {
  // Interned once on first use; later calls return the stored id without taking the registry lock.
  static const uint32_t id = FontRegistry::Intern("ZizuRizeva");
  return id;
}

namespace {

using G = GraphemeBreakClass;

bool IsCharacter(const TextElement& e) { return e.kind == TextElementKind::Character; }

G ClassAt(const std::vector<TextElement>& els, uint64_t i) { return ClassifyGraphemeBreak(els[i].codepoint); }

// The lead byte carries the high bits and the length, and each following byte carries six more
// bits. For example, 0xE9 becomes C3 A9 and 0xFFFC becomes EF BF BC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp <= 0xFFFF) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | ((cp >> 18) & 0x07));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

void AppendPlain(std::string& out, const TextElement& e) {
  switch (e.kind) {
    case TextElementKind::Character: AppendUtf8(out, e.codepoint); break;
    case TextElementKind::LineBreak: out += '\n'; break;
    case TextElementKind::InlineObject: AppendUtf8(out, 0xFFFC); break;
    // A nudge only shifts position and adds no text, so offsets in the plain text can fall behind
    // element indices.
    case TextElementKind::Nudge: break;
  }
}

void ScaleStyle(TextStyle& s, double sx, double sy) {
  s.size *= sy;
  // The size already carries sy into the glyph width, so the stretch takes only the ratio. With sx
  // = 2 and sy = 4, the size grows 4 times, the stretch halves, and glyphs end up twice as wide.
  // sy must not be zero.
  s.stretch *= sx / sy;
  s.letter_spacing *= sx;
  s.rise *= sy;
  s.word_spacing *= sx;
}

}  // namespace

// Index i means the gap before element i. The tests follow the Unicode grapheme cluster rules and
// their order matters: the first that applies decides, and a gap no rule joins is a stop. Both
// ends of the text are stops, which lets the caret searches always finish.
bool RichText::IsCaretStop(uint64_t i) const {
  const uint64_t count = Count();
  if (i == 0 || i >= count) return true;
  // Line breaks, inline objects and nudges never join a cluster, so the caret can stand on either
  // side of them.
  if (!IsCharacter(elements[i - 1]) || !IsCharacter(elements[i])) return true;
  const G c = ClassAt(elements, i - 1), d = ClassAt(elements, i);
  // CR followed by LF counts as one unit. This must come before the next test, which would split
  // the pair.
  if (c == G::CR) return d != G::LF;
  if (c == G::LF || c == G::Control || d == G::CR || d == G::LF || d == G::Control) return true;
  // These three tests keep the jamo of one Hangul syllable together.
  if (c == G::L && (d == G::L || d == G::V || d == G::LV || d == G::LVT)) return false;
  if ((c == G::V || c == G::LV) && (d == G::V || d == G::T)) return false;
  if ((c == G::T || c == G::LVT) && d == G::T) return false;
  // A combining mark stays with what precedes it: there is no stop between "e" and U+0301.
  if (d == G::Extend || d == G::ZWJ || d == G::SpacingMark) return false;
  if (c == G::Prepend) return false;
  if (c == G::ZWJ && d == G::Extended_Pictographic) {
    // Walk back over Extend characters before the ZWJ at i - 1.
    uint64_t j = i - 1;
    while (j > 0 && IsCharacter(elements[j - 1]) && ClassAt(elements, j - 1) == G::Extend) --j;
    // Joined emoji stay whole only if a pictograph stands before the joiner. For pictograph, ZWJ,
    // pictograph and i = 2, j is 1 and element 0 is a pictograph, so this is no stop.
    return !(j > 0 && IsCharacter(elements[j - 1]) && ClassAt(elements, j - 1) == G::Extended_Pictographic);
  }
  if (c == G::Regional_Indicator && d == G::Regional_Indicator) {
    uint64_t run = 0;
    for (uint64_t j = i; j > 0 && IsCharacter(elements[j - 1]) && ClassAt(elements, j - 1) == G::Regional_Indicator;
         --j)
      ++run;
    // Regional indicators pair up into flags, counted from the start of their run. In a run of
    // four, the gaps after one and three are no stops, while the gap after two is.
    return run % 2 == 0;
  }
  return true;
}

uint64_t RichText::PrevCaretStop(uint64_t index) const {
  if (index == 0) return 0;
  uint64_t i = std::min(index, Count());
  while (i > 0) {
    --i;
    if (IsCaretStop(i)) return i;
  }
  return 0;
}

uint64_t RichText::NextCaretStop(uint64_t index) const {
  const uint64_t count = Count();
  for (uint64_t i = index + 1; i < count; ++i)
    if (IsCaretStop(i)) return i;
  return count;
}

// An index inside a cluster moves back to the cluster's start, and one past the end is clamped to
// it.
void RichText::SetCaret(uint64_t index) {
  uint64_t i = std::min(index, Count());
  while (i > 0 && !IsCaretStop(i)) --i;
  CollapseCaret(i);
}

void RichText::MoveCaretForward(bool extend) {
  if (caret < Count()) caret = NextCaretStop(caret);
  focus = caret;
  // With `extend` the anchor stays behind, so the selection spans from it to the new caret.
  if (!extend) anchor = caret;
}

void RichText::ReplaceSelection() {
  // The focus may lie before the anchor, hence the min and max. Erase returns the start of the
  // gap, where the caret belongs.
  if (anchor != focus) CollapseCaret(Erase(std::min(anchor, focus), std::max(anchor, focus)));
}

// Leaves the caret and `revision` to its callers.
void RichText::InsertElementsAt(uint64_t p, std::vector<TextElement> inserted) {
  const uint64_t n = inserted.size();
  elements.insert(elements.begin() + p, inserted.begin(), inserted.end());
  for (ParagraphRange& r : paragraph_ranges) {
    // Text inserted exactly at a range's start or end joins that range. Inserting 2 elements at 3
    // or at 5 turns the range 3..5 into 3..7, while a range starting at 6 just shifts. This is
    // also how an empty range grows as text is typed into it.
    if (r.start > p) r.start += n;
    if (r.end >= p) r.end += n;
  }
  RecordChange(InsertChange{p, std::move(inserted)});
}

void RichText::InsertElementsAtCaret(std::vector<TextElement> inserted) {
  // Runs before the empty check, so inserting nothing still deletes the selection, and before
  // `caret` is read, since the erase moves it.
  ReplaceSelection();
  if (inserted.empty()) return;
  const uint64_t p = std::min(caret, Count()), n = inserted.size();
  InsertElementsAt(p, std::move(inserted));
  CollapseCaret(p + n);
  ++revision;
}

void RichText::InsertCharAtCaret(char32_t codepoint, const TextStyle& style) {
  TextElement e;
  e.codepoint = codepoint;
  e.style = style;
  InsertElementsAtCaret({std::move(e)});
}

void RichText::InsertAtCaret(const std::u32string& text, const TextStyle& style) {
  std::vector<TextElement> inserted(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    inserted[i].codepoint = text[i];
    inserted[i].style = style;
  }
  InsertElementsAtCaret(std::move(inserted));
}

void RichText::InsertNudgeAtCaret(double dx, double dy, const TextStyle& style) {
  TextElement e;
  e.kind = TextElementKind::Nudge;
  e.style = style;
  e.nudge_dx = dx;
  e.nudge_dy = dy;
  InsertElementsAtCaret({std::move(e)});
}

void RichText::InsertFragmentAtCaret(const RichTextFragment& fragment) {
  ReplaceSelection();
  const uint64_t c = std::min(caret, Count());
  // The fragment's font scale and kerning apply to a whole text, so they are adopted only when
  // nothing else is left in it, including after the selection covering everything was replaced.
  if (elements.empty()) {
    if (!(fragment.font_scale == font_scale)) {
      RecordChange(FontScaleChange{font_scale, fragment.font_scale});
      font_scale = fragment.font_scale;
    }
    if (fragment.kerning != kerning) {
      RecordChange(KerningChange{kerning, fragment.kerning});
      kerning = fragment.kerning;
    }
  }
  if (!fragment.elements.empty()) InsertElementsAt(c, fragment.elements);
  // The elements must already be in place, because SetParagraphStyle clamps its index to the
  // current count.
  for (const ParagraphRange& r : fragment.paragraph_ranges) SetParagraphStyle(c + r.start, r.style);
  CollapseCaret(c + fragment.elements.size());
  ++revision;
}

// Does not move the caret; callers collapse it to the returned index. An empty range changes and
// records nothing.
uint64_t RichText::Erase(uint64_t a, uint64_t b) {
  if (b < a || b > Count()) throw std::out_of_range("invalid text erase range");
  if (a == b) return a;
  const uint64_t n = b - a;
  EraseChange change;
  change.index = a;
  change.elements.assign(elements.begin() + a, elements.begin() + b);
  elements.erase(elements.begin() + a, elements.begin() + b);
  std::vector<ParagraphRange> kept;
  kept.reserve(paragraph_ranges.size());
  for (ParagraphRange& r : paragraph_ranges) {
    // Erasing 2..5 drops a range 3..9, whose start vanishes, and shortens 0..3 to 0..2, 2..8 to
    // 2..5 and 5..9 to 2..6. Dropped ranges go into the change record with the indices they had
    // before the erase.
    if (r.start > a && r.start < b) {
      change.removed_ranges.push_back(std::move(r));
      continue;
    }
    if (r.start >= b) r.start -= n;
    if (r.end >= b)
      r.end -= n;
    else if (r.end > a)
      r.end = a;
    kept.push_back(std::move(r));
  }
  paragraph_ranges = std::move(kept);
  RecordChange(std::move(change));
  ++revision;
  return a;
}

bool RichText::DeleteBackward() {
  if (HasSelection()) {
    CollapseCaret(Erase(std::min(anchor, focus), std::max(anchor, focus)));
    return true;
  }
  if (caret == 0) return false;
  const uint64_t end = std::min(caret, Count());
  // Removes the whole cluster before the caret, such as a letter with its combining marks, not
  // just one element.
  CollapseCaret(Erase(PrevCaretStop(end), end));
  return true;
}

bool RichText::DeleteForward() {
  if (HasSelection()) {
    CollapseCaret(Erase(std::min(anchor, focus), std::max(anchor, focus)));
    return true;
  }
  if (caret >= Count()) return false;
  CollapseCaret(Erase(caret, NextCaretStop(caret)));
  return true;
}

void RichText::SetStyles(uint64_t n, const TextStyle& style) {
  if (n > Count()) throw std::out_of_range("invalid text style range");
  if (n == 0) return;
  RestyleChange change;
  change.index = 0;
  for (uint64_t i = 0; i < n; ++i) {
    change.old_styles.push_back(elements[i].style);
    elements[i].style = style;
  }
  change.new_styles.assign(n, style);
  RecordChange(std::move(change));
  ++revision;
}

// The callback works on copies, and the elements are written only after it has run for the entire
// range. If it throws, the text is left unchanged.
void RichText::ModifyStyleRange(uint64_t a, uint64_t b, const std::function<void(TextStyle&)>& edit) {
  if (b < a || b > Count()) throw std::out_of_range("invalid text style range");
  if (a == b) return;
  if (!edit) throw std::bad_function_call();
  RestyleChange change;
  change.index = a;
  for (uint64_t i = a; i < b; ++i) {
    TextStyle style = elements[i].style;
    change.old_styles.push_back(style);
    edit(style);
    change.new_styles.push_back(style);
  }
  for (uint64_t i = a; i < b; ++i) elements[i].style = change.new_styles[i - a];
  RecordChange(std::move(change));
  ++revision;
}

void RichText::SetParagraphStyle(uint64_t index, const ParagraphStyle& style) {
  const uint64_t i = std::min(index, Count());
  ParagraphStyleChange change;
  change.index = i;
  change.new_style = style;
  auto it = std::find_if(paragraph_ranges.begin(), paragraph_ranges.end(),
                         [&](const ParagraphRange& r) { return r.start == i; });
  if (it != paragraph_ranges.end()) {
    change.old_style = it->style;
    it->style = style;
  } else {
    // A new range starts out empty and grows through InsertElementsAt. It is appended, so the list
    // is not kept in order of start.
    paragraph_ranges.push_back({i, i, style});
  }
  RecordChange(std::move(change));
  ++revision;
}

std::vector<Paragraph> RichText::Paragraphs() const {
  std::vector<Paragraph> out;
  const uint64_t count = Count();
  uint64_t b = 0;
  for (uint64_t i = 0; i <= count; ++i) {
    // Only a line feed character ends a paragraph; a LineBreak element does not. The loop runs to
    // `count` to close the last paragraph: "ab", line feed, "cd" gives 0..2 and 3..5, and empty
    // text gives one paragraph 0..0.
    if (i == count || (IsCharacter(elements[i]) && elements[i].codepoint == 0x0A)) {
      out.push_back({b, i, ParagraphStyle()});
      b = i + 1;
    }
  }
  if (paragraph_ranges.empty()) return out;
  std::vector<const ParagraphRange*> ordered;
  ordered.reserve(paragraph_ranges.size());
  for (const ParagraphRange& r : paragraph_ranges) ordered.push_back(&r);
  // Ranges can come to share a start after an erase. The stable sort keeps their list order, so
  // the later one wins below.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ParagraphRange* x, const ParagraphRange* y) { return x->start < y->start; });
  size_t next = 0;
  const ParagraphRange* current = nullptr;
  for (Paragraph& p : out) {
    while (next < ordered.size() && ordered[next]->start <= p.start) current = ordered[next++];
    // A style carries on until another range begins; the range's end is not consulted. With ranges
    // at 0 and 6, paragraphs starting at 0 and 3 both take the first style.
    if (current) p.style = current->style;
  }
  return out;
}

RichTextFragment RichText::ExtractFragment(uint64_t a, uint64_t b) const {
  if (b < a || b > Count()) throw std::out_of_range("invalid text fragment range");
  RichTextFragment out;
  out.elements.assign(elements.begin() + a, elements.begin() + b);
  out.font_scale = font_scale;
  out.kerning = kerning;
  for (const Paragraph& p : Paragraphs()) {
    if (p.end < a || p.start > b) continue;
    // Paragraphs are clipped to a..b and rebased to the fragment. For 4..9, the paragraph 2..6
    // becomes 0..2 and 7..12 becomes 3..5. Each gets its resolved style, so a style inherited from
    // earlier text is not lost.
    const uint64_t start = p.start <= a ? 0 : p.start - a;
    const uint64_t end = p.end <= a ? 0 : std::min(b, p.end) - a;
    out.paragraph_ranges.push_back({start, end, p.style});
  }
  return out;
}

std::string RichText::PlainText() const {
  std::string out;
  for (const TextElement& e : elements) AppendPlain(out, e);
  return out;
}

// Bounds may come in either order and are clamped, where ExtractFragment throws.
std::string RichText::PlainTextRange(uint64_t a, uint64_t b) const {
  a = std::min(a, Count());
  b = std::min(b, Count());
  std::string out;
  for (uint64_t i = std::min(a, b); i < std::max(a, b); ++i) AppendPlain(out, elements[i]);
  return out;
}

std::u32string RichText::Codepoints(const RichTextFragment& fragment) {
  std::u32string out;
  for (const TextElement& e : fragment.elements) {
    switch (e.kind) {
      case TextElementKind::Character: out += char32_t(e.codepoint); break;
      case TextElementKind::LineBreak: out += U'\n'; break;
      case TextElementKind::InlineObject: out += char32_t(0xFFFC); break;
      case TextElementKind::Nudge: break;
    }
  }
  return out;
}

// Horizontal measures take sx and vertical ones sy. The values are changed in place, with no
// change recorded and `revision` left as it is.
void RichText::Scale(double sx, double sy) {
  for (TextElement& e : elements) {
    ScaleStyle(e.style, sx, sy);
    if (e.kind == TextElementKind::InlineObject) {
      e.object_width *= sx;
      e.object_ascent *= sy;
      e.object_descent *= sy;
    } else if (e.kind == TextElementKind::Nudge) {
      e.nudge_dx *= sx;
      e.nudge_dy *= sy;
    }
  }
  for (ParagraphRange& r : paragraph_ranges) {
    ParagraphStyle& s = r.style;
    s.left_indent *= sx;
    s.right_indent *= sx;
    s.first_line_indent *= sx;
    s.line_spacing *= sy;
    for (TabStop& t : s.tab_stops) t.position *= sx;
    if (s.list_marker) {
      s.list_marker->width *= sx;
      s.list_marker->text_indent *= sx;
      ScaleStyle(s.list_marker->style, sx, sy);
    }
  }
}

void RichText::RecordChange(TextChange change) {
  // While `recording` is off the change is dropped, though the edit itself still takes effect.
  if (recording) changes.push_back(std::move(change));
}

}  // namespace textlib
