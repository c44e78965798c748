// The renderer's state: attaching a book, the font families and font set,
// the fonts of the view, body size rules and page metrics, and the setters
// of view options.
#include "blockview/BlockRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "blockview/detail/RowsAhead.h"
#include "typeset/SystemFonts.h"

namespace blockview {

namespace {

// Keeps the block view's fonts and metrics in step with the attached book and the view options. A
// setter stores its value, GetViewFontFamilies derives the families, GetFontSet rebuilds the set
// when they differ, ResetFonts drops the fonts already made, and the Ensure methods make them
// again on demand. Pixel sizes start from BodyFontPixels, which in page-faithful reading shrinks
// the body so that the page's text width fits the view. Setters that change rows also mark layout
// entries dirty and set firstDirtyIndex for the next reflow. A raw font pointer handed out here
// must not outlive the next ResetFonts.
constexpr char16_t kCoverageProbe[] = u"AaBbEeGgKkMmQqRrSsWwYyZz0123456789&?";

// An empty slot yields the shared empty face under a deleter that does nothing, so callers can
// read Metrics without a null check and the static instance is not freed.
std::shared_ptr<const typeset::FontFace> SlotFace(const typeset::FontSet& set, uint8_t slot) {
  const auto& face = set.slots[set.ResolveSlot(slot)];
  if (face) return face;
  return std::shared_ptr<const typeset::FontFace>(&typeset::EmptyFace::Instance(), [](auto*) {});
}

bool SameFamilies(const typeset::StyleFontFamilies& a, const typeset::StyleFontFamilies& b) {
  return a.body == b.body && a.title == b.title && a.heading == b.heading;
}

}  // namespace

CBlockRenderer::CBlockRenderer() {
  paragraphCache.SetGlyphLimit(kParagraphCacheGlyphLimit);
  composeCache.max_load_factor(1.0f);
  glyphCoverageCache.max_load_factor(1.0f);
  pictureCache.max_load_factor(1.0f);
  selectedIds.max_load_factor(1.0f);
  blockGap = ScaleForDpi(18);
  cardPadding = ScaleForDpi(12);
  leftMargin = ScaleForDpi(72);
  rightMargin = ScaleForDpi(44);
}

CBlockRenderer::~CBlockRenderer() = default;

// Attaching another book copies the values that layout compares against and leaves the old entries
// in place, to be reconciled with the new book later. Detaching, or passing null again, empties
// the layout at once. Passing the same book again changes nothing.
void CBlockRenderer::SetBook(BookData* newBook) {
  BookData* old = book;
  book = newBook;
  if (old != newBook && newBook) {
    bookHeadingSwitch = int32_t(newBook->inlineVisualStyling);
    bookParagraphProfile = int32_t(newBook->printStyle.family);
    bookQuoteStyle = newBook->quoteStyle;
    dropCapsEnabled = PrintStyleUsesDropCaps(*newBook) ? 1 : 0;
    UpdateFontsFromBook();
    // UpdateFontsFromBook resets fonts when the families differ, but a style can change sizes or
    // leading with the same families, so a differing style resets them too.
    if (!(houseStyle == newBook->printStyle)) {
      houseStyle = newBook->printStyle;
      ResetFonts();
    }
    return;
  }
  if (old != newBook) {
    bookHeadingSwitch = 0;
    bookParagraphProfile = 0;
    bookQuoteStyle = 0;
    dropCapsEnabled = 1;
    UpdateFontsFromBook();
  } else if (newBook) {
    return;
  }
  layouts.clear();
  contentHeight = 0;
  addBlockRect = {};
  // The largest size_t means that no entry is dirty, which lets std::min lower it to a real index.
  firstDirtyIndex = size_t(-1);
}

void CBlockRenderer::SetTheme(int32_t themeNumber, const PaletteColours& colours) {
  theme = themeNumber;
  palette = colours;
  highlightFill = palette[5];
  highlightText = palette[1];
}

void CBlockRenderer::SetReaderReflow(bool on) {
  if (readerReflow == on) return;
  readerReflow = on;
  // The reset is unconditional because switching reflow changes the body size and heading sizes
  // even when the families stay equal. The flag is stored first, since GetViewFontFamilies reads
  // it.
  ResetFonts();
  UpdateFontsFromBook();
  MarkAllDirty();
}

void CBlockRenderer::SetManualSplitMode(bool on) {
  if (manualSplitMode == on) return;
  manualSplitMode = on;
  // The hover names an item of the old mode's layout, so it is cleared before the entries are laid
  // out again.
  textHoverBlockId = 0;
  textHoverItem = size_t(-1);
  MarkAllDirty();
}

void CBlockRenderer::SetFontPointSize(int32_t points) {
  fontPointSize = std::clamp(points, 8, 28);
  ResetFonts();
  MarkAllDirty();
}

// Entries still waiting in a layout in passes are set to plain dirty as well. The index moves to 0
// when there are blocks or entries to work on; an empty view keeps its old value.
void CBlockRenderer::MarkAllDirty() {
  repaintAll = true;
  for (BlockLayout& layout : layouts) layout.dirty = 1;
  if ((book && !book->blocks.empty()) || !layouts.empty()) firstDirtyIndex = 0;
}

void CBlockRenderer::InvalidatePicture(uint32_t blockId) {
  pictureCache.erase(blockId);
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].blockId != blockId) continue;
    layouts[i].dirty = 1;
    // An earlier dirty entry keeps its place, because layout starts at this index: with 3 already
    // dirty and the picture at 7, it stays 3.
    firstDirtyIndex = std::min(firstDirtyIndex, i);
    return;
  }
  // A block without an entry has no known position, so layout restarts from the top.
  firstDirtyIndex = 0;
}

