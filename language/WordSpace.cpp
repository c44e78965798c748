// Gathering a word's alternatives, the word-space graph, the ring layout
// with its relaxation, and the star field.
#include "language/WordSpace.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "language/PosTagTable.h"

namespace language {
namespace {

// Gathers a word's alternatives from one or two engines, places them in rings around a graph node
// and makes a fixed field of stars. WordSpaceNeighbourSource::List yields the words without
// repeats, and LayoutWordSpaceRings measures such a list, deals it to rings, pushes colliding
// labels apart and appends the survivors as nodes. The graph needs a Reset first, so that there is
// a root to lay out around. Nodes are appended without moving the older ones, since parent, centre
// and history refer to them by index.
std::string LowerBytes(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// Only `name` is folded, so a match needs kDefaultDictionaryName itself in lower case.
bool IsGeneralName(std::string_view name) { return LowerBytes(name) == kDefaultDictionaryName; }

std::vector<std::string> ListActive(ThesaurusEngine& engine, std::string_view word, std::string_view tag) {
  int32_t code = 0;
  std::string canonical;
  if (!tag.empty()) ParseTagCode(tag, code, canonical);
  const FormCode form = FormCodeForTag(tag);
  ThesaurusSenses senses = engine.ListSynonyms(word, code, canonical);
  if (form != 0 && engine.Inflections().IsLoaded()) {
    // The form goes to the argument of its own word class and the others get 0: form 7 is passed
    // as 0, 7, 0.
    const bool verb = form >= 1 && form <= 5;
    const bool noun = form == 6 || form == 7;
    const bool adjective = form >= 8 && form <= 10;
    senses.InflectToMatch(engine.Inflections(), verb ? form : 0, noun ? form : 0, adjective ? form : 0, 0);
  }
  std::vector<std::string> words;
  CollectSenseSynonyms(senses, words);
  return words;
}

uint32_t Fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the hash.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// One word during the layout. The angle, in degrees, is what the relaxation changes; x and y
// follow from it and are stale until position() runs again.
struct Placed {
  size_t neighbour = 0;
  int ring = 0;  // from 0
  double angle = 0;
  double x = 0;
  double y = 0;
  double labelWidth = 0;
  bool shown = true;
};

struct Box {
  double left, top, right, bottom;
};

}  // namespace

WordSpaceNeighbourSource::WordSpaceNeighbourSource(ThesaurusEngine* engine) : engine_(engine) {
  // Decided once, here: the source belongs to the dictionary loaded at this moment, and a null or
  // unloaded engine leaves it false.
  includeGeneral_ = engine_ && engine_->Info().loaded && !IsGeneralName(engine_->Info().fileName);
}

WordSpaceNeighbourSource::~WordSpaceNeighbourSource() = default;

void CollectSenseSynonyms(const ThesaurusSenses& senses, std::vector<std::string>& out) {
  for (const SenseGroup& group : senses.groups) {
    if (group.name == "Antonym") continue;
    for (const SenseLine& line : group.lines) out.insert(out.end(), line.words.begin(), line.words.end());
  }
}

std::vector<WordSpaceNeighbour> WordSpaceNeighbourSource::List(std::string_view word, std::string_view tag) {
  std::vector<WordSpaceNeighbour> out;
  if (!engine_ || !engine_->Info().loaded) return out;
  const std::string self = LowerBytes(word);
  // Holding the word itself from the start keeps it out of its own alternatives.
  std::unordered_set<std::string> taken{self};
  for (std::string& found : ListActive(*engine_, word, tag)) {
    // The mark is includeGeneral_ rather than true, so no word is marked when the general
    // dictionary is the loaded one. A word found in both dictionaries keeps the mark, as this pass
    // runs first.
    if (taken.insert(LowerBytes(found)).second) out.push_back({std::move(found), includeGeneral_});
  }
  if (!includeGeneral_) return out;
  if (!general_) {
    general_ = std::make_unique<ThesaurusEngine>();
    general_->SetDictionaryFolder(engine_->DictionaryFolder());
    if (!general_->LoadDictionary(kDefaultDictionaryName)) {
      general_.reset();  // tried again on the next call
      return out;
    }
  }
  for (std::string& found : ListActive(*general_, word, tag)) {
    if (taken.insert(LowerBytes(found)).second) out.push_back({std::move(found), false});
  }
  return out;
}

void WordSpaceGraph::Reset(std::string_view word) {
  nodes.clear();
  WordSpaceNode root;
  root.word = word;
  nodes.push_back(std::move(root));
  // The root is history entry 0 as well as the centre, so history.front() is valid after a reset.
  history = {0};
  centre = 0;
}

namespace {

struct RingGeometry {
  double rx = 0;
  double ry = 0;
  int capacity = 0;
};

// At 1000 by 800, scale 1 and a median of 80, ry runs 128, 248, 368 and rx 160, 310, 460. The
// third ring exceeds the 452 allowed across, which leaves two rings holding 9 and 18 words. A
// small window can yield none.
std::vector<RingGeometry> Rings(const WordSpaceViewport& viewport, int medianLabel) {
  const double w = std::max(80.0, viewport.width);
  const double h = std::max(60.0, viewport.height);
  const double m = std::min(w, h);
  const double step = std::max(56.0, 0.15 * m);
  const double first = std::max(78.0, 0.16 * m);
  const double aspect = h < 1 ? 1.6 : w / h;
  const double stretch = std::min(2.2, std::max(1.15, aspect));
  const double margin = std::lround(24 * viewport.scale);
  std::vector<RingGeometry> rings;
  for (int i = 1; i <= kWordSpaceRingCount; ++i) {
    const double ry = first + (i - 1) * step;
    const double rx = ry * stretch;
    // Both radii grow with i, so the first ring that does not fit ends the search.
    if (rx > w / 2 - 0.6 * medianLabel || ry > h / 2 - margin) break;
    // The ellipse's perimeter (Ramanujan) over the median label width.
    const double perimeter = std::numbers::pi * (3 * (rx + ry) - std::sqrt((3 * ry + rx) * (3 * rx + ry)));
    rings.push_back({rx, ry, std::max(1, static_cast<int>(perimeter / (medianLabel + 14)))});
  }
  return rings;
}

}  // namespace

std::vector<int> WordSpaceRingCapacities(const WordSpaceViewport& viewport, int medianLabel) {
  std::vector<int> capacities;
  for (const RingGeometry& ring : Rings(viewport, medianLabel)) capacities.push_back(ring.capacity);
  return capacities;
}

// Tenths of a degree from 0.0 to 359.9: a hash of 12345 leaves 1545, hence 154.5.
double WordSpaceStartAngle(std::string_view word) { return (Fnv1a(word) % 3600) / 10.0; }

void LayoutWordSpaceRings(WordSpaceGraph& graph, const WordSpaceLabelMeasure& measure, int32_t index,
                          const std::vector<WordSpaceNeighbour>& neighbours, const WordSpaceViewport& viewport,
                          int& hidden) {
  hidden = 0;
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size() || graph.nodes[static_cast<size_t>(index)].expanded) return;
  // Set before the rings are known, so a node for which no ring fits also counts as expanded and a
  // second call adds nothing.
  graph.nodes[static_cast<size_t>(index)].expanded = true;
  // A copy, because push_back at the end may reallocate graph.nodes and leave a reference
  // dangling.
  const WordSpaceNode centre = graph.nodes[static_cast<size_t>(index)];
  const double s = viewport.scale;
  const int pad = 2 * static_cast<int>(std::lround(9 * s));
  const size_t count = std::min(neighbours.size(), static_cast<size_t>(std::max(0, viewport.wordLimit)));
  std::vector<double> widths;
  // At scale 1 a measured 51.7 becomes 54, plus 18 of padding, 72.
  for (size_t i = 0; i < count; ++i) widths.push_back(static_cast<int>(measure(neighbours[i].word) + 2.5) + pad);
  std::vector<double> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  const int median = sorted.empty() ? 80 : static_cast<int>(sorted[sorted.size() / 2]);
  const std::vector<RingGeometry> rings = Rings(viewport, median);
  if (rings.empty()) {
    hidden = static_cast<int>(neighbours.size());
    return;
  }

