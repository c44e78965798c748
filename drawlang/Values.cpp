// Value readers, path data and the small geometric services of the language.
#include "drawlang/Values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace drawlang {

namespace {

// Written out instead of std::isdigit, which depends on the locale and is undefined for negative
// char values such as UTF-8 bytes can have.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Succeeds only if the whole text is one finite number. A number too large for a double, such as
// 1e999, comes back as a range error and yields no value. Callers strip a leading '+', which
// from_chars does not take.
std::optional<double> ConvertDecimal(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Returns -1 for anything else, which ParseColour uses to check all digits before it computes with
// them.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColour {
  const char* name;
  uint8_t r, g, b;
};

// Names must be in lower case, since ParseColour compares them with lowered text.
constexpr NamedColour kNamedColours[] = {
    {"black", 0, 0, 0},          {"white", 255, 255, 255},     {"red", 229, 57, 53},
    {"green", 67, 160, 71},      {"blue", 30, 136, 229},       {"yellow", 253, 216, 53},
    {"orange", 251, 140, 0},     {"purple", 142, 36, 170},     {"gray", 158, 158, 158},
    {"grey", 158, 158, 158},     {"brown", 121, 85, 72},       {"pink", 244, 143, 177},
    {"lightblue", 173, 216, 230}, {"lightgreen", 144, 238, 144}, {"darkgreen", 0, 100, 0},
    {"skyblue", 135, 206, 235},  {"gold", 255, 215, 0},        {"navy", 0, 0, 128},
};

// Parentheses, commas and semicolons count as blanks, so "(1,2);(3,4)" and "1 2 3 4" read the
// same. Unlike IsSpace, this includes the line feed.
bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',' || c == ';';
}

}  // namespace

// Reads a text that must be one number from end to end, apart from surrounding space. ScanNumber
// is its counterpart for numbers that stand in a longer text.
std::optional<double> ParseNumberText(std::string_view text) {
  text = TrimSpace(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // The grammar is checked by hand: from_chars alone would take "inf", "nan"
  // and hexadecimal-looking prefixes in some forms.
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits are counted on both sides of the point together, so "5." and ".5" pass while "." and
  // "-" fail.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
    // An 'e' with no digits after it is an error here, whereas ScanNumber stops before the 'e' and
    // leaves it to the caller.
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return ConvertDecimal(text);
}

std::optional<double> ScanNumber(std::string_view text, size_t& position) {
  size_t i = position;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t signEnd = i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1;
    size_t fraction = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++fraction;
    // The point is consumed only if there is a digit on one side of it at least.
    if (digits + fraction > 0) {
      digits += fraction;
      i = j;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++expDigits;
    // The exponent is tried with a second index and accepted only when it has digits, so "2e"
    // reads as 2 and leaves the 'e'.
    if (expDigits > 0) i = j;
  }
  // from_chars refuses a leading '+'.
  const size_t from = text[position] == '+' ? signEnd : position;
  const auto value = ConvertDecimal(text.substr(from, i - from));
  if (!value) return std::nullopt;
  position = i;
  return value;
}

// Accepts "x, y" with or without one pair of parentheses around it. There must be exactly one
// comma, so "1,2,3" fails, and so does "1 2".
std::optional<pathlib::Point> ParsePointText(std::string_view text) {
  text = TrimSpace(text);
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = TrimSpace(text.substr(1, text.size() - 2));
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
  const auto x = ParseNumberText(text.substr(0, comma));
  const auto y = ParseNumberText(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return pathlib::Point{*x, *y};
}

// Takes #rgb, #rrggbb, #rrggbbaa or a name in any case. "none" and "transparent" succeed with the
// none flag set, so a caller that needs a real colour has to test the flag as well.
std::optional<Colour> ParseColour(std::string_view text) {
  text = TrimSpace(text);
  if (text.empty()) return std::nullopt;
  Colour colour;
  if (text[0] == '#') {
    const std::string_view hex = text.substr(1);
    if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // All digits are checked before any is used, since HexDigit's -1 would otherwise go into the
    // sums below.
    for (char c : hex) {
      if (HexDigit(c) < 0) return std::nullopt;
    }
    if (hex.size() == 3) {
      // Multiplying by 17 doubles the digit, as CSS does: f gives 255 and 8 gives 136, which is
      // 0x88.
      colour.red = uint8_t(HexDigit(hex[0]) * 17);
      colour.green = uint8_t(HexDigit(hex[1]) * 17);
      colour.blue = uint8_t(HexDigit(hex[2]) * 17);
      return colour;
    }
    // The index counts digits, not bytes, so the channels start at 0, 2, 4 and 6.
    const auto byte = [&](size_t i) { return uint8_t(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])); };
    colour.red = byte(0);
    colour.green = byte(2);
    colour.blue = byte(4);
    if (hex.size() == 8) colour.alpha = byte(6);
    return colour;
  }
  const std::string lowered = AsciiLower(text);
  if (lowered == "none" || lowered == "transparent") {
    colour.none = true;
    return colour;
  }
  for (const NamedColour& named : kNamedColours) {
    if (lowered == named.name) {
      colour.red = named.r;
      colour.green = named.g;
      colour.blue = named.b;
      return colour;
    }
  }
  return std::nullopt;
}

