// The property bar's visibility, labels and values, and the style edits of
// the selection it makes.
#include "pictureeditor/PropertyBar.h"

#include <algorithm>
#include <cmath>

#include "drawing/RichText.h"
#include "drawing/ShapeObject.h"
#include "platform/TextConvert.h"

namespace pictureeditor {
namespace {

// std::lround rounds halves away from zero whatever the current rounding mode: 2.5 gives 3 and
// -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// Tests each payload type at compile time for a `style` member, so a new payload type with one is
// picked up without a change here. The pointer leads into the node itself: writing through it
// edits the drawing, and it lasts only as long as that payload.
pathlib::PathStyle* StyleOf(pathlib::Node& node) {
  return std::visit(
      [](auto& payload) -> pathlib::PathStyle* {
        if constexpr (requires { payload.style; }) {
          return &payload.style;
        } else {
          return nullptr;
        }
      },
      node.payload);
}

// The cast only reuses the visitor above; the result is const again, so nothing is written through
// it.
const pathlib::PathStyle* StyleOf(const pathlib::Node& node) { return StyleOf(const_cast<pathlib::Node&>(node)); }

bool IsKind(const pathlib::Document& d, uint32_t id, pathlib::NodeKind kind) {
  const pathlib::Node* node = d.FindNode(id);
  return node && node->Kind() == kind;
}

// The on-curve node a selected node stands for; -1 for none.
long AnchorOf(const std::vector<pathlib::PathNode>& nodes, size_t i) {
  // The next node is tried before the search backwards because a handle just ahead of an on-curve
  // node belongs to that node. With nodes on, off, off, on, index 1 has a handle next and walks
  // back to 0, while index 2 resolves to 3.
  if (nodes[i].onCurve) return static_cast<long>(i);
  if (i + 1 < nodes.size() && nodes[i + 1].onCurve) return static_cast<long>(i + 1);
  // The test-then-decrement runs k from i - 1 down to 0 without wrapping the unsigned index, and
  // skips the loop when i is 0.
  for (size_t k = i; k-- > 0;) {
    if (nodes[k].onCurve) return static_cast<long>(k);
  }
  return -1;
}

}  // namespace

// The list must hold each id that ShowControlsFor looks up, since that function dereferences the
// result of FindControl directly. Slider arguments run prefix, minimum, maximum, value, width; the
// labels and values here are only starting points that a refresh replaces where it has something
// to show.
std::vector<PropertyControlState> InitialPropertyControls() {
  using K = PropertyKind;
  auto button = [](uint32_t id, std::u16string label) { return PropertyControlState{id, K::Button, std::move(label)}; };
  auto slider = [](uint32_t id, std::u16string prefix, int lo, int hi, int value, int width) {
    return PropertyControlState{id, K::Slider, std::move(prefix), lo, hi, value, width};
  };
  auto drop = [](uint32_t id, std::u16string label) { return PropertyControlState{id, K::DropDown, std::move(label)}; };
  auto icon = [](uint32_t id, std::u16string file, std::u16string words) {
    PropertyControlState c{id, K::Icon, std::move(words)};
    c.iconFile = std::move(file);
    return c;
  };
  return {
      drop(kPropPaintTarget, u"Fill"), drop(kPropPaintKind, u"Flat"), drop(kPropPaintSpread, u"Simple"),
      drop(kPropPaintBlend, u"RGB fade"), slider(kPropPaintLevel, u"Transparent ", 0, 100, 0, 130),
      button(kPropEInkBook, u"E-ink: OFF"), drop(kPropEInkMode, u"Follow document"),
      slider(kPropEInkStrength, u"Threshold ", 0, 100, 50, 130), button(kPropEInkInvert, u"Invert"),
      slider(kPropLineWidth, u"Line ", 1, 24, 1, 96), slider(kPropFill, u"Fill ", 0, 100, 0, 96),
      slider(kPropTextSize, u"Size ", 6, 96, 6, 96), slider(kPropLineSpacing, u"Line ", 20, 150, 100, 96),
      slider(kPropRound, u"Round ", 0, 100, 0, 104), button(kPropBold, u"B"), button(kPropItalic, u"I"),
      drop(kPropFont, u"Segoe UI"), button(kPropNodeCorner, u"Corner"), button(kPropNodeSmooth, u"Smooth"),
      button(kPropNodeSymmetric, u"Sym"), button(kPropNodeClose, u"Close"), button(kPropNodeBreak, u"Break"),
      button(kPropNodeDelete, u"Del"), icon(kPropFront, u"img_front.png", u"Front"),
      icon(kPropBack, u"img_back.png", u"Back"), icon(kPropForward, u"img_up.png", u"Up"),
      icon(kPropBackward, u"img_down.png", u"Down"), button(kPropGroup, u"Group"), button(kPropUngroup, u"Ungroup"),
  };
}

// The pointer leads into the vector, so it must not be kept across anything that adds or removes
// controls. An unknown id gives null.
PropertyControlState* FindControl(std::vector<PropertyControlState>& controls, uint32_t id) {
  for (auto& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Kind 2 is listed twice and told apart by the flag: true is the circular form, false the
// elliptical one. The words must stay the same as those of PaintKindLabel, which names the kind
// found in a style.
const std::vector<PaintKindChoice>& PaintKindChoices() {
  static const std::vector<PaintKindChoice> choices{
      {0, false, u"Flat"},    {1, false, u"Linear"},      {2, true, u"Circular"},     {2, false, u"Elliptical"},
      {3, false, u"Conical"}, {4, false, u"Diamond"},     {5, false, u"Three-color"}, {6, false, u"Four-color"},
      {7, false, u"Folds"},   {8, false, u"Waves"},
  };
  return choices;
}

namespace {

// Returns a reference to the style's own record, so the style passed in must outlive the result; a
// temporary style is only good within the same expression.
const pathlib::PaintGeometry& PaintRecord(bool transparencyMode, const pathlib::PathStyle& style, bool outline) {
  if (transparencyMode) return outline ? style.outlineTransparency : style.fillTransparency;
  return outline ? style.outline : style.fill;
}

}  // namespace

// Kind 2 is split by whether the geometry has its third point: with `hasP2` it is elliptical,
// without it circular. Kind 0 and unknown kinds both read as "Flat".
std::u16string PaintKindLabel(bool transparencyMode, const pathlib::PathStyle& style, bool outline) {
  const pathlib::PaintGeometry& g = PaintRecord(transparencyMode, style, outline);
  switch (g.kind) {
    case 1: return u"Linear";
    case 2: return g.hasP2 ? u"Elliptical" : u"Circular";
    case 3: return u"Conical";
    case 4: return u"Diamond";
    case 5: return u"Three-color";
    case 6: return u"Four-color";
    case 7: return u"Folds";
    case 8: return u"Waves";
    default: return u"Flat";
  }
}

// An empty result is what the transparency slider shows as "Mixed".
std::optional<int32_t> UniformTransparency(const pathlib::PaintManipulator& paint) {
  return paint.TransparencyPercent();
}

std::vector<uint32_t> VisibleControls(const std::vector<PropertyControlState>& controls) {
  std::vector<uint32_t> ids;
  for (const auto& c : controls) {
    if (c.visible) ids.push_back(c.id);
  }
  return ids;
}

// Leaves without a style are passed over rather than ending the search. The result is a copy, so
// later edits of the drawing do not reach it.
std::optional<pathlib::PathStyle> FirstSelectedStyle(const CanvasController& controller) {
  for (uint32_t id : controller.SelectedLeaves()) {
    if (const pathlib::PathStyle* style = StyleOf(controller.drawing.GetNode(id))) return *style;
  }
  return std::nullopt;
}

// Has to settle on the same leaf as FirstSelectedStyle, so that the "Opacity" or "Fill" label goes
// with the value shown beside it. The first leaf with a style decides: a path followed by an image
// gives false.
bool IsFirstSelectedImage(const CanvasController& controller) {
  for (uint32_t id : controller.SelectedLeaves()) {
    if (StyleOf(controller.drawing.GetNode(id))) return IsKind(controller.drawing, id, pathlib::kImage);
  }
  return false;
}

// An open text editor wins with the style at its caret. Otherwise the first text box among the
// targets decides alone, by its first character element; later boxes are not consulted.
std::optional<textlib::TextStyle> SelectionTextStyle(CanvasController& controller) {
  if (InlineTextEditor* editor = controller.TextEditor()) return editor->StyleAtCaret();
  for (uint32_t id : controller.TextTargets()) {
    const auto* box = std::get_if<pathlib::TextBox>(&controller.drawing.GetNode(id).payload);
    if (!box) continue;
    for (const auto& element : box->text.elements) {
      if (element.kind == textlib::TextElementKind::Character) return element.style;
    }
    // A box with no characters has no style of its own to report, so the style kept for new text
    // is shown.
    return controller.characterStyle;
  }
  return std::nullopt;
}

namespace {

// Each run starts from all controls hidden and enabled, so visibility never depends on the run
// before. Labels and values are not reset: where the selection is mixed or has nothing to show, a
// slider keeps its last value. The e-ink tool returns early; the other tools go on through paint,
// shape, text, node and arranging controls in turn.
void ShowControlsFor(std::vector<PropertyControlState>& controls, const PropertyBarInput& in,
                     CanvasController& controller) {
  auto c = [&controls](uint32_t id) -> PropertyControlState& { return *FindControl(controls, id); };
  for (auto& control : controls) {
    control.visible = false;
    control.enabled = true;
  }
  if (in.einkTool) {
    c(kPropEInkBook).visible = true;
    c(kPropEInkBook).label = in.documentBound && in.bookEInk ? u"E-ink: ON" : u"E-ink: OFF";
    // Without a loaded block there is no picture to adjust, so only the book's switch is shown.
    if (!in.blockLoaded) return;
    for (uint32_t id : {kPropEInkMode, kPropEInkStrength, kPropEInkInvert}) c(id).visible = true;
    const PictureEInkSettings& s = in.pictureEInk;
    c(kPropEInkMode).label = s.mode == 1   ? u"Force colour"
                             : s.mode == 2 ? u"Force 16 grey levels"
                             : s.mode == 4 ? u"Force 3 grey levels"
                                           : u"Follow document";
    // The grey type in force, which picks the slider's wording. The picture's own mode comes
    // first: 1 gives 0, 2 gives 1, 4 gives 3. Mode 0 takes the book's type while the book's e-ink
    // is on, with a stored type of 0 counting as 1. So mode 0 in a bound book with e-ink on and
    // type 0 ends at 1 and the slider reads "Contrast".
    int grey = 0;
    if (in.documentBound) {
      if (s.mode == 1) grey = 0;
      else if (s.mode == 2) grey = 1;
      else if (s.mode == 4) grey = 3;
      else grey = in.bookEInk ? (in.bookEInkType == 0 ? 1 : in.bookEInkType) : 0;
    }
    c(kPropEInkStrength).label = grey == 1 ? u"Contrast " : u"Bands ";
    c(kPropEInkStrength).value = std::clamp(s.strength, 0, 100);
    c(kPropEInkInvert).label = s.invert ? u"Inverted" : u"Invert";
    return;
  }

  const HostTool tool = in.tool;
  const bool paintTool = tool == HostTool::Fill || tool == HostTool::Transparency;
  if (paintTool) {
    c(kPropPaintTarget).visible = c(kPropPaintKind).visible = true;
    c(kPropPaintLevel).visible = tool == HostTool::Transparency;
    // Without a paint manipulator the spread and blend controls stay hidden and the labels keep
    // what they last said.
    if (pathlib::PaintManipulator* m = controller.PaintEditor()) {
      const bool transparency = m->transparencyMode != 0;
      c(kPropPaintTarget).label = m->channelMode == 1 ? u"Outline" : m->channelMode == 2 ? u"Fill+outline" : u"Fill";
      const std::vector<pathlib::PaintTarget> targets = m->CollectTargets();
      std::u16string kind;
      // The first target supplies the reference that the other targets are compared with below;
      // the Shape tool's style stands in when there are no targets.
      const pathlib::PathStyle first = targets.empty() ? in.shapeStyle : targets.front().EffectiveStyle(controller.drawing);
      const bool firstOutline = !targets.empty() && targets.front().channel == 1;
      for (const pathlib::PaintTarget& t : targets) {
        const std::u16string label = PaintKindLabel(transparency, t.EffectiveStyle(controller.drawing), t.channel == 1);
        // Once two labels differ the word "Mixed" sticks, because no kind has that label: Linear,
        // Conical, Linear goes through "Linear", "Mixed", "Mixed".
        kind = kind.empty() || kind == label ? label : u"Mixed";
      }
      if (targets.empty()) kind = PaintKindLabel(transparency, in.shapeStyle, false);
      c(kPropPaintKind).label = kind;
      const pathlib::PaintGeometry& r = PaintRecord(transparency, first, firstOutline);
      // The first target alone decides whether spread and blend are offered: a flat paint has no
      // spread, and blend is shown only for the kinds IsStopKind accepts.
      c(kPropPaintSpread).visible = r.kind != 0;
      c(kPropPaintBlend).visible = pathlib::IsStopKind(r.kind);
      bool spreadMixed = false, blendMixed = false;
      for (const pathlib::PaintTarget& t : targets) {
        const pathlib::PathStyle style = t.EffectiveStyle(controller.drawing);
        const bool outline = t.channel == 1;
        if (PaintRecord(transparency, style, outline).spread != r.spread) spreadMixed = true;
        // The one button stands for two fields: the blend mode of transparency records and the hue
        // mode of paint records. Each target is read on its own channel, so an outline may be
        // compared with a fill.
        if (transparency ? (outline ? style.outlineTransparency : style.fillTransparency).blendMode !=
                               (firstOutline ? first.outlineTransparency : first.fillTransparency).blendMode
                         : (outline ? style.outline : style.fill).hueMode !=
                               (firstOutline ? first.outline : first.fill).hueMode) {
          blendMixed = true;
        }
      }
      static const char16_t* const kSpreads[] = {u"None", u"Simple", u"Repeat", u"Reflect"};
      // The upper bound keeps the index inside the table; a stored spread above 3 reads as
      // "Reflect".
      c(kPropPaintSpread).label = spreadMixed ? u"Mixed" : kSpreads[std::min<int>(r.spread, 3)];
      if (transparency) {
        static const char16_t* const kBlends[] = {u"Mix", u"Multiply", u"Screen"};
        const auto& t = firstOutline ? first.outlineTransparency : first.fillTransparency;
        c(kPropPaintBlend).label = blendMixed ? u"Mixed" : kBlends[std::min<int>(t.blendMode, 2)];
      } else {
        static const char16_t* const kHues[] = {u"RGB fade", u"Rainbow short", u"Rainbow long"};
        const auto& p = firstOutline ? first.outline : first.fill;
        c(kPropPaintBlend).label = blendMixed ? u"Mixed" : kHues[std::min<int>(p.hueMode, 2)];
      }
      if (tool == HostTool::Transparency) {
        // With nothing selected the slider edits the Shape tool's style.
        std::optional<int32_t> level = UniformTransparency(*m);
        if (targets.empty()) {
          const pathlib::Transparency& t = m->channelMode == 1 ? in.shapeStyle.outlineTransparency
                                                               : in.shapeStyle.fillTransparency;
          // Adding 127 before dividing by 255 rounds to the nearest percent: level 2 gives 327 /
          // 255 = 1, where plain division would give 0, and 255 gives 100.
          level = (int32_t(t.levels[0]) * 100 + 127) / 255;
        }
        // When the levels differ only the words change, and the slider keeps its previous
        // position.
        c(kPropPaintLevel).label = level ? u"Transparent " : u"Mixed ";
        if (level) c(kPropPaintLevel).value = std::clamp(*level, 0, 100);
      }
    }
  }
  const bool creating = tool == HostTool::Rectangle || tool == HostTool::Ellipse || tool == HostTool::Arrow ||
                        tool == HostTool::Freehand || tool == HostTool::Line;
  const std::vector<uint32_t> leaves = controller.SelectedLeaves();
  const bool editingText = controller.TextEditor() != nullptr;
  // Nothing is selected but a drawing tool is active: the controls then show the style the next
  // object will get.
  const bool blank = in.hasPicture && leaves.empty() && !editingText && creating;
  bool shape = false, text = false, rectangleContext = false;
  if (!paintTool && in.hasPicture && (!leaves.empty() || editingText || blank)) {
    shape = true;
    if (blank) {
      rectangleContext = true;
    } else if (editingText) {
      text = true;
    } else {
      // A single text box in the selection switches the bar to text controls and rules out corner
      // roundness.
      text = std::any_of(leaves.begin(), leaves.end(),
                         [&](uint32_t id) { return IsKind(controller.drawing, id, pathlib::kTextBox); });
      rectangleContext = !text;
    }
  }

  // A selected object's style takes precedence over the tool's; the tool styles are reached only
  // when no selected leaf has a style.
  pathlib::PathStyle reference;
  if (auto first = FirstSelectedStyle(controller)) {
    reference = *first;
  } else if (tool == HostTool::Arrow) {
    reference = in.arrowStyle;
  } else if (tool == HostTool::Text) {
    reference = controller.textStyle;
  } else if (tool == HostTool::Freehand || tool == HostTool::Line) {
    reference = in.lineStyle;
  } else {
    reference = in.shapeStyle;
  }

  PropertyControlState& width = c(kPropLineWidth);
  width.visible = shape;
  if (shape) {
    width.minimum = 1;
    // The range grows with the picture's scale but never falls below 24: a scale of 2.5 gives 60,
    // a scale of 0.5 still 24. A width of 0.4 rounds to 0 and is then shown as 1.
    width.maximum = std::max(24, RoundHalfAway(24 * in.pictureScale));
    width.value = std::clamp(RoundHalfAway(reference.width), width.minimum, width.maximum);
  }
  PropertyControlState& fill = c(kPropFill);
  // Fill is hidden for a line about to be drawn, yet stays for lines already selected.
  fill.visible = shape && !(blank && (tool == HostTool::Freehand || tool == HostTool::Line));
  if (shape) {
    fill.label = IsFirstSelectedImage(controller) ? u"Opacity " : u"Fill ";
    // Only the alpha of the first fill colour is read, as FillOpacityEdit writes only that one.
    fill.value = std::clamp(RoundHalfAway(pathlib::ColorAlpha(reference.fill.colors[0]) * 100.0 / 255.0), 0, 100);
  }
  PropertyControlState& round = c(kPropRound);
  // Requiring exactly one leaf also keeps the blank case out, where `leaves` is empty and has no
  // first element.
  if (rectangleContext && leaves.size() == 1) {
    const auto* rect = std::get_if<pathlib::ShapeObject>(&controller.drawing.GetNode(leaves[0]).payload);
    if (rect && rect->shapeKind == pathlib::ShapeKind::Rectangle) {
      round.visible = true;
      // Half the shorter side is the radius that counts as 100 percent. A 200 x 80 rectangle has
      // half = 40, so a radius of 10 shows as 25. Corners given in reverse order make the
      // difference negative; it is held at 0, and the next line then avoids dividing by it.
      const double half = std::max(std::min(rect->p1.y - rect->p0.y, rect->p1.x - rect->p0.x) * 0.5, 0.0);
      round.value = half == 0 ? 0 : std::clamp(RoundHalfAway(std::min(half, rect->cornerRadius) * 100 / half), 0, 100);
    }
  }

  std::optional<textlib::TextStyle> textStyle;
  if (text) textStyle = SelectionTextStyle(controller);
  PropertyControlState& size = c(kPropTextSize);
  size.visible = text;
  if (textStyle) {
    size.minimum = 6;
    // Six times the current text size, but at least 96: size 12 keeps 96, size 24 gives 144.
    size.maximum = std::max(96, RoundHalfAway(6 * controller.textSize));
    size.value = std::clamp(RoundHalfAway(textStyle->size), size.minimum, size.maximum);
  }
  for (uint32_t id : {kPropBold, kPropItalic, kPropFont, kPropLineSpacing}) c(id).visible = text;
  if (text) {
    c(kPropFont).label = textStyle ? platform::Utf8ToUtf16(textlib::FontRegistry::Name(textStyle->font)) : u"";
    std::optional<double> factor;
    bool mixed = false;
    for (uint32_t id : controller.TextTargets()) {
      const auto* box = std::get_if<pathlib::TextBox>(&controller.drawing.GetNode(id).payload);
      if (!box) continue;
      for (const auto& paragraph : box->text.Paragraphs()) {
        // Only line spacing mode 2 carries a factor; paragraphs in other modes count as 1.0.
        const double f = paragraph.style.line_spacing_mode == 2 ? paragraph.style.line_spacing_factor : 1.0;
        // Comparing with the previous paragraph is enough, since `mixed` is never cleared: 1.0,
        // 1.2, 1.0 is caught at the second one.
        if (factor && *factor != f) mixed = true;
        factor = f;
      }
    }
    if (factor && !mixed) c(kPropLineSpacing).value = std::clamp(RoundHalfAway(*factor * 100), 20, 150);
  }
  // Set outside the `text` branch so that both buttons go off when no text style is at hand.
  c(kPropBold).on = textStyle && textStyle->bold;
  c(kPropItalic).on = textStyle && textStyle->italic;

  // Node editing.
  NodeEditTool* nodeEditor = controller.NodeEditor();
  const bool editingNodes = tool == HostTool::EditNodes && nodeEditor;
  const pathlib::Node* primary = controller.drawing.FindNode(controller.primaryId);
  const auto* pathObject = primary ? std::get_if<pathlib::PathObject>(&primary->payload) : nullptr;
  std::optional<int> commonType;
  bool typesDiffer = false, anySelected = false, canBreak = false;
  if (pathObject) {
    const auto& nodes = pathObject->path.nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (!nodes[i].selected) continue;
      // Set before the anchor is looked up, so a selected handle without an on-curve node still
      // offers Delete.
      anySelected = true;
      const long anchor = AnchorOf(nodes, i);
      if (anchor < 0) continue;
      const int type = pathObject->path.ClassifyHandles(static_cast<size_t>(anchor));
      // `typesDiffer` stays set once two anchors disagree, and then none of the three type buttons
      // is lit.
      if (commonType && *commonType != type) typesDiffer = true;
      commonType = type;
      if (pathObject->path.CanBreakAt(static_cast<size_t>(anchor))) canBreak = true;
    }
  }
  // Needs the corner, smooth and symmetric ids to be consecutive, in the order of the values 0, 1
  // and 2 that ClassifyHandles returns.
  for (int type = 0; type < 3; ++type) {
    PropertyControlState& b = c(kPropNodeCorner + type);
    b.visible = editingNodes;
    b.on = editingNodes && commonType && !typesDiffer && *commonType == type;
  }
  // A path counts as closed by the flag on its last node. Close is also offered while there is no
  // path or it has no nodes yet.
  c(kPropNodeClose).visible =
      editingNodes && (!pathObject || pathObject->path.nodes.empty() || !pathObject->path.nodes.back().closes);
  c(kPropNodeBreak).visible = nodeEditor && pathObject && canBreak;
  c(kPropNodeDelete).visible = editingNodes && anySelected;

  const bool arranging = in.hasPicture && !leaves.empty() && tool == HostTool::Select;
  for (uint32_t id : {kPropFront, kPropBack, kPropForward, kPropBackward, kPropGroup, kPropUngroup}) {
    c(id).visible = arranging;
  }
  // Counts top-level objects, not leaves: one group of five shapes is a single object and cannot
  // be grouped by itself.
  c(kPropGroup).enabled = arranging && controller.TopLevelSelection().size() >= 2;
  c(kPropUngroup).enabled = arranging && controller.TopLevelSelectionHasGroup();
}

}  // namespace

// Disabling comes after the full refresh, because ShowControlsFor enables each control again. The
// bar therefore shows current labels and values during an AI preview, and the first refresh after
// it restores the controls.
void RefreshPropertyControls(std::vector<PropertyControlState>& controls, const PropertyBarInput& in,
                             CanvasController& controller) {
  ShowControlsFor(controls, in, controller);
  if (in.aiPreview) {
    for (PropertyControlState& control : controls) control.enabled = false;
  }
}

// The picture flag matters only for the fill slider, which doubles as picture opacity. Paint and
// e-ink controls have no text here and give an empty string.
std::u16string PropertyHint(uint32_t id, bool firstSelectedIsImage) {
  switch (id) {
    case kPropLineWidth: return u"Outline width.";
    case kPropFill: return firstSelectedIsImage ? u"Picture opacity." : u"Fill opacity.";
    case kPropTextSize: return u"Text size.";
    case kPropRound: return u"Corner roundness of the rectangle.";
    case kPropBold: return u"Bold (Ctrl+B).";
    case kPropItalic: return u"Italic (Ctrl+I).";
    case kPropFont: return u"Typeface.";
    case kPropLineSpacing: return u"Line spacing, as a percentage of the normal line height.";
    case kPropNodeCorner: return u"Make the selected nodes sharp corners (Shift+S).";
    case kPropNodeSmooth: return u"Make the selected nodes smooth (S).";
    case kPropNodeSymmetric: return u"Make the selected nodes symmetric (R).";
    case kPropNodeClose: return u"Close the path (C).";
    case kPropNodeBreak: return u"Break the path at the selected node (open a closed shape).";
    case kPropNodeDelete: return u"Delete the selected nodes (Delete).";
    case kPropFront: return u"Bring the selection to the front.";
    case kPropBack: return u"Send the selection to the back.";
    case kPropForward: return u"Bring the selection forward one step (Page Up).";
    case kPropBackward: return u"Send the selection back one step (Page Down).";
    case kPropGroup: return u"Group the selected objects so they move as one (Ctrl+G). Groups can be grouped again.";
    case kPropUngroup: return u"Open the selected groups one level (Ctrl+U).";
    default: return {};
  }
}

// Setting a width also turns the outline on, so moving the slider on an object without one makes
// it appear. Widths under 1 are raised to 1.
StyleEdit OutlineWidthEdit(int value) {
  return [value](pathlib::PathStyle& s) {
    s.stroked = true;
    s.width = std::max(1.0, static_cast<double>(value));
  };
}

StyleEdit FillOpacityEdit(int value) {
  return [value](pathlib::PathStyle& s) {
    // The division drops the fraction, yet the bar reads the same percent back: 50 gives 127, and
    // 127 * 100 / 255 = 49.8 rounds to 50. The loss is under one alpha step, about 0.4 percent, so
    // rounding recovers the value.
    const int alpha = std::clamp(value * 255 / 100, 0, 255);
    pathlib::Color& c = s.fill.colors[0];
    c = (c & 0x00FFFFFFu) | static_cast<pathlib::Color>(alpha) << 24;
  };
}

// `colour` holds red in its lowest byte, so 0x0000FF is pure red. Choosing no colour only clears
// the filled or stroked flag and leaves the stored paint alone. A colour replaces the whole paint,
// gradient included: a fill keeps its opacity, while an outline becomes opaque.
StyleEdit PaletteColourEdit(uint32_t colour, bool hasColour, bool toFill) {
  return [=](pathlib::PathStyle& s) {
    const uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (toFill) {
      s.filled = hasColour;
      if (hasColour) {
        // Read before the next line overwrites the fill that holds it.
        const uint8_t alpha = pathlib::ColorAlpha(s.fill.colors[0]);
        s.fill = pathlib::SolidPaint(pathlib::MakeColor(r, g, b, alpha));
      }
    } else {
      s.stroked = hasColour;
      if (hasColour) s.outline = pathlib::SolidPaint(pathlib::MakeColor(r, g, b, 255));
    }
  };
}

// Changes the drawing without touching history, so callers open an edit first and do the relayout
// and notification after. Auto shapes go through their own restyling function instead of having a
// style written directly. Returns false when no selected leaf could take the edit.
bool SelectionStyler::EditLeaves(const StyleEdit& edit) {
  bool any = false;
  for (uint32_t id : controller_.SelectedLeaves()) {
    pathlib::Node& node = controller_.drawing.GetNode(id);
    if (auto* shape = std::get_if<pathlib::AutoShape>(&node.payload)) {
      ApplyStyleEditToAutoShape(*shape, edit);
      any = true;
      continue;
    }
    if (pathlib::PathStyle* style = StyleOf(node)) {
      edit(*style);
      // The outline no longer matches the new style; callers follow up with RelayoutTexts.
      if (auto* box = std::get_if<pathlib::TextBox>(&node.payload)) box->outlineValid = false;
      any = true;
    }
  }
  return any;
}

// The first call of a drag opens an edit, and `previewOpen_` stays set until an apply or
// CancelPreview ends it. While it is set, `history.before` must hold the drawing as it was at
// BeginEdit. Later calls replace the whole drawing, so node pointers have to be fetched after this
// call.
void SelectionStyler::OpenPreview() {
  if (previewOpen_) {
    // Each value of a drag is applied to the drawing as the drag found it:
    // an auto shape's restyling compares the edited style with the one
    // before it.
    controller_.drawing = controller_.history.before;
  } else {
    controller_.CloseTypingGroup();
    controller_.BeginEdit();
    previewOpen_ = true;
  }
}

bool SelectionStyler::PreviewStyle(const StyleEdit& edit) {
  // Checked before the preview opens, so an empty selection leaves no edit pending.
  if (controller_.SelectedLeaves().empty()) return false;
  OpenPreview();
  EditLeaves(edit);
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
  return true;
}

bool SelectionStyler::ApplyStyle(const StyleEdit& edit) {
  // Any preview is abandoned first, so the final value is recorded as one edit of its own and not
  // on top of the last dragged value.
  CancelPreview();
  if (controller_.SelectedLeaves().empty()) return false;
  controller_.CloseTypingGroup();
  controller_.BeginEdit();
  EditLeaves(edit);
  controller_.EndEdit();
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
  return true;
}

std::vector<uint32_t> SelectionStyler::TextBoxesOf(const std::vector<uint32_t>& ids) const {
  std::vector<uint32_t> out;
  for (uint32_t id : ids)
    if (IsKind(controller_.drawing, id, pathlib::kTextBox)) out.push_back(id);
  return out;
}

// Restyles whole boxes, or with `selectionOnly` just the selected characters. Like EditLeaves it
// leaves history, relayout and notification to its callers.
void SelectionStyler::EditTexts(const std::vector<uint32_t>& ids, const TextStyleEdit& edit, bool selectionOnly) {
  for (uint32_t id : ids) {
    auto* box = std::get_if<pathlib::TextBox>(&controller_.drawing.GetNode(id).payload);
    if (!box) continue;
    const uint64_t n = box->text.Count();
    uint64_t from = 0, to = n;
    if (selectionOnly) {
      // Anchor and focus may come in either order and are held to the text's length: anchor 7 and
      // focus 3 in a text of 5 give the range 3 to 5. An empty range is skipped below.
      from = std::min({box->text.anchor, box->text.focus, n});
      to = std::min(std::max(box->text.anchor, box->text.focus), n);
    }
    if (from >= to) continue;
    box->text.ModifyStyleRange(from, to, edit);
    // The step is recorded by the controller's edit around this call, so the text's own change
    // list is emptied.
    box->text.changes.clear();
    box->outlineValid = false;
  }
}

bool SelectionStyler::PreviewTextStyle(const TextStyleEdit& edit) {
  // While a selection of the edited text is dragged, only it changes.
  const InlineTextEditor* editor = controller_.TextEditor();
  const pathlib::TextBox* edited = editor ? editor->Box() : nullptr;
  const bool selectionOnly = edited && edited->text.HasSelection();
  const std::vector<uint32_t> targets =
      selectionOnly ? std::vector<uint32_t>{editor->TextBoxId()} : TextBoxesOf(controller_.SelectedLeaves());
  if (targets.empty()) return false;
  // Unlike OpenPreview, later calls do not restore the drawing, so each edit lands on the previous
  // one's result. That suits edits that set a value, such as size 30 and then 40; one that adds to
  // the size would build up over the drag.
  if (!previewOpen_) {
    controller_.CloseTypingGroup();
    controller_.BeginEdit();
    previewOpen_ = true;
  }
  EditTexts(targets, edit, selectionOnly);
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
  return true;
}

// The style for new text changes before any target is looked for, so it takes effect even when
// this returns false.
bool SelectionStyler::ApplyTextStyle(const TextStyleEdit& edit) {
  // New text follows the last text restyled.
  edit(controller_.characterStyle);
  controller_.textSize = controller_.characterStyle.size;
  InlineTextEditor* editor = controller_.TextEditor();
  const pathlib::TextBox* edited = editor ? editor->Box() : nullptr;
  if (edited && edited->text.HasSelection()) {
    // The preview's edit must be closed before the controller makes the change to the selected
    // characters.
    CancelPreview();
    return controller_.ApplyTextStyleChange(edit);
  }
  // With only a caret in an edited text the whole text box changes, and the
  // characters typed next with it.
  const std::vector<uint32_t> targets =
      edited ? std::vector<uint32_t>{editor->TextBoxId()} : TextBoxesOf(controller_.SelectedLeaves());
  if (targets.empty()) {
    CancelPreview();
    return false;
  }
  // An edit already opened by a preview is carried on, so the drag and its final value end as one
  // step at EndEdit.
  if (!previewOpen_) {
    controller_.CloseTypingGroup();
    controller_.BeginEdit();
  }
  previewOpen_ = false;
  EditTexts(targets, edit, false);
  controller_.EndEdit();
  if (edited) editor->ApplyStyleAtCaret(edit);
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
  return true;
}

// 120 percent is stored as a factor of 1.2. The targets are ids, not pointers, so they survive
// OpenPreview putting the earlier drawing back.
bool SelectionStyler::PreviewLineSpacing(int percent) {
  const std::vector<uint32_t> targets = controller_.TextTargets();
  if (targets.empty()) return false;
  OpenPreview();
  for (uint32_t id : targets) {
    auto* box = std::get_if<pathlib::TextBox>(&controller_.drawing.GetNode(id).payload);
    if (!box) continue;
    SetBoxLineSpacing(*box, percent / 100.0);
    box->text.changes.clear();
    box->outlineValid = false;
  }
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
  return true;
}

// The reverse of the roundness readout: 25 percent on a 200 x 80 rectangle gives half = 40 and a
// radius of 10. Each selected rectangle gets a radius from its own sides, so equal percentages can
// mean different radii. Other objects are skipped.
bool SelectionStyler::EditCorners(int percent) {
  bool any = false;
  for (uint32_t id : controller_.SelectedLeaves()) {
    auto* rect = std::get_if<pathlib::ShapeObject>(&controller_.drawing.GetNode(id).payload);
    if (!rect || rect->shapeKind != pathlib::ShapeKind::Rectangle) continue;
    const double half = std::max(std::min(rect->p1.y - rect->p0.y, rect->p1.x - rect->p0.x) * 0.5, 0.0);
    rect->cornerRadius = half * std::clamp(percent, 0, 100) / 100.0;
    any = true;
  }
  return any;
}

// The drawing need not be restored between values, because the radius is worked out from the sides
// and not from the previous radius.
bool SelectionStyler::PreviewCornerRoundness(int percent) {
  if (!previewOpen_) {
    controller_.BeginEdit();
    previewOpen_ = true;
  }
  EditCorners(percent);
  controller_.NotifyChanged();
  return true;
}

// Finishes the preview's edit if one is open, or opens one for a direct change. When no rectangle
// was selected the edit is abandoned, so no empty step is left behind.
bool SelectionStyler::ApplyCornerRoundness(int percent) {
  if (!previewOpen_) controller_.BeginEdit();
  previewOpen_ = false;
  const bool any = EditCorners(percent);
  if (any) {
    controller_.EndEdit();
  } else {
    controller_.AbandonEdit();
  }
  controller_.NotifyChanged();
  return any;
}

// Does nothing when no preview is open, which lets the apply methods call it unconditionally.
void SelectionStyler::CancelPreview() {
  if (!previewOpen_) return;
  previewOpen_ = false;
  controller_.AbandonEdit();
  controller_.RelayoutTexts();
  controller_.NotifyChanged();
}

}  // namespace pictureeditor
