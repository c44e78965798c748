// Tests of the word space: ring capacities for a window size, the word
// limit and the hidden count, the start angle per word, antonyms left out,
// the general dictionary's words after the themed ones, and the star field.
#include "language/WordSpace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DictionaryFixture.h"

namespace language {
namespace {

using testing::TempFolder;
using testing::WriteDictionary;

// Every word 8 pixels per byte.
double Measure(std::string_view word) { return 8.0 * word.size(); }

std::vector<WordSpaceNeighbour> Words(int count) {
  std::vector<WordSpaceNeighbour> words;
  for (int i = 0; i < count; ++i) words.push_back({"w" + std::string(i < 10 ? "000" : "00") + std::to_string(i), true});
  return words;
}

TEST(WordSpaceRings, CapacitiesFollowTheWindow) {
  // A label of 60 px: 420 x 320 fits one ring of 7; 800 x 600 two of 9 and 18.
  EXPECT_EQ(WordSpaceRingCapacities({420, 320}, 60), std::vector<int>{7});
  EXPECT_EQ(WordSpaceRingCapacities({800, 600}, 60), (std::vector<int>{9, 18}));
  EXPECT_TRUE(WordSpaceRingCapacities({80, 60}, 60).empty());
}

TEST(WordSpaceRings, PlacesAtMostTheLimitAndCountsTheRest) {
  const struct {
    double width, height;
    int words;
  } cases[] = {{420, 320, 20}, {800, 600, 20}, {1400, 900, 60}, {80, 60, 5}};
  for (const auto& c : cases) {
    WordSpaceGraph graph;
    graph.Reset("quick");
    int hidden = -1;
    LayoutWordSpaceRings(graph, Measure, 0, Words(c.words), {c.width, c.height}, hidden);
    const int placed = static_cast<int>(graph.nodes.size()) - 1;
    EXPECT_EQ(placed + hidden, c.words) << c.width;
    EXPECT_LE(placed, kWordSpaceWordLimit);
    if (c.width == 420) {
      EXPECT_LE(placed, 7);
      for (size_t i = 1; i < graph.nodes.size(); ++i) EXPECT_EQ(graph.nodes[i].ring, 1);
    }
    if (c.words == 60) EXPECT_GE(hidden, 12);
    for (size_t i = 1; i < graph.nodes.size(); ++i) {
      EXPECT_EQ(graph.nodes[i].parent, 0);
      EXPECT_EQ(graph.nodes[i].level, graph.nodes[i].ring);
    }
    EXPECT_TRUE(graph.nodes[0].expanded);
    // A node is expanded once.
    const size_t before = graph.nodes.size();
    LayoutWordSpaceRings(graph, Measure, 0, Words(c.words), {c.width, c.height}, hidden);
    EXPECT_EQ(graph.nodes.size(), before);
  }
}

TEST(WordSpaceRings, TheSameWordStartsAtTheSameAngle) {
  // FNV-1a of "quick" is 0xf739c3bc (4147758012): mod 3600 is 12.
  EXPECT_DOUBLE_EQ(WordSpaceStartAngle("quick"), 1.2);
  const auto layout = [] {
    WordSpaceGraph graph;
    graph.Reset("quick");
    int hidden = 0;
    LayoutWordSpaceRings(graph, Measure, 0, Words(5), {1000, 800}, hidden);
    return graph;
  };
  const WordSpaceGraph a = layout();
  const WordSpaceGraph b = layout();
  ASSERT_EQ(a.nodes.size(), 6u);
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    EXPECT_EQ(a.nodes[i].x, b.nodes[i].x);
    EXPECT_EQ(a.nodes[i].y, b.nodes[i].y);
  }
  // The first word of ring 1 sits at the start angle, spread by 1 + 1/3.
  const double ry = std::max(78.0, 0.16 * 800);
  const double rx = ry * 1.25;
  const double angle = 1.2 * M_PI / 180;
  EXPECT_NEAR(a.nodes[1].x, std::cos(angle) * rx * (4.0 / 3), 1e-6);
  EXPECT_NEAR(a.nodes[1].y, std::sin(angle) * ry * (4.0 / 3), 1e-6);
}

TEST(WordSpaceNeighbours, AntonymsLeftOutAndGeneralWordsFollow) {
  TempFolder folder;
  WriteDictionary(folder / "en_thesaurus.dic",
                  {{"fast", kEntryAdjective, "quick, rapid, speedy"}, {"fast", kEntryAntonym, "slow"}});
  WriteDictionary(folder / "Mystery.dic", {{"fast", kEntryAdjective, "Quick, hasty, fast"}, {"fast", kEntryAntonym, "slow"}});
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  ASSERT_TRUE(engine.LoadDictionary("en_thesaurus.dic"));
  {
    WordSpaceNeighbourSource source(&engine);
    EXPECT_FALSE(source.IncludesGeneral());
    std::vector<std::string> words;
    for (const auto& n : source.List("fast", "")) {
      words.push_back(n.word);
      EXPECT_FALSE(n.fromActiveDictionary);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"quick", "rapid", "speedy"}));
  }
  ASSERT_TRUE(engine.LoadDictionary("Mystery.dic"));
  WordSpaceNeighbourSource source(&engine);
  EXPECT_TRUE(source.IncludesGeneral());
  std::vector<std::pair<std::string, bool>> words;
  for (const auto& n : source.List("fast", "")) words.emplace_back(n.word, n.fromActiveDictionary);
  // The word itself is left out; "quick" is known to both and listed once.
  EXPECT_EQ(words, (std::vector<std::pair<std::string, bool>>{{"Quick", true}, {"hasty", true}, {"rapid", false},
                                                               {"speedy", false}}));
}

TEST(WordSpaceStarField, FixedFromItsSeed) {
  const auto& stars = WordSpaceStarField();
  ASSERT_EQ(stars.size(), kWordSpaceStarCount);
  EXPECT_EQ(&stars, &WordSpaceStarField());
  // The first two stars, worked out from the xorshift generator by hand.
  EXPECT_EQ(stars[0].x, 873);
  EXPECT_EQ(stars[0].y, 1362);
  EXPECT_NEAR(stars[0].depth, 23.94, 1e-9);
  EXPECT_EQ(stars[0].alpha, 71);
  EXPECT_EQ(stars[0].size, 1);
  EXPECT_EQ(stars[0].colour, StarColour::kWarm);
  EXPECT_EQ(stars[1].x, -49);
  EXPECT_EQ(stars[1].alpha, 69);
  EXPECT_EQ(stars[7].colour, StarColour::kBlue);
  EXPECT_EQ(stars[63].colour, StarColour::kWarm);  // 63 is both: warm wins
}

}  // namespace
}  // namespace language
