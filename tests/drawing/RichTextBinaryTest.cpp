/*
 * Checks the binary form of a rich-text fragment from both sides: the bytes the writer lays down,
 * and what the reader accepts or refuses. A typical test encodes a small fragment, overwrites
 * bytes at known offsets with the Put helpers and hands the result to the no-throw reader, which
 * answers with a fragment or with nothing. The offsets hold for one particular fragment, so that
 * fragment and the constants have to change together. Later tests use seeded random fragments to
 * check exact round trips and refusal at each shorter length.
 */
#include "drawing/RichTextBinary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "drawing/GlyphOutlines.h"

using namespace textlib;

namespace {

// Overwrites four bytes in place, lowest byte first as the format has it: 1000 becomes E8 03 00
// 00. The vector does not grow here; at() throws on an offset past the end, so a stale constant
// shows up at once.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

// Stores the raw bit pattern, so a NaN or an infinity can be planted without asking the writer to
// encode one.
void PutF64(std::vector<uint8_t>& b, size_t at, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) b.at(at + i) = uint8_t(bits >> (8 * i));
}

std::optional<RichTextFragment> Read(const std::vector<uint8_t>& b) { return ReadTlrtbinNoThrow(b.data(), b.size()); }

// One character in the family "Gelasio" and one paragraph range [0, 1)
// without tab stops or marker. Offsets into its encoding:
constexpr size_t kElement = 29;                    // kind, then codepoint at 33
// The style opens with a four-byte name length and the name itself, and 7 is the length of
// "Gelasio". Another family in OneCharacter would move this offset and those after it.
constexpr size_t kStyleSize = kElement + 8 + 4 + 7;  // first double of the style
// The style takes 82 bytes: 4 + 7 for the name, 64 for eight doubles, 3 for the flags and 4 for
// the colour.
constexpr size_t kPayloadLength = kElement + 8 + 82;
constexpr size_t kRange = kElement + 134;          // start, end at +4
constexpr size_t kLeftIndent = kRange + 8;
constexpr size_t kMode = kRange + 48;
constexpr size_t kAlignment = kRange + 52;
constexpr size_t kTabCount = kRange + 56;

RichTextFragment OneCharacter() {
  RichTextFragment f;
  TextElement e;
  e.codepoint = 'Q';
  e.style.font = FontRegistry::Intern("Gelasio");
  f.elements.push_back(e);
  f.paragraph_ranges.push_back({0, 1, ParagraphStyle()});
  return f;
}

TEST(Tlrtbin, EmptyFragmentIs29BytesAndReadsBack) {
  RichTextFragment f;
  f.font_scale = 1.5;
  f.kerning = true;
  const std::vector<uint8_t> b = WriteTlrtbin(f);
  // 8 bytes of magic, 4 of version, 4 + 4 for the two counts, 8 of font scale and 1 of kerning
  // make 29.
  ASSERT_EQ(b.size(), 29u);
  EXPECT_EQ(std::memcmp(b.data(), "TLRTBIN1", 8), 0);
  EXPECT_EQ(b[8], 4);
  const auto back = Read(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);
}

TEST(Tlrtbin, LayoutOfTheFixedFields) {
  const std::vector<uint8_t> b = WriteTlrtbin(OneCharacter());
  // The tab count starts at 219 and takes four bytes, and one more byte remains when there is no
  // marker: 224 in all.
  ASSERT_EQ(b.size(), kTabCount + 4 + 1);
  EXPECT_EQ(b[kElement + 4], 'Q');
  EXPECT_EQ(std::memcmp(b.data() + kElement + 12, "Gelasio", 7), 0);  // names travel, not ids
  EXPECT_EQ(b[kRange + 4], 1);
  ASSERT_TRUE(Read(b));
}

TEST(Tlrtbin, NonZeroKerningByteReadsAsOn) {
  std::vector<uint8_t> b = WriteTlrtbin(RichTextFragment());
  // Byte 28 ends the header, right after the eight bytes of font scale that start at 20.
  b[28] = 7;
  ASSERT_TRUE(Read(b));
  EXPECT_TRUE(Read(b)->kerning);
}

