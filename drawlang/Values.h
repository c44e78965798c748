// The value readers of the drawing language: numbers, points, point lists,
// yes/no values, choices, colours and path data, each with the limits that
// keep a model's output sane (every coordinate finite and at most 1,000,000
// in magnitude); path data written back as text; the arrow head; UTF-8
// decoding. Key readers abort the current line by throwing `Skip`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Path.h"
#include "drawlang/Text.h"

namespace drawlang {

// Aborts the current line; `message` is its report. Not a std::exception,
// so that the run loop tells it apart from faults of the program.
struct Skip {
  std::string message;
};

struct Colour {
  bool none = false;  // "none" or "transparent": the paint is switched off
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;

  // Red in the lowest byte, alpha in the highest.
  uint32_t Packed() const { return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24; }
};

constexpr double kCoordinateLimit = 1000000.0;
constexpr int kCanvasSizeLimit = 20000;
constexpr size_t kMaxPoints = 10000;
constexpr size_t kMaxPathCommands = 2000;

std::optional<double> ParseNumberText(std::string_view text);
std::optional<pathlib::Point> ParsePointText(std::string_view text);
std::optional<Colour> ParseColour(std::string_view text);
// "#rrggbb", or "#rrggbbaa" when not opaque; the colour is 0xAABBGGRR.
std::string FormatColour(uint32_t colour);
// Reads one number at `position` (no separators needed between numbers);
// on success moves `position` past it.
std::optional<double> ScanNumber(std::string_view text, size_t& position);

std::optional<std::string> GetKey(const ParsedCommand& parsed, const std::string& name);
void CheckRange(double value, const std::string& name);
double ParseNumber(const ParsedCommand& parsed, const std::string& name);
pathlib::Point ParsePoint(const ParsedCommand& parsed, const std::string& name);
std::vector<pathlib::Point> ParsePoints(const ParsedCommand& parsed);
bool ParseYesNo(const ParsedCommand& parsed, const std::string& name);
std::string ParseChoice(const ParsedCommand& parsed, const std::string& name, const std::string& defaultValue,
                        const std::vector<std::string>& choices);
int ParseCanvasSize(std::string_view text);

pathlib::Path ParsePathData(std::string_view text);
// False when the path cannot be written in the d= grammar.
bool FormatPathData(const pathlib::Path& path, std::string& text, bool& onlyLines, bool& closed, int& contours);
std::string FormatPointPair(pathlib::Point point);
pathlib::Path ArrowGeometry(pathlib::Point from, pathlib::Point to, double width);
std::u32string DecodeUtf8(std::string_view text);

}  // namespace drawlang
