// CBlockRenderer: the engine of the block view. It holds the attached book,
// the fonts and caches, the view options and the laid-out blocks, and lays
// the book out as a column of cards without any window: text is set by the
// typesetter's paragraph composer and measured with its faces.
//
// Pixels are screen pixels; constants written at 96 dpi pass through
// ScaleForDpi where the layout says so. Points are the typesetter's units.
// Everything runs on the UI thread; a renderer is not shared between threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "blockview/ScreenFont.h"
#include "model/BookData.h"
#include "model/ChapterList.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/PageSetup.h"
#include "platform/ImageCodec.h"
#include "text/WordDiff.h"
#include "typeset/ShippedFonts.h"
#include "typeset/compose/ParagraphCache.h"
#include "typeset/compose/ShapingCache.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/style/BookStyle.h"
#include "typeset/style/ParagraphOpenings.h"

typedef struct _cairo cairo_t;

namespace blockview {

namespace detail {
struct PaintResources;
class RowsAhead;
}

// One page-division mark (made by page division, painted with the page
// numbers).
struct PageMark {
  uint32_t blockId = 0;
  int32_t rowIndex = -1;  // the row before which a page begins; -1 the block's start
  int32_t pageNumber = 1;
  bool blankBefore = false;
};

// Counts of one chapter.
struct ChapterCounts {
  uint64_t blocks = 0, words = 0, pictures = 0;
  friend bool operator==(const ChapterCounts&, const ChapterCounts&) = default;
};

struct ChapterStatEntry {
  uint32_t blockId = 0;
  uint64_t outlineIndex = 0;
  int32_t y = 0;
  int32_t chapterNumber = 0;
  std::u16string title;
  uint64_t words = 0, pictures = 0;
};

struct StickyChapterEntry {
  uint64_t outlineIndex = 0;
  uint32_t blockId = 0;
  bool titlePage = false;
  int32_t chapterNumber = 0;
  std::u16string caption;
};

struct StickyHeadingEntry {
  uint64_t outlineIndex = 0;
  uint32_t blockId = 0;
  int64_t chapterEntryIndex = 0;
  std::u16string text;
};

// What one block's outline entry was made from; the entry is reused while
// all of it is unchanged (the live text by identity).
struct OutlineSource {
  uint32_t blockId = 0;
  uint8_t structure = 0;
  uint32_t kind = 0;
  int32_t paragraphStyle = 0;
  bool numbered = true;
  bool hasLive = false;
  model::SharedText liveText;
};

// The book counted by chapter after every layout.
struct ChapterStatsData {
  std::map<uint32_t, ChapterCounts> counts;  // by chapter block id
  std::vector<ChapterStatEntry> entries;
  uint64_t totalWords = 0;
  std::vector<model::ChapterListEntry> chapterList;
  std::vector<StickyChapterEntry> stickyChapters;
  std::vector<StickyHeadingEntry> stickyHeadings;
  // The outline counted from, one entry per block of the book, and the
  // source of each entry.
  std::vector<model::BlockOutlineEntry> outline;
  std::vector<OutlineSource> outlineSources;
};

// The 25 colours of a theme, by palette role (0 window background ... 10
// text, 11 secondary text ...), as 0x00BBGGRR values.
using PaletteColours = std::array<uint32_t, 25>;

// One inline run of a block text: markers removed, styled, and inside a
// table its cell.
struct InlineRun {
  std::u16string text;
  int32_t kind = 0;  // 0 word, 1 other, 2 blank, 3 line break
  uint8_t bold = 0, italic = 0, code = 0, strike = 0;
  int32_t diffStatus = 0;  // 0 kept, 1 removed, 2 added
  int32_t table = -1;
  int32_t column = -1;
  int32_t columnCount = 0;
  uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
  uint8_t header = 0;
  uint8_t cellBreak = 0;  // a blank that starts a new line inside a table cell
  friend bool operator==(const InlineRun&, const InlineRun&) = default;
};

// A decoded picture of a picture block with the fingerprint of its bytes.
struct PictureCacheEntry {
  std::shared_ptr<platform::RasterImage> bitmap;
  uint64_t hash = 0;
};

class CBlockRenderer {
 public:
  // One piece of one composed line, in points. Its glyphs, their positions
  // and its text live in the AtomRows that hold it.
  struct PaneAtom {
    double x = 0;
    double width = 0;
    uint32_t run = 0;
    uint32_t firstGlyph = 0;     // in AtomRows::glyphs
    uint32_t firstPosition = 0;  // in AtomRows::positions
    uint32_t glyphCount = 0;     // only when every visible glyph is plain
    uint32_t textStart = 0;      // in AtomRows::texts
    uint32_t textLength = 0;     // the piece's text, only when split
    bool split = false;
  };
  // The composed rows of a paragraph. The compose cache holds a book's worth
  // of them, so the pieces of all rows share one array each for pieces,
  // glyphs, positions and split text, rather than a few small blocks apiece.
  struct AtomRows {
    std::vector<PaneAtom> atoms;
    std::vector<uint32_t> rowEnds;  // the end of each row's pieces in `atoms`
    std::vector<uint16_t> glyphs;
    std::vector<double> positions;  // x of each glyph of a piece plus the end of its last
    std::u16string texts;

