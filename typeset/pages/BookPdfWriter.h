// The book page composer: the object a whole book is typeset into, item by
// item, as pages of drawing operations in PDF coordinates, with the font,
// picture and placement records that the PDF file writer, the page raster and
// the page-division dry run read afterwards.
//
// Units are PDF points, x to the right from the page's left edge, y upward
// from the page's bottom edge. A writer is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "model/PageSetup.h"
#include "typeset/FontFace.h"
#include "typeset/compose/ComposedParagraph.h"
#include "typeset/compose/ParagraphCache.h"
#include "typeset/compose/ShapingCache.h"
#include "typeset/pages/ComposeAhead.h"
#include "typeset/pages/TextRuns.h"

namespace typeset {

// One glyph of a text run, placed.
// The small fields come first and share eight bytes: a book holds a record
// for every glyph it shows.
struct PlacedGlyph {
  uint16_t glyph = 0;
  int16_t winAnsiCode = -1;  // -1: written through the face's Type0 font
  uint32_t fontIndex = 0;    // position in BookPdfWriter::fonts
  double fontSize = 0;
  double x = 0;  // absolute x of the glyph origin
  double offsetX = 0;
  double offsetY = 0;
  double advance = 0;   // composed advance
  double pdfWidth = 0;  // the advance a viewer applies: width in 1/1000 em (2 decimals) x size / 1000
};

// What text extraction, search and screen readers get in place of the own
// text of glyphs [first, end) of a run: a word as written where the page
// shows it otherwise (a lead-in word in small capitals, the rest of a word
// whose first letter is the drop cap, a word broken over two pages), or
// nothing (the drop cap itself, the second half of such a broken word).
struct ActualTextSpan {
  uint32_t first = 0;
  uint32_t end = 0;
  std::u16string text;
  friend bool operator==(const ActualTextSpan&, const ActualTextSpan&) = default;
};

// Kind 0: glyphs on one baseline.
struct TextRunOp {
  double x = 0;
  double baselineY = 0;
  std::vector<PlacedGlyph> glyphs;
  std::vector<ActualTextSpan> actualTexts = {};  // ascending, not overlapping
};

// Kind 1: a straight stroked line.
struct RuleOp {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double lineWidth = 0;
};

// Kind 2: a picture; imageNumber is 1-based into BookPdfWriter::images.
struct PictureOp {
  uint32_t imageNumber = 0;
  double x = 0;
  double y = 0;  // bottom edge
  double width = 0;
  double height = 0;
};

// Kind 3: save the graphics state and set a black fill.
struct SaveStateOp {};
// Kind 4: restore the graphics state.
struct RestoreStateOp {};

// The variant index is the op's kind number.
using PageOp = std::variant<TextRunOp, RuleOp, PictureOp, SaveStateOp, RestoreStateOp>;
enum PageOpKind : size_t { kTextRunOp = 0, kRuleOp = 1, kPictureOp = 2, kSaveStateOp = 3, kRestoreStateOp = 4 };

// The resource names of one font of the writer ("F<n>" and "F<n>W").
struct FontResourceNames {
  std::string type0;
  std::string winAnsi;
};
using PageFontNames = std::vector<FontResourceNames>;

// Finished pages' content streams parked in an unnamed temporary file until
// the PDF file is written, so that a long book's pages are not held in
// memory. The caller writes a page's content; worker threads compress the
// pages handed to them while the composer goes on, each stream stored where
// the file ends when it is done; a stream that cannot be written to the file
// stays in memory.
class StreamSpool {
 public:
  StreamSpool() = default;
  StreamSpool(const StreamSpool&) = delete;
  StreamSpool& operator=(const StreamSpool&) = delete;
  ~StreamSpool();
  // False when no temporary file could be made.
  bool Open();
  // Writes a page's ops as its content and queues it as one stream object
  // (a small page is made at once), returning its entry number; waits while
  // many pages are queued, so that memory stays bounded.
  size_t Park(std::vector<PageOp> ops, PageFontNames fonts, bool compress);
  // The stream object of an entry, once the worker has made it; false when
  // it could not be read back.
  bool Read(size_t entry, std::string& bytes);

