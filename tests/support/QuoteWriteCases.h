// The texts every path that writes into the book is tried with (import,
// model replies, merges, agent and script writes, pastes, notes, external
// edits), each with the text the book must hold after it, for a US book
// whose apostrophe words are kQuoteWriteApostropheWords (primes, which
// depend on the body font, are tried by the quote checker's own tests).
// Every mark takes the mark its reading gives it, by nesting depth whatever
// was written; elisions take the apostrophe, and a written apostrophe stays
// one even where a quotation might open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct QuoteWriteCase {
  const char* name;
  std::u16string_view text;
  std::u16string_view expected;
};

inline const std::vector<std::u16string> kQuoteWriteApostropheWords = {u"cuz", u"ud"};

inline constexpr QuoteWriteCase kQuoteWriteCases[] = {
    {"curly marks take the style's marks by depth; elisions stay",
     u"\u201C\u2019Tis \u2019ello to \u2019em,\u201D said \u2018Bert\u2019. \u201CShe said \u2018no\u2019 to "
     u"\u2019im.\u201D",
     u"\u201C\u2019Tis \u2019ello to \u2019em,\u201D said \u201CBert\u201D. \u201CShe said \u2018no\u2019 to "
     u"\u2019im.\u201D"},
    {"straight elisions, the book's words too, become apostrophes",
     u"'Tis late, 'twas said, and Tobin 'ud tell 'em he's in for it 'cause of rock 'n' roll in the '90s, 'cuz I "
     u"said.",
     u"\u2019Tis late, \u2019twas said, and Tobin \u2019ud tell \u2019em he\u2019s in for it \u2019cause of "
     u"rock \u2019n\u2019 roll in the \u201990s, \u2019cuz I said."},
    {"straight quotations nest",
     u"\"She said 'no' to 'im,\" he said. 'In the morning,' she said.",
     u"\u201CShe said \u2018no\u2019 to \u2019im,\u201D he said. \u201CIn the morning,\u201D she said."},
    {"straight marks among curly ones",
     u"\u201CStand aside,\u201D he said; \"it's 'late', and \u2019tis cold \u2019ere.\"",
     u"\u201CStand aside,\u201D he said; \u201Cit\u2019s \u2018late\u2019, and \u2019tis cold \u2019ere.\u201D"},
    {"an unclosed opening curls", u"The tall man said 'ello.", u"The tall man said \u2018ello."},
    {"a quotation carried into the next paragraph", u"\"It was late.\n\n\"Then we left.\"",
     u"\u201CIt was late.\n\n\u201CThen we left.\u201D"},
    // Read without the paragraph after it, the first opening would be a
    // quotation left open, which keeps its kind: ‘.
    {"a single-quoted quotation carried into the next paragraph", u"'It was dark.\n\n'Then we went.'",
     u"\u201CIt was dark.\n\n\u201CThen we went.\u201D"},
};

}  // namespace testing_support
