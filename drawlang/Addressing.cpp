// Name rules and the keep decision for drawing objects.
#include "drawlang/Addressing.h"

#include <cmath>

#include "drawlang/Values.h"

namespace drawlang {

namespace {

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool LinearIsIdentity(const pathlib::AffineMatrix2D& m) {
  return std::fabs(m.a - 1) <= 1e-9 && std::fabs(m.b) <= 1e-9 && std::fabs(m.c) <= 1e-9 && std::fabs(m.d - 1) <= 1e-9;
}

}  // namespace

bool IsValidObjectName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (char c : name) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

bool IsAddressable(const pathlib::Node& node) {
  if (IsValidObjectName(node.name)) return true;
  if (node.Kind() != pathlib::kGroup) return false;
  const auto role = node.properties.find("role");
  if (role == node.properties.end() || role->second != "edge") return false;
  const size_t gt = node.name.find('>');
  if (gt == std::string::npos) return false;
  return IsValidObjectName(std::string_view(node.name).substr(0, gt)) &&
         IsValidObjectName(std::string_view(node.name).substr(gt + 1));
}

std::string SanitizeName(std::string_view text) {
  if (text.empty()) return "_";
  std::string out(text);
  for (char& c : out) {
    if (!IsNameByte(c)) c = '_';
  }
  return out;
}

bool NeedsKeep(const pathlib::Document& document, uint32_t id, size_t maxPathNodes) {
  const pathlib::Node* node = document.FindNode(id);
  if (!node) return true;
  if (!IsAddressable(*node)) return true;
  if (!document.HasIdentityChain(id)) return true;
  int depth = 0;
  for (uint32_t walk = node->parent; walk != 0 && walk != document.rootId;) {
    const pathlib::Node* parent = document.FindNode(walk);
    if (!parent) break;
    if (++depth > kMaxGroupDepth) return true;
    walk = parent->parent;
  }
  switch (node->Kind()) {
    case pathlib::kGroup: return node->children.empty();
    case pathlib::kPath: {
      const auto& path = std::get<pathlib::PathObject>(node->payload).path;
      if (maxPathNodes != 0 && path.Size() > maxPathNodes) return true;
      std::string text;
      bool onlyLines = false, closed = false;
      int contours = 0;
      return !FormatPathData(path, text, onlyLines, closed, contours);
    }
    case pathlib::kShape: {
      const auto& shape = std::get<pathlib::ShapeObject>(node->payload);
      return shape.cage.has_value() || !LinearIsIdentity(shape.transform) ||
             (shape.shapeKind != pathlib::ShapeKind::Rectangle && shape.shapeKind != pathlib::ShapeKind::Ellipse);
    }
    case pathlib::kTextBox: {
      const auto& box = std::get<pathlib::TextBox>(node->payload);
      return !LinearIsIdentity(box.transform) || box.textPath.has_value() || box.cage.has_value() || box.boxMode != 1;
    }
    default: return true;
  }
}

}  // namespace drawlang
