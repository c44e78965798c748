/*
 * Measures text and extracts glyph outlines from installed fonts through FreeType, for callers on
 * several threads. CreateDrawingTextServices has to run first: it makes the one shared face table,
 * and until then the three Active functions return null. After that each calling thread gets its
 * own providers and glyph cache on first use, with both providers reading from the shared table. A
 * request takes a font id, bold and italic to the table, which finds or opens the face and runs
 * the caller's code under its lock. A family that is not installed is replaced by the interface
 * family.
 */
#include "drawing/DrawingTextServices.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "typeset/SystemFonts.h"

namespace textlib {
namespace {

constexpr double kEm = 2048.0;
// Drawn for any family that is not installed: the interface family, whose
// installed stand-in the typesetter's table names.
constexpr char kInterfaceFamily[] = "Segoe UI";

}  // namespace

// The FreeType faces of every family, style and weight asked for, behind one
// lock (a face is not safe to use from two threads at once).
class FaceTable {
 public:
  FaceTable() { library_ok_ = FT_Init_FreeType(&library_) == 0; }
  ~FaceTable() {
    // Faces belong to the library, so they are released before it. Null entries are lookups that
    // failed.
    for (auto& [key, face] : faces_)
      if (face) FT_Done_Face(face);
    if (library_ok_) FT_Done_FreeType(library_);
  }
  FaceTable(const FaceTable&) = delete;
  FaceTable& operator=(const FaceTable&) = delete;

  // Runs `use` with the face for the style under the lock; `use` gets null
  // when no face can be had.
  template <typename Use>
  auto WithFace(uint32_t font, bool bold, bool italic, Use&& use) {
    // Held for the whole of the callback, so the callback must not call WithFace again, which
    // would deadlock, nor keep the face after it returns.
    std::lock_guard lock(mutex_);
    return use(FaceLocked(font, bold, italic));
  }

 private:
  // Call with the mutex held. Failures are stored as null too, so a font that cannot be opened is
  // not searched for again on each request.
  FT_Face FaceLocked(uint32_t font, bool bold, bool italic) {
    auto key = std::make_tuple(font, bold, italic);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (library_ok_) {
      std::string family = ResolveFontFamily(FontRegistry::Name(font));
      typeset::SystemFontFamily installed;
      typeset::InstalledFont chosen;
      if (typeset::GetSystemFontFamily(platform::Utf8ToUtf16(family), installed) &&
          (typeset::PickExactFont(installed, bold, italic, chosen) ||
           typeset::PickExactFont(installed, false, italic, chosen) ||
           typeset::PickExactFont(installed, false, false, chosen))) {
        if (FT_New_Face(library_, chosen.file.c_str(), chosen.index, &face) != 0) face = nullptr;
      }
    }
    faces_[key] = face;
    return face;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  bool library_ok_ = false;
  std::map<std::tuple<uint32_t, bool, bool>, FT_Face> faces_;
};

namespace {

// FreeType gives 0 for faces that are not scalable, which would otherwise end up as a divisor.
double UnitsPerEm(FT_Face face) { return face->units_per_EM > 0 ? face->units_per_EM : kEm; }

// From the face's units to the style's size.
double SizeScale(FT_Face face, const TextStyle& style) { return std::max(style.size, 1.0) / UnitsPerEm(face); }

// With FT_LOAD_NO_SCALE the advance is in font units. A character the face lacks maps to glyph 0,
// so the width of the missing-glyph mark is counted.
double AdvanceUnits(FT_Face face, char32_t codepoint) {
  FT_UInt glyph = FT_Get_Char_Index(face, codepoint);
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<double>(advance);
}

// Collects an outline as moves, lines, cubics and closes at 2048 units per
// em with y pointing down.
struct OutlineWriter {
  GlyphPath* path;
  double scale;
  bool open = false;
  // The current point in unscaled font units. Conic needs it because FreeType passes a curve's
  // control and end points but not its start.
  double last_x = 0, last_y = 0;