typeset::StyleFontFamilies CBlockRenderer::GetViewFontFamilies() const {
  if (!book) return {u"Georgia", u"", u""};
  const uint8_t target = readingMode ? (readerReflow ? 2 : 1) : 6;
  return typeset::ResolveStyleFontFamilies(book->printStyle, target);
}

// Returns the same set until the families change, so calling it often is cheap. It does not drop
// screen fonts made from the old set; UpdateFontsFromBook does that with ResetFonts.
std::shared_ptr<const typeset::FontSet> CBlockRenderer::GetFontSet() {
  if (fontSet && SameFamilies(fontSetFamilies, fontFamilies)) return fontSet;
  std::shared_ptr<typeset::FontSet> made =
      typeset::MakeFontSet(fontFamilies, u"Libre Baskerville", u"Georgia", &fontSetUsedFamily);
  // A failed build is replaced by an empty set and recorded under its families like a good one, so
  // the build is not tried again on every call. SlotFace then supplies the empty face for its
  // slots.
  if (!made) {
    made = std::make_shared<typeset::FontSet>();
    fontSetUsedFamily = fontFamilies.body;
  }
  fontSet = std::move(made);
  fontSetFamilies = fontFamilies;
  // Cached rows hold glyph numbers of the old faces, and coverage answers were compared with the
  // old set, so neither may survive it. The item count must go to zero together with the cache it
  // counts.
  composeCache.clear();
  composeCacheItemCount = 0;
  glyphCoverageCache.clear();
  return fontSet;
}

// The result is also true when just the justify flag differs; no font is remade in that case, but
// the caller learns that the rows are out of date.
bool CBlockRenderer::UpdateFontsFromBook() {
  if (!book) return false;
  const typeset::StyleFontFamilies wanted = GetViewFontFamilies();
  const bool familiesDiffer = !SameFamilies(wanted, fontFamilies);
  const bool changed = familiesDiffer || book->justify != printFlagCopy;
  if (familiesDiffer) {
    fontFamilies = wanted;
    // GetFontSet must run before the next line, since building the set is what writes
    // fontSetUsedFamily, the name bodyFamily takes.
    GetFontSet();
    bodyFamily = fontSetUsedFamily;
    ResetFonts();
  }
  printFlagCopy = book->justify;
  return changed;
}

