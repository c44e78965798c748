// Font faces over HarfBuzz, with the glyph-index, advance and profile caches
// that every layout pass leans on.
#include "typeset/HarfBuzzFace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "typeset/CombiningMarks.h"

namespace typeset {
namespace {

// Wraps a HarfBuzz face and font as a FontFace that answers shaping, lookup, measuring and font
// program queries in design units. MakeHarfBuzzFace turns away faces without glyphs, and the
// constructor reads the metrics once; after that only caches change. The const methods fill those
// caches on demand: atomics where computing a value twice does no harm, a mutex around the two
// hash maps, and call_once for the advance array and the rebuilt font program. The EmptyFace
// methods at the end answer without HarfBuzz.
constexpr size_t kMaxGlyphCacheEntries = 65536;
// A full cache evicts nothing: later results are still computed and returned, just not stored.
constexpr size_t kMaxProfileCacheEntries = 4096;
constexpr size_t kMaxShapedUnits = 1048576;
constexpr int kCurveSteps = 32;

// Starts above 0, the id of EmptyFace, so the two cannot meet in a cache key.
std::atomic<uint64_t> nextFaceId{1000};

// 64-bit FNV-1a over the key's four bytes, low byte first.
struct Fnv1aHash {
  size_t operator()(uint32_t key) const {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((key >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    return size_t(hash);
  }
};

constexpr uint32_t kMetadataTags[] = {
    MakeTableTag('O', 'S', '/', '2'), MakeTableTag('h', 'e', 'a', 'd'), MakeTableTag('m', 'a', 'x', 'p'),
    MakeTableTag('n', 'a', 'm', 'e'), MakeTableTag('p', 'o', 's', 't')};
constexpr uint32_t kProgramTags[] = {
    MakeTableTag('O', 'S', '/', '2'), MakeTableTag('c', 'm', 'a', 'p'), MakeTableTag('c', 'v', 't', ' '),
    MakeTableTag('f', 'p', 'g', 'm'), MakeTableTag('g', 'a', 's', 'p'), MakeTableTag('g', 'l', 'y', 'f'),
    MakeTableTag('h', 'e', 'a', 'd'), MakeTableTag('h', 'h', 'e', 'a'), MakeTableTag('h', 'm', 't', 'x'),
    MakeTableTag('l', 'o', 'c', 'a'), MakeTableTag('m', 'a', 'x', 'p'), MakeTableTag('n', 'a', 'm', 'e'),
    MakeTableTag('p', 'o', 's', 't'), MakeTableTag('p', 'r', 'e', 'p'), MakeTableTag('C', 'F', 'F', ' ')};
constexpr uint32_t kCff = MakeTableTag('C', 'F', 'F', ' ');

// Big-endian reads that answer 0 past the end of the table.
uint16_t U16At(const FontTable* t, size_t at) {
  if (!t || at + 2 > t->bytes.size()) return 0;
  return uint16_t((t->bytes[at] << 8) | t->bytes[at + 1]);
}
int16_t S16At(const FontTable* t, size_t at) { return int16_t(U16At(t, at)); }
// The high half is shifted as unsigned, so a set top bit does not overflow; the outer cast then
// restores the sign.
int32_t S32At(const FontTable* t, size_t at) { return int32_t((uint32_t(U16At(t, at)) << 16) | U16At(t, at + 2)); }
size_t SizeOf(const FontTable* t) { return t ? t->bytes.size() : 0; }

FontTable ReadTable(hb_face_t* face, uint32_t tag) {
  FontTable table{tag, {}};
  // This call hands over a reference, which must be destroyed after the bytes are copied. An
  // absent table comes back as an empty blob, so empty `bytes` means the face has no such table.
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (data) table.bytes.assign(data, data + length);
  hb_blob_destroy(blob);
  return table;
}

// Line segments of a glyph outline, curves flattened, y up.
struct OutlineSegments {
  struct Segment {
    double x0, y0, x1, y1;
  };
  std::vector<Segment> segments;
  double startX = 0, startY = 0, x = 0, y = 0;

  // Moving the pen adds no segment, so an outline made of moves alone still counts as empty.
  void MoveTo(double px, double py) { startX = x = px, startY = y = py; }
  void LineTo(double px, double py) {
    segments.push_back({x, y, px, py});
    x = px, y = py;
  }
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double px, double py) {
    // The start point is saved because each LineTo below moves the pen.
    const double x0 = x, y0 = y;
    for (int j = 1; j <= kCurveSteps; ++j) {
      // At j = 32, t is 1 and u is 0, so a, b and c vanish and the last chord ends exactly on the
      // curve's end point.
      const double t = double(j) / kCurveSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      LineTo(a * x0 + b * c1x + c * c2x + d * px, a * y0 + b * c1y + c * c2y + d * py);
    }
  }
  void Close() { LineTo(startX, startY), x = startX, y = startY; }
};

// Draw callbacks; quadratic curves are left to HarfBuzz, which raises them to
// cubics before they arrive here.
hb_draw_funcs_t* OutlineDrawFuncs() {
  // Built once under the language's guard for local statics, then shared by all threads for the
  // life of the process; making it immutable is what allows the sharing.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlineSegments*>(data)->MoveTo(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlineSegments*>(data)->LineTo(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) { static_cast<OutlineSegments*>(data)->CubicTo(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { static_cast<OutlineSegments*>(data)->Close(); },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// Cuts the outline's height into equal bands and keeps the largest x that a segment reaches in
// each. A segment is straight, so its largest x within a band lies at one end of the clipped part.
// With 4 bands over heights 0 to 700, a segment from (100, 0) to (300, 700) crosses band 1 between
// 175 and 350, where x is 150 and 200, so that band's edge is at least 200. `bands` must be
// positive.
GlyphProfile ProfileOf(const OutlineSegments& outline, int32_t bands) {
  GlyphProfile profile;
  if (outline.segments.empty()) return profile;
  double bottom = outline.segments[0].y0, top = bottom;
  for (const auto& s : outline.segments) {
    bottom = std::min({bottom, s.y0, s.y1});
    top = std::max({top, s.y0, s.y1});
  }
  // A flat outline would give bands of height 0 and a division by zero in bandOf.
  if (!(bottom < top)) return profile;
  const double height = (top - bottom) / bands;
  std::vector<double> edges(size_t(bands), GlyphProfile::kNoInk);
  auto bandOf = [&](double y) {
    // A point on the top edge computes to `bands` itself, as 700 / 175 = 4 does with 4 bands, so
    // it is clamped into the last band.
    return int32_t(std::clamp(std::floor((y - bottom) / height), 0.0, double(bands - 1)));
  };
  for (const auto& s : outline.segments) {
    const bool upward = s.y0 <= s.y1;
    const double yLo = upward ? s.y0 : s.y1, yHi = upward ? s.y1 : s.y0;
    const double xLo = upward ? s.x0 : s.x1, xHi = upward ? s.x1 : s.x0;
    for (int32_t i = bandOf(yLo), last = bandOf(yHi); i <= last; ++i) {
      // This value stands for a horizontal segment, which lies in one band and would divide by
      // zero in xAt.
      double x = std::max(xLo, xHi);
      if (yHi != yLo) {
        const double a = std::max(bottom + i * height, yLo);
        const double b = std::min(bottom + (i + 1) * height, yHi);
        const auto xAt = [&](double y) { return xLo + (xHi - xLo) * (y - yLo) / (yHi - yLo); };
        x = std::max(xAt(a), xAt(b));
      }
      edges[size_t(i)] = std::max(edges[size_t(i)], x);
    }
  }
  profile.bottom = bottom;
  profile.bandHeight = height;
  profile.rightEdges = std::move(edges);
  return profile;
}

class HarfBuzzFace final : public FontFace {
 public:
  // Takes a reference of its own on `face`, so the caller keeps the one it holds and still has to
  // release it.
  HarfBuzzFace(hb_face_t* face, bool fromFile)
      : face_(hb_face_reference(face)), font_(hb_font_create(face)), metrics_(ReadFaceMetrics(face)),
        id_(nextFaceId.fetch_add(1)) {
    // Design units throughout: one unit of scale per font unit.
    const int upem = int(hb_face_get_upem(face));
    hb_font_set_scale(font_, upem, upem);
    // An immutable font may be used by several threads at once, which the const methods rely on.
    hb_font_make_immutable(font_);
    loadedFromFile = fromFile;
    // The marker is -1 because 0 is a real answer, "no glyph", and has to be cached as well.
    for (auto& glyph : directGlyphs_) glyph.store(-1, std::memory_order_relaxed);
  }
  ~HarfBuzzFace() override {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
  }
  HarfBuzzFace(const HarfBuzzFace&) = delete;
  HarfBuzzFace& operator=(const HarfBuzzFace&) = delete;

  const FaceMetrics& Metrics() const override { return metrics_; }
  uint64_t Id() const override { return id_; }

  void Shape(const char16_t* text, size_t length, std::vector<ShapedGlyph>& out) const override {
    out.clear();
    if (!text || length == 0) return;
    // HarfBuzz takes at most kMaxShapedUnits per call; a longer run is shaped
    // in pieces, each cut where no character or mark is split, so every unit
    // of the text reaches the output.
    for (size_t start = 0; start < length;) {
      // PieceEnd returns a position beyond `start`, which is what makes this loop finish.
      const size_t end = PieceEnd(text, start, length);
      ShapePiece(text + start, end - start, int32_t(start), out);
      start = end;
    }
  }

  uint16_t GlyphIndex(uint32_t codePoint) const override {
    // The common letters and punctuation are looked up without the lock,
    // which the threads composing paragraphs would otherwise take turns at.
    if (std::atomic<int32_t>* direct = DirectGlyph(codePoint)) {
      // Relaxed order is enough, as each entry stands alone and no other data is published through
      // it. Two threads that both find -1 look up the same glyph and store the same number.
      int32_t glyph = direct->load(std::memory_order_relaxed);
      if (glyph < 0) {
        hb_codepoint_t found = 0;
        // Glyph ids are 16 bits wide in this interface, so a larger one is reported as missing
        // instead of being cut to the id of another glyph.
        if (!hb_font_get_nominal_glyph(font_, codePoint, &found) || found > 0xFFFF) found = 0;
        glyph = int32_t(found);
        direct->store(glyph, std::memory_order_relaxed);
      }
      return uint16_t(glyph);
    }
    // The lock covers both the search and the insertion. It is not recursive, so a caller must not
    // already hold mutex_.
    std::lock_guard lock(mutex_);
    if (auto it = glyphs_.find(codePoint); it != glyphs_.end()) return it->second;
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_, codePoint, &glyph) || glyph > 0xFFFF) glyph = 0;
    if (glyphs_.size() < kMaxGlyphCacheEntries) glyphs_.emplace(codePoint, uint16_t(glyph));
    return uint16_t(glyph);
  }

