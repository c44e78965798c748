// Counting words over UTF-16 text.
#include "text/WordCount.h"

#include "platform/TextConvert.h"
#include "platform/Unicode.h"

uint64_t CountWords(std::u16string_view text) {
  uint64_t words = 0;
  bool inRun = false;
  bool runHasWordCharacter = false;
  for (size_t pos = 0; pos < text.size();) {
    // Decoding also moves pos past the character, so the loop has no step of its own.
    const char32_t c = platform::DecodeUtf16At(text, pos);
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
      // A run of punctuation alone is not counted: "a - b" gives 2.
      if (inRun && runHasWordCharacter) ++words;
      inRun = runHasWordCharacter = false;
      continue;
    }
    inRun = true;
    if (!runHasWordCharacter && platform::unicode::IsAlphaNumeric(c)) runHasWordCharacter = true;
  }
  // A run that reaches the end of the text has no blank after it to count it.
  if (inRun && runHasWordCharacter) ++words;
  return words;
}