int32_t CBlockRenderer::BodyFontPixels() {
  const bool faithful = IsPageFaithful();
  // Outside page-faithful reading the view width does not affect the size, so a constant key keeps
  // the cached value through window resizing.
  const int32_t widthKey = faithful ? viewRect.right - viewRect.left : -1;
  const double ratio = PageTextWidth() / PageBodySize();
  if (bodyPxCache.px > 0 && bodyPxCache.pointSize == fontPointSize && bodyPxCache.widthKey == widthKey &&
      bodyPxCache.rightMargin == rightMargin && bodyPxCache.ratio == ratio)
    return bodyPxCache.px;
  const int32_t dpiY = ScreenDpi();
  // At 96 dpi, 11 points give 11 * 96 / 72 = 14.67, rounded to 15 pixels.
  int32_t px = MulDiv(fontPointSize, dpiY, 72);
  if (faithful && !viewRect.IsEmpty()) {
    int64_t avail = int64_t(std::max(ScaleForDpi(200), viewRect.right - rightMargin)) - 2 * ScaleForDpi(28);
    avail = std::min<int64_t>(avail, 1073741823);
    const int64_t column = std::max<int64_t>(ScaleForDpi(240), avail);
    // Scales the body so that the page's text width fills the column. At 96 dpi, with a right edge
    // of 500 and a margin of 44, the column is 456 - 56 = 400 pixels; a text width of 400 points
    // at body size 12 gives 12 pixels, which replaces the nominal 15. The fit can shrink the body
    // but not enlarge it, and 8 points is the floor.
    const int32_t scaledPx = int32_t(std::trunc(PageBodySize() * double(column) / PageTextWidth()));
    px = std::max(MulDiv(8, dpiY, 72), std::min(px, scaledPx));
  }
  bodyPxCache = {px, fontPointSize, widthKey, rightMargin, ratio};
  return px;
}

// Needs an attached book; the page metrics below return their defaults before calling it when
// there is none.
PageSetup CBlockRenderer::ViewPageSetup() const {
  return MakePageSetup(book->pageLayout, book->printStyle, book->justify, book->hyphenate);
}

double CBlockRenderer::PageTextWidth() const {
  if (!book) return 595.0 - 50.0 - 50.0;
  const PageSetup setup = ViewPageSetup();
  const double width = setup.PageWidth() > 1 ? setup.PageWidth() : 1.0;
  // The floor of 72 points keeps the width positive under very wide margins, because
  // BodyFontPixels divides by it.
  return std::max(72.0, width - setup.insideMargin - setup.outsideMargin);
}

double CBlockRenderer::PageBodySize() const {
  if (!book) return 12.0;
  return std::max(1.0, ViewPageSetup().bodySize);
}

double CBlockRenderer::PageLeading() const {
  if (!book) return 1.2;
  return std::max(1.0, ViewPageSetup().leading);
}

// Converts typesetter points to screen pixels at the current body size: a 15-pixel body font for a
// 12-point body gives 1.25.
double CBlockRenderer::BodyPixelsPerPoint() {
  EnsureBodyFont();
  return GetFontHeight(bodyFont.get()) / PageBodySize();
}

typeset::BookStyle CBlockRenderer::GetViewBookStyle() const {
  const HouseStyle style = book ? houseStyle : HouseStyle{};
  const bool justify = book ? book->justify : true;
  const bool hyphenate = book ? book->hyphenate : true;
  // Reflowed reading uses a fixed leading of 1.4, the same factor RowHeightForFont applies, so the
  // two must change together.
  if (readerReflow) return typeset::MakeBookStyle(style, justify, hyphenate, 2, PageBodySize(), 1.4);
  return typeset::MakeBookStyle(style, justify, hyphenate, 1, PageBodySize(), PageLeading());
}