  // Deal the words to the rings in list order, each ring turned by the
  // golden angle from word to word.
  const double start = WordSpaceStartAngle(centre.word);
  std::vector<Placed> placed;
  size_t next = 0;
  for (size_t r = 0; r < rings.size() && next < count; ++r) {
    for (int l = 0; l < rings[r].capacity && next < count; ++l, ++next) {
      Placed word;
      word.neighbour = next;
      word.ring = static_cast<int>(r);
      // Each ring starts 27 degrees after the one inside it, so their first words do not line up.
      word.angle = 27.0 * static_cast<double>(r) + start + 137.507 * l;
      word.labelWidth = widths[next];
      placed.push_back(word);
    }
  }
  // Counts words over the limit as well as those without a place: 60 neighbours and 27 places give
  // 33.
  hidden = static_cast<int>(neighbours.size() - placed.size());
  const auto position = [&](Placed& word) {
    const double radians = word.angle * std::numbers::pi / 180.0;
    word.x = centre.x + std::cos(radians) * rings[static_cast<size_t>(word.ring)].rx;
    word.y = centre.y + std::sin(radians) * rings[static_cast<size_t>(word.ring)].ry;
  };
  for (Placed& word : placed) position(word);
  const double boxPad = std::lround(14 * s);
  const double labelHeight = std::lround(24 * s);
  // The gap, 14 across and 7 down at scale 1, is added on the right and bottom only. That is
  // enough, since one box of a pair always turns a padded side to the other.
  const auto box = [&](const Placed& word) {
    const double top = word.y - labelHeight / 2;
    return Box{word.x - word.labelWidth / 2, top, word.x - word.labelWidth / 2 + word.labelWidth + boxPad,
               top + static_cast<int>(boxPad) / 2 + labelHeight};
  };
  const auto collide = [](const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };

