// md4c's callbacks for the importer. md4c runs in its UTF-8 build: the text
// goes in as UTF-8 and every piece a callback hands back is converted to
// UTF-16 where it is received.
#include "formats/detail/MarkdownParse.h"

#include <md4c.h>

#include <optional>
#include <string>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace formats::detail {
namespace {

// Rebuilds Markdown from md4c's events and cuts it into chunks, one for each top-level block that
// leaves text or marks a page break. Entering a block pushes a frame, text and span marks go to
// the innermost frame, and leaving a block pops its frame, formats it and hands the result to the
// parent frame or, without a parent, to the chunk list. Table cells instead fill rows kept in the
// table's frame, which become text when the table closes. A callback that passes a limit returns
// nonzero to stop md4c, and ParseMarkdownChunks then throws.
struct RowRef {
  bool header = false;
  size_t index = 0;
};

// One open block. All kinds share this struct, and `kind` decides which fields mean anything: the
// rows and `inHeader` belong to a table, `currentRow` to a table row, `counter` and `mark` to a
// list.
struct ImportBlockFrame {
  MD_BLOCKTYPE kind = MD_BLOCK_P;
  std::u16string text;
  unsigned level = 0;
  bool ordered = false;
  bool tight = false;
  // The number the next item of an ordered list takes; FormatListItem advances it.
  uint32_t counter = 1;
  char16_t mark = u'-';
  char16_t taskMark = 0;  // list item of a task list: ' ', 'x' or 'X'
  std::u16string language;
  bool fenced = false;  // a code block between fences, not an indented one
  std::vector<int32_t> columnAlignments;
  bool inHeader = false;
  std::vector<std::vector<std::u16string>> headerRows, bodyRows;
  // Holds an index, not a pointer, because adding rows can move the storage of the row vectors.
  RowRef currentRow;
  int32_t cellAlignment = 0;
};

struct ImportParseState {
  std::vector<ImportBlockFrame> frames;
  std::vector<ImportChunk> chunks;
  // A stack: spans nest, so the mark pushed last is the first one written out.
  std::vector<std::u16string> closingMarks;
  // The longest heading text, in UTF-16 units, that still makes a chapter; 0 sets no limit.
  uint64_t headingGuard = 0;
  int nesting = 0;       // open block quotes and lists
  bool tooMuch = false;  // a limit was passed; the parse was stopped

  // Points into `frames`, so the result must not be kept across a push or pop.
  ImportBlockFrame* Top() { return frames.empty() ? nullptr : &frames.back(); }
  // Searches from the innermost frame outwards; null when no block of that kind is open.
  ImportBlockFrame* Nearest(MD_BLOCKTYPE kind) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }
};

std::u16string Widen(const MD_CHAR* text, MD_SIZE size) { return platform::Utf8ToUtf16(std::string_view(text, size)); }

std::u16string AttributeText(const MD_ATTRIBUTE& attribute) { return Widen(attribute.text, attribute.size); }

std::u16string TrimTrailingLineFeeds(std::u16string text) {
  while (!text.empty() && text.back() == u'\n') text.pop_back();
  return text;
}

// `list` is the item's parent frame, whose counter moves on with each ordered item. With counter 9
// and mark ".", the text "a", line feed, "b" becomes "9. a" and a second line of three spaces and
// "b"; the next item starts with "10. " and is indented by four, so its lines stay inside the
// item.
std::u16string FormatListItem(std::u16string text, ImportBlockFrame* list, char16_t taskMark) {
  std::u16string prefix;
  if (list && list->ordered) {
    prefix = platform::Utf8ToUtf16(platform::FormatInt(list->counter++));
    prefix += list->mark;
    prefix += u' ';
  } else {
    prefix = std::u16string(1, list ? list->mark : u'-') + u' ';
  }
  text = TrimTrailingLineFeeds(std::move(text));
  std::u16string out = prefix;
  // md4c takes a task item's box out of the text; it belongs to the item.
  if (taskMark != 0) out += std::u16string(u"[") + taskMark + u"] ";
  const std::u16string indent(prefix.size(), u' ');
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    const auto line = std::u16string_view(text).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // A start above 0 means a line after the first. Blank lines get no indent, so no trailing
    // spaces arise.
    if (start > 0) {
      out += u'\n';
      if (!line.empty()) out += indent;
    }
    out += line;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return out;
}