// A key given with an empty value still counts as present, so the readers below report a bad value
// for it, not a missing one.
std::optional<std::string> GetKey(const ParsedCommand& parsed, const std::string& name) {
  const auto it = parsed.keys.find(name);
  if (it == parsed.keys.end()) return std::nullopt;
  return it->second;
}

// The limit itself is still in range. The test for finite values comes first because a comparison
// with NaN is false and would let it through.
void CheckRange(double value, const std::string& name) {
  if (!std::isfinite(value) || std::fabs(value) > kCoordinateLimit) throw Skip{name + " is out of range"};
}

// For a key that is required: absence throws too. Callers with a default of their own ask HasKey
// first.
double ParseNumber(const ParsedCommand& parsed, const std::string& name) {
  const auto value = GetKey(parsed, name);
  if (!value) throw Skip{"missing " + name};
  const auto number = ParseNumberText(*value);
  if (!number) throw Skip{"bad number for " + name + " '" + *value + "'"};
  CheckRange(*number, name);
  return *number;
}

pathlib::Point ParsePoint(const ParsedCommand& parsed, const std::string& name) {
  const auto value = GetKey(parsed, name);
  if (!value) throw Skip{"missing " + name};
  const auto point = ParsePointText(*value);
  if (!point) throw Skip{"bad point for " + name + " '" + *value + "'"};
  CheckRange(point->x, name);
  CheckRange(point->y, name);
  return *point;
}

// Reads a flat run of numbers and pairs them up, so how the text groups them does not matter: "0,0
// 10,5" and "0 0 10 5" give the same two points.
std::vector<pathlib::Point> ParsePoints(const ParsedCommand& parsed) {
  const std::string name = "points";
  const auto value = GetKey(parsed, name);
  if (!value) throw Skip{"missing " + name};
  const std::string_view text = *value;
  std::vector<double> numbers;
  size_t pos = 0;
  while (pos < text.size()) {
    if (IsSeparator(text[pos])) {
      ++pos;
      continue;
    }
    const auto number = ScanNumber(text, pos);
    // Any character that neither separates nor starts a number ends up here. ScanNumber moves
    // forward whenever it succeeds, so the loop ends.
    if (!number) throw Skip{"bad " + name + " '" + *value + "'"};
    numbers.push_back(*number);
  }
  // The odd count is tested first, so three numbers are reported as bad points and two numbers as
  // too few. The limit is doubled because it counts points, not numbers.
  if (numbers.size() % 2 != 0) throw Skip{"bad " + name + " '" + *value + "'"};
  if (numbers.size() < 4) throw Skip{name + " needs at least 2 points"};
  if (numbers.size() > 2 * kMaxPoints) throw Skip{"too many " + name};
  std::vector<pathlib::Point> points;
  points.reserve(numbers.size() / 2);
  for (size_t i = 0; i < numbers.size(); i += 2) {
    CheckRange(numbers[i], "points");
    CheckRange(numbers[i + 1], "points");
    points.push_back({numbers[i], numbers[i + 1]});
  }
  return points;
}

// An absent key reads as no, so a caller that must tell "not given" from "no" has to ask HasKey as
// well. Other words throw instead of falling back to no.
bool ParseYesNo(const ParsedCommand& parsed, const std::string& name) {
  const auto value = GetKey(parsed, name);
  if (!value) return false;
  const std::string lowered = AsciiLower(*value);
  if (lowered == "yes" || lowered == "true" || lowered == "1" || lowered == "on") return true;
  if (lowered == "no" || lowered == "false" || lowered == "0" || lowered == "off") return false;
  throw Skip{"bad yes/no for " + name + " '" + *value + "'"};
}

// The choices must be given in lower case, as the value is lowered before the comparison. The
// default is returned unchecked and need not be among them.
std::string ParseChoice(const ParsedCommand& parsed, const std::string& name, const std::string& defaultValue,
                        const std::vector<std::string>& choices) {
  const auto value = GetKey(parsed, name);
  if (!value) return defaultValue;
  const std::string lowered = AsciiLower(*value);
  for (const std::string& choice : choices) {
    if (choice == lowered) return lowered;
  }
  throw Skip{"bad value for " + name + " '" + *value + "'"};
}

