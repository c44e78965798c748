// Tests of the word space: ring capacities for a window size, the word
// limit and the hidden count, the start angle per word, antonyms left out,
// the general dictionary's words after the themed ones, and the star field.
#include "language/WordSpace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DictionaryFixture.h"
#include "language/WordSpaceScene.h"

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
    if (c.words == 60) {
      EXPECT_GE(hidden, 12);
    }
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
  // The first word of ring 1 sits at the start angle of 1.2 degrees, spread
  // by 1 + 1/3, on an ellipse 160 wide and 128 tall (0.16 x 800, at least 78;
  // 1.25 times that across): 160 x 4/3 x cos 1.2 deg = 213.286546 and
  // 128 x 4/3 x sin 1.2 deg = 3.574173.
  EXPECT_NEAR(a.nodes[1].x, 213.286546, 1e-6);
  EXPECT_NEAR(a.nodes[1].y, 3.574173, 1e-6);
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

namespace language {
namespace {

class EightPerByte : public SynonymTextMeasurer {
 public:
  double TextWidth(SynonymFont, double, std::string_view text) const override { return 8.0 * text.size(); }
  double WrappedHeight(SynonymFont, double, std::string_view, double) const override { return 20; }
};

WordSpaceGraph Expanded(int words, double width, double height) {
  WordSpaceGraph graph;
  graph.Reset("quick");
  int hidden = 0;
  LayoutWordSpaceRings(graph, Measure, 0, Words(words), {width, height}, hidden);
  return graph;
}

TEST(WordSpaceScene, ButtonsBreadcrumbsAndLabels) {
  WordSpaceGraph graph = Expanded(8, 900, 640);
  const WordSpaceScene scene = LayoutWordSpaceScene(EightPerByte(), graph, {}, {900, 640}, 3, "Mystery");
  // Buttons 92 x 30 from the bottom right corner, 10 apart.
  EXPECT_EQ(scene.use, (PopupRect{900 - 16 - 92, 640 - 16 - 30, 92, 30}));
  EXPECT_EQ(scene.cancel.x, scene.use.x - 10 - 92);
  EXPECT_EQ(scene.back.x, scene.cancel.x - 10 - 92);
  EXPECT_FALSE(scene.useEnabled);  // nowhere moved yet
  EXPECT_EQ(scene.vocabularyText, "Mystery vocabulary");
  EXPECT_EQ(scene.counter.width, 190);
  ASSERT_EQ(scene.breadcrumbs.size(), 1u);
  // The centre is drawn last, at the middle; every word once.
  ASSERT_FALSE(scene.labels.empty());
  EXPECT_TRUE(scene.labels.back().centre);
  EXPECT_EQ(scene.labels.back().node, 0);
  EXPECT_EQ(scene.labels.back().box.x + scene.labels.back().box.width / 2, 450);
  EXPECT_GE(scene.labels.size(), 5u);
  const auto overlaps = [](const PopupRect& a, const PopupRect& b) {
    return a.width > 0 && b.width > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
  };
  for (const auto& label : scene.labels) {
    if (label.centre) {
      EXPECT_EQ(label.alpha, 255);
      continue;
    }
    // Ring 1, one level down: 1 - (1 - 0.35) / 2.85 above the 150 floor gives 231.
    EXPECT_EQ(label.alpha, 231) << label.node;
    for (const PopupRect& fixed : {scene.header, scene.vocabulary, scene.use, scene.cancel, scene.back, scene.counter,
                                   scene.breadcrumbs[0]}) {
      EXPECT_FALSE(overlaps(label.box, fixed)) << label.node;
    }
  }
  // A narrow window stacks the buttons.
  const WordSpaceScene narrow = LayoutWordSpaceScene(EightPerByte(), graph, {}, {250, 400}, 0, "");
  EXPECT_EQ(narrow.cancel.x, narrow.use.x);
  EXPECT_EQ(narrow.cancel.y, narrow.use.y - 8 - 30);
  EXPECT_EQ(narrow.vocabulary.width, 0);
}

TEST(WordSpaceScene, TheFlightPeaksHalfWay) {
  WordSpaceGraph graph = Expanded(5, 900, 640);
  ASSERT_TRUE(MoveWordSpaceCentre(graph, 2));
  WordSpaceViewport viewport{900, 640};
  viewport.previousCentre = 0;
  viewport.progress = 0.5;
  const WordSpaceScene half = LayoutWordSpaceScene(EightPerByte(), graph, {}, viewport, 0, "");
  ASSERT_TRUE(half.transition.active);
  EXPECT_DOUBLE_EQ(half.transition.streak, 1.0);
  EXPECT_EQ(half.transition.alpha, 75);
  EXPECT_DOUBLE_EQ(half.transition.dx, graph.nodes[2].x);
  viewport.progress = -1;  // no flight
  EXPECT_FALSE(LayoutWordSpaceScene(EightPerByte(), graph, {}, viewport, 0, "").transition.active);
}

TEST(WordSpaceScene, ResizeRebuildsFromThePath) {
  WordSpaceGraph graph = Expanded(5, 900, 640);
  ASSERT_TRUE(MoveWordSpaceCentre(graph, 3));
  const std::string centre = graph.nodes[3].word;
  RebuildWordSpaceFromPath(graph);
  ASSERT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.nodes[0].word, "quick");
  EXPECT_EQ(graph.nodes[1].word, centre);
  EXPECT_EQ(graph.nodes[1].level, 120);
  EXPECT_EQ(graph.nodes[1].parent, 0);
  EXPECT_EQ(graph.history, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(graph.centre, 1);
  EXPECT_FALSE(graph.nodes[1].expanded);
  // The path words lie far behind the camera: only the centre is drawn.
  const WordSpaceScene scene = LayoutWordSpaceScene(EightPerByte(), graph, {0, 0, 120}, {900, 640}, 0, "");
  ASSERT_EQ(scene.labels.size(), 1u);
  EXPECT_TRUE(scene.labels[0].centre);
  EXPECT_TRUE(scene.backEnabled);
}

TEST(WordSpaceScene, MovingCutsTheHistoryAndTheCameraEases) {
  WordSpaceGraph graph = Expanded(5, 900, 640);
  EXPECT_FALSE(MoveWordSpaceCentre(graph, 0));   // already the centre
  EXPECT_FALSE(MoveWordSpaceCentre(graph, 99));
  ASSERT_TRUE(MoveWordSpaceCentre(graph, 2));
  EXPECT_EQ(graph.history, (std::vector<int32_t>{0, 2}));
  ASSERT_TRUE(MoveWordSpaceCentre(graph, 0));    // back: cut after it
  EXPECT_EQ(graph.history, (std::vector<int32_t>{0}));
  const WordSpaceCamera mid = InterpolateWordSpaceCamera({0, 0, 0}, {100, -50, 1}, 0.5);
  EXPECT_DOUBLE_EQ(mid.x, 50);  // smootherstep is symmetric about the middle
  EXPECT_DOUBLE_EQ(mid.level, 0.5);
  EXPECT_DOUBLE_EQ(InterpolateWordSpaceCamera({0, 0, 0}, {100, 0, 0}, 0.25).x, 100 * (0.015625 * (0.25 * (1.5 - 15) + 10)));
  // Words a level above the camera fade: depth 1 keeps the 150 floor and more.
  WordSpaceScene scene = LayoutWordSpaceScene(EightPerByte(), graph, {0, 0, -1}, {900, 640}, 0, "");
  for (const auto& label : scene.labels) {
    if (!label.centre) {
      EXPECT_LT(label.alpha, 255);
    }
  }
}

}  // namespace
}  // namespace language