std::u16string QuoteBlockLines(std::u16string text) {
  text = TrimTrailingLineFeeds(std::move(text));
  std::u16string out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    const auto line = std::u16string_view(text).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (start > 0) out += u'\n';
    // A blank line becomes a bare ">", which keeps the paragraphs around it in one quote. Empty
    // text also gives ">", not nothing.
    out += line.empty() ? std::u16string(u">") : u"> " + std::u16string(line);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return TrimTrailingLineFeeds(std::move(out));
}

std::u16string FormatTableRow(const std::vector<std::u16string>& cells) {
  std::u16string row = u"|";
  for (const auto& cell : cells) row += u" " + cell + u" |";
  return row;
}

std::u16string FormatTable(const ImportBlockFrame& table) {
  std::u16string out;
  auto addLine = [&out](const std::u16string& line) { out += line + u'\n'; };
  for (const auto& row : table.headerRows) addLine(FormatTableRow(row));
  if (!table.columnAlignments.empty()) {
    std::u16string separator = u"|";
    for (int32_t align : table.columnAlignments) {
      separator += u' ';
      // A left column gives ":----", a centred one ":---:", a right one "----:" and one without
      // alignment "-----".
      separator += (align == MD_ALIGN_LEFT || align == MD_ALIGN_CENTER) ? u':' : u'-';
      separator += u"---";
      separator += (align == MD_ALIGN_CENTER || align == MD_ALIGN_RIGHT) ? u':' : u'-';
      separator += u" |";
    }
    addLine(separator);
  }
  for (const auto& row : table.bodyRows) addLine(FormatTableRow(row));
  return TrimTrailingLineFeeds(std::move(out));
}

// The heading's Markdown and role: an empty heading is a scene break, a
// long or broken one a plain paragraph, any other a chapter.
std::u16string FormatHeading(const ImportBlockFrame& frame, uint64_t guard, ImportChunk& chunk) {
  auto text = TrimTrailingLineFeeds(frame.text);
  // An empty heading keeps its marks as the chunk's text: level 2 gives "##".
  if (text.find_first_not_of(u" \t") == std::u16string::npos) {
    chunk.role = kChunkSceneBreak;
    chunk.structured = true;
    return std::u16string(frame.level, u'#');
  }
  // The guard is compared without the "#" marks. A line feed comes from a hard break, which a
  // one-line "#" heading cannot hold. Returning here drops the marks and leaves the chunk's role
  // at its default.
  if ((guard != 0 && text.size() > guard) || text.find(u'\n') != std::u16string::npos) return text;
  chunk.role = kChunkChapter;
  chunk.structured = true;
  return std::u16string(frame.level, u'#') + u' ' + text;
}

