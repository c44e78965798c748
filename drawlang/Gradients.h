// Named linear and radial gradients of the drawing language: the gradient
// line with its fractions and stops, the url(#NAME) reference, the table of
// one run and its pre-scan, the fitting of a gradient into an object's box
// as a paint and back, and the gradient line writer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Objects.h"
#include "drawlang/Text.h"

namespace drawlang {

enum class GradientKind : uint8_t { Linear = 0, Radial = 1 };

struct GradientStop {
  double offset = 0;   // 0..1
  uint32_t colour = 0;  // red in the lowest byte, alpha in the highest
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Positions are fractions of the box of the object using the gradient.
struct GradientSpec {
  GradientKind kind = GradientKind::Linear;
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  double cx = 0.5, cy = 0.5, r = 0.5;
  std::vector<GradientStop> stops;
  friend bool operator==(const GradientSpec&, const GradientSpec&) = default;
};

using GradientTable = std::map<std::string, GradientSpec>;

GradientSpec ParseGradientLine(const ParsedCommand& command);
std::vector<GradientStop> ParseGradientStops(const std::string& text);
double ParseFraction(const std::string& text, const std::string& name);
void ReadFractionKey(const ParsedCommand& command, const std::string& key, double& field);
std::optional<std::string> ParseGradientRef(std::string_view text);
// `box` is left, top, right, bottom in drawing coordinates.
pathlib::Paint MakeGradientPaint(const GradientSpec& spec, const pathlib::Rect& box);
std::optional<GradientSpec> GradientFromPaint(const pathlib::Paint& paint, const pathlib::Rect& box);
GradientTable ScanGradients(std::string_view text);
std::string WriteGradient(const std::string& name, const GradientSpec& spec);
void WriteGradientKey(std::string& line, const std::string& key, double value, double defaultValue);
std::string FormatFraction(double value);

}  // namespace drawlang
