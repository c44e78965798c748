// Tests of the importer's text tests and of the import and export quote pass.
#include "formats/ImportHeuristics.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace formats {
namespace {

// Makes a failing row readable in the test's message.
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Asks about each index, the one just past the end included, so the rows below also show that the
// test accepts that index. An empty text is still asked about index 0.
std::vector<size_t> SentenceEnds(std::u16string_view text) {
  std::vector<size_t> ends;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (IsSentenceEnd(text, i)) ends.push_back(i);
  }
  return ends;
}

TEST(ImportHeuristics, WordSets) {
  // The exact sizes make a word lost from or added to a set show up here; a deliberate change to a
  // set has to change its count too.
  EXPECT_EQ(GetAbbreviationSet().size(), 65u);
  EXPECT_EQ(GetTopLevelDomainSet().size(), 25u);
  EXPECT_EQ(GetSpeechVerbSet().size(), 48u);
  EXPECT_TRUE(GetAbbreviationSet().contains(u"messrs"));
  // Number words match whatever their case, but two words run together are not one.
  EXPECT_TRUE(IsNumberWord(u"Twentieth"));
  EXPECT_FALSE(IsNumberWord(u"twentyone"));
}

TEST(ImportHeuristics, SentenceEnds) {
  // Each number is the index of the mark itself, not of a closing quote or bracket after it: in
  // "Really?) No." the question mark is at 6 and the last dot at 11. The dot inside 3.5 or
  // example.com ends nothing. A title's dot depends on what follows: "Gen." before "and" is no
  // end, while "Col." before "Hart" is one, at 12.
  const std::pair<std::u16string, std::vector<size_t>> cases[] = {
      {u"It cost 3.5 dollars.", {19}},
      {u"Wait... what", {}},
      {u"Gen. and Col. Hart left.", {12, 23}},
      {u"Q. R. Lane", {}},
      {u"1. First point", {}},
      {u"He left!\u2019 She", {7}},
      {u"Really?) No.", {6, 11}},
      {u"Visit example.com now.", {21}},
      {u"See www.site.xyz/page now.", {25}},
      {u"The U.S. Army", {}},
      {u"Mrs. Bennet smiled.", {3, 18}},
      {u"Mrs. and Mr.", {}},
      {u"End.x", {}},
      {u"", {}},
  };
  for (const auto& [text, ends] : cases) EXPECT_EQ(SentenceEnds(text), ends) << Utf8(text);
  // An index far past the end answers false, so callers may ask without checking the length.
  EXPECT_FALSE(IsSentenceEnd(u"a.", 5));
}

TEST(ImportHeuristics, DomainAndListDots) {
  // The second argument is the index of the dot. A known ending such as com or a short one such as
  // txt makes it a domain dot, and a comma may follow.
  EXPECT_TRUE(IsDomainDot(u"example.com", 7));
  EXPECT_TRUE(IsDomainDot(u"file.txt, then", 4));
  EXPECT_FALSE(IsDomainDot(u"word.Another", 4));  // a long unknown ending
  // With nothing in front of the dot there is no name, even before a known ending.
  EXPECT_FALSE(IsDomainDot(u".com", 0));
  // The number must open the line, and text must follow the dot. The refused rows differ in one
  // point each: four digits, a word before the number, and another number after the dot.
  EXPECT_TRUE(IsListNumberDot(u"12. Apples", 2));
  EXPECT_FALSE(IsListNumberDot(u"1234. Apples", 4));
  EXPECT_FALSE(IsListNumberDot(u"see 3. Then", 5));
  EXPECT_FALSE(IsListNumberDot(u"12. 5 apples", 2));
}

TEST(ImportHeuristics, DialogueLines) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"\"Hello,\" she said.", true},
      {u"  \u201CHello.\u201D", true},
      {u"\u2014 Go!", true},
      {u"- Go", true},
      {u"-\"Go\"", true},
      {u"-x marks", false},
      {u"The \u201Cmap\u201D was old.", false},
      {u"Go, he said \u201Cnow\u201D", true},
      {u"It was \u201Codd\u201D.", true},
      {u"don't", false},
      {u"She said it's fine", false},
      {u"", false},
  };
  for (const auto& [text, dialogue] : cases) EXPECT_EQ(IsDialogueLine(text), dialogue) << Utf8(text);
  // One line of speech is enough, wherever it stands in the text.
  EXPECT_TRUE(ContainsDialogueLine(u"Narration.\n\"Speech.\""));
  EXPECT_FALSE(ContainsDialogueLine(u"Narration.\n\nMore."));
  // Case is ignored, but the match is on whole words: "unsaid" does not count for the "said" at
  // its end.
  EXPECT_TRUE(ContainsWordFrom(u"he WHISPERED back", GetSpeechVerbSet()));
  EXPECT_FALSE(ContainsWordFrom(u"unsaid", GetSpeechVerbSet()));
}

