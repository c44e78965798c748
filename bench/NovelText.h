// Deterministic novel-like prose for the benchmarks and the importer's
// tests: paragraphs drawn from a small vocabulary with curly quotes and
// apostrophes, and a whole Markdown novel, from seeded engines.
#pragma once

#include <iterator>
#include <random>
#include <string>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"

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

// A Markdown novel of about `totalWords` words for the import benchmark and
// the importer's tests: narration and dialogue with straight quotes,
// apostrophes and the odd nested quotation, in paragraphs of 20 to 120
// words; a chapter heading every 60 paragraphs (plain "Chapter N" lines and
// Markdown headings in turn) and a scene break every 25.
inline std::u16string MakeMarkdownNovel(int totalWords = 150000) {
  static const std::u16string_view words[] = {
      u"the",     u"morning", u"Elizabeth", u"walked", u"towards", u"Pemberley", u"and",  u"quietly",
      u"thought", u"of",      u"her",       u"sister's", u"letter", u"which",    u"don't", u"seemed",
      u"rather",  u"strange", u"in",        u"Mr.",    u"Darcy's", u"house",     u"'tis", u"o'clock"};
  std::mt19937 random(1342);
  std::u16string text;
  int written = 0, paragraph = 0, chapter = 0;
  auto sentence = [&](int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) {
      if (i) s += u' ';
      s += words[random() % std::size(words)];
    }
    s[0] = static_cast<char16_t>(s[0] >= u'a' && s[0] <= u'z' ? s[0] - 32 : s[0]);
    written += count;
    return s + u'.';
  };
  while (written < totalWords) {
    if (paragraph % 60 == 0) {
      ++chapter;
      const auto number = u"Chapter " + platform::Utf8ToUtf16(platform::FormatInt(chapter));
      text += (chapter % 2 ? number : u"## " + number) + u"\n\n";
    } else if (paragraph % 25 == 0) {
      text += u"* * *\n\n";
    }
    const int sentences = 2 + static_cast<int>(random() % 8);
    switch (random() % 3) {
      case 0:
        text += u"\"" + sentence(6) + u"\" said Jane, \"" + sentence(8) + u" 'Indeed,' he wrote.\"";
        break;
      case 1:
        text += u"\"" + sentence(10);
        break;  // a quotation that runs on into the next paragraph
      default:
        for (int i = 0; i < sentences; ++i) text += (i ? u" " : u"") + sentence(5 + static_cast<int>(random() % 10));
        break;
    }
    text += u"\n\n";
    ++paragraph;
  }
  return text;
}

}  // namespace bench