 private:
  struct Job {
    size_t entry = 0;
    std::string content;  // the page's content stream, not yet compressed
    bool compress = true;
  };
  struct Entry {
    bool done = false;
    bool inMemory = false;  // the file refused it: the bytes are kept here
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string bytes;
  };
  void Work();
  void Store(size_t entry, std::string stream);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  uint64_t end_ = 0;
  std::mutex mutex_;
  // Each waits for one thing, so that a page handed over or stored wakes
  // only a thread that waits for it.
  std::condition_variable jobQueued_;   // the workers: a job, or the end
  std::condition_variable jobTaken_;    // Park: room in the queue
  std::condition_variable entryDone_;   // Read: a stream stored
  std::deque<Job> jobs_;
  std::deque<Entry> entries_;
  bool stopping_ = false;
  bool reading_ = false;  // a Read has begun: every queued page is made at once
  std::vector<std::thread> workers_;
};

struct BookPage {
  std::vector<PageOp> ops;              // in drawing order
  std::vector<uint32_t> imageNumbers;   // every image drawn, in drawing order, repeats allowed
  bool blank = false;                   // empty verso before a right-hand chapter start
  // A sealed page's drawing is a finished stream object in the spool, and
  // its heads and folios a second one once the finishing pass has set them;
  // `ops` then holds only what has not been sealed.
  // Both are StreamSpool entry numbers.
  std::optional<size_t> sealedBody;
  std::optional<size_t> sealedFurniture;
  bool HasContent() const { return !ops.empty() || !imageNumbers.empty() || sealedBody; }
};

// The PDF fonts of one face: a Type0 (Identity-H) font "F<n>" and a simple
// WinAnsi TrueType font "F<n>W", with the glyphs each of them shows.
struct FontResource {
  const FontFace* face = nullptr;  // not owned: lives in the font set or extraFaces
  std::string name;                // "F" + position + 1
  std::map<uint16_t, std::u16string> glyphText;  // Type0 glyphs; first non-empty text wins
  std::string winAnsiName;                       // name + "W"
  std::map<uint8_t, uint16_t> winAnsiGlyphs;     // WinAnsi code -> glyph
  // By glyph, filled as glyphs are placed: the width PdfGlyphWidth scales
  // (1/1000 em, two decimals; negative until measured), and whether
  // glyphText already holds a text for the glyph.
  struct GlyphFacts {
    double pdfWidth = -1;
    bool textKnown = false;
  };
  std::vector<GlyphFacts> glyphFacts;
  // By WinAnsi code, filled as glyphs are placed: the face's glyph for the
  // code's character (-1 until looked up), and whether winAnsiGlyphs holds it.
  std::array<int32_t, 256> codeGlyphs = MakeUnknownCodeGlyphs();
  std::array<bool, 256> codeRecorded = {};