// The block's text as it goes to its parent or becomes a chunk; none for
// the parts of a table, which fill their table instead.
std::optional<std::u16string> FormatBlock(ImportParseState& state, ImportBlockFrame& frame, ImportChunk& chunk) {
  // Set for all kinds first; headings and paragraphs take it back below. What is written to
  // `chunk` counts only for a top-level block, since OnLeaveBlock drops the chunk of a nested one.
  chunk.structured = true;
  switch (frame.kind) {
    case MD_BLOCK_QUOTE: return QuoteBlockLines(std::move(frame.text));
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: return TrimTrailingLineFeeds(std::move(frame.text));
    // The item's own frame is already popped, so Top() is the list that holds it.
    case MD_BLOCK_LI: return FormatListItem(std::move(frame.text), state.Top(), frame.taskMark);
    case MD_BLOCK_HR:
      chunk.role = kChunkSceneBreak;
      return u"---";
    case MD_BLOCK_H:
      chunk.structured = false;
      return FormatHeading(frame, state.headingGuard, chunk);
    case MD_BLOCK_CODE: {
      auto code = std::move(frame.text);
      // Removes just the line feed that ends the last code line; blank lines before it are part of
      // the code and stay.
      if (!code.empty() && code.back() == u'\n') code.pop_back();
      // Indented lines are a passage set off from the text, never code:
      // only a fence the writer typed makes a code block.
      if (!frame.fenced) return QuoteBlockLines(text::WithHardBreaks<char16_t>(code));
      return u"```" + frame.language + u"\n" + code + u"\n```";
    }
    case MD_BLOCK_HTML: {
      auto html = TrimTrailingLineFeeds(std::move(frame.text));
      if (text::IsPageBreakMarker(html)) chunk.role = kChunkPageBreak;
      return html;
    }
    case MD_BLOCK_P:
      chunk.structured = false;
      return TrimTrailingLineFeeds(std::move(frame.text));
    case MD_BLOCK_TABLE: return FormatTable(frame);
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
      ImportBlockFrame* table = state.Nearest(MD_BLOCK_TABLE);
      ImportBlockFrame* row = state.Nearest(MD_BLOCK_TR);
      if (!table || !row) return std::nullopt;
      auto& rows = row->currentRow.header ? table->headerRows : table->bodyRows;
      if (row->currentRow.index >= rows.size()) return std::nullopt;
      auto& cells = rows[row->currentRow.index];
      // Before the push, the number of cells is this cell's column: the third header cell finds
      // two cells and sets entry 2. Body cells leave the alignments alone.
      if (frame.kind == MD_BLOCK_TH && cells.size() < table->columnAlignments.size()) {
        table->columnAlignments[cells.size()] = frame.cellAlignment;
      }
      cells.push_back(std::move(frame.text));
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// Entering and leaving a block both ask this, which keeps the nesting count balanced. List items
// do not count as a level of their own.
bool IsNesting(MD_BLOCKTYPE type) {
  return type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL;
}

int OnEnterBlock(MD_BLOCKTYPE type, void* detail, void* userdata) {
  auto& state = *static_cast<ImportParseState*>(userdata);
  // The document gets no frame, so a top-level block finds no parent on leaving and becomes a
  // chunk. OnLeaveBlock skips it too, to keep pushes and pops paired.
  if (type == MD_BLOCK_DOC) return 0;
  // Each level re-indents everything inside it, so deep nesting costs its
  // depth times the text.
  if (IsNesting(type) && ++state.nesting > kMaxImportNesting) {
    state.tooMuch = true;
    return 1;
  }
  ImportBlockFrame frame;
  frame.kind = type;
  switch (type) {
    case MD_BLOCK_UL: {
      const auto* d = static_cast<const MD_BLOCK_UL_DETAIL*>(detail);
      frame.mark = static_cast<char16_t>(d->mark);
      frame.tight = d->is_tight != 0;
      break;
    }
    case MD_BLOCK_OL: {
      const auto* d = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
      frame.ordered = true;
      frame.counter = d->start;
      frame.mark = static_cast<char16_t>(d->mark_delimiter);
      frame.tight = d->is_tight != 0;
      break;
    }
    case MD_BLOCK_LI: {
      const auto* d = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
      if (d->is_task) frame.taskMark = static_cast<char16_t>(d->task_mark);
      break;
    }
    case MD_BLOCK_H: frame.level = static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level; break;
    case MD_BLOCK_CODE: {
      const auto* d = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
      frame.language = AttributeText(d->lang);
      frame.fenced = d->fence_char != 0;
      break;
    }
    case MD_BLOCK_TABLE:
      // One entry for each column, filled in as the header cells close.
      frame.columnAlignments.assign(static_cast<const MD_BLOCK_TABLE_DETAIL*>(detail)->col_count, 0);
      break;
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
      // Kept on the table, not on this section's frame, because the rows that follow look it up
      // there.
      if (auto* table = state.Nearest(MD_BLOCK_TABLE)) table->inHeader = type == MD_BLOCK_THEAD;
      break;
    case MD_BLOCK_TR:
      if (auto* table = state.Nearest(MD_BLOCK_TABLE)) {
        auto& rows = table->inHeader ? table->headerRows : table->bodyRows;
        // The row must exist before its cells close, as FormatBlock adds them through the index
        // stored here.
        rows.emplace_back();
        frame.currentRow = {table->inHeader, rows.size() - 1};
      }
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: frame.cellAlignment = static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align; break;
    default: break;
  }
  state.frames.push_back(std::move(frame));
  return 0;
}

int OnLeaveBlock(MD_BLOCKTYPE type, void*, void* userdata) {
  auto& state = *static_cast<ImportParseState*>(userdata);
  if (type == MD_BLOCK_DOC || state.frames.empty()) return 0;
  if (IsNesting(type)) --state.nesting;
  // Popped before formatting, so that Top() in FormatBlock and below means the parent. The frame
  // is moved out first because pop_back destroys the original.
  ImportBlockFrame frame = std::move(state.frames.back());
  state.frames.pop_back();
  ImportChunk chunk;
  auto result = FormatBlock(state, frame, chunk);
  if (!result) return 0;
  if (ImportBlockFrame* parent = state.Top()) {
    // Items of a tight list are joined by one line feed; a blank line between them would make the
    // list loose when read again. All other neighbours get the blank line that keeps them separate
    // blocks.
    const bool tightList = (parent->kind == MD_BLOCK_UL || parent->kind == MD_BLOCK_OL) && parent->tight;
    if (!parent->text.empty()) parent->text += tightList ? u"\n" : u"\n\n";
    parent->text += *result;
  } else if (!result->empty()) {
    // A page break is told by its role alone; the marker comment is not kept as text.
    if (chunk.role != kChunkPageBreak) chunk.text = std::move(*result);
    state.chunks.push_back(std::move(chunk));
    // Tested after the push, so the count ends one above the limit, and ParseMarkdownChunks uses
    // that to tell this limit from the nesting one.
    if (state.chunks.size() > kMaxImportChunks) {
      state.tooMuch = true;
      return 1;
    }
  }
  return 0;
}

// Needs an open frame, which OnEnterSpan checks first. The closing mark is settled now, link
// target included, so leaving the span needs no details.
void OpenSpan(ImportParseState& state, std::u16string_view opening, std::u16string closing) {
  state.Top()->text += opening;
  state.closingMarks.push_back(std::move(closing));
}

int OnEnterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
  auto& state = *static_cast<ImportParseState*>(userdata);
  if (!state.Top()) return 0;
  switch (type) {
    // Marks are written in one fixed form whatever the source used: emphasis typed with
    // underscores comes out with asterisks.
    case MD_SPAN_EM: OpenSpan(state, u"*", u"*"); break;
    case MD_SPAN_STRONG: OpenSpan(state, u"**", u"**"); break;
    case MD_SPAN_A:
      OpenSpan(state, u"[", u"](" + AttributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href) + u")");
      break;
    case MD_SPAN_IMG:
      OpenSpan(state, u"![", u"](" + AttributeText(static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src) + u")");
      break;
    case MD_SPAN_CODE: OpenSpan(state, u"`", u"`"); break;
    case MD_SPAN_DEL: OpenSpan(state, u"~~", u"~~"); break;
    case MD_SPAN_LATEXMATH: OpenSpan(state, u"$", u"$"); break;
    case MD_SPAN_LATEXMATH_DISPLAY: OpenSpan(state, u"$$", u"$$"); break;
    case MD_SPAN_WIKILINK: OpenSpan(state, u"[[", u"]]"); break;
    case MD_SPAN_U: OpenSpan(state, u"<u>", u"</u>"); break;
  }
  return 0;
}