    size_t size() const { return rowEnds.size(); }
    bool empty() const { return rowEnds.empty(); }
    std::span<const PaneAtom> Row(size_t r) const {
      const uint32_t begin = r == 0 ? 0 : rowEnds[r - 1];
      return {atoms.data() + begin, rowEnds[r] - begin};
    }
    std::span<const uint16_t> GlyphsOf(const PaneAtom& a) const { return {glyphs.data() + a.firstGlyph, a.glyphCount}; }
    // Empty for a piece without glyphs; else one more than its glyphs.
    std::span<const double> PositionsOf(const PaneAtom& a) const {
      return a.glyphCount == 0 ? std::span<const double>{}
                               : std::span<const double>{positions.data() + a.firstPosition, a.glyphCount + 1};
    }
    std::u16string_view TextOf(const PaneAtom& a) const {
      return std::u16string_view(texts).substr(a.textStart, a.textLength);
    }
  };

  CBlockRenderer();
  ~CBlockRenderer();
  CBlockRenderer(const CBlockRenderer&) = delete;
  CBlockRenderer& operator=(const CBlockRenderer&) = delete;

  // --- Core -----------------------------------------------------------
  void SetBook(BookData* newBook);
  void SetTheme(int32_t themeNumber, const PaletteColours& colours);
  void SetReaderReflow(bool on);
  void SetManualSplitMode(bool on);
  void SetFontPointSize(int32_t points);
  void MarkAllDirty();
  void InvalidatePicture(uint32_t blockId);
  std::shared_ptr<const typeset::FontSet> GetFontSet();
  bool UpdateFontsFromBook();
  typeset::StyleFontFamilies GetViewFontFamilies() const;
  typeset::BookStyle GetViewBookStyle() const;
  int32_t BodyFontPixels();
  double PageTextWidth() const;
  double PageBodySize() const;
  double PageLeading() const;
  double BodyPixelsPerPoint();
  std::pair<int32_t, int32_t> GetReadingColumn();
  void EnsureBodyFont();
  void EnsureHeadingFonts();
  void EnsureStyleFonts();
  void EnsureLabelBoldFont();
  void EnsureLabelFont();
  void EnsureDropCapFont();
  const ScreenFont* GetSizedFont(int32_t pixelHeight, uint8_t requestedSlot);
  const ScreenFont* FontForParagraphStyle(int32_t style);
  int32_t RowHeightForFont(const ScreenFont* font) const;
  // The slot of one of the renderer's fonts; false when it is none of them.
  bool GetFontSlot(const ScreenFont* font, uint8_t& slot) const;
  bool FontMatchesFontSet(const ScreenFont* font, uint8_t requestedSlot);
  // Fills face name, weight and italic of a font for `slot`.
  void FillLogFontForSlot(uint8_t slot, std::u16string& faceName, int32_t& weight, bool& italic,
                          std::shared_ptr<const typeset::FontFace>& face);
  void ResetFonts();
  // The font an atom's glyphs belong to (one of the renderer's fonts or a
  // sized font), or null once ResetFonts has deleted it: atoms keep only the
  // font's handle, and painting looks it up here.
  const ScreenFont* FindFontByHandle(uint64_t handle) const;
  static int32_t GetFontHeight(const ScreenFont* font);
  int32_t ParagraphProfileKey() const;

