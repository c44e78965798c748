// Tests of the part-of-speech tagger: tokeniser, normalisation, features,
// scoring and the model file, with tiny hand-written models.
#include "language/PosTagger.h"

#include <gtest/gtest.h>

#include <clocale>

#include "DictionaryFixture.h"
#include "language/ThesaurusEngine.h"

namespace language {
namespace {

// Checks the tagger step by step: a sentence is split into tokens, tokens are normalised, features
// are built from a word and its context, and dictionary entries or summed weights pick the tag.
// The last test goes through ThesaurusEngine, which loads a model file and looks up one word's tag
// in a sentence. The models are a few lines long, so scores can be added up by hand. Joined turns
// a token list into one string with | between tokens, so that a table row can hold the expected
// split.
std::string Joined(const std::vector<std::string>& tokens) {
  std::string out;
  for (const auto& token : tokens) out += (out.empty() ? "" : "|") + token;
  return out;
}

TEST(TokenizeSentence, SplitsAsTheTaggerWasTrained) {
  // A full stop is split off at the end of the sentence but stays on "Mr." and "U.S." before it.
  // Straight double quotes get a direction from their place: the two around a become `` and ''.
  struct Case {
    const char* sentence;
    const char* tokens;
  } cases[] = {
      {"Mr. Smith arrived.", "Mr.|Smith|arrived|."},
      {"the U.S. team", "the|U.S.|team"},
      {"at the end.", "at|the|end|."},
      {"J. Smith", "J.|Smith"},
      {"can't stop", "ca|n't|stop"},
      {"I'm here", "I|'m|here"},
      {"'s", "'s"},
      {"\xE2\x80\x9CRun,\xE2\x80\x9D she said", "``|Run|,|''|she|said"},
      {"\"a\" \"b\"", "``|a|''|``|b|''"},
      {"the dogs' bone", "the|dogs|'|bone"},
      {"end'", "end|'"},
      {"one\xE2\x80\x94two", "one|--|two"},
      {"a - b", "a|-|b"},
      {"a---b", "a|---|b"},
      {"wait...", "wait|..."},
      {"wait\xE2\x80\xA6", "wait|..."},
      {"(x) [y] {z}", "-LRB-|x|-RRB-|-LSB-|y|-RSB-|-LCB-|z|-RCB-"},
      {"well-known e-mail", "well-known|e-mail"},
      {"-5 degrees", "-|5|degrees"},
      {"snake_case caf\xC3\xA9", "snake_case|caf\xC3\xA9"},
      {"x;y", "x|;|y"},
      {"\t \r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(TokenizeSentence(c.sentence)), c.tokens) << c.sentence;
}

TEST(NormalizeTaggerToken, MapsNumbersAndHyphens) {
  // A leading hyphen does not count as a hyphenated word, so "-5" stays as it is while "E-mail"
  // becomes "!HYPHEN".
  struct Case {
    const char* token;
    const char* normal;
  } cases[] = {{"1999", "!YEAR"}, {"42", "!DIGITS"}, {"3rd", "3rd"}, {"E-mail", "!HYPHEN"}, {"-5", "-5"}, {"Dog", "dog"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeTaggerToken(c.token), c.normal) << c.token;
}

bool Has(const TaggerFeatureMap& features, const std::string& feature) { return features.count(feature) != 0; }

TEST(ExtractFeatures, BuildsTheFeatureStrings) {
  // Two pads stand on each side of the words, so the first word has index 2 and looking two places
  // back or ahead stays inside the list.
  const std::vector<std::string> context = {"-START-", "-START2-", "the", "dog", "had", "been", "mcdonald's", "-END-", "-END2-"};
  TaggerFeatureMap features;
  // The nearer previous tag is passed first. The pads run the other way for words: the word just
  // before index 2 is "-START2-", while the tag just before it is "-START-".
  PosTagger::ExtractFeatures(2, "The", context, "-START-", "-START2-", true, features);
  EXPECT_TRUE(Has(features, "i istitle sentinit"));
  EXPECT_TRUE(Has(features, "i word the"));
  EXPECT_TRUE(Has(features, "i-1 word -START2-"));
  EXPECT_TRUE(Has(features, "i tag+i-2 tag -START- -START2-"));
  EXPECT_TRUE(Has(features, "i aux3 none"));
  EXPECT_EQ(features.size(), 21u);  // no "i allcaps": it needs two capitals
  // Emptied between calls so that a feature of an earlier word cannot satisfy a later check.
  features.clear();
  PosTagger::ExtractFeatures(6, "McDonald's", context, "VBN", "VBD", false, features);
  // Runs of one case shrink to one letter: M, c, D and "onald" give XxXx, and the "'s" adds
  // nothing.
  EXPECT_TRUE(Has(features, "i shape XxXx"));
  EXPECT_TRUE(Has(features, "i istitle 1"));
  EXPECT_TRUE(Has(features, "i aux3 be"));  // "been" is nearer than "had"
  EXPECT_TRUE(Has(features, "i aux3+suffix be d's"));
  EXPECT_TRUE(Has(features, "i suffix4 ld's"));
  EXPECT_TRUE(Has(features, "i pref2 Mc"));
  EXPECT_TRUE(Has(features, "i+2 word -END2-"));
  EXPECT_TRUE(Has(features, "i-1 suffix een"));
  features.clear();
  PosTagger::ExtractFeatures(2, "I", context, "-START-", "-START2-", true, features);
  EXPECT_FALSE(Has(features, "i allcaps"));
  features.clear();
  PosTagger::ExtractFeatures(2, "USA", context, "-START-", "-START2-", true, features);
  EXPECT_TRUE(Has(features, "i allcaps"));
}

TEST(PosTagger, ModelFileBlocksAndScoring) {
  PosTagger tagger;
  // The number after TAGDICT or WEIGHTS says how many lines belong to the block, so the "#
  // counted" line uses up the second dictionary place. The last TAGDICT promises 9 lines but the
  // text ends after one, and that entry still counts.
  ASSERT_TRUE(tagger.LoadModelText(
      "# a tiny model\r\n"
      "CLASSES\tNN\t\tVB\r\n"
      "CLASSES\tDT\tPRP\r\n"
      "TAGDICT\t2\n"
      "the\tDT\n"
      "# counted, not a comment\n"
      "WEIGHTS\t4\n"
      "i suffix ran\tVBD\t5\n"
      "i-1 tag PRP\tVB\t2.5\n"
      "bias\tNN\t1\n"
      "bias\tNN\tx\n"
      "TAGDICT\t9\n"
      "She\tPRP\n"));
  // The two CLASSES lines add up, and the empty field between the double tabs makes no class.
  EXPECT_EQ(tagger.Classes(), (std::vector<std::string>{"NN", "VB", "DT", "PRP"}));
  // "ran" follows PRP, so VB gets 2.5 against 1 for NN from the bias. "dog" has only the bias, and
  // NN wins because the unreadable weight "x" leaves the earlier 1 in place.
  const auto tagged = tagger.TagTokens({"She", "ran", "the", "dog"});
  ASSERT_EQ(tagged.size(), 4u);
  EXPECT_EQ(tagged[0].tag, "PRP");
  EXPECT_TRUE(tagged[0].fromDictionary);
  EXPECT_EQ(tagged[1].tag, "VB");  // VBD scores but is not a class
  EXPECT_EQ(tagged[2].tag, "DT");
  EXPECT_EQ(tagged[3].tag, "NN");
  EXPECT_FALSE(tagged[3].fromDictionary);
  EXPECT_TRUE(tagger.TagTokens({}).empty());
}

// Weights are read the same under a locale whose decimal mark is a comma.
TEST(PosTagger, WeightsIgnoreTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  PosTagger tagger;
  ASSERT_TRUE(tagger.LoadModelText("CLASSES\tNN\tVB\nWEIGHTS\t3\nbias\tNN\t0.75\nbias\tVB\t 0.5x\nbias\tVB\t+0.2\n"));
  std::setlocale(LC_NUMERIC, previous.c_str());
  // If reading stopped at the point, all three weights would be 0 and the tie would go to VB, so
  // NN shows that the fractions were read.
  EXPECT_EQ(tagger.Predict({{"bias", 1}}), "NN");  // 0.75 against 0.5 + 0.2
}

TEST(PosTagger, EqualScoresGoToTheGreaterName) {
  PosTagger tagger;
  // NN and JJ both score 1 and VB scores 0, so the first prediction is decided between two names
  // and the second among all three.
  ASSERT_TRUE(tagger.LoadModelText("CLASSES\tVB\tNN\tJJ\nWEIGHTS\t2\nbias\tNN\t1\nbias\tJJ\t1\n"));
  TaggerFeatureMap features{{"bias", 1}};
  EXPECT_EQ(tagger.Predict(features), "NN");
  features["bias"] = 0;  // a zero count adds nothing: all classes score 0
  EXPECT_EQ(tagger.Predict(features), "VB");
}

TEST(PosTagger, LoadFailuresLeaveNoModel) {
  testing::TempFolder folder;
  PosTagger tagger;
  std::string error;
  EXPECT_FALSE(tagger.LoadModel((folder / "none.model").string(), &error));
  EXPECT_EQ(error, "cannot open " + (folder / "none.model").string());
  testing::WriteText(folder / "empty.model", "TAGDICT\t1\nCLASSES\tNN\n");  // the CLASSES line is inside the block
  EXPECT_FALSE(tagger.LoadModel((folder / "empty.model").string(), &error));
  EXPECT_EQ(error, (folder / "empty.model").string() + " has no CLASSES line");
  EXPECT_FALSE(tagger.HasModel());
  // Without a model the result is an empty list, not tokens with empty tags.
  EXPECT_TRUE(tagger.TagTokens({"dog"}).empty());
}

TEST(ThesaurusEngine, TagSentenceFindsTheWordsTag) {
  testing::TempFolder folder;
  testing::WriteText(folder / "tagger.model", "CLASSES\tNN\tVBD\tPRP\tVB\nTAGDICT\t3\nShe\tPRP\nran\tVBD\ndo\tVB\n");
  ThesaurusEngine engine;
  EXPECT_EQ(engine.TagSentence("She ran home.", "ran"), "");  // no model
  engine.SetTaggerModelPath((folder / "tagger.model").string());
  ASSERT_TRUE(engine.LoadSupportFiles());
  // The word is matched without regard to case: "RAN" finds the token "ran".
  EXPECT_EQ(engine.TagSentence("She ran home.", "RAN"), "VBD");
  EXPECT_EQ(engine.TagSentence("She ran home.", "walked"), "");
  // The dictionary has a tag for "do", but the word asked for must equal a whole token, and
  // neither part equals "don't".
  EXPECT_EQ(engine.TagSentence("I don't know.", "don't"), "");  // split into "do" and "n't"
  EXPECT_EQ(engine.TagSentence("", "ran"), "");
}

}  // namespace
}  // namespace language