TEST(ImportHeuristics, ChapterLabels) {
  // The separators differ by kind: a hyphen may follow "Chapter 3", but "Epilogue" takes a colon
  // and not a hyphen. A bare "Chapter" passes, while one followed by prose fails, and so does the
  // last row, with its number and seven more words.
  const std::pair<std::u16string, bool> cases[] = {
      {u"Chapter 12", true},
      {u"CHAPTER TWELVE", true},
      {u"Part II", true},
      {u"Book One: The Return", true},
      {u"Prologue", true},
      {u"Epilogue: Ten Years Later", true},
      {u"Chapter", true},
      {u"Chapter 3 - Arrival", true},
      {u"Chapter: Where it ends.", false},
      {u"Epilogue - Ten Years Later", false},
      {u"Prologue of the story", false},
      {u"Chapters", false},
      {u"Chapter one of the book is about ships.", false},
      {u"Chapter about ships", false},
      {u"Part 2.", true},
      {u"Chapter 1 one two three four five six seven", false},
  };
  for (const auto& [line, label] : cases) EXPECT_EQ(IsChapterLabel(line), label) << Utf8(line);
}

TEST(ImportHeuristics, NumberedChapterHeadings) {
  // A label and a number make a heading whatever the line's end or length
  // in words; lower-case prose after the number does not.
  const std::pair<std::u16string, bool> cases[] = {
      {u"CHAPTER 2. The Long Road Home.", true},
      {u"Chapter XII: In Which Nothing Happens At All.", true},
      {u"Part Four \u2014 The Sea Gives Up Its Dead.", true},
      {u"BOOK III", true},
      {u"Chapter 7 \u201CHome Again\u201D", true},
      {u"  Chapter 3 The Return of the Native.  ", true},
      {u"Chapter one of the book is about ships.", false},
      {u"Part I think was the best of it.", false},
      {u"Chapter 2's ending was sad.", false},
      {u"Chapter about ships.", false},
      {u"Chapters 1 and 2.", false},
      {u"Chapter 1. " + std::u16string(80, u'x'), false},
      // Past 90 units only a label, a number, a separator and a title of
      // one sentence at most.
      {u"CHAPTER 2. Of the Many Strange Things the Travellers Saw, and the True Account of Their Return.", true},
      {u"Chapter IV — Of the Many Strange Things the Travellers Saw, and the True Account of Their Return", true},
      {u"CHAPTER 2 Of the Many Strange Things the Travellers Saw, and the True Account of Their Return.", false},
      {u"CHAPTER 2. The Start. The road ran along the shore for many miles, and the travellers walked on.", false},
      {u"Chapter 2. " + std::u16string(190, u'X'), false},
  };
  // The row of 80 small x is 91 units long, just over the 90 named above. The row of 190 capitals
  // comes to 201 and fails although it has the form of a label, a number, a separator and a title.
  for (const auto& [line, heading] : cases) EXPECT_EQ(IsNumberedChapterHeading(line), heading) << Utf8(line);
  // Chapters that take no number.
  for (const auto* line : {u"Epilogue", u"## Prologue: The Wreck", u"AFTERWORD", u"Interlude", u"## Endnotes", u"Colophon"})
    EXPECT_TRUE(IsUnnumberedChapterHeading(line)) << Utf8(line);
  // These fail on a number after the word, an article before it, a plural that opens a sentence,
  // or a label that does take a number.
  for (const auto* line : {u"Chapter 1", u"Epilogues are long.", u"The Epilogue", u"Epilogue 2"})
    EXPECT_FALSE(IsUnnumberedChapterHeading(line)) << Utf8(line);

  // Walks back over closing quotes, brackets and spaces to the character that really ends the
  // text: in "(see above.)] " it passes the space and both brackets and stops at the dot.
  EXPECT_EQ(LastCharInsideClosers(u"\u201CHush! Did you hear that?\u201D"), u'?');
  EXPECT_EQ(LastCharInsideClosers(u"(see above.)] "), u'.');
  EXPECT_EQ(LastCharInsideClosers(u"The Salt Road"), u'd');
  // Zero means that the text holds nothing but closers.
  EXPECT_EQ(LastCharInsideClosers(u"\u201D)"), 0);
}