  // --- Spacing and chapter openings -------------------------------------
  int32_t EmToPixels(int32_t hundredthsOfEm) const;
  int32_t SpaceBeforeBlock(size_t index) const;
  int32_t ListTransitionGap(size_t index) const;
  uint32_t FindLeadInBlock() const;
  bool IsAfterTextParagraph(size_t index) const;
  // Whether a block's look back to the blocks before it (for its first-line
  // indent, whether its chapter opens a page, its opening) may step over
  // block `index` to the ones before: a support block, a block without a
  // live version, or a chapter whose heading is empty; in reading mode also
  // a block that leaves a pending opening as it found it (a subheading, a
  // block that is not printed). `chapterNumber` is the block's number when
  // it is a numbered chapter (ChapterNumberOf).
  bool LookBackStepsOver(size_t index, int32_t chapterNumber) const;
  // What the layout of block `index` takes from the blocks before it: its
  // first-line indent (IndentsFirstLine); in reading mode, for a chapter,
  // whether it opens a page (ChapterOpensPage), and for a text paragraph of
  // the plain style, the opening pending before it (OpeningStateBefore).
  LookBack LookBackOf(size_t index) const;
  // Whether block `index` starts with the first-line indent of a paragraph
  // that follows another: a body text block of the plain style under a
  // profile that indents first lines, after a text paragraph
  // (IsAfterTextParagraph), and not continuing a cut paragraph.
  bool IndentsFirstLine(size_t index) const;
  // Reading mode shows a paragraph cut into blocks as one: true for a block
  // that continues the paragraph of the block before it, whose rows then
  // hold its text, while it shows no card of its own.
  bool ContinuesInReading(size_t index) const;
  // The paragraph space reading mode leaves below block `index`.
  int32_t ReadingGapAfter(size_t index) const;
  // Reading mode: the live texts of the blocks after `index` that continue
  // its paragraph, each after its separator; empty when none does.
  std::u16string ContinuedTextAfter(size_t index) const;
  // Whether the layout of block `index` still shows what the blocks that
  // continue its paragraph hold (and whether it continues one itself).
  bool SameContinuedText(const BlockLayout& layout, size_t index) const;
  // The block whose rows show the text of block `blockId`: in reading mode
  // the block its cut paragraph starts in, otherwise (and for an unknown id)
  // the block itself.
  uint32_t RowsBlockOf(uint32_t blockId) const;
  // The block that holds word `word` (layout order, blanks and line breaks
  // not counted) of the rows of block `rowsBlockId`: in reading mode one of
  // the blocks that continue its paragraph when the word comes from there.
  uint32_t BlockOfWord(uint32_t rowsBlockId, int32_t word) const;
  // Narrows top..bottom (content pixels) to the rows of `rows` that show the
  // words of block `blockId`; unchanged when none of them does.
  void RowsOfJoinedBlock(const BlockLayout& rows, uint32_t blockId, int32_t& top, int32_t& bottom) const;
  int32_t ChapterNumberOf(size_t index) const;
  bool ChapterOpensPage(size_t index) const;
  bool ClassifyBlockForOpening(size_t index, const typeset::BookStyle& style, typeset::BlockExportClass& blockClass,
                               std::vector<typeset::MarkdownItem>& sections) const;
  typeset::ParagraphOpening OpeningStateBefore(size_t index) const;
  // The openings of the paragraphs of block `index`, the opening pending
  // before it being `before` (OpeningStateBefore when not given).
  std::vector<typeset::ParagraphOpening> PlanOpenings(size_t index) const;
  std::vector<typeset::ParagraphOpening> PlanOpenings(size_t index, const typeset::ParagraphOpening& before) const;

  // --- Drawing utilities that need the renderer --------------------------
  // A card's picture: its thumbnail, or the pool picture itself, decoded
  // reduced (JPEG) to no less than kCardPictureMaxWidth across where that
  // saves pixels, and within kCardPictureMaxPixels.
  static constexpr int kCardPictureMaxWidth = 2048;
  static constexpr uint64_t kCardPictureMaxPixels = 40'000'000;
  std::shared_ptr<platform::RasterImage> DecodePngBytes(const std::vector<uint8_t>& bytes) const;
  uint32_t MutedLabelColour() const;
  // The labels beside and between the cards (block and version numbers,
  // notes, structure banners such as "FRONT MATTER", the H1 to H3 marks) in
  // the theme's colours, each made to read at kBodyTextContrast on every
  // background a label can stand on: the pane, the panel behind the selected
  // chapter and the glow beside each kind of planning block.
  struct LabelColours {
    uint32_t secondary = 0;                // numbers and notes
    uint32_t accent = 0;                   // banners and H1
    std::array<uint32_t, 3> headingMarks{};  // H1, H2, H3
    std::vector<uint32_t> backs;
  };
  LabelColours GetLabelColours() const;