std::pair<int32_t, int32_t> CBlockRenderer::GetReadingColumn() {
  const int32_t avail = std::max(ScaleForDpi(200), viewRect.right - rightMargin);
  int64_t wanted;
  if (readerReflow) {
    // Aims at 70 average characters, less in a narrow view. With 1000 pixels available and 7-pixel
    // characters the target is 490, under the limit of 900, and centring gives the column 255 to
    // 745.
    wanted = std::min<int64_t>(70LL * std::max(1, avgCharWidth),
                               avail - 2LL * std::max(ScaleForDpi(28), avail / 20));
  } else {
    EnsureBodyFont();
    // Scales the page's text width by the same ratio as the body font, so a row holds about as
    // much text as a printed line: 495 points with a 15-pixel body at size 12 become 619 pixels.
    wanted = std::lround(PageTextWidth() * GetFontHeight(bodyFont.get()) / PageBodySize());
  }
  const int32_t w = int32_t(std::max<int64_t>(ScaleForDpi(240), std::min<int64_t>(avail - 2LL * ScaleForDpi(28), wanted)));
  const int32_t left = std::max(ScaleForDpi(28), (avail - w) / 2);
  return {left, left + w};
}

// --- Fonts ------------------------------------------------------------------

void CBlockRenderer::FillLogFontForSlot(uint8_t slot, std::u16string& faceName, int32_t& weight, bool& italic,
                                        std::shared_ptr<const typeset::FontFace>& face) {
  const auto set = GetFontSet();
  face = SlotFace(*set, slot);
  const auto& metrics = face->Metrics();
  // A face with no name, or one longer than 31 characters, goes by the body family, with weight
  // and italic derived from the slot: 1 and 3 are bold, 2 and 3 italic. The face itself stays that
  // of the slot either way.
  if (!metrics.familyName.empty() && metrics.familyName.size() <= 31) {
    faceName = metrics.familyName;
    weight = std::clamp<int32_t>(metrics.weight, 100, 900);
    italic = metrics.italic;
  } else {
    faceName = bodyFamily;
    weight = (slot == 1 || slot == 3) ? 700 : 400;
    italic = slot == 2 || slot == 3;
  }
}

FontHandle CBlockRenderer::MakeFontForSlot(int32_t height, uint8_t slot) {
  std::u16string name;
  int32_t weight = 400;
  bool italic = false;
  std::shared_ptr<const typeset::FontFace> face;
  FillLogFontForSlot(slot, name, weight, italic, face);
  return MakeScreenFont(std::move(face), std::move(name), height, weight, italic, slot);
}

FontHandle CBlockRenderer::MakeBodyLikeFont(int32_t height) {
  const auto set = GetFontSet();
  auto face = SlotFace(*set, 0);
  const auto& metrics = face->Metrics();
  if (!metrics.familyName.empty() && metrics.familyName.size() <= 31)
    return MakeScreenFont(face, metrics.familyName, height, std::clamp<int32_t>(metrics.weight, 100, 900),
                          metrics.italic, 0);
  return MakeScreenFont(face, bodyFamily, height, 400, false, 0);
}

// Keeps one face per weight for the renderer's lifetime; ResetFonts leaves them alone. When the
// system face cannot be loaded, the face of the font set current at that first call is kept
// instead.
std::shared_ptr<const typeset::FontFace> CBlockRenderer::InterfaceFace(bool bold) {
  auto& face = interfaceFaces_[bold ? 1 : 0];
  if (!face) {
    face = typeset::LoadSystemFace(u"Segoe UI", bold, false);
    if (!face) face = SlotFace(*GetFontSet(), bold ? 1 : 0);
  }
  return face;
}