  static constexpr std::array<int32_t, 256> MakeUnknownCodeGlyphs() {
    std::array<int32_t, 256> glyphs{};
    glyphs.fill(-1);
    return glyphs;
  }
};

struct PdfImage {
  std::string bytes;  // encoded (JPEG when written as a PDF file)
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
};

// The runs of one hard line of a paragraph in one style, and the
// composition ForeseeParagraph made of them (none when it made none) with
// the key of the options it used (MakeParagraphCacheKey without runs).
struct PreparedLineRuns {
  std::string line;
  RunStyle style;
  TextRunList runs;
  std::shared_ptr<const ComposedParagraph> composed = {};
  std::string optionsKey = {};
};

// One placed text run, for the page-division dry run.
struct TextSpanRecord {
  uint32_t pageNumber = 0;  // 1-based
  int32_t blockId = 0;      // 0 for running heads and folios
  double x = 0;             // of the first visible glyph
  double baselineY = 0;
  std::string fontName;  // resource name of the first glyph
  double fontSize = 0;
  double endX = 0;  // where the last visible glyph ends
  bool justified = false;
  bool label = false;
  bool dropCap = false;
  std::string text;  // UTF-8
};

struct PicturePlacement {
  uint32_t pageNumber = 0;  // 1-based
  double bottomY = 0;
  double height = 0;
  int32_t blockId = 0;
};

enum class RunningHeadKind : uint8_t { FrontMatter = 0, Chapter = 1, TitlePage = 2 };

struct RunningHeadMark {
  uint64_t pageIndex = 0;
  bool atPageTop = false;
  bool pending = false;  // a Chapter mark set below content; moves to a new page started before more text
  std::string text;      // UTF-8 chapter title; empty for the other kinds
  RunningHeadKind kind = RunningHeadKind::FrontMatter;
};

// Places one item; atFreshPageTop is true only for the first step replayed
// after a keep-with-next rollback (the step then drops its space before).
using PlacementStep = std::function<void(bool atFreshPageTop)>;

// An open keep-with-next group: the state just before its first item, and
// the steps placed since.
struct KeepGroup {
  size_t pageCount = 0;
  size_t opCount = 0;
  size_t imageNumberCount = 0;
  size_t imageCount = 0;
  size_t textSpanCount = 0;
  size_t picturePlacementCount = 0;
  int32_t missingGlyphCount = 0;
  double cursorY = 0;
  std::vector<RunningHeadMark> marks;
  std::vector<PlacementStep> steps;
};

// A drop cap handed to AddParagraph: a glyph of a display face (letter not 0)
// or a picture (letter 0).
struct DropCapSpec {
  std::string pictureBytes;
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  double width = 0;  // points on the page
  double height = 0;
  double gap = 0;  // between the picture and the text beside it
  uint32_t letter = 0;
  uint32_t pictureLetter = 0;  // the letter a picture shows, for the text as written; 0 when unknown
  std::shared_ptr<const FontFace> face;  // empty: the paragraph's own face
  uint8_t kind = 0;                      // DropCapKind
};

// Where the composer's callers get image bytes.
class BookPdfAssets {
 public:
  virtual ~BookPdfAssets() = default;
  // 0: success; 2: unavailable, the whole typesetting fails; other: skip the block.
  virtual int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                         int& scaleOut) = 0;
  virtual bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) = 0;
};

// One composed line entry of a table cell; an empty `paragraph` writes nothing.
struct TableCellLine {
  std::shared_ptr<const ComposedParagraph> paragraph;
  size_t line = 0;
};

class BookPdfWriter {
 public:
  // A null font set becomes an empty one. Creator starts as "Quillfern".
  BookPdfWriter(std::shared_ptr<const FontSet> fontSet, const PageSetup& setup, bool compressStreams);
  BookPdfWriter(const BookPdfWriter&) = delete;
  BookPdfWriter& operator=(const BookPdfWriter&) = delete;

  // ---- pages and resources
  void NewPage();
  // A shared, permanently empty page when out of range.
  const BookPage& Page(size_t index) const;
  size_t PageCount() const { return pages.size(); }
  bool KeepGroupOpen() const { return keepGroup.has_value(); }
  bool LastPageHasContent() const { return !pages.empty() && pages.back().HasContent(); }
  uint32_t FontResourceFor(const FontFace& face);
  void AddRuleOp(size_t pageIndex, double x1, double y1, double x2, double y2, double width);