  // --- Inline runs ------------------------------------------------------
  std::vector<InlineRun> ParseInlineRuns(std::u16string_view text) const;

  // --- Text atoms and composition ---------------------------------------
  // The rows of a paragraph's composition, from the compose cache, the
  // compositions made ahead, or composed now (and then cached). While a pass
  // plans ahead, a composition it lacks is queued instead and the rows are
  // empty.
  std::shared_ptr<const AtomRows> ComposeAtomRows(const std::vector<typeset::TextRun>& runs,
                                                  const typeset::ComposeOptions& params);
  // The rows of a composed paragraph; safe on any thread.
  static std::shared_ptr<const AtomRows> RowsOfParagraph(const typeset::FontSet& set,
                                                         const typeset::ComposedParagraph& paragraph,
                                                         const std::vector<typeset::TextRun>& runs);
  // Lays row `r` of `rows` into `line`.
  void AtomRowToLine(const AtomRows& rows, size_t r, const std::vector<typeset::TextRun>& runs,
                     const std::vector<LineAtom>& templates, const std::vector<const ScreenFont*>& fonts, int32_t x,
                     int32_t y, int32_t rowHeight, LayoutLine& line);
  // A scene-break row: the mark's text centred, or a rule when the
  // description's mark is the ornament.
  LayoutLine LayoutStructureLine(const model::BlockStructureLook& description, int32_t x, int32_t y, int32_t width);
  std::vector<LayoutLine> LayoutHeadingLines(std::u16string_view text, int32_t paragraphStyle, int32_t x, int32_t y,
                                             int32_t width);
  // One heading line's inline runs in the role's faces at `size` points:
  // composer runs, their atom templates and screen fonts (`lineFont` where a
  // run keeps the line's face, else the face at `pixelSize`), with the role's
  // case and tracking applied. Emphasis adds to the role's bold and italic.
  struct HeadingRuns {
    std::vector<typeset::TextRun> runs;
    std::vector<LineAtom> templates;
    std::vector<const ScreenFont*> fonts;
  };
  HeadingRuns MakeHeadingRuns(std::u16string_view text, const typeset::TextRole& role, double size,
                              const ScreenFont* lineFont, int32_t pixelSize);
  // Appends the rows of a chapter opening (its heading lines as the printed
  // book sets them, sunk as on a fresh page when `opensPage`) and returns
  // the y at which the following content starts, never above `y`.
  int32_t LayoutChapterHeading(const model::ChapterHeading& source, int32_t chapterNumber, bool opensPage, int32_t x,
                               int32_t y, int32_t width, std::vector<LayoutLine>& rows);

  // --- Diff-marked text ---------------------------------------------------
  std::vector<InlineRun> BuildStyledDiffRuns(std::u16string_view first, std::u16string_view second) const;

  // --- Line breaking ------------------------------------------------------
  std::vector<LayoutLine> BreakParagraph(std::vector<InlineRun> runs, int32_t x0, int32_t y, int32_t width,
                                         const ScreenFont* baseFont, int32_t firstLineIndent,
                                         bool indentFirstParagraph,
                                         const std::vector<typeset::ParagraphOpening>* openings = nullptr,
                                         size_t* openingsUsed = nullptr);

  // --- Block layout -------------------------------------------------------
  bool LayoutBlock(size_t index, int32_t y, BlockLayout& layout, int32_t& nextY);
  // BreakParagraph of a text's inline runs, taking over the rows a recycled
  // layout broke under the same key (`key` receives it) when there are any.
  std::vector<LayoutLine> BreakTextReusing(std::u16string_view text, int32_t x0, int32_t y, int32_t width,
                                           const ScreenFont* font, int32_t firstLineIndent, bool indentFirstParagraph,
                                           const std::vector<typeset::ParagraphOpening>& openings,
                                           std::u16string& key);
  // Empties `layouts`, keeping their reusable rows for the next full pass.
  void RecycleLayouts();
  // Frees the rows the last full pass did not take over.
  void DropSpareRows();