FontHandle CBlockRenderer::MakeInterfaceFont(int32_t height, int32_t weight) {
  return MakeScreenFont(InterfaceFace(weight >= 600), u"Segoe UI", height, weight, false, weight >= 600 ? 1 : 0);
}

FontHandle CBlockRenderer::MakeCodeFont(int32_t height) {
  const auto set = GetFontSet();
  auto font = MakeScreenFont(SlotFace(*set, 4), u"Consolas", height, 400, false, 4);
  font->fixedPitch = true;
  return font;
}

void CBlockRenderer::EnsureBodyFont() {
  if (!bodyFont) bodyFont = MakeBodyLikeFont(BodyFontPixels());
}

FontHandle CBlockRenderer::CreateHeadingFont(int32_t height, bool bold, uint8_t familyChoice) {
  const auto set = GetFontSet();
  // The family choice sets the base slot, 0, 7 or 11, and bold adds one, so a bold heading of
  // choice 2 asks for slot 12. ResolveSlot then maps that to a slot of the set. GetFontSlot
  // repeats this sum and must stay in step.
  const uint8_t slot = set->ResolveSlot(uint8_t((bold ? 1 : 0) + (familyChoice == 1 ? 7 : familyChoice == 2 ? 11 : 0)));
  return MakeFontForSlot(height, slot);
}

// Fonts that exist are kept as they are, so a change of readingMode or of size shows after
// ResetFonts. Outside reading mode the sizes are offsets from the point size: 11 gives 18, 14 and
// 11 points.
void CBlockRenderer::EnsureHeadingFonts() {
  const int32_t dpiY = ScreenDpi();
  if (!readingMode) {
    if (!titleFont) titleFont = MakeFontForSlot(MulDiv(std::clamp(fontPointSize + 7, 12, 36), dpiY, 72), 1);
    if (!subtitleFont) subtitleFont = MakeFontForSlot(MulDiv(std::clamp(fontPointSize + 3, 11, 32), dpiY, 72), 1);
    if (!headingFont) headingFont = MakeFontForSlot(MulDiv(std::clamp(fontPointSize, 10, 30), dpiY, 72), 1);
    return;
  }
  const double b = BodyFontPixels();
  const double s = PageBodySize();
  const typeset::BookStyle style = GetViewBookStyle();
  // Each level's size relative to the body size, applied to the body's
  // pixel height.
  auto scaled = [&](double factor, double size) { return int32_t(std::lround(b * factor * size / (s * factor))); };
  // The factor passed to scaled cancels out, leaving body pixels times level size over body size:
  // a 16-point heading over a 12-point body of 15 pixels becomes 20 pixels.
  if (!titleFont) titleFont = MakeFontForSlot(scaled(22.0 / 12.0, style.heading1.size), 1);
  if (!subtitleFont)
    subtitleFont = CreateHeadingFont(scaled(18.0 / 12.0, style.heading2.size), style.heading2.bold, style.heading2.faceSlot);
  if (!headingFont)
    headingFont = CreateHeadingFont(scaled(14.0 / 12.0, style.heading3.size), style.heading3.bold, style.heading3.faceSlot);
}

void CBlockRenderer::EnsureStyleFonts() {
  // Called for its effect: it makes the fontSet member, dereferenced below, exist and match the
  // families.
  GetFontSet();
  const int32_t h = BodyFontPixels();
  if (!boldFont) boldFont = MakeFontForSlot(h, fontSet->ResolveSlot(1));
  if (!italicFont) italicFont = MakeFontForSlot(h, fontSet->ResolveSlot(2));
  if (!boldItalicFont) boldItalicFont = MakeFontForSlot(h, fontSet->ResolveSlot(3));
  if (!codeFont) codeFont = MakeCodeFont(h);
}

void CBlockRenderer::EnsureLabelFont() {
  if (!labelFont) labelFont = MakeInterfaceFont(MulDiv(labelPointSize, ScreenDpi(), 72), 400);
}