  // ---- the queue
  void PlaceWithBreaks(PlacementStep step, bool keepWithNext);
  void AddLine(const std::string& text, const RunStyle& style, double spaceBefore, double spaceAfter, bool centred);
  void AddParagraph(const std::string& text, const RunStyle& style, double leftIndent, double spaceBefore,
                    double spaceAfter, bool centred, const std::string& label, double labelX, double labelScale,
                    double firstLineIndent, const std::optional<DropCapSpec>& dropCap, bool justify, bool leadIn,
                    double leadInTracking, uint64_t leadInWords);

  // ---- paragraphs
  void PlaceParagraph(const std::string& text, const RunStyle& style, double leftIndent, double spaceBefore,
                      double spaceAfter, bool centred, const std::string& label, double labelX, double labelScale,
                      double firstLineIndent, const std::optional<DropCapSpec>& dropCap, bool justify,
                      bool codeBlock, bool noHyphenation, bool leadIn, double leadInTracking, uint64_t leadInWords);
  ComposedParagraph ComposeLine(const std::string& text, const RunStyle& style);
  ComposedParagraph ComposeLineFitting(const std::string& text, const RunStyle& style, double maxWidth);
  void PlaceGlyphRuns(size_t pageIndex, const ComposedParagraph& paragraph, size_t line, double x, double baseline);
  void PlaceGlyph(size_t pageIndex, const FontFace& face, uint16_t glyph, uint32_t letter, double size, double x,
                  double baseline);

  // ---- composing ahead
  // The width of the current page's text block.
  double TextWidth() const { return std::max(pageWidth - marginLeft - marginRight, 72.0); }
  // Composes into the paragraph cache each hard line of `text` as placing an
  // ordinary paragraph (no left indent, label, drop cap or lead-in, on a text
  // block `textWidth` wide) would compose it, so that placing it later finds
  // it composed. Reads only what does not change while a book is typeset;
  // safe on any thread. Nothing without a paragraph cache.
  // When `prepared` is given, the runs of each hard line are added to it,
  // with their composition; without `compose`, only the runs.
  void ForeseeParagraph(const std::string& text, const RunStyle& style, double textWidth, double firstLineIndent,
                        bool justify, std::vector<PreparedLineRuns>* prepared = nullptr, bool compose = true) const;
  // Hard lines' runs made ahead for the block being placed, taken by placing
  // when the line and style match (runs depend on nothing else), with their
  // composition when the options match too; set and cleared by the caller
  // around each block.
  std::vector<PreparedLineRuns> preparedRuns;

  // ---- pictures, rules, scene breaks, chapter starts
  void AddPicture(const std::string& bytes, int32_t pixelWidth, int32_t pixelHeight, int32_t displayWidth,
                  int32_t displayHeight);
  void PlacePicture(const std::string& bytes, int32_t pixelWidth, int32_t pixelHeight, int32_t displayWidth,
                    int32_t displayHeight);
  void AddSceneBreak(const std::string& text, double size, bool ornament, double ruleFraction, double ruleWidth);
  void BeginChapter();
  // The steps the driver and the chapter headings queue themselves.
  PlacementStep OrnamentRuleStep(double size, double fraction, double width);
  PlacementStep SpacedRuleStep(double fraction, double width, double spaceBefore, double spaceAfter);
  PlacementStep BlankLineStep(double height);

  // ---- tables
  // Rows of cells in inline Markdown (UTF-8). Row 0 is the header when
  // `headerRow` is set: bold, and drawn again at the top of each page the
  // table runs onto. `inset` (pt, at most half the text's width) narrows the
  // table from the left, as a quotation that holds it stands in.
  void PlaceTable(const std::vector<std::vector<std::string>>& rows, double size, double spaceBefore,
                  double spaceAfter, bool headerRow = true, double inset = 0);

  // ---- running heads, folios, finishing
  void SetRunningHead(const std::string& text, RunningHeadKind kind);
  // The page index where the body (folio 1) starts; none without front matter.
  std::optional<size_t> FirstBodyPage() const;
  void Finish();
  void FinishPages();
  // The folio text of page index `o`.
  std::string FolioText(size_t pageIndex) const;