// Whole numbers only, but in any notation: "1e2" and "100.0" both give 100, while "99.5" fails.
// The range test comes before the cast, which is undefined for values an int cannot hold.
int ParseCanvasSize(std::string_view text) {
  const auto value = ParseNumberText(text);
  if (!value || *value != std::floor(*value) || *value < 1 || *value > kCanvasSizeLimit)
    throw Skip{"bad canvas size '" + std::string(text) + "'"};
  return int(*value);
}

// The outer loop reads one command letter, the inner loop the coordinate sets that follow it. The
// current point, the start of the contour and whether the last contour was closed carry over
// between commands.
pathlib::Path ParsePathData(std::string_view text) {
  using pathlib::Point;
  pathlib::Path path;
  size_t pos = 0;
  bool haveMove = false;
  bool afterClose = false;
  size_t segments = 0;
  size_t moves = 0;
  Point current, contourStart;
  const auto skip = [&] {
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
  };
  while (true) {
    skip();
    if (pos >= text.size()) {
      if (!haveMove) throw Skip{"path: must start with M"};
      // A path of moves and closes alone draws nothing and is refused.
      if (segments == 0) throw Skip{"path: no segments"};
      return path;
    }
    const char letter = text[pos];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
      throw Skip{"path: unexpected '" + std::string(1, letter) + "'"};
    // The letter test above also keeps a zero byte away from strchr, which would find it as the
    // end of the string.
    if (!std::strchr("MLQCZ", letter)) throw Skip{"path: only absolute commands (M L Q C Z) are supported"};
    ++pos;
    if (letter == 'Z') {
      if (!haveMove) throw Skip{"path: must start with M"};
      // Closing returns the current point to the start of the contour. No new contour begins yet,
      // because the text may end here or go on with M.
      path.CloseLast();
      current = contourStart;
      afterClose = true;
      continue;
    }
    if (!haveMove && letter != 'M') throw Skip{"path: must start with M"};
    char command = letter;
    while (true) {
      const int count = command == 'M' || command == 'L' ? 2 : command == 'Q' ? 4 : 6;
      double v[6];
      for (int i = 0; i < count; ++i) {
        skip();
        const auto number = pos < text.size() ? ScanNumber(text, pos) : std::nullopt;
        if (!number) throw Skip{"path: wrong number of coordinates for " + std::string(1, command)};
        CheckRange(*number, "path coordinate");
        v[i] = *number;
      }
      if (command == 'M') {
        path.Append(pathlib::kMoveTo, {v[0], v[1]});
        current = contourStart = {v[0], v[1]};
        haveMove = true;
        ++moves;
        afterClose = false;
      } else {
        // Drawing on after Z without a new M starts a contour at the last one's start. The move
        // has to be added explicitly, since the closed contour cannot take more nodes.
        if (afterClose) {
          path.Append(pathlib::kMoveTo, contourStart);
          afterClose = false;
        }
        const Point p0 = current;
        if (command == 'L') {
          path.Append(pathlib::kLineTo, {v[0], v[1]});
          current = {v[0], v[1]};
        } else if (command == 'Q') {
          // A quadratic curve is stored as the equal cubic: each control point lies two thirds of
          // the way from an end to q1. With ends (0, 0) and (6, 0) and q1 = (3, 3) they are (2, 2)
          // and (4, 2). A curve takes three nodes, two controls and the end, which FormatPathData
          // relies on.
          const Point q1{v[0], v[1]}, p{v[2], v[3]};
          path.Append(pathlib::kCurve, p0 + (q1 - p0) * (2.0 / 3.0), 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, p + (q1 - p) * (2.0 / 3.0), 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, p);
          current = p;
        } else {
          path.Append(pathlib::kCurve, {v[0], v[1]}, 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, {v[2], v[3]}, 0, 0, 0, 0, 0);
          path.Append(pathlib::kCurve, {v[4], v[5]});
          current = {v[4], v[5]};
        }
        ++segments;
      }
      // Checked within the inner loop, so a single letter with a very long list of coordinates is
      // stopped as well.
      if (moves + segments > kMaxPathCommands) throw Skip{"path too long"};
      skip();
      // Another number means the last command is repeated. After M the further pairs are lines, so
      // "M 0 0 10 0" equals "M 0 0 L 10 0".
      if (pos < text.size() && (IsDigit(text[pos]) || text[pos] == '-' || text[pos] == '+' || text[pos] == '.')) {
        if (command == 'M') command = 'L';
        continue;
      }
      break;
    }
  }
}

// Rounds to whole units, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Values that are not
// finite become 0 and the rest are clamped first, because llround has no defined result for values
// outside its range.
std::string FormatPointPair(pathlib::Point point) {
  const auto whole = [](double v) -> long long {
    if (!std::isfinite(v)) return 0;
    v = std::fmin(std::fmax(v, -kCoordinateLimit), kCoordinateLimit);
    return std::llround(v);
  };
  return std::to_string(whole(point.x)) + " " + std::to_string(whole(point.y));
}