  // --- Reflow and dirty state --------------------------------------------
  // Lays out every block from the top of the column.
  void Reflow();
  // Reconciles the list with the book and lays out only the dirty entries,
  // moving the others; the card of the first entry laid out again, or an
  // empty rectangle when nothing was laid out or a full reflow ran instead.
  Rect ReflowDirty();
  // The index from which layout must start; -1 for none.
  int64_t SyncDirtyStateToDocument();
  void RelayoutVisible(int32_t windowTop, int32_t windowBottom);

  // --- Full layout in passes ----------------------------------------------
  // A full layout that a long book need not wait for: ReflowInPasses lays
  // out at once the blocks that meet the window [windowTop, windowBottom]
  // and gives every other block a card of an estimated height (its old
  // card's height while it has one), all stacked as a full layout stacks
  // them; those blocks wait (their `dirty` is kLayoutWaiting) until
  // ContinueLayout lays them out, in book order, a part at a time. The end
  // state is that of Reflow. A partial reflow moves waiting blocks as it
  // moves laid-out ones, so edits meanwhile cost what they always cost.
  static constexpr uint8_t kLayoutWaiting = 2;
  void ReflowInPasses(int32_t windowTop, int32_t windowBottom);
  // Lays out the waiting blocks that meet the window, the first block that
  // meets it keeping its place, and moves the blocks below; false when no
  // waiting block met the window.
  bool LayoutWaitingInWindow(int32_t windowTop, int32_t windowBottom);
  // Lays out waiting blocks from the first one on until `deadline` has
  // passed (at least one block), then frees the entries the passes
  // replaced; true once the layout is complete.
  bool ContinueLayout(std::chrono::steady_clock::time_point deadline);
  bool LayoutPending() const { return layoutPending_; }
  // The picture blocks laid out with a due thumbnail whose cards meet the
  // content rows windowTop..windowBottom, top first.
  std::vector<uint32_t> DueThumbnailsInWindow(int32_t windowTop, int32_t windowBottom) const;
  // How many compositions the layouts took from those made ahead, and a
  // wait until the queued ones are made (both for tests).
  uint64_t RowsTakenAhead() const { return rowsTakenAhead_; }
  void WaitForRowsAhead();
  // More than half of the book's blocks have no laid-out entry (a book
  // replaced by another, as by an import).
  bool IsMostlyNewBook() const;
  bool IsLayoutStale() const;
  void RefreshBlockStates();
  void InvalidateBlock(size_t index);
  void AddInvalidSpan(const Rect& span);
  std::vector<std::pair<int32_t, int32_t>> CollectLineSpans() const;
  struct BlockRowInfo {
    uint32_t blockId = 0;
    uint8_t picture = 0;
    std::vector<uint32_t> rows;  // rows holding visible text
  };
  std::vector<BlockRowInfo> CollectBlockRowInfo() const;
  // Recounts the book by chapter and asks for the repaint the change needs.
  void RefreshChapterStats();

  // --- Hit testing and text queries ---------------------------------------
  // The block under a point; in reading mode's joined paragraph the block
  // that holds the word under the point (or the nearest word before it).
  uint32_t HitBlock(int32_t x, int32_t y) const;
  uint32_t HitPreviousVersion(int32_t x, int32_t y) const;
  uint32_t HitNextVersion(int32_t x, int32_t y) const;
  uint32_t HitSplitButton(int32_t x, int32_t y) const;
  uint32_t HitJoinButton(int32_t x, int32_t y) const;
  uint32_t HitInsertButton(int32_t x, int32_t y) const;
  uint32_t HitDeleteButton(int32_t x, int32_t y) const;
  uint32_t HitNote(int32_t x, int32_t y) const;
  uint32_t HitChapterMenuButton(int32_t x, int32_t y) const;
  uint32_t HitDragHandle(int32_t x, int32_t y) const;
  bool HitAddBlockArea(int32_t x, int32_t y) const;
  uint32_t HitGutter(int32_t x, int32_t y) const;
  std::vector<uint32_t> BlocksInSpan(int32_t y1, int32_t y2) const;
  bool HitWord(int32_t x, int32_t y, uint32_t blockId, int32_t& wordIndex) const;
  bool NearestWordBefore(int32_t x, int32_t y, uint32_t blockId, int32_t& wordIndex) const;
  std::u16string GetSelectedText() const;
  // The match is found in the block's own text; its words are those of the
  // rows that show it (RowsBlockOf), so a match in a block that continues a
  // joined paragraph gives words of the block the paragraph starts in.
  bool FindInBlock(uint32_t blockId, std::u16string_view needle, size_t start, bool matchCase, int64_t& matchPosition,
                   int64_t& matchLength, int32_t& firstWord, int32_t& lastWord) const;
  const BlockLayout* FindLayout(uint32_t blockId) const;