  int32_t Advance(uint16_t glyph) const override {
    // Also keeps the index inside advances_, which has glyphCount entries.
    if (glyph >= metrics_.glyphCount) return 0;  // no such glyph to measure
    // Filled as glyphs are measured, without a lock: a race measures a
    // glyph twice, to the same value.
    std::call_once(advancesOnce_, [this] {
      advances_ = std::make_unique<std::atomic<int32_t>[]>(size_t(metrics_.glyphCount));
      for (size_t i = 0; i < size_t(metrics_.glyphCount); ++i) advances_[i].store(-1, std::memory_order_relaxed);
    });
    std::atomic<int32_t>& slot = advances_[glyph];
    int32_t advance = slot.load(std::memory_order_relaxed);
    // A negative advance would look unmeasured and be read again on each call, with the same
    // result.
    if (advance < 0) {
      advance = hb_font_get_glyph_h_advance(font_, glyph);
      slot.store(advance, std::memory_order_relaxed);
    }
    return advance;
  }

  GlyphBox GlyphBounds(uint16_t glyph) const override {
    hb_glyph_extents_t e{};
    GlyphBox box;
    // On failure the box keeps its defaults: zeros, marked empty.
    if (!hb_font_get_glyph_extents(font_, glyph, &e)) return box;
    box.xMin = e.x_bearing;
    box.xMax = double(e.x_bearing) + e.width;
    box.yMax = e.y_bearing;
    // HarfBuzz measures the height downward from the top edge, so it is negative with y up: a
    // y_bearing of 700 and a height of -710 give a yMin of -10.
    box.yMin = double(e.y_bearing) + e.height;
    box.empty = !(box.xMax > box.xMin && box.yMax > box.yMin);
    return box;
  }