// Each case spoils one aspect of a valid encoding, so a wrongly accepted input points at one
// check. The family length 0xFFFFFFF0 added to the name's offset of 41 would wrap to 25 in 32
// bits, and a reader that compared such a sum with the size would let it through.
TEST(Tlrtbin, RefusesDamagedInput) {
  const std::vector<uint8_t> good = WriteTlrtbin(OneCharacter());
  struct Case {
    const char* name;
    // Edits the copy in place and may change its length, as the trailing and missing byte cases
    // do.
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"version 3", [](auto& b) { PutU32(b, 8, 3); }},
      {"version 5", [](auto& b) { PutU32(b, 8, 5); }},
      {"magic", [](auto& b) { b[7] = '2'; }},
      {"kind 4", [](auto& b) { PutU32(b, kElement, 4); }},
      {"alignment 4", [](auto& b) { PutU32(b, kAlignment, 4); }},
      {"line spacing mode 3", [](auto& b) { PutU32(b, kMode, 3); }},
      {"line spacing mode -1", [](auto& b) { PutU32(b, kMode, 0xFFFFFFFF); }},
      {"NaN", [](auto& b) { PutF64(b, kLeftIndent, std::nan("")); }},
      {"infinite font scale", [](auto& b) { PutF64(b, 20, INFINITY); }},
      {"2e9", [](auto& b) { PutF64(b, kStyleSize, 2e9); }},
      {"end below start", [](auto& b) { PutU32(b, kRange, 1), PutU32(b, kRange + 4, 0); }},
      {"end beyond the elements", [](auto& b) { PutU32(b, kRange + 4, 2); }},
      {"trailing byte", [](auto& b) { b.push_back(0); }},
      {"missing byte", [](auto& b) { b.pop_back(); }},
      {"payload longer than the input", [](auto& b) { PutU32(b, kPayloadLength, 1000); }},
      {"family name longer than the input", [](auto& b) { PutU32(b, kElement + 8, 0xFFFFFFF0); }},
      {"tab count beyond the bytes left", [](auto& b) { PutU32(b, kTabCount, 1); }},
      {"huge tab count", [](auto& b) { PutU32(b, kTabCount, 0x7FFFFFFF); }},
      {"element count past the size bound", [](auto& b) { PutU32(b, 12, 2); }},
      {"range count past the size bound", [](auto& b) { PutU32(b, 16, 3); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, because damage from one must not carry into the next.
    std::vector<uint8_t> b = good;
    c.damage(b);
    EXPECT_FALSE(Read(b)) << c.name;
  }
}

TEST(Tlrtbin, RefusesShortOversizedAndMissingInput) {
  // 20 bytes of header claiming one element: fails at the size bound.
  std::vector<uint8_t> header(20, 0);
  std::memcpy(header.data(), "TLRTBIN1", 8);
  PutU32(header, 8, 4);
  PutU32(header, 12, 1);
  EXPECT_FALSE(Read(header));
  PutU32(header, 12, 0);
  EXPECT_FALSE(Read(header));  // no font scale
  EXPECT_FALSE(ReadTlrtbinNoThrow(nullptr, 100));
  // One byte short of the 20 that hold the magic, the version and both counts.
  EXPECT_FALSE(ReadTlrtbinNoThrow(header.data(), 19));
  const std::vector<uint8_t> good = WriteTlrtbin(RichTextFragment());
  // The length is 64 MiB plus one, but the buffer holds just 29 bytes, so the size check has to
  // come before any parsing.
  EXPECT_FALSE(ReadTlrtbinNoThrow(good.data(), 67108865));  // refused before any byte is read
}

TEST(Tlrtbin, TabCountIsBoundedByTheTwentyBytesOfAStop) {
  // A count that four bytes a stop would allow, but twenty do not.
  RichTextFragment f = OneCharacter();
  f.paragraph_ranges[0].style.tab_stops.resize(3);
  std::vector<uint8_t> b = WriteTlrtbin(f);
  ASSERT_TRUE(Read(b));
  // Three stops of 20 bytes and the byte after them leave 61, and 61 / 4 gives a count of 15. That
  // passes a bound of four bytes a stop (60 <= 61) but would need 300 bytes.
  const uint32_t left = uint32_t(b.size() - (kTabCount + 4));
  PutU32(b, kTabCount, left / 4);
  EXPECT_FALSE(Read(b));
}

TEST(Tlrtbin, TabStopAndMarkerRoundTrip) {
  RichTextFragment f = OneCharacter();
  ParagraphStyle& s = f.paragraph_ranges[0].style;
  // The third field is the decimal character and the fourth the leader. Two different values make
  // a swap of the fields visible.
  s.tab_stops.push_back({72, 3, U',', U'.'});
  ListMarker m;
  m.text = U"1.";
  m.width = 30;
  m.style.font = FontRegistry::Intern("Marker Face");
  m.style.bold = true;
  s.list_marker = m;
  const auto back = Read(WriteTlrtbin(f));
  ASSERT_TRUE(back);
  // Font ids can match here because writer and reader share one registry: interning the stored
  // name again yields the same id.
  EXPECT_EQ(*back, f);
  EXPECT_EQ(back->paragraph_ranges[0].style.tab_stops[0].leader_char, U'.');
  EXPECT_EQ(back->paragraph_ranges[0].style.tab_stops[0].decimal_char, U',');
  EXPECT_EQ(FontRegistry::Name(back->paragraph_ranges[0].style.list_marker->style.font), "Marker Face");
}

TEST(Tlrtbin, NonCharactersReadAsReplacement) {
  // Both ends of the surrogate range, the first value above U+10FFFF and the largest 32-bit value.
  // None of them fails the read; the element stays and only its code point is replaced.
  for (uint32_t bad : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> b = WriteTlrtbin(OneCharacter());
    PutU32(b, kElement + 4, bad);
    const auto back = Read(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->elements[0].codepoint, 0xFFFDu) << bad;
  }
  std::vector<uint8_t> b = WriteTlrtbin(OneCharacter());
  // The highest code point must pass through untouched, which pins the upper bound from below.
  PutU32(b, kElement + 4, 0x10FFFF);
  EXPECT_EQ(Read(b)->elements[0].codepoint, 0x10FFFFu);
}

// Glyph outlines that name the code point they were asked for.
class CodepointOutlines : public GlyphPathProvider {
 public:
  // The advance carries the code point, so a cached path tells which request produced it. A float
  // holds whole numbers up to 2^24 exactly, enough for 0x200051.
  std::optional<GlyphPath> Outline(const GlyphKey& key) override {
    GlyphPath path;
    path.advance = float(key.codepoint);
    return path;
  }
};

TEST(Tlrtbin, ADamagedCharacterCannotTakeAnotherCharactersGlyph) {
  // U+200051 is no character; as it stands its glyph key (21 bits of code
  // point) would be that of "Q", and whichever is drawn first would give
  // the other its outline.
  RichTextFragment f = OneCharacter();
  f.elements.insert(f.elements.begin(), f.elements[0]);
  f.paragraph_ranges[0].end = 2;
  std::vector<uint8_t> b = WriteTlrtbin(f);
  PutU32(b, kElement + 4, 0x200051);
  const auto back = Read(b);
  ASSERT_TRUE(back);
  CodepointOutlines provider;
  GlyphPathCache cache(16);
  // The damaged character is looked up first. 0x200051 cut to 21 bits is 0x51, so with its value
  // kept, the later lookup of "Q" would return the wrong advance.
  for (const TextElement& e : back->elements) cache.Get({e.codepoint, e.style.font, false, false}, provider);
  const TextElement& q = back->elements[1];
  EXPECT_EQ(cache.Get({q.codepoint, q.style.font, false, false}, provider)->advance, float('Q'));
}

// Random fragments of every element kind, style and paragraph feature.
RichTextFragment RandomFragment(std::mt19937& rng) {
  auto num = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // Draws from 0 to n - 1. n must be at least 1, since n - 1 would wrap to 0xFFFFFFFF for 0.
  auto pick = [&](uint32_t n) { return uint32_t(std::uniform_int_distribution<uint32_t>(0, n - 1)(rng)); };
  static const char* kFamilies[] = {"", "Gelasio", "Liberation Serif", "DejaVu Sans", "\xC3\x89lan"};
  auto style = [&] {
    TextStyle s;
    s.font = FontRegistry::Intern(kFamilies[pick(5)]);
    s.size = num(1, 200);
    s.stretch = num(0, 3);
    s.size_factor = num(0.1, 2);
    s.rise_em = num(-1, 1);
    s.letter_spacing = num(-5, 5);
    // Stays within 1e9 either way, because the reader refuses values that are too large, 2e9 for
    // one.
    s.rise = num(-1e9, 1e9);
    s.word_spacing = num(0, 10);
    s.rotation = num(-360, 360);
    s.bold = pick(2);
    s.italic = pick(2);
    s.underline = pick(2);
    s.color = uint32_t(rng());
    return s;
  };
  RichTextFragment f;
  f.font_scale = num(0.1, 10);
  f.kerning = pick(2);
  const uint32_t n = pick(12);
  for (uint32_t i = 0; i < n; ++i) {
    TextElement e;
    e.kind = TextElementKind(pick(4));
    // Surrogates are drawn again: the reader would turn them into U+FFFD and the round trip would
    // not be exact.
    do e.codepoint = pick(0x110000);
    while (e.codepoint >= 0xD800 && e.codepoint <= 0xDFFF);
    e.style = style();
    if (e.kind == TextElementKind::InlineObject) e.text = std::string(pick(20), char('a' + pick(26)));
    e.object_width = num(0, 100);
    e.nudge_dy = num(-50, 50);
    f.elements.push_back(e);
  }
  const uint32_t m = pick(4);
  for (uint32_t i = 0; i < m; ++i) {
    ParagraphRange r;
    r.start = pick(n + 1);
    // The end falls in [start, n]. With n = 5 and start = 5 this is pick(1), which is 0, so the
    // range is empty; the + 1 keeps pick from being called with 0.
    r.end = r.start + pick(uint32_t(n + 1 - r.start));
    r.style.left_indent = num(0, 100);
    r.style.line_spacing_mode = int32_t(pick(3));
    r.style.alignment = int32_t(pick(4));
    for (uint32_t t = pick(4); t > 0; --t)
      r.style.tab_stops.push_back({num(0, 500), int32_t(pick(4)), int32_t(rng()), int32_t(rng())});
    if (pick(2)) {
      ListMarker mk;
      mk.text = std::u32string(pick(4), char32_t(0x2460 + pick(20)));
      mk.width = num(0, 50);
      mk.style = style();
      r.style.list_marker = mk;
    }
    f.paragraph_ranges.push_back(r);
  }
  return f;
}

TEST(Tlrtbin, RandomFragmentsRoundTripExactly) {
  // With a given standard library the fixed seed repeats the same fragments, so the printed index
  // is enough to find a failing one.
  std::mt19937 rng(20261213);
  for (int i = 0; i < 300; ++i) {
    const RichTextFragment f = RandomFragment(rng);
    const std::vector<uint8_t> bytes = WriteTlrtbin(f);
    const auto back = Read(bytes);
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(*back, f) << i;
    // Comparing the bytes is stricter than comparing doubles, where 0.0 equals -0.0.
    EXPECT_EQ(WriteTlrtbin(*back), bytes) << i;
  }
}

TEST(Tlrtbin, EveryTruncationFails) {
  std::mt19937 rng(7);
  RichTextFragment f = RandomFragment(rng);
  while (f.elements.empty() || f.paragraph_ranges.empty()) f = RandomFragment(rng);
  const std::vector<uint8_t> bytes = WriteTlrtbin(f);
  // Stops one short of the full size. The redraw above ensures at least one element and one range,
  // so cuts fall inside both.
  for (size_t len = 0; len < bytes.size(); ++len) EXPECT_FALSE(ReadTlrtbinNoThrow(bytes.data(), len)) << len;
}

}  // namespace