  void Point(const FT_Vector* v) {
    path->points.push_back(static_cast<float>(v->x * scale));
    // Font coordinates have y pointing up, hence the sign.
    path->points.push_back(static_cast<float>(-v->y * scale));
  }
  void PointXY(double x, double y) {
    path->points.push_back(static_cast<float>(x * scale));
    path->points.push_back(static_cast<float>(-y * scale));
  }

  static OutlineWriter& From(void* user) { return *static_cast<OutlineWriter*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    OutlineWriter& w = From(user);
    // FreeType does not announce the end of a contour, so the next move closes the one before it,
    // and Outline closes the last.
    if (w.open) w.path->verbs.push_back(GlyphPath::kClose);
    w.path->verbs.push_back(GlyphPath::kMove);
    w.Point(to);
    w.open = true;
    w.last_x = to->x;
    w.last_y = to->y;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    OutlineWriter& w = From(user);
    w.path->verbs.push_back(GlyphPath::kLine);
    w.Point(to);
    w.last_x = to->x;
    w.last_y = to->y;
    return 0;
  }
  // A quadratic segment as the cubic that traces it.
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineWriter& w = From(user);
    w.path->verbs.push_back(GlyphPath::kCubic);
    // Each cubic control point lies two thirds of the way from an end to the quadratic's control
    // point. With start 0, control 3 and end 6 they fall at 2 and 4.
    w.PointXY(w.last_x + 2.0 / 3.0 * (control->x - w.last_x), w.last_y + 2.0 / 3.0 * (control->y - w.last_y));
    w.PointXY(to->x + 2.0 / 3.0 * (control->x - to->x), to->y + 2.0 / 3.0 * (control->y - to->y));
    w.Point(to);
    w.last_x = to->x;
    w.last_y = to->y;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineWriter& w = From(user);
    w.path->verbs.push_back(GlyphPath::kCubic);
    w.Point(c1);
    w.Point(c2);
    w.Point(to);
    w.last_x = to->x;
    w.last_y = to->y;
    return 0;
  }
};

// One thread's own set, so the caches need no lock; only the face table behind the two providers
// is shared.
struct ThreadServices {
  CachedTextMetricsProvider metrics;
  FreeTypeGlyphPathProvider outlines;
  GlyphPathCache cache{1024};

  explicit ThreadServices(const std::shared_ptr<FaceTable>& faces)
      : metrics(std::make_unique<EmMetricsProvider>(faces)), outlines(faces) {}
};

std::once_flag g_created;
std::shared_ptr<FaceTable> g_faces;
std::atomic<bool> g_ready{false};

ThreadServices* CurrentThreadServices() {
  // The acquire pairs with the release in CreateDrawingTextServices, so a thread that sees true
  // also sees the finished g_faces.
  if (!g_ready.load(std::memory_order_acquire)) return nullptr;
  thread_local std::unique_ptr<ThreadServices> services;
  if (!services) services = std::make_unique<ThreadServices>(g_faces);
  return services.get();
}

}  // namespace

// Adds up advances without kerning, in font units, and scales once at the end. At 2048 units per
// em, 3072 units at size 16 measure 24. No face gives 0.
double EmMetricsProvider::MeasureText(const std::u32string& text, const TextStyle& style) {
  if (text.empty()) return 0;
  return faces_->WithFace(style.font, style.bold, style.italic, [&](FT_Face face) {
    if (!face) return 0.0;
    double units = 0;
    for (char32_t cp : text) units += AdvanceUnits(face, cp);
    return units * SizeScale(face, style);
  });
}

FontMetricsValue EmMetricsProvider::FontMetrics(const TextStyle& style) {
  return faces_->WithFace(style.font, style.bold, style.italic, [&](FT_Face face) {
    if (!face) return FontMetricsValue{};
    double scale = SizeScale(face, style);
    double ascent = face->ascender, descent = -static_cast<double>(face->descender);
    // FreeType's descender is negative below the baseline and was negated above. Ascent 1900,
    // descent 500 and height 2500 leave a gap of 100; a height of 2300 would give -100 and is held
    // at 0.
    double gap = std::max(static_cast<double>(face->height) - ascent - descent, 0.0);
    return FontMetricsValue{ascent * scale, descent * scale, gap * scale};
  });
}

double EmMetricsProvider::Kerning(char32_t a, char32_t b, const TextStyle& style) {
  // Pairs with a character beyond U+FFFF are not looked up and get no kerning.
  if (a > 0xFFFF || b > 0xFFFF) return 0;
  return faces_->WithFace(style.font, style.bold, style.italic, [&](FT_Face face) {
    if (!face || !FT_HAS_KERNING(face)) return 0.0;
    FT_Vector kern{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_UNSCALED, &kern))
      return 0.0;
    return kern.x * SizeScale(face, style);
  });
}