  GlyphProfile RightProfile(uint16_t glyph, int32_t bands) const override {
    // Band counts beyond 16 bits would share a key with smaller ones.
    const bool cacheable = bands > 0 && bands <= 0xFFFF;
    // The glyph fills the high half and the band count the low half: glyph 36 with 8 bands gives
    // 36 * 65536 + 8 = 2359304.
    const uint32_t key = (uint32_t(glyph) << 16) | uint32_t(bands & 0xFFFF);
    if (cacheable) {
      std::lock_guard lock(mutex_);
      if (auto it = profiles_.find(key); it != profiles_.end()) return it->second;
    }
    if (bands <= 0) return {};
    // The outline is drawn and measured without the lock, so other threads are not held up. Two
    // threads may build the same profile; emplace keeps the first, and both are equal.
    OutlineSegments outline;
    // An id beyond the face's glyphs leaves the outline empty, which ProfileOf turns into a
    // profile without bands.
    if (glyph < metrics_.glyphCount) hb_font_get_glyph_shape(font_, glyph, OutlineDrawFuncs(), &outline);
    GlyphProfile profile = ProfileOf(outline, bands);
    if (cacheable) {
      std::lock_guard lock(mutex_);
      if (profiles_.size() < kMaxProfileCacheEntries) profiles_.emplace(key, profile);
    }
    return profile;
  }