// The headings of books in parts: the divisions, chapters headed by a
// numeral, the byline under a title.
TEST(ImportHeuristics, DivisionsNumeralHeadingsAndBylines) {
  // A division needs its number, as a numeral, a word or "the First"; "Part of the way home."
  // starts with the right word and still fails. Chapters and letters are numbered but are not
  // divisions.
  const std::pair<std::u16string, bool> divisions[] = {
      {u"Book the First--The Harbour", true}, {u"PART I", true},        {u"## Part One: The Sea", true},
      {u"VOLUME II", true},                   {u"Chapter 3", false},    {u"Letter 4", false},
      {u"Part of the way home.", false},      {u"Book the ship.", false}};
  for (const auto& [line, division] : divisions) EXPECT_EQ(IsDivisionHeading(line), division) << Utf8(line);
  // "Book the First--…" and "Letter 1" name their place like a chapter label.
  EXPECT_TRUE(IsChapterLabel(u"Book the Second--The Light"));
  EXPECT_TRUE(IsNumberedChapterHeading(u"Letter 12"));

  const std::pair<std::u16string, int> numerals[] = {
      {u"I. The Arrival", 1},          {u"II. THE MARKET-PLACE", 2}, {u"I", 1},
      {u"XIV: A Man Who Knew the Tides", 14}, {u"12. Arrival", 12},  {u"IV — “Home”", 4},
      {u"I went home.", 0},            {u"Chapter 3. The Storm", 0}, {u"I. the arrival", 0},
      {u"II. The first point is that we must all go home before it rains.", 0},
      {u"III. Fog, rain,", 0},         {u"3.5 million", 0},          {u"iv. Winter", 0},
      // Past twelve words a title in title case of one sentence at most.
      {u"I: Of the Several Kinds of Harbours, and by What Means Ships Are Brought Safely into Them", 1},
      {u"IV. The first of them, and the one we know best, is the harbour that the sea made for us", 0},
      {u"II: Of Harbours. Of Tides and of the Moon, and of the Several Things That Follow", 0},
      // A question of more than six words: a title when in title case.
      {u"XII: Whether a Harbour Kept by One Family Can Outlast the Family Itself?", 12},
      {u"3. What should the keeper do when the tide turns at night?", 0}};
  for (const auto& [line, value] : numerals) EXPECT_EQ(NumeralHeadingValue(line), value) << Utf8(line);
  // A heading taken for a chapter belongs to the numeral run by its numeral,
  // whatever its title reads like.
  EXPECT_EQ(ChapterNumberRun(u"## 3. What should the keeper do when the tide turns at night?"), u"numeral");
  // The run's name tells which headings are counted together: labelled chapters go by their label,
  // and a heading without a number belongs to no run.
  EXPECT_EQ(ChapterNumberRun(u"CHAPTER IV"), u"chapter");
  EXPECT_EQ(ChapterNumberRun(u"## The Storm"), u"");

  // The word "by" must come first, in any case, and a name in capitals must follow; Markdown stars
  // and a final dot do no harm. "by the river we sat" fails for want of a name, and the last row
  // because prose runs on after it.
  const std::pair<std::u16string, bool> bylines[] = {
      {u"by Marta Ellory", true}, {u"By **Rowan Pell**.", true}, {u"BY JANE AUSTEN", true},
      {u"by the river we sat", false}, {u"Produced by Anonymous Volunteers", false},
      {u"By Jane Austen, who wrote it in the year when the whole country was at war with France", false}};
  for (const auto& [line, byline] : bylines) EXPECT_EQ(IsByline(line), byline) << Utf8(line);
}

