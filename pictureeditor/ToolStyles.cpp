// Tool styles: defaults, the key-value list, the "v8:" style strings and
// the older colour form, loading from and saving to the settings map.
#include "pictureeditor/ToolStyles.h"

#include <algorithm>
#include <cmath>

#include "drawing/PannFormat.h"
#include "drawing/ShapeObject.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace pictureeditor {
namespace {

constexpr pathlib::Color kToolRed = pathlib::MakeColor(220, 40, 40, 255);
constexpr pathlib::Color kWhite = pathlib::MakeColor(255, 255, 255, 255);
// The limit on a "v8:" string, checked before any byte is decoded. Accepted lengths are odd, so
// the longest is 1,048,575 characters, which is 524,286 bytes after the prefix. The older
// key-value form is not measured against it.
constexpr size_t kMaxStyleText = 1'048'576;

// One character outside ASCII empties the whole result, so a caller must compare lengths to tell
// failure from success.
std::string Ascii(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c > 0x7F) return {};
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::optional<double> ParseDecimal(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string ascii = Ascii(text);
  // Empty text has already returned, so the lengths differ only when Ascii gave up on a character
  // above 0x7F.
  if (ascii.size() != text.size()) return std::nullopt;
  return platform::ParseDouble(ascii);
}

// Lowercase only: an uppercase digit gives -1. ParseHexColour folds case before calling, while
// ParseStyle does not, so "v8:1F" is rejected and "v8:1f" is read.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

const char16_t* ToolStyleKey(int32_t kind) {
  switch (kind) {
    case kToolShape: return u"Shape";
    case kToolLine: return u"Line";
    case kToolArrow: return u"Arrow";
    case kToolText: return u"Text";
    case kToolImage: return u"Image";
    default: return u"";
  }
}

KeyValueMap SplitKeyValueList(std::u16string_view text) {
  KeyValueMap entries;
  while (true) {
    const size_t end = text.find(u';');
    const std::u16string_view piece = text.substr(0, end);
    const size_t equals = piece.find(u'=');
    if (equals != std::u16string_view::npos && equals > 0) {
      // A repeated name keeps its last value: "width=2;width=5" leaves 5.
      entries[std::u16string(piece.substr(0, equals))] = std::u16string(piece.substr(equals + 1));
    }
    // This test comes after the piece is stored, so the last entry needs no ";" behind it.
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

std::u16string JoinKeyValueList(const KeyValueMap& entries) {
  std::u16string out;
  for (const auto& [name, value] : entries) {
    if (!out.empty()) out.push_back(u';');
    out += name;
    out.push_back(u'=');
    out += value;
  }
  return out;
}

bool ParseHexColour(std::u16string_view text, pathlib::Color& colour) {
  if (text.size() != 9 || text[0] != u'#') return false;
  uint32_t argb = 0;
  for (size_t i = 1; i < 9; ++i) {
    char16_t c = text[i];
    int d = HexDigit(c >= u'A' && c <= u'F' ? char16_t(c - u'A' + u'a') : c);
    if (d < 0) return false;
    // Eight digits of four bits fill the 32 bits exactly: "#80FF0000" becomes 0x80FF0000, which is
    // alpha 128, red 255, green 0 and blue 0.
    argb = argb << 4 | uint32_t(d);
  }
  colour = pathlib::MakeColor(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
  return true;
}

void NormalizeToolStyle(pathlib::PathStyle& style) {
  style.fill = pathlib::SolidPaint(style.fill.colors[0]);
  style.outline = pathlib::SolidPaint(style.outline.colors[0]);
  style.fillTransparency = pathlib::Transparency{};
  style.outlineTransparency = pathlib::Transparency{};
}

ToolStyleSet::ToolStyleSet() {
  shape_.filled = false;
  shape_.stroked = true;
  shape_.outline = pathlib::SolidPaint(kToolRed);
  shape_.width = 2.0;
  // Copied after the shape's outline and width are set, so lines start with the same red stroke
  // 2.0 wide. The two styles are separate from then on.
  line_ = shape_;
  // An arrow is painted by its fill, not by a stroke. Its outline still gets the red, so switching
  // the stroke on later has a colour to show.
  arrow_.filled = true;
  arrow_.fill = pathlib::SolidPaint(kToolRed);
  arrow_.stroked = false;
  arrow_.outline = pathlib::SolidPaint(kToolRed);
  text_.filled = true;
  text_.fill = pathlib::SolidPaint(pathlib::MakeColor(0, 0, 0, 255));
  text_.stroked = false;
  image_.filled = true;
  image_.fill = pathlib::SolidPaint(kWhite);
  image_.stroked = false;
  image_.outline = pathlib::SolidPaint(kToolRed);
}

// A number outside the five kinds gets the shape style, so the reference is valid for every input.
pathlib::PathStyle& ToolStyleSet::Style(int32_t kind) {
  switch (kind) {
    case kToolLine: return line_;
    case kToolArrow: return arrow_;
    case kToolText: return text_;
    case kToolImage: return image_;
    default: return shape_;
  }
}

const pathlib::PathStyle& ToolStyleSet::Style(int32_t kind) const {
  // The other overload only picks a member and writes nothing, so casting const away here changes
  // no data and keeps the choice in one place.
  return const_cast<ToolStyleSet*>(this)->Style(kind);
}

std::u16string ToolStyleSet::ToString(const pathlib::PathStyle& style) {
  const pathlib::Bytes blob = pathlib::EncodeStyleBlob(style);
  // SaveToDocument stores this empty text as it is, and LoadFromDocument skips empty values, so
  // such a style keeps its current value on loading.
  if (blob.empty()) return {};
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string out = u"v8:";
  out.reserve(3 + blob.size() * 2);
  for (uint8_t b : blob) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Both forms are read into a copy that replaces `style` only at the end, so an error halfway
// leaves no partly changed style.
bool ToolStyleSet::ParseStyle(std::u16string_view text, pathlib::PathStyle& style) {
  if (text.starts_with(u"v8:")) {
    // Three prefix characters plus two per byte make an odd length. "v8:1f" has five and holds one
    // byte; an even length means half a byte is left over.
    if (text.size() % 2 == 0 || text.size() > kMaxStyleText) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() - 3) / 2);
    for (size_t i = 3; i + 1 < text.size(); i += 2) {
      const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes.push_back(uint8_t(hi << 4 | lo));
    }
    pathlib::PathStyle decoded = style;
    if (!pathlib::DecodeStyleBlob(bytes.data(), bytes.size(), decoded)) return false;
    style = decoded;
    return true;
  }
  const KeyValueMap entries = SplitKeyValueList(text);
  if (entries.empty()) return false;
  pathlib::PathStyle copy = style;
  for (const auto& [name, value] : entries) {
    // Only the first colour is replaced; the paint's other colours and kind stay. Names not
    // handled here are ignored, but one bad colour or width rejects the whole text.
    if (name == u"fill" || name == u"stroke") {
      pathlib::Color c = 0;
      if (!ParseHexColour(value, c)) return false;
      (name == u"fill" ? copy.fill : copy.outline).colors[0] = c;
    } else if (name == u"filled") {
      copy.filled = value == u"1";
    } else if (name == u"stroked") {
      copy.stroked = value == u"1";
    } else if (name == u"width") {
      const auto width = ParseDecimal(value);
      if (!width) return false;
      // A width of 0.1 becomes 0.5 and one of 500 becomes 200.
      copy.width = std::clamp(*width, 0.5, 200.0);
    }
  }
  style = copy;
  return true;
}

void ToolStyleSet::LoadFromDocument(const KeyValueMap& map) {
  auto find = [&map](std::u16string_view key) -> const std::u16string* {
    auto it = map.find(std::u16string(key));
    return it == map.end() ? nullptr : &it->second;
  };
  for (int32_t kind = kToolShape; kind <= kToolImage; ++kind) {
    // The result of ParseStyle can be ignored because a failed parse leaves the style alone, so
    // one bad entry does not stop the others.
    if (const auto* value = find(ToolStyleKey(kind)); value && !value->empty()) ParseStyle(*value, Style(kind));
  }
  if (const auto* value = find(u"TextBold")) textBold = *value == u"1";
  if (const auto* value = find(u"TextItalic")) textItalic = *value == u"1";
  if (const auto* value = find(u"TextSizeFactor")) {
    // NaN must be refused here: both comparisons below are false for it, and it would pass through
    // as the factor. Otherwise 12 becomes 8, 0.1 becomes 0.2 and 1.5 stays.
    if (const auto factor = ParseDecimal(*value); factor && !std::isnan(*factor)) {
      textSizeFactor = *factor > 8.0 ? 8.0 : (*factor <= 0.2 ? 0.2 : *factor);
    }
  }
  if (const auto* value = find(u"TextFont"); value && !value->empty()) textFont = platform::Utf16ToUtf8(*value);
  // Unlike the fields above, the parameters are rebuilt from the map, so a file without a key
  // there loses its entry. The paint templates are not touched.
  autoShapeParameters.clear();
  for (const auto& [key, value] : map) {
    // The prefix "AutoShape:" is 10 characters long, so "AutoShape:star" is stored under "star".
    if (key.starts_with(u"AutoShape:")) autoShapeParameters[key.substr(10)] = SplitKeyValueList(value);
  }
}

void ToolStyleSet::SaveToDocument(KeyValueMap& map) const {
  for (int32_t kind = kToolShape; kind <= kToolImage; ++kind) {
    // Only the copy is made solid, so the style in memory keeps its gradients and transparencies
    // while the saved text does not.
    pathlib::PathStyle copy = Style(kind);
    NormalizeToolStyle(copy);
    map[ToolStyleKey(kind)] = ToString(copy);
  }
  map[u"TextBold"] = textBold ? u"1" : u"0";
  map[u"TextItalic"] = textItalic ? u"1" : u"0";
  map[u"TextSizeFactor"] = platform::Utf8ToUtf16(platform::FormatFixedDigits(textSizeFactor, 4));
  map[u"TextFont"] = platform::Utf8ToUtf16(textFont);
  for (const auto& [file, parameters] : autoShapeParameters) {
    // Keys are written but never removed, so an entry already in the map for a file not in this
    // set stays there.
    if (!file.empty()) map[u"AutoShape:" + file] = JoinKeyValueList(parameters);
  }
}

// The edit runs on a throwaway document with its own undo history, so its steps do not land in the
// history of a picture being edited. The edit's return value is not used.
pathlib::PathStyle EditToolStyleWithPaint(const pathlib::PathStyle& style, int32_t transparencyMode,
                                          int32_t channelMode, const PaintToolEdit& edit) {
  pathlib::Document scratch;
  pathlib::ShapeObject unit;
  unit.p0 = {0, 0};
  unit.p1 = {1, 1};
  const uint32_t id = scratch.AddShape(scratch.rootId, unit, style);
  // Selected before the manipulator collects its targets, since the edit is meant to act on this
  // shape.
  scratch.GetNode(id).selected = true;
  pathlib::UndoHistory history;
  history.document = &scratch;
  pathlib::PaintManipulator paint(scratch, history, transparencyMode, channelMode);
  const std::vector<pathlib::PaintTarget> targets = paint.CollectTargets();
  if (targets.empty()) return style;
  paint.handleSelection = {{targets.front(), 0}};
  edit(paint);
  paint.Finish(false);
  return scratch.StyleOf(id);
}

// Paints that are absent stay absent; only present ones are replaced by their average colour. The
// work is done on a normalized copy, so `shape` is unchanged.
pathlib::AutoShape AutoShapeTemplateOf(const pathlib::AutoShape& shape) {
  pathlib::AutoShape out = shape.NormalizedPaintOverrides();
  auto solid = [](pathlib::PaintOverride& o) {
    if (o.fill) o.fill = pathlib::SolidPaint(o.fill->AverageColor());
    if (o.stroke) o.stroke = pathlib::SolidPaint(o.stroke->AverageColor());
    o.fillTransparency.reset();
    o.strokeTransparency.reset();
  };
  solid(out.overrides);
  for (auto& [segment, o] : out.segmentOverrides) solid(o);
  return out;
}

}  // namespace pictureeditor