  // --- Painting ------------------------------------------------------------
  // Paints the whole view into `cr`: the page-wide layers, every block that
  // meets the visible band (view rectangle, clipped further by the context's
  // clip), the drag visuals, the add-block area, page numbers and the sticky
  // chapter line. Content coordinates move up by scrollY. Changes nothing
  // but lazily made fonts and the sticky line's zone rectangles.
  void Draw(cairo_t* cr);
  // The rows of one card (the context is already clipped to it); `cardColour`
  // is the colour the highlights are mixed against.
  void DrawBlockRows(cairo_t* cr, const BlockLayout& layout, uint32_t cardColour);
  // True when the atom was drawn from its shaped glyphs (its row's
  // GlyphsOf) and their unrounded advances.
  bool DrawAtomGlyphRun(cairo_t* cr, const LineAtom& atom, std::span<const AtomGlyph> glyphs, const Rect& moved,
                        uint32_t colour);
  void DrawDropCap(cairo_t* cr, const LineAtom& atom, const Rect& rect, uint32_t colour);
  void DrawDropCapOutline(cairo_t* cr, const LineAtom& atom, const Rect& rect);
  void DrawBreakRow(cairo_t* cr, const Rect& rect, uint8_t structure);
  // `cardColour` is the fill the header's text lies on.
  void DrawChapterHeader(cairo_t* cr, const BlockLayout& layout, const Rect& card, uint32_t cardColour,
                         const std::vector<model::ChapterListEntry>& entries, size_t entryIndex);
  void DrawStickyChapterLine(cairo_t* cr);
  // 0 none, 1 the line, 2 the chapter zone, 3 the heading zone, 4 the button;
  // against the rectangles of the last paint (view coordinates).
  int32_t HitStickyChapterLine(int32_t x, int32_t y) const;
  void DrawPageNumbers(cairo_t* cr);
  // Writes the rows with their page numbers to QUILLFERN_DUMP_PAGES, if set;
  // `mismatched` are the blocks whose typeset line count differs.
  void DumpPages(const std::vector<uint32_t>& mismatched) const;
  // The text DumpPages writes.
  std::string FormatPages(const std::vector<uint32_t>& mismatched) const;

