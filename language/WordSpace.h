// The word space behind "Explore alternatives": the alternatives of a word
// gathered from the thesaurus (the loaded dictionary's first, then the
// general dictionary's), the graph of words that grows as the user moves
// from word to word, the placement of one word's alternatives in up to six
// elliptical rings around it, and the fixed star field of its night sky.
//
// UI thread only; pure arithmetic apart from the engines it asks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/ThesaurusEngine.h"

namespace language {

inline constexpr int kWordSpaceWordLimit = 48;
inline constexpr int kWordSpaceRingCount = 6;

struct WordSpaceNeighbour {
  std::string word;
  bool fromActiveDictionary = false;
};

// Where the alternatives come from: the engine (not owned) and, when its
// dictionary is not the general one, a second engine with the general
// dictionary, loaded on first need.
class WordSpaceNeighbourSource {
 public:
  explicit WordSpaceNeighbourSource(ThesaurusEngine* engine);
  ~WordSpaceNeighbourSource();
  ThesaurusEngine* Engine() const { return engine_; }
  bool IncludesGeneral() const { return includeGeneral_; }
  // The alternatives of `word` with the part of speech of `tag` (the tag of
  // the word the space was opened for), antonyms left out, each word once.
  std::vector<WordSpaceNeighbour> List(std::string_view word, std::string_view tag);

 private:
  ThesaurusEngine* engine_;
  std::unique_ptr<ThesaurusEngine> general_;
  bool includeGeneral_ = false;
};

// The words of every group but "Antonym", group after group, line after line.
void CollectSenseSynonyms(const ThesaurusSenses& senses, std::vector<std::string>& out);

struct WordSpaceNode {
  std::string word;
  double x = 0;
  double y = 0;
  double level = 0;
  int32_t ring = 0;
  int32_t parent = -1;
  bool fromActiveDictionary = false;
  bool expanded = false;
};

struct WordSpaceGraph {
  std::vector<WordSpaceNode> nodes;
  std::vector<int32_t> history;
  int32_t centre = -1;
  void Reset(std::string_view word);
};

struct WordSpaceViewport {
  double width = 80;   // client size in pixels, at least 80 by 60
  double height = 60;
  int wordLimit = kWordSpaceWordLimit;
  float scale = 1.0f;  // DPI / 96
  double progress = -1;     // of the camera's flight, 0..1; -1 when none runs
  int32_t previousCentre = -1;  // the centre the flight started from
};

// A label's width in pixels for a word ("Segoe UI" 12 points regular).
using WordSpaceLabelMeasure = std::function<double(std::string_view word)>;

// How many labels of median width `medianLabel` each ring that fits holds.
std::vector<int> WordSpaceRingCapacities(const WordSpaceViewport& viewport, int medianLabel);
// The start angle in degrees of the rings around `word`: the same for the
// same word every time.
double WordSpaceStartAngle(std::string_view word);

// Places up to the word limit of `neighbours` in rings around node `index`
// (which becomes expanded) and appends their nodes; `hidden` gets the
// number not shown. Nothing for an expanded or missing node.
void LayoutWordSpaceRings(WordSpaceGraph& graph, const WordSpaceLabelMeasure& measure, int32_t index,
                          const std::vector<WordSpaceNeighbour>& neighbours, const WordSpaceViewport& viewport,
                          int& hidden);

enum class StarColour : uint8_t { kDefault, kBlue, kWarm };
struct WordSpaceStar {
  double x = 0;
  double y = 0;
  double depth = 0;
  int32_t alpha = 0;
  int32_t size = 1;
  StarColour colour = StarColour::kDefault;
};
inline constexpr size_t kWordSpaceStarCount = 420;
// The 420 stars of the sky, made once from a fixed seed.
const std::vector<WordSpaceStar>& WordSpaceStarField();

}  // namespace language