// The span's type is not needed: spans close in reverse order, so the top of the stack is the
// right mark.
int OnLeaveSpan(MD_SPANTYPE, void*, void* userdata) {
  auto& state = *static_cast<ImportParseState*>(userdata);
  if (!state.Top() || state.closingMarks.empty()) return 0;
  state.Top()->text += state.closingMarks.back();
  state.closingMarks.pop_back();
  return 0;
}

int OnText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
  auto& state = *static_cast<ImportParseState*>(userdata);
  ImportBlockFrame* top = state.Top();
  if (!top) return 0;
  switch (type) {
    case MD_TEXT_NULLCHAR: top->text += u'\uFFFD'; break;
    // Hard breaks typed as trailing spaces or as a backslash both come out as a backslash and a
    // line feed.
    case MD_TEXT_BR: top->text += u"\\\n"; break;
    // A soft break becomes a space, so a paragraph wrapped over several source lines ends up on
    // one line.
    case MD_TEXT_SOFTBR: top->text += u' '; break;
    default: top->text += Widen(text, size); break;
  }
  return 0;
}

}  // namespace

std::vector<ImportChunk> ParseMarkdownChunks(std::u16string text, uint64_t headingGuard) {
  ImportParseState state;
  state.headingGuard = headingGuard;
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = kImportParserFlags;
  parser.enter_block = OnEnterBlock;
  parser.leave_block = OnLeaveBlock;
  parser.enter_span = OnEnterSpan;
  parser.leave_span = OnLeaveSpan;
  parser.text = OnText;
  // Must outlive md_parse, since md4c reads from this buffer and does not copy it.
  const std::string utf8 = platform::Utf16ToUtf8(text);
  std::u16string().swap(text);  // freed, not only emptied, before the chunks are built
  // The result code is not looked at otherwise: whatever md4c made of the
  // text stands.
  md_parse(utf8.data(), static_cast<MD_SIZE>(utf8.size()), &parser, &state);
  if (state.tooMuch) {
    // Both limits set the same flag, so the chunk count decides which message applies.
    if (state.chunks.size() > kMaxImportChunks) {
      throw ImportLimitError("The text would make more than " + std::to_string(kMaxImportChunks) +
                             " blocks; split it into smaller files and import them one by one.");
    }
    throw ImportLimitError("The text nests block quotes or lists more than " + std::to_string(kMaxImportNesting) +
                           " levels deep; remove some levels and import it again.");
  }
  // A member of a local is not moved on return by itself; without the move all chunks would be
  // copied.
  return std::move(state.chunks);
}

}  // namespace formats::detail