// Writes a path as M, L, C and Z commands; a quadratic curve read earlier comes out as C. False
// means the path does not fit this form, and the text may then hold only a part. The closed flag
// is set if at least one contour is closed.
bool FormatPathData(const pathlib::Path& path, std::string& text, bool& onlyLines, bool& closed, int& contours) {
  text.clear();
  onlyLines = true;
  closed = false;
  contours = 0;
  if (path.Empty()) return false;
  bool open = false;
  const auto& nodes = path.nodes;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const pathlib::PathNode& node = nodes[i];
    if (node.verb == pathlib::kMoveTo) {
      if (node.closes) return false;
      text += text.empty() ? "M " : " M ";
      text += FormatPointPair(node.Position());
      ++contours;
      open = true;
      continue;
    }
    // Each contour must begin with a move, and after a closing node only a move may follow.
    if (!open) return false;
    if (node.verb == pathlib::kLineTo) {
      text += " L " + FormatPointPair(node.Position());
      if (node.closes) {
        text += " Z";
        closed = true;
        open = false;
      }
      continue;
    }
    if (node.verb != pathlib::kCurve) return false;
    // A curve is read as three nodes at once, so two more must exist, and only the last of the
    // three may close the contour.
    if (i + 2 >= nodes.size() || nodes[i + 1].verb != pathlib::kCurve || nodes[i + 2].verb != pathlib::kCurve ||
        node.closes || nodes[i + 1].closes)
      return false;
    text += " C " + FormatPointPair(node.Position()) + " " + FormatPointPair(nodes[i + 1].Position()) + " " +
            FormatPointPair(nodes[i + 2].Position());
    onlyLines = false;
    i += 2;
    if (nodes[i].closes) {
      text += " Z";
      closed = true;
      open = false;
    }
  }
  return true;
}

// Builds a triangle with its tip at the arrow's end. From (0, 0) to (100, 0) with width 2 the
// sides are 3 * 2 + 8 = 14 long and the back corners lie near (87.1, -5.5) and (87.1, 5.5).
pathlib::Path ArrowGeometry(pathlib::Point from, pathlib::Point to, double width) {
  const double d = pathlib::Distance(from, to);
  // Without a distance there is no direction, and the division below would fail. The negated
  // comparison also catches NaN.
  if (!(d > 1e-9)) throw Skip{"arrow: from and to are the same point"};
  // The unit vector points from the tip back along the shaft, so turning it by 0.4 radians either
  // way gives the two sides.
  const pathlib::Point u = (from - to) / d;
  const double length = 3 * width + 8;
  const auto rotated = [&](double a) {
    return pathlib::Point{u.x * std::cos(a) - u.y * std::sin(a), u.x * std::sin(a) + u.y * std::cos(a)};
  };
  pathlib::Path head;
  head.Append(pathlib::kMoveTo, to);
  head.Append(pathlib::kLineTo, to + rotated(0.4) * length);
  head.Append(pathlib::kLineTo, to + rotated(-0.4) * length);
  head.CloseLast();
  return head;
}

// Decoding does not fail: a byte that starts no valid sequence becomes U+FFFD, and reading resumes
// at the next byte. A broken sequence can therefore give several replacements. The bytes C3 A9
// give 3 * 64 + 41 = 0xE9.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = uint8_t(text[i]);
    if (lead < 0x80) {
      out += char32_t(lead);
      ++i;
      continue;
    }
    int extra = 0;
    uint32_t value = 0, minimum = 0;
    // Leads C0, C1 and those from F5 up have no valid sequence and leave extra at 0, as a stray
    // continuation byte does. The minimum is the smallest value that needs this many bytes.
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, value = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, value = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, value = lead & 0x07, minimum = 0x10000;
    // Every continuation byte must lie inside the text.
    bool valid = extra > 0 && i + size_t(extra) < text.size();
    if (valid) {
      for (int k = 1; k <= extra; ++k) {
        const uint8_t c = uint8_t(text[i + k]);
        if (c < 0x80 || c > 0xBF) {
          valid = false;
          break;
        }
        value = value << 6 | (c & 0x3F);
      }
    }
    // Refuses values written with more bytes than needed, surrogate halves and values beyond the
    // Unicode range.
    if (valid && (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)) valid = false;
    if (valid) {
      out += char32_t(value);
      i += size_t(extra) + 1;
    } else {
      out += char32_t(0xFFFD);
      ++i;
    }
  }
  return out;
}

// Red sits in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red and gives
// "#ff0000". Alpha is written only when it is below 255, and ParseColour reads both forms back.
std::string FormatColour(uint32_t c) {
  char buffer[16];
  const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
  if (a == 255)
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", r, g, b);
  else
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", r, g, b, a);
  return buffer;
}

}  // namespace drawlang
