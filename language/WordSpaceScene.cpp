// The word-space scene: labels by depth, the fixed parts around them, and
// navigation through the graph.
#include "language/WordSpaceScene.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace language {
namespace {

// Turns a word graph, a camera and a viewport into the rectangles, labels and flight values of one
// frame, and moves the graph's centre. LayoutWordSpaceScene places the header, buttons and
// breadcrumbs first, then projects the nodes and keeps the labels that find room. It only reads
// the graph; MoveWordSpaceCentre and RebuildWordSpaceFromPath change it and keep centre and
// history in step. History entries are used as node indexes without a check, so they must stay
// valid. A rectangle without width stands for a part not shown and overlaps nothing.
bool Overlap(const PopupRect& a, const PopupRect& b) {
  if (a.width <= 0 || b.width <= 0) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

PopupRect Grow(const PopupRect& r, int by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

std::string Lower(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

}  // namespace

int32_t WordSpaceScene::NodeAt(int x, int y) const {
  // Backwards through the drawing order, so of two boxes over the point the one drawn later wins.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (it->box.Contains(x, y)) return it->node;
  }
  return -1;
}

WordSpaceScene LayoutWordSpaceScene(const SynonymTextMeasurer& measurer, const WordSpaceGraph& graph,
                                    const WordSpaceCamera& camera, const WordSpaceViewport& viewport, int hidden,
                                    const std::string& vocabularyName) {
  const double s = viewport.scale;
  const auto px = [s](double n) { return static_cast<int>(std::lround(n * s)); };
  const auto width = [&](SynonymFont font, const std::string& text) {
    return static_cast<int>(measurer.TextWidth(font, SynonymFontPoints(font, 0), text) + 2.5);
  };
  WordSpaceScene scene;
  // The same lower bounds as in Rings, so both halves agree on a tiny window.
  const int w = static_cast<int>(std::max(80.0, viewport.width));
  const int h = static_cast<int>(std::max(60.0, viewport.height));
  scene.width = w;
  scene.height = h;
  scene.camera = camera;
  scene.hidden = hidden;
  const bool hasCentre = graph.centre >= 0 && static_cast<size_t>(graph.centre) < graph.nodes.size();
  const std::string centreWord = hasCentre ? graph.nodes[static_cast<size_t>(graph.centre)].word : std::string();

  // Header: "Replacing" and the word (and the first word when moved on).
  const int replacing = width(SynonymFont::kSmall, "Replacing");
  scene.headerWordsX = px(16) + replacing + px(10);
  int headerWidth = replacing + px(10) + width(SynonymFont::kRow, centreWord);
  if (graph.history.size() > 1) {
    const std::string& first = graph.nodes[static_cast<size_t>(graph.history.front())].word;
    if (first != centreWord) headerWidth += px(30) + width(SynonymFont::kRow, first);
  }
  scene.header = {px(16), px(16), headerWidth, px(30)};
  if (!vocabularyName.empty()) {
    scene.vocabularyText = vocabularyName + " vocabulary";
    scene.vocabulary = {px(16), px(30) + px(16) - px(4), width(SynonymFont::kSmall, scene.vocabularyText), px(18)};
  }
  // Buttons, stacked when the row does not fit.
  const int bw = px(92);
  const int bh = px(30);
  scene.use = {w - px(16) - bw, h - px(16) - bh, bw, bh};
  scene.cancel = {scene.use.x - px(10) - bw, scene.use.y, bw, bh};
  scene.back = {scene.cancel.x - px(10) - bw, scene.use.y, bw, bh};
  // At scale 1 "Back" starts at w - 312, so the buttons stack in windows narrower than 328.
  // "Cancel" is moved first because "Back" takes its place from it.
  if (scene.back.x < px(16)) {
    scene.cancel = {scene.use.x, scene.use.y - px(8) - bh, bw, bh};
    scene.back = {scene.use.x, scene.cancel.y - px(8) - bh, bw, bh};
  }
  scene.backEnabled = scene.useEnabled = graph.history.size() > 1;
  if (hidden > 0) scene.counter = {px(16), h - px(26) - px(20) - px(16), px(190), px(20)};
  // Breadcrumbs: the newest that fit left of "Back".
  std::vector<int> entries;
  for (const int32_t node : graph.history) entries.push_back(width(SynonymFont::kRow, graph.nodes[static_cast<size_t>(node)].word) + px(18));
  // Read after the stacking above, which moves "Back" to the right and so widens the room.
  const int room = scene.back.x - px(16) - px(12);
  // The oldest entries go until the rest fits, but the last stays even if too wide. Widths 100, 80
  // and 60 in a room of 150 drop from 240 to 140, and `first` ends at 1.
  size_t first = 0;
  int sum = std::accumulate(entries.begin(), entries.end(), 0);
  while (sum > room && first + 1 < entries.size()) sum -= entries[first++];
  scene.firstBreadcrumb = static_cast<int>(first);
  for (int x = px(16); first < entries.size(); ++first) {
    scene.breadcrumbs.push_back({x, h - px(22) - px(16), entries[first] - px(8), px(20)});
    x += entries[first];
  }

  // The flight: a trail between the two centres and streaking stars that
  // peak half-way.
  const auto project = [&](const WordSpaceNode& node) {
    // Perspective: depth 0 keeps an offset from the camera, depth 3 halves it. The label loop
    // below uses the same formula, so the trail ends where the labels are.
    const double k = 1 / (1 + (node.level - camera.level) / 3);
    return std::pair{(node.x - camera.x) * k + w / 2.0, (node.y - camera.y) * k + h / 2.0};
  };
  const int32_t previous = viewport.previousCentre;
  if (viewport.progress >= 0 && viewport.progress < 1 && hasCentre && previous >= 0 &&
      static_cast<size_t>(previous) < graph.nodes.size() && previous != graph.centre) {
    // Progress moves in steps of 1/64: 0.3 becomes 19/64.
    const double q = std::round(64 * viewport.progress) / 64;
    const WordSpaceNode& from = graph.nodes[static_cast<size_t>(previous)];
    const WordSpaceNode& to = graph.nodes[static_cast<size_t>(graph.centre)];
    WordSpaceTransition& t = scene.transition;
    t.active = true;
    std::tie(t.fromX, t.fromY) = project(from);
    std::tie(t.toX, t.toY) = project(to);
    t.alpha = static_cast<int>(std::lround((1 - q) * 150));
    t.dx = to.x - from.x;
    t.dy = to.y - from.y;
    // Zero at both ends and 1 at q = 0.5; at 0.25 it is 0.5625.
    t.streak = 16 * q * q * (1 - q) * (1 - q);
  }

  // Candidate labels by depth below the camera.
  std::vector<WordSpaceLabel> candidates;
  std::vector<std::string> texts;
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    const WordSpaceNode& node = graph.nodes[i];
    const double exact = node.level - camera.level;
    // Rounding keeps tiny differences in the camera's level from changing the order of labels; the
    // position below uses the exact depth.
    const double d = std::round(exact * 1024) / 1024;
    // A word on ring 4 lies 4 levels below its centre, so it appears only once the camera has
    // moved deeper.
    if (d < -0.9 || d > 3.2) continue;
    // Full from 0 to 0.35, falling to 0 at -0.9 and at 3.2. For words at or below the camera's
    // level `f` sets a floor, so depth 3.2 still has alpha 150, while words already passed fade
    // out completely.
    double r = d < 0 ? 1 - d / -0.9 : d > 0.35 ? 1 - (d - 0.35) / 2.85 : 1;
    r = std::clamp(r, 0.0, 1.0);
    const double f = d < 0 ? 0 : 150.0 / 255;
    const bool centre = static_cast<int32_t>(i) == graph.centre;
    int alpha = static_cast<int>(((1 - f) * r + f) * 255 + 0.5);
    if (alpha == 0 && !centre) continue;
    if (centre) alpha = 255;
    const SynonymFont font = centre ? SynonymFont::kSheetHeading : SynonymFont::kWordSpaceLabel;
    const int lw = width(font, node.word) + 2 * px(9);
    const int lh = px(24) + (centre ? px(8) : 0);
    const double k = 1 / (1 + exact / 3);
    const auto sx = static_cast<int>((node.x - camera.x) * k + w / 2.0);
    const auto sy = static_cast<int>((node.y - camera.y) * k + h / 2.0);
    WordSpaceLabel label{static_cast<int32_t>(i), {sx - lw / 2, sy - lh / 2, lw, lh}, alpha, d, centre, node.fromActiveDictionary};
    const bool inside = label.box.x >= 0 && label.box.y >= 0 && label.box.x + lw <= w && label.box.y + lh <= h;
    // The centre stays even when it is cut off by the window's edge; other labels must lie wholly
    // inside.
    if (centre || inside) candidates.push_back(label);
  }
  // This order is the priority for the placement below: the centre, then the nearest. The node
  // index breaks ties, so equal depths give the same result each time.
  std::sort(candidates.begin(), candidates.end(), [](const WordSpaceLabel& a, const WordSpaceLabel& b) {
    if (a.centre != b.centre) return a.centre;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.node < b.node;
  });
  std::vector<PopupRect> fixed{scene.header, scene.vocabulary, scene.use, scene.cancel, scene.back, scene.counter};
  fixed.insert(fixed.end(), scene.breadcrumbs.begin(), scene.breadcrumbs.end());
  std::vector<PopupRect> taken;
  for (const WordSpaceLabel& label : candidates) {
    if (scene.labels.size() >= kMaxWordSpaceLabels) break;
    const std::string text = Lower(graph.nodes[static_cast<size_t>(label.node)].word);
    if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
    // The grown boxes are also what `taken` holds, so margins add up: 4 pixels between two
    // ordinary labels, 8 around the centre.
    const PopupRect grown = Grow(label.box, label.centre ? 6 : 2);
    if (std::any_of(taken.begin(), taken.end(), [&](const PopupRect& r) { return Overlap(grown, r); })) continue;
    // The centre is exempt and may lie over a button or the header.
    if (!label.centre && std::any_of(fixed.begin(), fixed.end(), [&](const PopupRect& r) { return Overlap(grown, r); })) continue;
    // Noted only once the label has its place, so a word refused for lack of room can still be
    // shown by a deeper node of the same text.
    texts.push_back(text);
    taken.push_back(grown);
    scene.labels.push_back(label);
  }
  // The exact reverse of the priority order, which puts nearer labels on top and is what NodeAt
  // counts on.
  std::sort(scene.labels.begin(), scene.labels.end(), [](const WordSpaceLabel& a, const WordSpaceLabel& b) {
    if (a.centre != b.centre) return b.centre;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.node > b.node;
  });
  return scene;
}

bool MoveWordSpaceCentre(WordSpaceGraph& graph, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size() || index == graph.centre) return false;
  const auto at = std::find(graph.history.begin(), graph.history.end(), index);
  if (at != graph.history.end()) {
    // With a history of 0, 4, 9, going to 4 leaves 0, 4, while going to 7 gives 0, 4, 9, 7. The
    // nodes themselves stay in the graph either way.
    graph.history.erase(at + 1, graph.history.end());
  } else {
    graph.history.push_back(index);
  }
  graph.centre = index;
  return true;
}

