// Sentences for tests of long texts: each made of words that no other
// number's sentence shares, so two of them are never alike, and the same
// sentence with one word more, still alike to it.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

// Five words spelt from `number`, ending in a full stop.
inline std::u16string DistinctSentence(size_t number) {
  std::u16string sentence;
  for (size_t w = 0; w < 5; ++w) {
    std::u16string word = u"q";
    for (size_t code = number * 5 + w, k = 0; k < 5; ++k, code /= 26) word += static_cast<char16_t>(u'a' + code % 26);
    sentence += (w ? u" " : u"") + word;
  }
  return sentence + u".";
}

// The sentence with the word "again" before its closing mark.
inline std::u16string Edited(std::u16string sentence) {
  return sentence.insert(sentence.find_last_of(u".?!\u2026"), u" again");
}

}  // namespace testing_support
