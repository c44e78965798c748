// Styled diff runs, the greedy layout of diff tokens and change marks.
#include "blockview/DiffText.h"

#include <algorithm>

#include "blockview/RendererUtilities.h"

namespace blockview {

namespace {

// Prepares word diffs for painting. BuildStyledDiffRuns gives the diff's tokens the styles of the
// texts they come from, walking one RunCursor per text alongside the tokens. LayoutDiffTokens
// breaks tokens into rows, and AttachChangeMarks carries the tokens' change marks over to rows
// that are already laid out. A cursor's place is a run index and an offset into that run, so a
// token may begin or end in the middle of a run.
constexpr char16_t kLineFeed[] = u"\n";

bool IsClosingPunctuation(char16_t c) {
  switch (c) {
    case u'.': case u',': case u';': case u':': case u'!': case u'?': case u'\'': case u'"': case u')': case u']':
    case u'}': case 0x201D: case 0x2019: return true;
    default: return false;
  }
}

}  // namespace

std::u16string_view RunCursor::TokenText() const {
  const InlineRun& run = (*runs)[index];
  // A run of kind 3 counts as one line feed whatever its text holds. BuildStyledDiffRuns builds
  // the plain texts for the diff by the same rule; if the two differed, the tokens would no longer
  // match the runs.
  if (run.kind == 3) return std::u16string_view(kLineFeed, 1);
  return run.text;
}

void RunCursor::SkipEmpty() {
  // Leaves the cursor on a run with characters left, or at the end, where index equals the number
  // of runs.
  while (index < runs->size() && offset >= TokenText().size()) {
    ++index;
    offset = 0;
  }
}

void RunCursor::SkipBlanks() {
  SkipEmpty();
  // Only whole runs of kind 2 or 3 are passed over; a cursor standing inside a run stays where it
  // is.
  while (index < runs->size() && offset == 0 && ((*runs)[index].kind == 2 || (*runs)[index].kind == 3)) {
    ++index;
    SkipEmpty();
  }
}

// Matches t from the cursor on, ignoring case and crossing run borders. Each run touched gives a
// piece of its own, so "foobar" over a bold "foo" and a plain "bar" gives two pieces with their
// own styles. When it returns false, the part matched so far stays consumed, so a caller that goes
// on with the same cursor has to restore it.
bool RunCursor::Consume(std::u16string_view t, int32_t kind, int32_t status, std::vector<InlineRun>* output) {
  size_t k = 0;
  while (k < t.size()) {
    SkipEmpty();
    if (index >= runs->size()) return false;
    const std::u16string_view text = TokenText();
    const size_t n = std::min<size_t>(text.size() - offset, t.size() - k);
    if (n == 0) return false;
    if (ToLowerText(text.substr(offset, n)) != ToLowerText(t.substr(k, n))) return false;
    if (output) {
      const InlineRun& source = (*runs)[index];
      InlineRun piece;
      piece.text = std::u16string(t.substr(k, n));
      piece.kind = kind;
      piece.bold = source.bold;
      piece.italic = source.italic;
      piece.code = source.code;
      piece.strike = source.strike;
      piece.diffStatus = status;
      output->push_back(std::move(piece));
    }
    k += n;
    offset += n;
  }
  return true;
}

std::vector<InlineRun> CBlockRenderer::BuildStyledDiffRuns(std::u16string_view first, std::u16string_view second) const {
  const std::vector<InlineRun> runsA = ParseInlineRuns(first);
  const std::vector<InlineRun> runsB = ParseInlineRuns(second);
  std::u16string plainA, plainB;
  for (const InlineRun& run : runsA) plainA += run.kind == 3 ? std::u16string(u"\n") : run.text;
  for (const InlineRun& run : runsB) plainB += run.kind == 3 ? std::u16string(u"\n") : run.text;
  const std::vector<text::WordDiffToken> tokens = text::WordLcs(plainA, plainB);
  RunCursor a{&runsA}, b{&runsB};
  std::vector<InlineRun> output;
  for (const text::WordDiffToken& token : tokens) {
    const std::u16string t = token.kind == text::kTokenLineBreak ? std::u16string(u"\n") : token.text;
    if (t.empty()) continue;
    const bool significant = token.kind == text::kTokenWord || token.kind == text::kTokenPunctuation;
    if (token.status == text::kDiffAdded) {
      // Kept blanks are normally taken from the first text, which leaves b standing before its own
      // copies; they are skipped so that the added word can match.
      if (significant) b.SkipBlanks();
      // An empty result stands for failure: the runs and the tokens could not be brought together.
      if (!b.Consume(t, token.kind, 2, &output)) return {};
      continue;
    }
    if (!a.Consume(t, token.kind, token.status, &output)) {
      // WordLcs gives the blank after an added word as kept, though it is
      // the second text's: take it from there.
      if (significant || token.status != text::kDiffKept || !b.Consume(t, token.kind, 0, &output)) return {};
      continue;
    }
    // A kept word is written from the first text, but b has to pass it too, without output, to be
    // in place for the next added token. If the word is not found there, b goes back to where it
    // was.
    if (token.status == text::kDiffKept && significant) {
      const RunCursor remembered = b;
      b.SkipBlanks();
      if (!b.Consume(t, token.kind, 0, nullptr)) b = remembered;
    }
  }
  return output;
}

std::vector<LayoutLine> LayoutDiffTokens(const std::vector<text::WordDiffToken>& tokens, int32_t x, int32_t y,
                                         int32_t width, const ScreenFont& font, int32_t rowHeight) {
  std::vector<LayoutLine> rows;
  LayoutLine row;
  int32_t pen = x;
  int32_t top = y;
  bool hasContent = false, inCode = false, lineStart = true, fenceLine = false;
  // Closes the current row and starts an empty one below it, with the pen back at the left edge.
  auto endRow = [&](bool paragraphEnd) {
    row.lineHeight = rowHeight;
    row.rectangle = {x, top, x + width, top + rowHeight};
    row.paragraphEnd = paragraphEnd ? 1 : 0;
    rows.push_back(std::move(row));
    row = LayoutLine();
    pen = x;
    top += rowHeight;
    hasContent = false;
  };
  bool lastWasBreak = false;
  for (const text::WordDiffToken& token : tokens) {
    lastWasBreak = token.kind == text::kTokenLineBreak;
    if (token.kind == text::kTokenLineBreak) {
      endRow(true);
      // The state flips at the end of a line that begins with three backquotes, so the fence line
      // itself is still laid out under the old state.
      if (fenceLine) inCode = !inCode;
      lineStart = true;
      fenceLine = false;
      continue;
    }
    LineAtom atom;
    atom.text = token.text;
    atom.changed = token.changed ? 1 : 0;
    atom.diffStatus = token.status;
    atom.kind = token.kind;
    const bool blank = token.kind == text::kTokenSpace;
    if (lineStart && !blank) {
      lineStart = false;
      fenceLine = token.text.size() >= 3 && token.text.compare(0, 3, u"```") == 0;
    }
    const int32_t w = token.text.empty() ? 0 : font.TextExtent(token.text);
    if (!blank) {
      // Without the hasContent test, a word wider than the row would first leave an empty row
      // behind; it is placed alone and runs over the edge.
      if (hasContent && pen + w > x + width) {
        const bool closing = token.kind == text::kTokenPunctuation && !token.text.empty() &&
                             std::all_of(token.text.begin(), token.text.end(), IsClosingPunctuation);
        // Closing punctuation joins the last atom even past the right edge, so that no row begins
        // with it. It shares that atom's change mark.
        if (closing && !row.atoms.empty()) {
          row.atoms.back().text += token.text;
          row.atoms.back().rectangle.right += w;
          pen += w;
          continue;
        }
        endRow(false);
      }
    } else if (!hasContent && !inCode) {
      continue;
    }
    atom.rectangle = {pen, top, pen + w, top + rowHeight};
    row.atoms.push_back(std::move(atom));
    pen += w;
    if (!blank) hasContent = true;
  }
  // The last row is kept without atoms when there were no tokens or when the text ends in a line
  // break, which shows the empty line after it.
  if (!row.atoms.empty() || tokens.empty() || (!rows.empty() && lastWasBreak)) {
    row.lineHeight = rowHeight;
    row.rectangle = {x, top, x + width, top + rowHeight};
    rows.push_back(std::move(row));
  }
  // Reached when the tokens were only blanks that were all dropped; the caller still gets one row,
  // so the result is never empty.
  if (rows.empty()) {
    LayoutLine empty;
    empty.lineHeight = rowHeight;
    empty.rectangle = {x, y, x + width, y + rowHeight};
    rows.push_back(std::move(empty));
  }
  return rows;
}

void AttachChangeMarks(BlockLayout& layout, const std::vector<text::WordDiffToken>& tokens) {
  std::vector<const text::WordDiffToken*> candidates;
  for (const text::WordDiffToken& token : tokens) {
    if (token.kind == text::kTokenWord) {
      candidates.push_back(&token);
    } else if (token.kind == text::kTokenPunctuation) {
      const std::u16string& t = token.text;
      // Table and rule marks such as "|---|" or "---" are left out so that they do not use up the
      // search window below; a single "-" stays a candidate.
      const bool tableOrRule = !t.empty() && t.find_first_not_of(u"|-:") == std::u16string::npos &&
                               (t.find(u'|') != std::u16string::npos || std::count(t.begin(), t.end(), u'-') > 2);
      if (!tableOrRule) candidates.push_back(&token);
    }
  }
  size_t c = 0;
  for (LayoutLine& row : layout.rows) {
    for (LineAtom& atom : row.atoms) {
      atom.changed = 0;
      if ((atom.kind != 0 && atom.kind != 1) || atom.text.empty()) continue;
      // The search looks at no more than six candidates from c on, so a word missing from the
      // tokens cannot pair with a distant repeat and throw off the rest.
      const size_t end = std::min(candidates.size(), c + 6);
      size_t match = size_t(-1);
      for (size_t i = c; i < end && match == size_t(-1); ++i)
        if (candidates[i]->text == atom.text) match = i;
      // Failing an exact match, a word token that begins the atom will do: "word" serves the atom
      // "word's". Tokens of one character are refused, or "a" would match "apple".
      if (match == size_t(-1) && atom.kind == 0)
        for (size_t i = c; i < end && match == size_t(-1); ++i) {
          const std::u16string& t = candidates[i]->text;
          if (candidates[i]->kind == text::kTokenWord && t.size() > 1 && t.size() < atom.text.size() &&
              atom.text.compare(0, t.size(), t) == 0)
            match = i;
        }
      if (match == size_t(-1)) continue;
      atom.changed = candidates[match]->changed ? 1 : 0;
      // Candidates passed over are given up, so repeated words pair in reading order. An atom
      // without a match leaves c alone.
      c = match + 1;
    }
  }
}

}  // namespace blockview