  const FontBytes* FontFileBytes() const override {
    std::call_once(programOnce_, [this] {
      // The program is put together from the tables in kProgramTags, not copied from the file, so
      // layout tables such as GSUB are left out.
      std::vector<FontTable> tables = ReadFontTables(face_, false);
      if (tables.empty()) return;
      // Must come before the next line, which moves the tables away.
      const bool cff = FindFontTable(tables, kCff) != nullptr;
      program_ = WriteSfnt(std::move(tables), cff);
      hasProgram_ = true;
    });
    // call_once makes the finished program visible to each thread that returns from it, so no lock
    // is needed here. A face without readable tables is not tried again and keeps answering
    // nullptr.
    return hasProgram_ ? &program_ : nullptr;
  }

 private:
  // End of the piece that starts at `start`: at most kMaxShapedUnits on,
  // moved back before a trailing half of a surrogate pair and before
  // combining marks so they stay with their base character.
  static size_t PieceEnd(const char16_t* text, size_t start, size_t length) {
    // Past this line more text follows the longest piece, so text[end] below can be read.
    if (length - start <= kMaxShapedUnits) return length;
    size_t end = start + kMaxShapedUnits;
    // The search backs up at most 1024 units, so a long run of marks can neither shrink the piece
    // to nothing nor cost much time.
    const size_t limit = end - std::min<size_t>(kMaxShapedUnits / 2, 1024);
    while (end > limit && (IsTrailSurrogate(text[end]) || IsCombiningMark(text[end]))) --end;
    // Matters when the loop stopped at `limit` on the second half of a pair: one more step back
    // keeps the pair whole in the next piece.
    if (IsTrailSurrogate(text[end]) && end > start + 1) --end;
    return end;
  }
  static bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