  // Relaxation: colliding neighbours on a ring push each other apart along
  // it; at most 48 passes, each applied after it has looked at every pair.
  bool colliding = true;
  for (int pass = 0; pass < 48 && colliding; ++pass) {
    colliding = false;
    std::vector<double> moves(placed.size(), 0.0);
    for (size_t i = 0; i < placed.size(); ++i) {
      const Box a = box(placed[i]);
      for (size_t j = i + 1; j < placed.size(); ++j) {
        const Box b = box(placed[j]);
        if (!collide(a, b)) continue;
        colliding = true;
        const double overlap = (std::min(a.right, b.right) - std::max(a.left, b.left)) / 2;
        const double push = overlap / std::max(40.0, rings[static_cast<size_t>(placed[i].ring)].rx);
        // Equal angles count word j as the larger, so the two still get opposite moves.
        const double sign = placed[j].angle >= placed[i].angle ? 1.0 : -1.0;
        moves[i] -= sign * push;
        moves[j] += sign * push;
      }
    }
    if (!colliding) break;
    for (size_t i = 0; i < placed.size(); ++i) {
      placed[i].angle += moves[i];
      position(placed[i]);
    }
  }
  // The flag describes the positions before the last moves, so the boxes are tested afresh.
  if (colliding) {
    // Still crowded: each word shown hides the later words over it.
    for (size_t i = 0; i < placed.size(); ++i) {
      // A hidden word hides no other: if A covers B, a word C that touches only B stays.
      if (!placed[i].shown) continue;
      const Box a = box(placed[i]);
      for (size_t j = i + 1; j < placed.size(); ++j) {
        if (placed[j].shown && collide(a, box(placed[j]))) {
          placed[j].shown = false;
          ++hidden;
        }
      }
    }
  }
  for (const Placed& word : placed) {
    if (!word.shown) continue;
    WordSpaceNode node;
    node.word = neighbours[word.neighbour].word;
    node.fromActiveDictionary = neighbours[word.neighbour].fromActiveDictionary;
    node.ring = word.ring + 1;
    node.parent = index;
    node.level = centre.level + node.ring;
    // LayoutWordSpaceScene divides offsets by 1 + depth / 3, and this stretch cancels that while
    // the camera is at the centre's level. A word on ring 3, 100 pixels out, is stored at 200 and
    // drawn at 100. Change both together.
    const double spread = 1.0 + node.ring / 3.0;
    node.x = centre.x + (word.x - centre.x) * spread;
    node.y = centre.y + (word.y - centre.y) * spread;
    graph.nodes.push_back(std::move(node));
  }
}

const std::vector<WordSpaceStar>& WordSpaceStarField() {
  static const std::vector<WordSpaceStar> stars = [] {
    std::vector<WordSpaceStar> field;
    uint32_t b = 0x9E3779B9u;
    // A xorshift generator, which needs a seed other than zero. The order of the calls fixes the
    // sky: one call more or less changes the stars after it.
    const auto step = [&b] {
      b ^= b << 13;
      b ^= b >> 17;
      b ^= b << 5;
      return b;
    };
    for (size_t i = 0; i < kWordSpaceStarCount; ++i) {
      WordSpaceStar star;
      star.x = static_cast<double>(step() % 4000) - 2000;
      star.y = static_cast<double>(step() % 3000) - 1500;
      star.depth = static_cast<double>(step() % 3200) / 100 + 8;
      double f = std::pow(8 / star.depth, 1.2);
      // The factor is negative, so the subtraction below brightens. Depth 8 with a draw of 0 gives
      // -120.45 and alpha 156; the farthest stars go down to about 53.
      f = f * -219 * (static_cast<double>(step() % 46) / 100 + 0.55);
      star.alpha = 36 - static_cast<int32_t>(f);
      star.size = star.depth < 12 ? 2 : 1;
      // Nine is tested first, so star 63 is warm and not blue.
      star.colour = i % 9 == 0 ? StarColour::kWarm : i % 7 == 0 ? StarColour::kBlue : StarColour::kDefault;
      field.push_back(star);
    }
    return field;
  }();
  return stars;
}

}  // namespace language
