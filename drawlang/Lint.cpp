// The checks of the drawing lint, in the order the findings are reported.
#include "drawlang/Lint.h"

#include <algorithm>
#include <cmath>

#include "drawlang/Addressing.h"
#include "drawlang/Diagrams.h"

namespace drawlang {

namespace {

// Measures the visible boxes of a drawing's objects against the canvas, their nodes and each
// other, and words what is out of bounds as sentences. Run calls the checks in a fixed order; they
// append to the shared findings list, which is cut to length at the end. The list is not emptied
// first, so a Linter serves one Run. With onlyTouched set, the checks of single objects judge
// touched ids alone, while the pair checks need just one touched object of the two.
bool IsEmpty(const pathlib::Rect& box) { return box.x0 >= box.x1 || box.y0 >= box.y1; }
double Area(const pathlib::Rect& box) { return (box.x1 - box.x0) * (box.y1 - box.y0); }

// Counts the UTF-8 bytes that do not have the continuation form 10xxxxxx, so the two bytes C3 A9
// of one accented letter count as 1.
size_t CountCodePoints(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Each side may stick out by half a unit: an inner box starting at 9.6 still lies inside an outer
// one starting at 10.
bool Inside(const pathlib::Rect& inner, const pathlib::Rect& outer) {
  return inner.x0 + 0.5 >= outer.x0 && inner.y0 + 0.5 >= outer.y0 && inner.x1 - 0.5 <= outer.x1 &&
         inner.y1 - 0.5 <= outer.y1;
}

}  // namespace

// Each axis gives the gap outside the box, or 0 within its span, so a point in the box has
// distance 0. For a box from (0, 0) to (100, 50), the point (103, 54) has gaps 3 and 4 and
// distance 5.
double DistanceToBox(pathlib::Point p, const pathlib::Rect& box) {
  const double dx = std::max({box.x0 - p.x, 0.0, p.x - box.x1});
  const double dy = std::max({box.y0 - p.y, 0.0, p.y - box.y1});
  return std::sqrt(dx * dx + dy * dy);
}

std::string Linter::QuotedName(uint32_t id) const {
  const pathlib::Node& node = drawing.GetNode(id);
  return "'" + (IsAddressable(node) ? node.name : SanitizeName(node.name)) + "'";
}

std::vector<std::string> Linter::Run() {
  const std::vector<uint32_t> tops = drawing.GetNode(drawing.rootId).children;
  for (uint32_t id : tops) {
    // A diagram is judged child by child, so the finding names the node or edge that sticks out
    // and not the whole group.
    if (GroupRole(drawing, id) == "diagram") {
      for (uint32_t child : std::vector<uint32_t>(drawing.GetNode(id).children)) CheckInsideCanvas(child);
    } else {
      CheckInsideCanvas(id);
    }
  }
  for (uint32_t id : tops) {
    const std::string role = GroupRole(drawing, id);
    if (role == "diagram") {
      // Two walks put the label findings of a diagram before its edge findings, whatever the order
      // of its children.
      const std::vector<uint32_t> children = drawing.GetNode(id).children;
      for (uint32_t child : children) {
        if (GroupRole(drawing, child) == "node") CheckLabelWidth(child);
      }
      for (uint32_t child : children) {
        if (GroupRole(drawing, child) == "edge") CheckEdgeEnds(child);
      }
    } else if (role == "node") {
      CheckLabelWidth(id);
    }
  }
  CheckOverlap(tops);
  CheckTextOverlap();
  // With 23 findings the first 20 stay and "and 3 more findings" follows, so the returned list can
  // hold 21 entries.
  if (findings.size() > kMaxLintFindings) {
    const size_t more = findings.size() - kMaxLintFindings;
    findings.resize(kMaxLintFindings);
    findings.push_back("and " + std::to_string(more) + " more findings");
  }
  return findings;
}

void Linter::CheckInsideCanvas(uint32_t id) {
  if (!Judged(id)) return;
  const pathlib::Rect box = drawing.VisibleBounds(id);
  if (IsEmpty(box)) return;
  if (box.x0 < -0.5 || box.y0 < -0.5 || box.x1 > canvasWidth + 0.5 || box.y1 > canvasHeight + 0.5)
    findings.push_back(QuotedName(id) + " is outside the canvas");
}

void Linter::CheckLabelWidth(uint32_t nodeId) {
  if (!Judged(nodeId)) return;
  const std::vector<uint32_t> children = drawing.GetNode(nodeId).children;
  if (children.empty()) return;
  // The node's first child serves as its outline, the same convention PlaceDiagram relies on.
  const pathlib::Rect box = drawing.VisibleBounds(children[0]);
  if (IsEmpty(box)) return;
  for (uint32_t child : children) {
    const auto* text = std::get_if<pathlib::TextBox>(&drawing.GetNode(child).payload);
    if (!text || text->text.Count() == 0) continue;
    const std::string plain = text->text.PlainText();
    const textlib::TextStyle& style = text->text.elements[0].style;
    // Without a measuring function a character counts as 0.6 of the font size: 10 characters at
    // size 20 give 120. The first element's style stands for the whole label.
    const double width = measureText ? measureText(plain, style.size, style.bold).width
                                     : style.size * 0.6 * double(CountCodePoints(plain));
    if (width > (box.x1 - box.x0) + 0.01) {
      findings.push_back("label of " + QuotedName(nodeId) + " is wider than its node");
      return;
    }
  }
}

void Linter::CheckEdgeEnds(uint32_t edgeId) {
  if (!Judged(edgeId)) return;
  const std::string fromName = GetProperty(drawing, edgeId, "from"), toName = GetProperty(drawing, edgeId, "to");
  const uint32_t from = fromName.empty() ? 0 : drawing.FindByName(fromName);
  const uint32_t to = toName.empty() ? 0 : drawing.FindByName(toName);
  const pathlib::PathObject* line = nullptr;
  for (uint32_t child : drawing.GetNode(edgeId).children) {
    // Stops at the first path, which is the line: DrawEdgeRoute adds the arrowhead after it.
    if ((line = std::get_if<pathlib::PathObject>(&drawing.GetNode(child).payload))) break;
  }
  // An end whose node cannot be found gives no finding, since there is no box to measure against.
  if (!line || line->path.nodes.size() < 2 || from == 0 || to == 0) return;
  const pathlib::Point first = line->path.nodes.front().Position(), last = line->path.nodes.back().Position();
  if (DistanceToBox(first, drawing.VisibleBounds(from)) > 1.5)
    findings.push_back("edge " + QuotedName(edgeId) + " does not touch " + QuotedName(from));
  if (DistanceToBox(last, drawing.VisibleBounds(to)) > 1.5)
    findings.push_back("edge " + QuotedName(edgeId) + " does not touch " + QuotedName(to));
}

void Linter::CheckOverlap(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> candidates;
  for (uint32_t id : ids) {
    const std::string role = GroupRole(drawing, id);
    // Diagram parts have their own checks, and arrows are expected to run across other shapes.
    // Text boxes are compared in CheckTextOverlap.
    if (role == "diagram" || role == "node" || role == "edge" || role == "arrow") continue;
    if (drawing.GetNode(id).Kind() == pathlib::kTextBox) continue;
    candidates.push_back(id);
  }
  std::vector<pathlib::Rect> boxes;
  for (uint32_t id : candidates) boxes.push_back(drawing.VisibleBounds(id));
  for (size_t i = 0; i < candidates.size(); ++i) {
    const pathlib::Rect& a = boxes[i];
    // Comparisons with NaN are false, so IsEmpty lets a box with NaN sides through and the negated
    // area test drops it.
    if (IsEmpty(a) || !(Area(a) > 0)) continue;
    for (size_t j = i + 1; j < candidates.size(); ++j) {
      if (onlyTouched && !touched.contains(candidates[i]) && !touched.contains(candidates[j])) continue;
      const pathlib::Rect& b = boxes[j];
      if (IsEmpty(b) || !(Area(b) > 0)) continue;
      // A shape lying wholly on another counts as layering, not as a pile-up.
      if (Inside(b, a) || Inside(a, b)) continue;
      const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      if (!(w > 0) || !(h > 0)) continue;
      // The shared area must exceed half of the smaller box. For boxes of 100 x 100 and 40 x 40
      // that is 800, so a shared 30 x 40 = 1200 is reported.
      if (w * h > 0.5 * std::min(Area(a), Area(b)))
        findings.push_back(QuotedName(candidates[i]) + " and " + QuotedName(candidates[j]) + " overlap heavily");
    }
  }
}

pathlib::Rect Linter::TextBoxBounds(uint32_t id) const {
  const auto& box = std::get<pathlib::TextBox>(drawing.GetNode(id).payload);
  const pathlib::AffineMatrix2D& m = box.transform;
  // The sums below hold for upright, unscaled text only. Other text gets a default box, and
  // CheckTextOverlap passes over boxes that are empty.
  if (std::abs(m.a - 1) > 1e-9 || std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9 || std::abs(m.d - 1) > 1e-9) return {};
  const double left = box.left + m.tx, top = box.top + m.ty;
  double right = left, height = 0;
  const textlib::RichText& text = box.text;
  for (const textlib::Paragraph& paragraph : text.Paragraphs()) {
    textlib::TextStyle style;
    // An empty text has no element to take a style from. Otherwise the index is clamped, because
    // an empty last paragraph can start just past the last element.
    if (text.Count() == 0)
      style.size = 18;
    else
      style = text.elements[std::min<uint64_t>(paragraph.start, text.Count() - 1)].style;
    const std::string line = text.PlainTextRange(paragraph.start, paragraph.end);
    double width = style.size * 0.6 * double(CountCodePoints(line));
    double lineHeight = style.size * 1.2;
    // A measured width or height replaces the estimate only when it is usable, each on its own, so
    // a failed height still leaves a good width in use.
    if (measureText) {
      const TextExtent extent = measureText(line, style.size, style.bold);
      if (std::isfinite(extent.width) && extent.width >= 0) width = extent.width;
      if (std::isfinite(extent.height) && extent.height > 0) lineHeight = extent.height;
    }
    // The box is as wide as its widest paragraph with its indent, and as high as all paragraphs
    // together; each paragraph counts as one unwrapped line.
    right = std::max(right, left + paragraph.style.left_indent + width);
    height += lineHeight;
  }
  return {left, top, right, top + height};
}

std::vector<uint32_t> Linter::CollectFreeTexts() const {
  std::vector<uint32_t> texts;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (drawing.GetNode(id).Kind() != pathlib::kTextBox) return;
    // Climbs through all enclosing groups, so a label nested deeper inside a node or edge is left
    // out too.
    for (uint32_t walk = drawing.GetNode(id).parent; walk != 0 && walk != drawing.rootId;) {
      const std::string role = GroupRole(drawing, walk);
      if (role == "node" || role == "edge") return;
      const pathlib::Node* node = drawing.FindNode(walk);
      if (!node) break;
      walk = node->parent;
    }
    texts.push_back(id);
  });
  return texts;
}