  // --- State (see the block view's description of each) -------------------
  BookData* book = nullptr;
  FontHandle bodyFont, labelFont, labelBoldFont, breakFont;
  FontHandle titleFont, subtitleFont, headingFont;
  FontHandle dropCapFont;
  FontHandle boldFont, italicFont, boldItalicFont;
  FontHandle codeFont;
  Rect viewRect;
  int32_t scrollY = 0;
  int32_t contentHeight = 0;
  int32_t lineHeight = 20;
  int32_t blockGap = 18;
  int32_t cardPadding = 12;
  int32_t leftMargin = 72;
  int32_t rightMargin = 44;
  int32_t fontPointSize = 11;
  int32_t labelPointSize = 10;
  std::array<uint32_t, 5> hoverIds{};
  uint32_t hoverDeleteBlockId = 0;
  uint32_t flashDeleteBlockId = 0;
  bool flashDeleteSelection = false;
  std::unordered_set<uint32_t> selectedIds;
  uint32_t hoverDragHandleId = 0;
  Rect addBlockRect;
  bool hoverAddBlock = false, addBlockPressed = false;
  bool rearrangeMode = false;
  int32_t dropIndex = -1;
  bool dropInvalid = false;
  uint32_t draggedBlockId = 0;
  int32_t dragY = 0;
  bool dragCopy = false;
  int32_t selectionIndex = 0;
  bool fullDiff = false;
  bool showHeatMap = false;
  bool readingMode = false;
  bool readerReflow = false;
  std::vector<PageMark> pageMarks;
  void* glyphRunTarget = nullptr;
  FontHandle pageMarkFont;
  int32_t pageMarkFontPixels = 0;
  int32_t layoutGeneration = 0;
  int32_t dropCapsEnabled = 1;
  uint32_t busyBlockId = 0;
  std::vector<uint32_t> resultBlockIds;
  bool manualSplitMode = false;
  uint32_t highlightBlockId = 0;
  int32_t highlightFirst = -1, highlightLast = -1;
  // The fill behind highlighted words and the words' colour on it. SetTheme
  // starts them at the accent and the panel colour; the window then sets the
  // ones it chose to stand out from its cards.
  uint32_t highlightFill = 0, highlightText = 0;
  int32_t bookHeadingSwitch = 0, bookParagraphProfile = 0;
  // The book's quote style the rows were laid out with: reading mode shows
  // the marks in it.
  uint8_t bookQuoteStyle = 0;
  bool viewTooNarrow = false;
  uint32_t leadInBlockId = 0;
  typeset::StyleFontFamilies fontFamilies{u"Georgia", u"", u""};
  std::u16string bodyFamily = u"Georgia";
  bool printFlagCopy = true;
  std::shared_ptr<const typeset::FontSet> fontSet;
  typeset::StyleFontFamilies fontSetFamilies;
  std::u16string fontSetUsedFamily;
  typeset::ParagraphCache paragraphCache;
  typeset::ShapingCache shapingCache;
  std::unordered_map<std::u16string, std::shared_ptr<const AtomRows>> composeCache;
  uint64_t composeCacheItemCount = 0;
  std::unordered_map<uint64_t, bool> glyphCoverageCache;
  std::map<std::pair<int32_t, uint8_t>, FontHandle> sizedFontCache;
  typeset::DropCapCache dropCapLetterCache;  // plate letter metrics, measured once per letter
  HouseStyle houseStyle;
  struct BodyPixelCache {
    int32_t px = 0;
    int32_t pointSize = 0;
    int32_t widthKey = 0;
    int32_t rightMargin = 0;
    double ratio = 0;
  } bodyPxCache;
  int32_t avgCharWidth = 7;
  int32_t theme = 1;
  PaletteColours palette{};
  std::vector<BlockLayout> layouts;
  uint32_t animatedBlockId = 0;
  size_t firstDirtyIndex = size_t(-1);
  std::unordered_map<uint32_t, PictureCacheEntry> pictureCache;
  const PicturePool* pictureAssets = nullptr;
  uint32_t textHoverBlockId = 0;
  size_t textHoverItem = size_t(-1);
  bool stickyChapterLine = true;
  int32_t headerHoverZone = 0;
  FontHandle headerFont;
  std::array<Rect, 4> headerRects{};
  uint32_t headerChapterBlockId = 0, headerJumpBlockId = 0;
  ChapterStatsData chapterStats;
  std::vector<Rect> dirtyBands;
  bool repaintAll = false;
  bool contentShifted = false;
  // Cairo fonts and drop-cap plates of painting, made on the first paint.
  std::shared_ptr<detail::PaintResources> paintResources;

  // The most composition runs the compose cache holds before it is emptied.
  static constexpr uint64_t kComposeCacheRunLimit = 200000;
  // The most glyphs the typesetter's paragraph cache of the block view holds.
  static constexpr uint64_t kParagraphCacheGlyphLimit = 50000;

 private:
  // Reading mode: where the text of each block that continues the paragraph
  // of `rows` starts in the joined text its rows show (its own text, then
  // each continuing block after its separator).
  struct JoinedPart {
    uint32_t blockId = 0;
    size_t start = 0;
  };
  std::vector<JoinedPart> JoinedParts(const BlockLayout& rows) const;
  FontHandle MakeFontForSlot(int32_t height, uint8_t slot);
  FontHandle MakeBodyLikeFont(int32_t height);
  FontHandle MakeInterfaceFont(int32_t height, int32_t weight);
  FontHandle MakeCodeFont(int32_t height);
  FontHandle CreateHeadingFont(int32_t height, bool bold, uint8_t familyChoice);
  bool IsPageFaithful() const { return readingMode && !readerReflow; }
  PageSetup ViewPageSetup() const;
  // The fonts, caches and line metrics a full layout starts from.
  void PrepareFullLayout();
  // Where the layout continues after entry i.
  int32_t NextYAfter(size_t i) const;
  // Moves the entries from `first` on so that they stack from `y` (the
  // next y before the first), and sets the end of the content from there.
  void StackFrom(size_t first, int32_t y);
  // The height of the card a block is likely to get, before its layout.
  int32_t EstimatedCardHeight(size_t index) const;
  // Ends a layout in passes: the chapter statistics and the line dump of a
  // full reflow.
  void CompleteLayoutInPasses();
  bool layoutPending_ = false;
  // Compositions made on worker threads for the waiting blocks a layout in
  // passes reaches next: PlanRowsAhead lays out the waiting blocks from
  // `from` on that are not planned yet, up to kRowsAheadBlocks ahead, with
  // compositions only queued, and discards those layouts.
  static constexpr size_t kRowsAheadBlocks = 96;
  void PlanRowsAhead(size_t from);
  void DropRowsAhead();
  std::unique_ptr<detail::RowsAhead> rowsAhead_;
  bool planningRows_ = false;
  size_t rowsPlannedTo_ = 0;  // the blocks before it are planned
  uint64_t rowsTakenAhead_ = 0;
  // The lists a layout in passes replaced, freed by its last steps.
  std::vector<std::vector<BlockLayout>> retiredLayouts_;
  std::shared_ptr<const typeset::FontFace> InterfaceFace(bool bold);
  std::shared_ptr<const typeset::FontFace> interfaceFaces_[2];