  // ---- the PDF file (written by the PDF file writer)
  // A raised `cancel` (may be null) stops the write and leaves the previous
  // file; the error then reads "Cancelled.".
  bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr,
                 const std::atomic<bool>* cancel = nullptr);
  // With `pdfOnly` set, turns every page the composer can no longer change
  // (all before the current one and before an open keep group) into its
  // compressed content stream, parks it in the spool and releases its ops,
  // so that a book's memory does not grow with its length. The driver calls
  // it between blocks.
  void SealFinishedPages();

  // ---- state, in this order
  std::shared_ptr<const FontSet> fontSet;
  std::unique_ptr<ShapingCache> shapingCache;
  std::shared_ptr<ParagraphCache> paragraphCache;  // optional, set by the caller
  bool compressStreams = true;
  bool cidFontsOnly = true;
  // Set when the composer only feeds a PDF file: finished pages are sealed
  // and no text-span records are kept. The page raster, the dumps and the
  // page-division dry run read ops and spans, so their writers leave it off.
  bool pdfOnly = false;
  size_t sealedPageCount = 0;
  std::unique_ptr<StreamSpool> spool;  // made by the first seal
  bool spoolFailed = false;            // pages stay unsealed from then on
  std::vector<BookPage> pages;
  std::vector<PdfImage> images;
  std::vector<FontResource> fonts;
  std::vector<std::shared_ptr<const FontFace>> extraFaces;
  std::vector<TextSpanRecord> textSpans;
  std::vector<PicturePlacement> picturePlacements;
  int32_t currentBlockId = 0;
  int32_t missingGlyphCount = 0;
  std::set<uint32_t> missingCodePoints;
  std::vector<std::string> notices;  // UTF-8
  // Document information (UTF-8).
  std::string title;
  std::string author;
  std::string subject;
  std::string creator = "Quillfern";
  std::vector<RunningHeadMark> marks;
  // For running heads (UTF-8).
  std::string headAuthor;
  std::string headTitle;
  bool finished = false;
  bool finishCalled = false;
  int32_t widestFolioHint = 0;
  std::optional<KeepGroup> keepGroup;
  PageSetup setup;
  // Geometry of the current page.
  double pageWidth = 1;
  double pageHeight = 1;
  double marginLeft = 0;
  double marginRight = 0;
  double marginTop = 0;
  double marginBottom = 0;
  double textBottomY = 0;
  double cursorY = 0;
  // Workers composing paragraphs ahead of the placement, set by the caller;
  // last, so that it stops before the caches its jobs use go.
  std::unique_ptr<ComposeAhead> composeAhead;

 private:
  void CloseKeepGroup() { keepGroup.reset(); }
  void ClearPendingMark();
  void AddMissing(const ComposedParagraph& paragraph);
  // Moves the ops of page `index` into the spool as one stream object.
  bool SealOps(size_t index, std::optional<size_t>& into);
  std::shared_ptr<const ComposedParagraph> Compose(const std::vector<TextRun>& runs, const ComposeOptions& options);
};

// The paragraph face's cap height over its units per em, 0.72 when either is missing.
double CapHeightRatio(const BookPdfWriter& writer, int32_t fontStyle);

// The ink of a composition's first line: the first drawn glyph's x to the
// largest x + advance of its drawn glyphs; false when nothing is drawn.
bool InkExtentOfFirstLine(const ComposedParagraph& paragraph, double& x0, double& x1);

// The line entries of one table cell (inline Markdown) composed at `width`.
std::vector<TableCellLine> ComposeTableCell(BookPdfWriter& writer, const std::string& cellText,
                                            const RunStyle& style, double width);

// The PDF width of a glyph: its design advance in 1/1000 em, rounded to two
// decimals, times size / 1000 (a face without units per em counts 1000).
double PdfGlyphWidth(const FontFace& face, uint16_t glyph, double size);

}  // namespace typeset