// Whether a line reads as a title or as a sentence, which decides whether
// it may head a chapter.
TEST(ImportHeuristics, TitlesAndSentences) {
  // Small words such as "of" and "by" may stay in lower case inside a title, but not as its first
  // word. A line without letters is no title.
  const std::pair<std::u16string, bool> titleCase[] = {
      {u"Of the Several Kinds of Harbours, and by What Means Ships Are Brought Safely into Them", true},
      {u"Thanks", true},
      {u"THE WINTER LEDGER", true},
      {u"The End", true},
      {u"The lamp was lit at dusk by the keeper of the light", false},
      {u"on the Road Home", false},
      {u" -- ", false}};
  for (const auto& [line, title] : titleCase) EXPECT_EQ(IsTitleCaseLine(line), title) << Utf8(line);
  const std::pair<std::u16string, bool> sentences[] = {
      {u"On my return, I found the following note from my brother:--", true},
      {u"On my return, I found the note", true},
      {u"\u201CHush! Did you hear that?\u201D", true},
      {u"He wrote as follows:", true},
      {u"It was late \u2014", false},
      {u"The Salt Road", false},
      {u"Salt, Pepper and the Fish", false},
      {u"Of the Several Kinds of Harbours, and by What Means Ships Are Brought Safely into Them", false},
      {u"The lamp was lit at dusk by the keeper of the light", false}};
  for (const auto& [line, sentence] : sentences) EXPECT_EQ(ReadsAsSentence(line), sentence) << Utf8(line);
}

TEST(ImportHeuristics, HeadingLikeLines) {
  // A lone "I" or "1" is too little to go by, while "IV" and "12" pass. Hash marks need a space
  // after them. Capitals count beyond ASCII, and a carriage return left at the line's end is
  // ignored.
  const std::pair<std::u16string, bool> cases[] = {
      {u"## Notes", true}, {u"IV", true},        {u"12", true},           {u"THE END", true},
      {u"The End", false}, {u"I", false},         {u"##Notes", false},     {u"1.2.3", true},
      {u"1", false},       {u"PART ONE: THE SEA", true}, {u"A-B-C DEF", false}, {u"ÉTÉ À PARIS", true},
      {u"  ", false},      {u"Chapter 7\r", true},
  };
  for (const auto& [line, heading] : cases) EXPECT_EQ(IsHeadingLikeLine(line), heading) << Utf8(line);
  // Case, outer spaces, a hyphen and a final dot are passed over. "MIX" alone would be made of
  // numeral letters; "UP" is what spoils the line.
  EXPECT_TRUE(IsRomanNumeralLine(u" x-iv. "));
  EXPECT_FALSE(IsRomanNumeralLine(u"MIX UP"));
}

TEST(ImportHeuristics, NormalizeQuotes) {
  const std::u16string curly = u"\u201CHi,\u201D she said \u2018twice\u2019 \u00ABoui\u00BB";
  // Mode 0 hands the text back unchanged.
  EXPECT_EQ(NormalizeQuotes(curly, 0), curly);
  // Mode 1 makes quotes straight, and the angle quotes become double quotes as well.
  EXPECT_EQ(NormalizeQuotes(curly, 1), u"\"Hi,\" she said 'twice' \"oui\"");
  // Text between backticks is code and keeps its curly quotes, while the quotes on both sides of
  // it change.
  EXPECT_EQ(NormalizeQuotes(u"\u201Ca\u201D `\u201Cb\u201D` \u201Cc\u201D", 1), u"\"a\" `\u201Cb\u201D` \"c\"");
  // A fence protects the lines inside it even when its opening is indented, and the conversion
  // takes up again after the closing fence.
  EXPECT_EQ(NormalizeQuotes(u"\u201Ca\u201D\n ```\n\u201Ccode\u201D\n```\n\u2018b\u2019", 1),
            u"\"a\"\n ```\n\u201Ccode\u201D\n```\n'b'");
  // Mode 2 applies the quote checker's fixes, an unclosed opening's too, and
  // keeps the length.
  const std::u16string straight = u"\"Hi,\" she said, 'ello";
  const auto typographic = NormalizeQuotes(straight, 2);
  EXPECT_EQ(typographic, u"\u201CHi,\u201D she said, \u2018ello");
  EXPECT_EQ(typographic.size(), straight.size());
  EXPECT_EQ(NormalizeQuotes(u"", 2), u"");
  // Both ends lose spaces, tabs and line ends alike; the space between the words stays.
  EXPECT_EQ(TrimWhitespaceForImport(u" \t\r\n a b\n\r"), u"a b");
}

}  // namespace
}  // namespace formats