void RebuildWordSpaceFromPath(WordSpaceGraph& graph) {
  if (graph.centre < 0 || static_cast<size_t>(graph.centre) >= graph.nodes.size()) return;
  std::vector<std::string> path;
  for (const int32_t node : graph.history) path.push_back(graph.nodes[static_cast<size_t>(node)].word);
  // A reference into the nodes that Reset clears, so it must not be used after that call; `path`
  // holds copies.
  const std::string& centre = graph.nodes[static_cast<size_t>(graph.centre)].word;
  if (path.empty() || path.back() != centre) path.push_back(centre);
  graph.Reset(path.front());
  for (size_t i = 1; i < path.size(); ++i) {
    WordSpaceNode node;
    node.word = path[i];
    node.level = graph.nodes.back().level + 120;
    // Before the push, size - 1 is the previous word's node; after it, the same expression gives
    // this node's own index for the history.
    node.parent = static_cast<int32_t>(graph.nodes.size() - 1);
    graph.nodes.push_back(std::move(node));
    graph.history.push_back(static_cast<int32_t>(graph.nodes.size() - 1));
  }
  graph.centre = static_cast<int32_t>(graph.nodes.size() - 1);
}

WordSpaceCamera InterpolateWordSpaceCamera(const WordSpaceCamera& from, const WordSpaceCamera& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Starts and ends at zero speed: t = 0.25 gives about 0.10 and 0.5 gives 0.5. The clamp above
  // keeps a late t from carrying the camera past `to`.
  const double e = t * t * t * (t * (6 * t - 15) + 10);
  return {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e, from.level + (to.level - from.level) * e};
}

}  // namespace language