void CBlockRenderer::EnsureLabelBoldFont() {
  if (!labelBoldFont) labelBoldFont = MakeInterfaceFont(MulDiv(labelPointSize, ScreenDpi(), 72), 700);
}

void CBlockRenderer::EnsureDropCapFont() {
  if (dropCapFont) return;
  const int32_t dpiY = ScreenDpi();
  const int32_t points = std::min(72, std::max(20, fontPointSize * 5 / 2));
  // Takes two and a half times the body's points, then applies whatever shrinking the body
  // received. At 96 dpi, 11 points give 27 points or 36 pixels; if the body was fitted from 15
  // down to 12 pixels, the capital becomes 29.
  const int32_t height =
      MulDiv(MulDiv(points, dpiY, 72), BodyFontPixels(), std::max(1, MulDiv(fontPointSize, dpiY, 72)));
  dropCapFont = MakeBodyLikeFont(height);
}

const ScreenFont* CBlockRenderer::GetSizedFont(int32_t pixelHeight, uint8_t requestedSlot) {
  const uint8_t slot = GetFontSet()->ResolveSlot(requestedSlot);
  const int32_t h = std::max(1, pixelHeight);
  // The key holds the resolved slot, so requests that resolve alike share one font. The cache owns
  // it, and the returned pointer dies when ResetFonts clears the cache.
  auto& font = sizedFontCache[{h, slot}];
  if (!font) font = slot == 4 ? MakeCodeFont(h) : MakeFontForSlot(h, slot);
  return font.get();
}

const ScreenFont* CBlockRenderer::FontForParagraphStyle(int32_t style) {
  EnsureBodyFont();
  EnsureHeadingFonts();
  if (book && book->inlineVisualStyling == 1) {
    if (style == 1) return titleFont.get();
    if (style == 2) return subtitleFont.get();
    if (style == 3) return headingFont.get();
  }
  return bodyFont.get();
}

// Reading mode multiplies the font's pixel height by the leading but never goes below the text
// height, so glyphs keep their room: 15 pixels at 1.4 give a row of 21 if the text height is no
// more than that.
int32_t CBlockRenderer::RowHeightForFont(const ScreenFont* font) const {
  const int32_t tmHeight = font ? font->TextHeight() : 0;
  if (!readingMode) return tmHeight + 3;
  const double factor = readerReflow ? 1.4 : PageLeading();
  return std::max<int32_t>(tmHeight, int32_t(std::lround(GetFontHeight(font) * std::max(1.0, factor))));
}

// Recognises fonts by pointer identity, so a font of equal size made elsewhere is not found. On
// false, slot is left untouched.
bool CBlockRenderer::GetFontSlot(const ScreenFont* font, uint8_t& slot) const {
  if (!font) return false;
  if (font == bodyFont.get() || font == dropCapFont.get()) return slot = 0, true;
  if (font == boldFont.get() || font == titleFont.get()) return slot = 1, true;
  if (font == italicFont.get()) return slot = 2, true;
  if (font == boldItalicFont.get()) return slot = 3, true;
  if (font == codeFont.get()) return slot = 4, true;
  if (font == subtitleFont.get() || font == headingFont.get()) {
    if (!readingMode) return slot = 1, true;
    const typeset::BookStyle style = GetViewBookStyle();
    const typeset::TextRole& role = font == subtitleFont.get() ? style.heading2 : style.heading3;
    slot = uint8_t((role.bold ? 1 : 0) + (role.faceSlot == 1 ? 7 : role.faceSlot == 2 ? 11 : 0));
    return true;
  }
  for (const auto& [key, owned] : sizedFontCache)
    if (owned.get() == font) return slot = key.second, true;
  return false;
}