  // Appends the glyphs of one piece; clusters count from the whole run's start.
  void ShapePiece(const char16_t* text, size_t length, int32_t clusterBase, std::vector<ShapedGlyph>& out) const {
    static const hb_language_t kLanguage = hb_language_from_string("en-us", -1);
    // A long piece gets a buffer of its own, so that no thread keeps a large
    // one after it.
    const BufferPtr own(length > kThreadBufferUnits ? hb_buffer_create() : nullptr);
    hb_buffer_t* buffer = own ? own.get() : ThreadBuffer();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), int(length), 0, int(length));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, kLanguage);
    // Fills in only what is still unset, here the script found from the text; the direction and
    // language set above stay, so they must be set first.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font_, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    if (hb_buffer_allocation_successful(buffer) && count > 0 && positions) {
      out.reserve(out.size() + count);
      for (unsigned i = 0; i < count; ++i) {
        // After shaping, `codepoint` holds a glyph id, no longer a character. Clusters count from
        // the start of the piece, so cluster 5 of a piece starting at unit 1048576 becomes
        // 1048581.
        out.push_back({uint16_t(infos[i].codepoint), positions[i].x_advance, positions[i].x_offset,
                       positions[i].y_offset, clusterBase + int32_t(infos[i].cluster)});
      }
    } else {
      // Without a usable result, each UTF-16 unit becomes one unshaped glyph and a cluster of its
      // own. GlyphIndex may lock mutex_, so shaping must run without holding it.
      for (size_t i = 0; i < length; ++i) {
        const uint16_t glyph = GlyphIndex(text[i]);
        out.push_back({glyph, Advance(glyph), 0, 0, clusterBase + int32_t(i)});
      }
    }
  }

  struct BufferDestroy {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
  };
  using BufferPtr = std::unique_ptr<hb_buffer_t, BufferDestroy>;
  static constexpr size_t kThreadBufferUnits = 4096;

  // One buffer per thread for pieces up to kThreadBufferUnits, emptied
  // before each use: making one per word allocated each time and counted
  // references every thread shares.
  static hb_buffer_t* ThreadBuffer() {
    thread_local const BufferPtr buffer(hb_buffer_create());
    // Also drops the last piece's direction, language and script; a script left over would keep
    // ShapePiece from guessing the new one. The pointer returned is good until this thread's next
    // call.
    hb_buffer_clear_contents(buffer.get());
    return buffer.get();
  }

  hb_face_t* face_;
  hb_font_t* font_;
  const FaceMetrics metrics_;
  const uint64_t id_;

  // Glyphs of the code points below kDirectCodePoints (Latin, Greek and
  // Cyrillic) and of General Punctuation (quotation marks, dashes, the
  // ellipsis), in one table; -1 until looked up.
  static constexpr uint32_t kDirectCodePoints = 0x530;
  static constexpr uint32_t kPunctuationFirst = 0x2000, kPunctuationEnd = 0x2070;
  // Returns the slot for a code point, or null when it belongs in the locked map. Punctuation
  // follows directly after the first 0x530 = 1328 entries, so U+2014 is at 1328 + 20 = 1348 of
  // 1440.
  std::atomic<int32_t>* DirectGlyph(uint32_t codePoint) const {
    if (codePoint < kDirectCodePoints) return &directGlyphs_[codePoint];
    if (codePoint >= kPunctuationFirst && codePoint < kPunctuationEnd)
      return &directGlyphs_[kDirectCodePoints + codePoint - kPunctuationFirst];
    return nullptr;
  }
  mutable std::array<std::atomic<int32_t>, kDirectCodePoints + kPunctuationEnd - kPunctuationFirst> directGlyphs_;

  // Guards glyphs_ and profiles_; the other caches have their own means.
  mutable std::mutex mutex_;
  mutable std::unordered_map<uint32_t, uint16_t, Fnv1aHash> glyphs_;  // the other code points
  // By glyph id, -1 until measured; made on first use.
  mutable std::once_flag advancesOnce_;
  mutable std::unique_ptr<std::atomic<int32_t>[]> advances_;
  mutable std::unordered_map<uint32_t, GlyphProfile, Fnv1aHash> profiles_;

  mutable std::once_flag programOnce_;
  mutable FontBytes program_;
  mutable bool hasProgram_ = false;
};

}  // namespace

// Tables the face lacks are skipped, so the result follows the order of the tag list and may be
// empty.
std::vector<FontTable> ReadFontTables(hb_face_t* face, bool metadataOnly) {
  std::vector<FontTable> tables;
  const auto read = [&](const auto& tags) {
    for (uint32_t tag : tags) {
      FontTable table = ReadTable(face, tag);
      if (!table.bytes.empty()) tables.push_back(std::move(table));
    }
  };
  if (metadataOnly) {
    read(kMetadataTags);
  } else {
    read(kProgramTags);
  }
  return tables;
}

