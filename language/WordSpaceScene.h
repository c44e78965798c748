// What the word-space window shows for a camera: the labels of the words
// near the camera's level with their boxes and brightness, the header
// ("Replacing" and the word), the vocabulary note, the buttons "Use",
// "Cancel" and "Back", the hidden-word counter and the breadcrumb trail;
// and moving the centre through the graph.
//
// Pure arithmetic over a text measurer; pixels at the given scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/SynonymPopupLayout.h"
#include "language/WordSpace.h"

namespace language {

struct WordSpaceCamera {
  double x = 0;
  double y = 0;
  double level = 0;
};

struct WordSpaceLabel {
  int32_t node = 0;
  PopupRect box;
  int alpha = 255;
  double depth = 0;  // the node's level less the camera's
  bool centre = false;
  bool fromActiveDictionary = false;
};

// The flight from the previous centre: both centres on the screen, the
// trail's alpha, the world offset and the stars' streak strength.
struct WordSpaceTransition {
  bool active = false;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
  int alpha = 0;
  double dx = 0, dy = 0;
  double streak = 0;
};

struct WordSpaceScene {
  int width = 0;
  int height = 0;
  std::vector<WordSpaceLabel> labels;  // in drawing order, the centre last
  PopupRect header;
  int headerWordsX = 0;
  std::string vocabularyText;
  PopupRect vocabulary;
  PopupRect use, cancel, back;
  PopupRect counter;
  std::vector<PopupRect> breadcrumbs;
  int firstBreadcrumb = 0;  // history index of the first shown
  bool backEnabled = false;
  bool useEnabled = false;
  int hidden = 0;
  WordSpaceCamera camera;
  WordSpaceTransition transition;

  // The node of the topmost label at the point, or -1.
  int32_t NodeAt(int x, int y) const;
};

inline constexpr int kMaxWordSpaceLabels = 120;

// `vocabularyName` is the themed dictionary's name (empty for the general
// one).
WordSpaceScene LayoutWordSpaceScene(const SynonymTextMeasurer& measurer, const WordSpaceGraph& graph,
                                    const WordSpaceCamera& camera, const WordSpaceViewport& viewport, int hidden,
                                    const std::string& vocabularyName);

// Makes node `index` the centre: the history is cut after it when it is
// in it, else it is appended. False for a node out of range or the centre.
bool MoveWordSpaceCentre(WordSpaceGraph& graph, int32_t index);

// After a resize: the graph rebuilt from the path of centres alone (the
// history's words, and the centre's when it is not the last), each further
// word 120 levels past the one before, so the old path lies far behind the
// camera; the last becomes the centre, ready to be expanded again. Nothing
// without a centre.
void RebuildWordSpaceFromPath(WordSpaceGraph& graph);

// The camera on the way from `from` to `to` at time t (0..1), eased with
// smootherstep.
WordSpaceCamera InterpolateWordSpaceCamera(const WordSpaceCamera& from, const WordSpaceCamera& to, double t);

}  // namespace language