double EmMetricsProvider::Advance(char32_t codepoint, const TextStyle& style) {
  return MeasureText(std::u32string(1, codepoint), style);
}

std::optional<GlyphPath> FreeTypeGlyphPathProvider::Outline(const GlyphKey& key) {
  return faces_->WithFace(key.font, key.bold, key.italic, [&](FT_Face face) -> std::optional<GlyphPath> {
    if (!face) return std::nullopt;
    FT_UInt glyph = FT_Get_Char_Index(face, key.codepoint);
    // Unlike measuring, a character the face lacks yields no outline here, not the missing-glyph
    // mark.
    if (glyph == 0) return std::nullopt;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return std::nullopt;
    // The glyph slot is overwritten by the next load on this face, so everything is copied out
    // while the lock is held. A space gives a path with no verbs but a valid advance.
    GlyphPath path;
    // A face with 1000 units per em gets 2.048, so a coordinate of 500 is written as 1024.
    const double scale = kEm / UnitsPerEm(face);
    OutlineWriter writer{&path, scale};
    // Zeroing also clears the shift and delta fields, so FreeType passes the points through
    // unaltered.
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWriter::Move;
    funcs.line_to = &OutlineWriter::Line;
    funcs.conic_to = &OutlineWriter::Conic;
    funcs.cubic_to = &OutlineWriter::Cubic;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer) != 0) return std::nullopt;
    if (writer.open) path.verbs.push_back(GlyphPath::kClose);
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    path.advance = static_cast<float>(m.horiAdvance * scale);
    path.ascent = static_cast<float>(m.horiBearingY * scale);
    // The part of the glyph below the baseline: height 300 with its top at 100 gives 200 before
    // scaling. A glyph that stays above the baseline gives 0.
    path.descent = static_cast<float>(std::max<double>((m.height - m.horiBearingY) * scale, 0.0));
    path.units_per_em = static_cast<float>(kEm);
    return path;
  });
}

// Remembers the answer for each name, so a substitution is logged once. FaceLocked calls this with
// the face lock held, so it must not call back into the face table.
std::string ResolveFontFamily(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::string> resolved;
  std::lock_guard lock(mutex);
  if (auto found = resolved.find(name); found != resolved.end()) return found->second;
  std::string family = name;
  if (name.empty() || name == FontRegistry::Name(DefaultFontId())) {
    family = kInterfaceFamily;
  } else {
    typeset::SystemFontFamily installed;
    if (!typeset::GetSystemFontFamily(platform::Utf8ToUtf16(name), installed)) {
      family = kInterfaceFamily;
      platform::LogLine("font substituted: \"" + name + "\" is not installed; using \"" + family +
                        "\" for the whole font");
    }
  }
  resolved.emplace(name, family);
  return family;
}

void CreateDrawingTextServices() {
  std::call_once(g_created, [] {
    g_faces = std::make_shared<FaceTable>();
    // Set last, because other threads read g_faces as soon as they see this flag. Repeated calls
    // do nothing.
    g_ready.store(true, std::memory_order_release);
  });
}

// The pointer belongs to the calling thread's services and dies with that thread, so it must not
// be handed to another. The same holds for the two functions below.
TextMetricsProvider* ActiveMetricsProvider() {
  ThreadServices* services = CurrentThreadServices();
  return services ? &services->metrics : nullptr;
}

GlyphPathProvider* ActiveGlyphPathProvider() {
  ThreadServices* services = CurrentThreadServices();
  return services ? &services->outlines : nullptr;
}

GlyphPathCache* ActiveGlyphPathCache() {
  ThreadServices* services = CurrentThreadServices();
  return services ? &services->cache : nullptr;
}

}  // namespace textlib