void Linter::CheckTextOverlap() {
  const std::vector<uint32_t> texts = CollectFreeTexts();
  std::vector<pathlib::Rect> boxes;
  std::vector<std::string> words;
  for (uint32_t id : texts) {
    boxes.push_back(TextBoxBounds(id));
    words.push_back(std::get<pathlib::TextBox>(drawing.GetNode(id).payload).text.PlainText());
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (onlyTouched && !touched.contains(texts[i]) && !touched.contains(texts[j])) continue;
      const pathlib::Rect& a = boxes[i];
      const pathlib::Rect& b = boxes[j];
      if (IsEmpty(a) || IsEmpty(b) || !(Area(a) > 0) || !(Area(b) > 0)) continue;
      const double h = std::min(a.y1 - a.y0, b.y1 - b.y0);
      // Equal words at nearly the same place count as one text drawn twice, not as a collision.
      if (words[i] == words[j] && std::abs(a.x0 - b.x0) <= h / 2 && std::abs(a.y0 - b.y0) <= h / 2) continue;
      const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      // Depth is compared with the lower of the two boxes: heights 24 and 30 need more than 12
      // units of shared height. Lines that merely brush each other stay unreported.
      if (across > 1 && down > h / 2)
        findings.push_back("texts " + QuotedName(texts[i]) + " and " + QuotedName(texts[j]) + " overlap");
    }
  }
}

}  // namespace drawlang