  // What the paragraph breaker reads besides its arguments; reused rows
  // were broken under equal values.
  struct RowGlobals {
    const BookData* book = nullptr;
    const typeset::FontSet* fontSet = nullptr;
    std::array<uint64_t, 8> fontHandles{};
    bool readingMode = false, readerReflow = false, printFlag = false;
    int32_t dropCapsEnabled = 0, fontPointSize = 0, dpi = 0;
    HouseStyle houseStyle, printStyle;
    PageLayout pageLayout;
    uint32_t headingSwitch = 0;
    uint8_t quoteStyle = 0;
    bool justify = false, hyphenate = false;
    bool operator==(const RowGlobals&) const = default;
  };
  struct SpareRows {
    int32_t y = 0;  // the top the rows stand at
    std::vector<LayoutLine> rows;
  };
  RowGlobals CurrentRowGlobals();
  RowGlobals rowGlobals_;
  uint64_t rowGlobalsGeneration_ = 0;
  std::unordered_map<std::u16string, SpareRows> spareRows_;
  // The inline runs the read-ahead parsed, by rows key, until the pass
  // lays their block out.
  std::unordered_map<std::u16string, std::vector<InlineRun>> plannedRuns_;
};

// The vertical extent an entry owns for repainting: its rectangles widened
// to the neighbouring cards (the first entry from 0, the last to `endY`).
void GetBlockExtent(const std::vector<BlockLayout>& layouts, size_t index, int32_t endY, int32_t& top, int32_t& bottom);
// The rows of a layout as text: "#" and the block id, then one line per row.
std::string FormatLayoutLines(const std::vector<BlockLayout>& layouts);
// A card with rounded top corners and square bottom corners: filled, with a
// 1-pixel border (view pixels).
void DrawChapterCard(cairo_t* cr, const Rect& rect, uint32_t fill, uint32_t border);
// An atom's text as shown: in capitals when the atom is marked so.
std::u16string AtomDisplayText(const LineAtom& atom);
// Writes FormatLayoutLines to the file QUILLFERN_DUMP_LINES names, if set.
void DumpLayoutLines(const std::vector<BlockLayout>& layouts);

// Texts of blocks as the layout shows them.
std::u16string TitlePageDisplayText(bool titlePage, std::u16string_view text);
// Fills the manual-split points of a laid-out block.
void CollectSplitPoints(const CBlockRenderer& renderer, std::u16string_view liveText, int32_t cardLeft,
                        int32_t cardRight, BlockLayout& layout);
// The scene-break mark the book prints: empty when scene breaks are blank.
std::u16string GetSceneBreakText(const BookData& book);
// The drop-cap switch of the book's print style.
bool PrintStyleUsesDropCaps(const BookData& book);

// The face of shipped display font kind 3, 4 or 5 (display fonts 0 to 2),
// loaded once per process; null for other kinds or a font that cannot load.
std::shared_ptr<const typeset::FontFace> GetShippedDisplayFace(int32_t kind);
// For kinds 3 to 5: the display face when it has a glyph with ink for `ch`,
// else no face and kind 1. Other kinds come back unchanged without a face.
std::shared_ptr<const typeset::FontFace> GetFallbackFaceForChar(int32_t kind, char32_t ch, int32_t& usedKind);

}  // namespace blockview
