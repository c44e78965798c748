// Writer and bounded reader of the "TLRTBIN1" rich-text format.
#include "drawing/RichTextBinary.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace textlib {
namespace {

// Turns a rich-text fragment into a flat little-endian byte stream and back. WriteTlrtbin feeds
// the fragment field by field to Writer, which gathers the bytes in one vector; ReadTlrtbin takes
// the same fields in the same order through Reader, whose cursor is shared by the Read helpers.
// The stream holds magic, version, both counts, font scale and kerning flag, then the elements,
// then the paragraph ranges. A false from a helper passes straight up and the half-built fragment
// is dropped. A field added on one side needs the same place on the other.
constexpr char kMagic[8] = {'T', 'L', 'R', 'T', 'B', 'I', 'N', '1'};
constexpr uint32_t kVersion = 4;
constexpr size_t kMaxSize = 67108864;
// The size of an element whose two strings are empty: kind and code point 8, style 75 (name length
// 4, eight doubles 64, three flags 3, colour 4), text length 4, five doubles 40. Too high a value
// here would reject valid input.
constexpr size_t kMinElementBytes = 127;
// A lower bound as well: two positions 8, five doubles 40, then mode, alignment and tab count 12
// give 60, before the marker flag.
constexpr size_t kMinRangeBytes = 60;
constexpr size_t kTabStopBytes = 20;
constexpr double kMaxMagnitude = 1e9;

// Numbers go out lowest byte first whatever the host's byte order, so the version 4 becomes 04 00
// 00 00.
class Writer {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void U8(uint8_t v) { out_.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F64(double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out_.push_back(uint8_t(bits >> (8 * i)));
  }
  // The length prefix counts bytes, not characters, and no terminator follows, so embedded zero
  // bytes survive.
  void String(const std::string& s) {
    U32(uint32_t(s.size()));
    Bytes(s.data(), s.size());
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// The font goes out as its family name because ids depend on the order of interning in one
// process. ReadStyle must take the fields in this order.
void WriteStyle(Writer& w, const TextStyle& s) {
  w.String(FontRegistry::Name(s.font));
  for (double v : {s.size, s.stretch, s.size_factor, s.rise_em, s.letter_spacing, s.rise, s.word_spacing, s.rotation})
    w.F64(v);
  w.U8(s.bold);
  w.U8(s.italic);
  w.U8(s.underline);
  w.U32(s.color);
}

// A bounded cursor: every read checks the bytes left first and fails the
// whole read (no exception, no partial value) when they are not there.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Cannot wrap, because each read checks its size before it moves pos_, which therefore stays at
  // or below size_.
  size_t Left() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  bool Skip(size_t n) {
    if (n > Left()) return false;
    pos_ += n;
    return true;
  }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
  }
  // A double must be finite with a magnitude of at most 1e9.
  bool F64(double& v) {
    if (Left() < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(data_[pos_ + i]) << (8 * i);
    pos_ += 8;
    // The value is stored before it is tested, so after a false result v may hold a NaN or an
    // oversized number and must not be used.
    v = std::bit_cast<double>(bits);
    return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude;
  }
  bool String(std::string& s) {
    uint32_t n;
    if (!U32(n) || n > Left()) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Surrogates and values beyond U+10FFFF are not characters: read as U+FFFD.
// Kept as they stand, one beyond U+1FFFFF would share the glyph cache's key
// of the character with the same low 21 bits and draw in its place.
uint32_t ScalarOrReplacement(uint32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
  return cp;
}

// The family travels by name and is interned here, so `font` is this
// process's id for it.
bool ReadStyle(Reader& r, TextStyle& s) {
  std::string family;
  if (!r.String(family)) return false;
  s.font = FontRegistry::Intern(family);
  for (double* v : {&s.size, &s.stretch, &s.size_factor, &s.rise_em, &s.letter_spacing, &s.rise, &s.word_spacing,
                    &s.rotation})
    if (!r.F64(*v)) return false;
  // The flags are read as bytes and compared with 0, so 2 also counts as true and no odd byte
  // pattern ever lands in a bool.
  uint8_t bold, italic, underline;
  if (!r.U8(bold) || !r.U8(italic) || !r.U8(underline) || !r.U32(s.color)) return false;
  s.bold = bold != 0;
  s.italic = italic != 0;
  s.underline = underline != 0;
  return true;
}

bool ReadElement(Reader& r, TextElement& e) {
  uint32_t kind, cp;
  // Kinds above 3 are refused before the cast, so the enum holds one of its four named values.
  if (!r.U32(kind) || kind > 3 || !r.U32(cp)) return false;
  e.kind = TextElementKind(kind);
  e.codepoint = ScalarOrReplacement(cp);
  if (!ReadStyle(r, e.style) || !r.String(e.text)) return false;
  return r.F64(e.object_width) && r.F64(e.object_ascent) && r.F64(e.object_descent) && r.F64(e.nudge_dx) &&
         r.F64(e.nudge_dy);
}

bool ReadRange(Reader& r, ParagraphRange& range, uint32_t elementCount) {
  uint32_t start, end;
  // Empty ranges and ranges ending at the element count pass: with 5 elements, 5..5 is accepted
  // and 3..6 is not.
  if (!r.U32(start) || !r.U32(end) || start > end || end > elementCount) return false;
  range.start = start;
  range.end = end;
  ParagraphStyle& s = range.style;
  for (double* v : {&s.left_indent, &s.right_indent, &s.first_line_indent, &s.line_spacing, &s.line_spacing_factor})
    if (!r.F64(*v)) return false;
  uint32_t mode, alignment, tabs;
  if (!r.U32(mode) || mode > 2 || !r.U32(alignment) || alignment > 3) return false;
  s.line_spacing_mode = int32_t(mode);
  s.alignment = int32_t(alignment);
  // Each tab stop takes 20 bytes: bound the count by that before reserving.
  if (!r.U32(tabs) || uint64_t(tabs) * kTabStopBytes > r.Left()) return false;
  s.tab_stops.resize(tabs);
  for (TabStop& t : s.tab_stops) {
    uint32_t tabAlignment;
    if (!r.F64(t.position) || !r.U32(tabAlignment) || tabAlignment > 3 || !r.I32(t.decimal_char) ||
        !r.I32(t.leader_char))
      return false;
    t.alignment = int32_t(tabAlignment);
  }
  uint8_t hasMarker;
  if (!r.U8(hasMarker)) return false;
  if (hasMarker == 0) return true;
  ListMarker marker;
  uint32_t units;
  // Each marker character takes 4 bytes, so with 60 bytes left a count above 15 fails before the
  // string is sized. The product is taken in 64 bits so that a large count cannot wrap.
  if (!r.U32(units) || uint64_t(units) * 4 > r.Left()) return false;
  marker.text.resize(units);
  for (char32_t& c : marker.text) {
    uint32_t cp;
    if (!r.U32(cp)) return false;
    c = char32_t(ScalarOrReplacement(cp));
  }
  if (!r.F64(marker.width) || !r.F64(marker.text_indent) || !ReadStyle(r, marker.style)) return false;
  // The marker is attached only once it has been read in full.
  s.list_marker = std::move(marker);
  return true;
}

}  // namespace

// An empty fragment gives 29 bytes: magic 8, version and counts 12, font scale 8, kerning 1.
// Positions and counts are narrowed to 32 bits; a stream within the reader's size limit holds
// fewer than 530,000 elements, well inside that range.
std::vector<uint8_t> WriteTlrtbin(const RichTextFragment& fragment) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(kVersion);
  w.U32(uint32_t(fragment.elements.size()));
  w.U32(uint32_t(fragment.paragraph_ranges.size()));
  w.F64(fragment.font_scale);
  w.U8(fragment.kerning ? 1 : 0);
  for (const TextElement& e : fragment.elements) {
    w.U32(uint32_t(e.kind));
    w.U32(e.codepoint);
    WriteStyle(w, e.style);
    w.String(e.text);
    for (double v : {e.object_width, e.object_ascent, e.object_descent, e.nudge_dx, e.nudge_dy}) w.F64(v);
  }
  for (const ParagraphRange& range : fragment.paragraph_ranges) {
    const ParagraphStyle& s = range.style;
    w.U32(uint32_t(range.start));
    w.U32(uint32_t(range.end));
    for (double v : {s.left_indent, s.right_indent, s.first_line_indent, s.line_spacing, s.line_spacing_factor})
      w.F64(v);
    w.I32(s.line_spacing_mode);
    w.I32(s.alignment);
    w.U32(uint32_t(s.tab_stops.size()));
    for (const TabStop& t : s.tab_stops) {
      w.F64(t.position);
      w.I32(t.alignment);
      w.I32(t.decimal_char);
      w.I32(t.leader_char);
    }
    w.U8(s.list_marker ? 1 : 0);
    if (s.list_marker) {
      const ListMarker& m = *s.list_marker;
      w.U32(uint32_t(m.text.size()));
      for (char32_t c : m.text) w.U32(uint32_t(c));
      w.F64(m.width);
      w.F64(m.text_indent);
      WriteStyle(w, m.style);
    }
  }
  return w.Take();
}

std::optional<RichTextFragment> ReadTlrtbin(const uint8_t* data, size_t size) {
  // Magic, version and both counts fill exactly 20 bytes. This minimum is why the results of Skip
  // and the three U32 calls below can be ignored, and why the subtractions from size in the count
  // check cannot wrap.
  if (data == nullptr || size < 20 || size > kMaxSize) return std::nullopt;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return std::nullopt;
  Reader r(data, size);
  r.Skip(sizeof kMagic);
  uint32_t version, n, m;
  r.U32(version);
  // Only this exact version is read; there is no path for older or newer layouts.
  if (version != kVersion) return std::nullopt;
  r.U32(n);
  r.U32(m);
  // Cheap bounds on both counts before anything is allocated.
  if (kMinElementBytes * n > size - 16 || kMinRangeBytes * m + kMinElementBytes * n > size - 20) return std::nullopt;

  RichTextFragment out;
  uint8_t kerning;
  if (!r.F64(out.font_scale) || !r.U8(kerning)) return std::nullopt;
  out.kerning = kerning != 0;

  out.elements.reserve(n);  // bounded by the size check above
  for (uint32_t i = 0; i < n; ++i) {
    if (!ReadElement(r, out.elements.emplace_back())) return std::nullopt;
  }
  for (uint32_t i = 0; i < m; ++i) {
    if (!ReadRange(r, out.paragraph_ranges.emplace_back(), n)) return std::nullopt;
  }
  // Bytes left over mean that the counts and the content disagree, so the input is refused even
  // though every field was read.
  if (r.Left() != 0) return std::nullopt;
  return out;
}

// The length_error handler covers a container asked for more than its maximum size. Any other
// exception leaving this noexcept function ends the process, so a new kind thrown on the read path
// needs its own handler.
std::optional<RichTextFragment> ReadTlrtbinNoThrow(const uint8_t* data, size_t size) noexcept {
  try {
    return ReadTlrtbin(data, size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace textlib
