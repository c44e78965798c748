// The texts every path that writes into the book is tried with (import,
// model replies, merges, agent and script writes, pastes, notes, external
// edits), each with the text the book must hold after it, for a US book
// whose apostrophe words are kQuoteWriteApostropheWords. Curly marks stay
// as written; straight marks curl where their reading is certain, single to
// single and double to double; elisions take the apostrophe.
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
    {"curly marks with elisions and nested quotations stay",
     u"\u201C\u2019Tis \u2019ello to \u2019em,\u201D said \u2018Bert\u2019. \u201CShe said \u2018no\u2019 to "
     u"\u2019im.\u201D",
     u"\u201C\u2019Tis \u2019ello to \u2019em,\u201D said \u2018Bert\u2019. \u201CShe said \u2018no\u2019 to "
     u"\u2019im.\u201D"},
    {"straight elisions, the book's words too, become apostrophes",
     u"'Tis late, 'twas said, and Tobin 'ud tell 'em he's in for it 'cause of rock 'n' roll in the '90s, 'cuz I "
     u"said.",
     u"\u2019Tis late, \u2019twas said, and Tobin \u2019ud tell \u2019em he\u2019s in for it \u2019cause of "
     u"rock \u2019n\u2019 roll in the \u201990s, \u2019cuz I said."},
    {"straight quotations nest",
     u"\"She said 'no' to 'im,\" he said. 'In the morning,' she said.",
     u"\u201CShe said \u2018no\u2019 to \u2019im,\u201D he said. \u2018In the morning,\u2019 she said."},
    {"straight marks among curly ones",
     u"\u201CStand aside,\u201D he said; \"it's 'late', and \u2019tis cold \u2019ere.\"",
     u"\u201CStand aside,\u201D he said; \u201Cit\u2019s \u2018late\u2019, and \u2019tis cold \u2019ere.\u201D"},
    {"primes and uncertain marks stay straight", u"The 5'11\" man said 'ello.", u"The 5'11\" man said 'ello."},
    {"a quotation carried into the next paragraph", u"\"It was late.\n\n\"Then we left.\"",
     u"\u201CIt was late.\n\n\u201CThen we left.\u201D"},
};

}  // namespace testing_support