// Tells whether glyph numbers from the set's face also fit this font, by comparing the numbers
// both give for the probe characters. The answer is cached by font handle.
bool CBlockRenderer::FontMatchesFontSet(const ScreenFont* font, uint8_t requestedSlot) {
  if (!font || font->handle == 0) return false;
  if (auto hit = glyphCoverageCache.find(font->handle); hit != glyphCoverageCache.end()) return hit->second;
  const auto set = GetFontSet();
  const typeset::FontFace& wanted = set->Face(set->ResolveSlot(requestedSlot));
  bool matches = true;
  for (const char16_t* c = kCoverageProbe; *c && matches; ++c) {
    const uint16_t own = font->face->GlyphIndex(*c);
    // Glyph 0 stands for a missing character, so two faces that both lack one would agree on 0;
    // that must not count as a match.
    matches = own != 0 && own == wanted.GlyphIndex(*c);
  }
  glyphCoverageCache[font->handle] = matches;
  return matches;
}

// Drops the fonts whose size or face depends on the book or the view; the label fonts stay.
// Zeroing the cached pixel size forces BodyFontPixels to compute again. The compose cache is kept,
// since its rows depend on the font set and not on these screen fonts.
void CBlockRenderer::ResetFonts() {
  bodyFont.reset();
  breakFont.reset();
  titleFont.reset();
  subtitleFont.reset();
  headingFont.reset();
  dropCapFont.reset();
  boldFont.reset();
  italicFont.reset();
  boldItalicFont.reset();
  codeFont.reset();
  glyphCoverageCache.clear();
  sizedFontCache.clear();
  bodyPxCache.px = 0;
}

const ScreenFont* CBlockRenderer::FindFontByHandle(uint64_t handle) const {
  if (handle == 0) return nullptr;
  // The list holds addresses, so no font changes owner during the search. Label fonts are not
  // searched.
  for (const FontHandle* font : {&bodyFont, &titleFont, &subtitleFont, &headingFont, &boldFont, &italicFont,
                                 &boldItalicFont, &codeFont, &dropCapFont})
    if (*font && (*font)->handle == handle) return font->get();
  for (const auto& [key, font] : sizedFontCache)
    if (font->handle == handle) return font.get();
  return nullptr;
}

std::shared_ptr<const typeset::FontFace> GetShippedDisplayFace(int32_t kind) {
  if (kind < 3 || kind > 5) return nullptr;
  static std::mutex mutex;
  static std::array<std::shared_ptr<const typeset::FontFace>, 3> faces;
  static std::array<bool, 3> tried{};
  // The faces are shared by the whole process, not by one renderer, so the lock covers both the
  // load and the read of the slot.
  std::lock_guard lock(mutex);
  const int32_t n = kind - 3;
  if (!tried[n]) {
    // Set before loading, so a file that fails to load is not read again and its face stays null.
    tried[n] = true;
    faces[n] = typeset::LoadFaceFromFile(typeset::ShippedDisplayFontPath(n));
  }
  return faces[n];
}

std::shared_ptr<const typeset::FontFace> GetFallbackFaceForChar(int32_t kind, char32_t ch, int32_t& usedKind) {
  usedKind = kind;
  if (kind < 3 || kind > 5) return nullptr;
  if (auto face = GetShippedDisplayFace(kind)) {
    const uint16_t glyph = face->GlyphIndex(ch);
    // A glyph that exists but has empty bounds would paint nothing, so it is treated like a
    // missing one and the caller gets kind 1.
    if (glyph != 0 && !face->GlyphBounds(glyph).empty) return face;
  }
  usedKind = 1;
  return nullptr;
}

// Ignores the sign, so -15 and 15 both give 15. A null font or zero height gives 1, which keeps
// sizes computed from it above zero.
int32_t CBlockRenderer::GetFontHeight(const ScreenFont* font) {
  if (!font || font->height == 0) return 1;
  return std::abs(font->height);
}

int32_t CBlockRenderer::ParagraphProfileKey() const { return book ? int32_t(book->printStyle.family) : 0; }

}  // namespace blockview