FaceMetrics ReadFaceMetrics(hb_face_t* face) {
  FaceMetrics m;
  const std::vector<FontTable> tables = ReadFontTables(face, true);
  // Read on its own because kMetadataTags does not include it.
  const FontTable hheaTable = ReadTable(face, MakeTableTag('h', 'h', 'e', 'a'));
  const FontTable* hhea = hheaTable.bytes.empty() ? nullptr : &hheaTable;
  const FontTable* os2 = FindFontTable(tables, MakeTableTag('O', 'S', '/', '2'));
  const FontTable* post = FindFontTable(tables, MakeTableTag('p', 'o', 's', 't'));

  HeadTableInfo head;
  if (ReadHeadTable(tables, head)) {
    m.unitsPerEm = head.unitsPerEm ? head.unitsPerEm : 1000;
    m.xMin = head.xMin, m.yMin = head.yMin, m.xMax = head.xMax, m.yMax = head.yMax;
  }
  // The size checks make sure that the fields are really there, since U16At would answer 0 and
  // overwrite the default weight of 400.
  if (SizeOf(os2) >= 10) {
    m.weight = U16At(os2, 4);
    m.fsType = U16At(os2, 8);
  }
  const uint16_t fsSelection = SizeOf(os2) >= 64 ? U16At(os2, 62) : 0;
  m.italicSelection = fsSelection & 1;

  // The font stores the descent as a negative number below the baseline, so it is negated into a
  // magnitude. A missing table reads as zeros.
  const int32_t hheaAscent = S16At(hhea, 4), hheaDescent = -S16At(hhea, 6), hheaGap = S16At(hhea, 8);
  if (SizeOf(os2) >= 78 && (fsSelection & 0x80)) {  // USE_TYPO_METRICS
    m.ascent = S16At(os2, 68), m.descent = -S16At(os2, 70), m.lineGap = S16At(os2, 72);
  } else if (SizeOf(os2) >= 78) {
    // Win metrics are unsigned magnitudes, so nothing is negated. With hhea 900 + 200 + 100 = 1200
    // and win 950 + 210 = 1160, the gap becomes 40; a win sum above the hhea total gives 0.
    m.ascent = U16At(os2, 74), m.descent = U16At(os2, 76);
    // The gap that keeps the hhea line spacing when win metrics are used.
    m.lineGap = std::max(0, hheaAscent + hheaDescent + hheaGap - (m.ascent + m.descent));
  } else {
    m.ascent = hheaAscent, m.descent = hheaDescent, m.lineGap = hheaGap;
  }
  // Both fields came with version 2 of the table; for an older one they stay 0, which means not
  // given.
  if (SizeOf(os2) >= 90 && U16At(os2, 0) >= 2) {
    m.xHeight = S16At(os2, 86);
    m.capHeight = S16At(os2, 88);
  }
  if (SizeOf(post) >= 16) {
    // The angle is 16.16 fixed point: 0xFFF40000 reads as -786432, and divided by 65536 that is
    // -12 degrees.
    m.italicAngle = S32At(post, 4) / 65536.0;
    m.fixedPitch = S32At(post, 12) != 0;
  }
  m.postScriptName = ReadPostScriptName(tables);
  m.familyName = ReadFamilyName(tables);
  // Only the table's length matters here, so the outlines are not copied.
  hb_blob_t* glyf = hb_face_reference_table(face, MakeTableTag('g', 'l', 'y', 'f'));
  m.trueTypeOutlines = hb_blob_get_length(glyf) > 0;
  hb_blob_destroy(glyf);
  // Limited before the cast, because 65536 glyphs would wrap to 0 and Advance would then answer 0
  // for every glyph.
  m.glyphCount = uint16_t(std::min(hb_face_get_glyph_count(face), 0xFFFFu));
  // Bold follows from the weight and italic from the angle; the font's own italic flag is kept
  // apart in italicSelection.
  m.bold = m.weight >= 600;
  m.italic = m.italicAngle != 0 || std::isnan(m.italicAngle);
  return m;
}

std::shared_ptr<FontFace> MakeHarfBuzzFace(hb_face_t* face, bool loadedFromFile) {
  // HarfBuzz gives an empty face, not null, for data it cannot read, so the glyph count is tested
  // too. Callers must be ready for nullptr.
  if (!face || hb_face_get_glyph_count(face) == 0) return nullptr;
  return std::make_shared<HarfBuzzFace>(face, loadedFromFile);
}

void EmptyFace::Shape(const char16_t*, size_t length, std::vector<ShapedGlyph>& out) const {
  // Replaces the old contents with one glyph 0 of no width per unit. The text is not read; only
  // its length counts.
  out.assign(length, ShapedGlyph{});
  for (size_t i = 0; i < length; ++i) out[i].cluster = int32_t(i);
}

GlyphBox EmptyFace::GlyphBounds(uint16_t glyph) const {
  // Advance and capHeight are both 0 here, so each box is a point at the origin, and only glyph 0
  // is marked empty.
  return {0, 0, double(Advance(glyph)), double(metrics_.capHeight), glyph == 0};
}

GlyphProfile EmptyFace::RightProfile(uint16_t glyph, int32_t bands) const {
  const GlyphBox box = GlyphBounds(glyph);
  if (box.empty || bands <= 0) return {};
  // A glyph other than 0 gets `bands` entries with a right edge of 0 and a band height of 0, so
  // callers must not divide by bandHeight.
  return {box.yMin, (box.yMax - box.yMin) / bands, std::vector<double>(size_t(bands), box.xMax)};
}

const EmptyFace& EmptyFace::Instance() {
  // Created once on first use and kept until the program ends, so references handed out by
  // FontSet::Face do not depend on any font set.
  static const EmptyFace face;
  return face;
}

}  // namespace typeset
