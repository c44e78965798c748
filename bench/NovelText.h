// Deterministic novel-like prose for the benchmarks: paragraphs drawn from a
// small vocabulary with curly quotes and apostrophes, from a seeded engine.
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace bench {

inline std::u16string Paragraph(std::mt19937& random, int words) {
  static const std::u16string vocabulary[] = {u"the", u"morning", u"Elizabeth", u"said", u"\u201Cindeed,\u201D",
                                              u"walked", u"towards", u"Pemberley", u"and", u"quietly",
                                              u"considered", u"her", u"sister\u2019s", u"letter.", u"of"};
  std::u16string text;
  for (int w = 0; w < words; ++w) {
    if (w) text.push_back(u' ');
    text += vocabulary[random() % std::size(vocabulary)];
  }
  return text;
}

}  // namespace bench
