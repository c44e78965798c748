// The version animation over a laid-out book: arming rules and refusals,
// commit, frames against the before and after pictures, stopping, and the
// QUILLFERN_DUMP_VERSION_ANIM dumps (copied as PNG files into the build's
// artifacts folder for people to look at).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "BlockViewTestSupport.h"
#include "blockview/VersionAnimation.h"
#include "platform/ImageCodec.h"
#include "typeset/preview/PageRaster.h"
#include "tests/support/TempFolder.h"

namespace blockview {
namespace {

using test::BlockSpec;

constexpr int32_t kViewWidth = 640, kViewHeight = 360;

// Paints the laid-out column the way the pane shows it, simply: a page
// colour, the cards, and every atom's glyphs (code in brown, diff-marked
// words in red) at the atom's place.
void PaintColumn(cairo_t* cr, CBlockRenderer& r, typeset::PageRaster& raster, int32_t scrollY) {
  auto setColour = [&](uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  };
  setColour(0xEFE8DA);
  cairo_paint(cr);
  std::vector<typeset::ShapedGlyph> shaped;
  for (const BlockLayout& layout : r.layouts) {
    Rect card = layout.card;
    card.Offset(0, -scrollY);
    setColour(0xFFFCF5);
    cairo_rectangle(cr, card.left, card.top, card.Width(), card.Height());
    cairo_fill(cr);
    setColour(0xC9BCA4);
    cairo_rectangle(cr, card.left + 0.5, card.top + 0.5, card.Width() - 1, card.Height() - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (layout.blockId == r.animatedBlockId) continue;
    for (const LayoutLine& row : layout.rows)
      for (const LineAtom& atom : row.atoms) {
        if (atom.kind == 2 || atom.kind == 3 || atom.text.empty()) continue;
        const ScreenFont* font = r.FindFontByHandle(atom.fontHandle);
        if (!font) font = r.bodyFont.get();
        if (!font || !font->face) continue;
        const double size = atom.pixelSize > 0 ? atom.pixelSize : font->height;
        cairo_scaled_font_t* scaled = raster.FontFor(*font->face, size);
        if (!scaled) continue;
        const double baseline =
            row.rectangle.top - scrollY + (row.rectangle.Height() - font->TextHeight()) / 2 + font->ascent;
        std::vector<cairo_glyph_t> glyphs;
        if (!row.GlyphsOf(atom).empty()) {
          double x = atom.floatStartX;
          for (const AtomGlyph& glyph : row.GlyphsOf(atom)) {
            glyphs.push_back({glyph.glyph, x, baseline});
            x += glyph.floatAdvance;
          }
        } else {
          font->face->Shape(atom.text.data(), atom.text.size(), shaped);
          const double scale = size / font->face->Metrics().unitsPerEm;
          double x = atom.rectangle.left;
          for (const auto& g : shaped) {
            glyphs.push_back({g.glyph, x + g.offsetX * scale, baseline - g.offsetY * scale});
            x += g.advance * scale;
          }
        }
        setColour(atom.code ? 0x8A3B12 : (atom.changed || atom.diffStatus) ? 0xB22222 : 0x2A2622);
        cairo_set_scaled_font(cr, scaled);
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
      }
  }
}

class TestHost final : public IVersionAnimationHost {
 public:
  explicit TestHost(CBlockRenderer& renderer) : renderer_(renderer), raster_(typeset::PageRaster::Create()) {}

  // Any non-null handle says "has a window": the animation never uses it.
  wxWindow* GetHostWindow() override { return hasWindow ? reinterpret_cast<wxWindow*>(this) : nullptr; }
  CBlockRenderer& GetRenderer() override { return renderer_; }
  void PaintContentTo(cairo_t* cr) override { PaintColumn(cr, renderer_, *raster_, scrollY); }
  void SetAnimatedBlock(uint32_t blockId) override { renderer_.animatedBlockId = blockId; }
  int32_t GetScrollY() const override { return scrollY; }
  int32_t GetTextWidth() const override { return client.Width() - 8; }
  bool CanAnimate() const override { return canAnimate; }
  Rect GetClientRect() const override { return client; }
  void StartFrameTimer(int32_t milliseconds) override {
    timerPeriod = milliseconds;
    timerRunning = true;
  }
  void StopFrameTimer() override { timerRunning = false; }
  void InvalidateWindow() override { ++invalidations; }
  bool DesktopAnimationsEnabled() const override { return desktopAnimations; }

  bool hasWindow = true, canAnimate = true, desktopAnimations = true;
  int32_t scrollY = 0;
  Rect client{0, 0, kViewWidth, kViewHeight};
  bool timerRunning = false;
  int32_t timerPeriod = 0;
  int invalidations = 0;

 private:
  CBlockRenderer& renderer_;
  std::unique_ptr<typeset::PageRaster> raster_;
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Share of pixels of the two pictures' first `width` columns whose channels
// differ by more than 40.
double DifferingShare(const FramePicture& a, const FramePicture& b, int32_t width) {
  int64_t differing = 0, total = 0;
  for (int32_t y = 0; y < std::min(a.Height(), b.Height()); ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      bool far = false;
      for (int c = 0; c < 3; ++c) far = far || std::abs(int((p >> (8 * c)) & 0xFF) - int((q >> (8 * c)) & 0xFF)) > 40;
      differing += far ? 1 : 0;
      ++total;
    }
  return total ? double(differing) / double(total) : 1;
}

class VersionAnimationTest : public test::RendererTest {
 public:
  void SetUp() override {
    RendererTest::SetUp();
    unsetenv("QUILLFERN_DUMP_VERSION_ANIM");
    book_ = test::MakeBook({{u"The morning came slowly over the hills, and the valley woke."},
                            {u"She walked to the old mill by the river and waited for the boat."},
                            {u"Nobody came."},
                            {u"A summary of the chapter.", kStructureBody, kBlockSummary},
                            {u"Evening fell."}});
    Attach(book_, kViewWidth);
    R().viewRect = {0, 0, kViewWidth, kViewHeight};
    R().Reflow();
    host_ = std::make_unique<TestHost>(R());
    anim_.clock = [this] { return now_; };
    anim_.SetHost(host_.get());
  }
  void TearDown() override {
    anim_.SetHost(nullptr);
    unsetenv("QUILLFERN_DUMP_VERSION_ANIM");
    RendererTest::TearDown();
  }

  void Advance(double milliseconds) { now_ += int64_t(milliseconds * 1e6); }

  // Arms for block `id`, sets its live text and lays the book out again.
  void Change(uint32_t id, std::u16string text, bool commit = true) {
    anim_.Arm(id);
    BookBlock& block = *book_.FindBlock(id);
    block.versions[block.liveIndex].SetText(std::move(text));
    R().Reflow();
    if (commit) anim_.Commit();
  }

  // A fresh folder for the frames, removed with the test.
  std::filesystem::path DumpFolder(const std::string& name) {
    const auto folder = dumps_.Path() / ("anim_" + name);
    std::filesystem::create_directories(folder);
    setenv("QUILLFERN_DUMP_VERSION_ANIM", folder.c_str(), 1);
    return folder;
  }

  testing_support::TempFolder dumps_{"quillfern-anim"};
  BookData book_;
  std::unique_ptr<TestHost> host_;
  VersionAnimation anim_;
  int64_t now_ = 1'000'000'000;
};

TEST_F(VersionAnimationTest, HostMakesTheProcessWideInstance) {
  EXPECT_EQ(CurrentVersionAnimation(), &anim_);
  {
    VersionAnimation other;
    EXPECT_EQ(CurrentVersionAnimation(), &anim_);
  }
  anim_.SetHost(nullptr);
  EXPECT_EQ(CurrentVersionAnimation(), nullptr);
  CommitPendingVersionAnimation();  // nothing to commit, no instance: harmless
}

TEST_F(VersionAnimationTest, FirstArmingIsFullThenQuickThenKeyRepeatIsRefused) {
  Change(2, u"She walked to the new mill by the river and waited for the ferry.");
  ASSERT_TRUE(anim_.IsRunning());
  EXPECT_EQ(anim_.timeline.move, 450);
  EXPECT_EQ(anim_.timeline.highlightEnd, 1450);
  EXPECT_TRUE(host_->timerRunning);
  EXPECT_EQ(host_->timerPeriod, 15);

  Advance(300);
  Change(2, u"She walked to the new mill by the river.");
  ASSERT_TRUE(anim_.IsRunning());
  EXPECT_EQ(anim_.timeline.move, 120);
  EXPECT_EQ(anim_.timeline.highlightEnd, 0);

  for (int repeat = 0; repeat < 3; ++repeat) {
    Advance(100);
    anim_.Arm(2);
    EXPECT_FALSE(anim_.IsArmed()) << repeat;
    EXPECT_FALSE(anim_.IsRunning());
  }
  Advance(500);
  anim_.Arm(2);
  EXPECT_TRUE(anim_.IsArmed());
  EXPECT_EQ(anim_.level, 2);
}

TEST_F(VersionAnimationTest, RefusalsAreLoggedAndLeaveNothingArmed) {
  const auto folder = DumpFolder("refusals");
  struct Case {
    const char* name;
    std::function<void(VersionAnimationTest&)> prepare;
    uint32_t blockId;
    const char* logLine;  // null: refused without a log line
  } cases[] = {
      {"no window", [](VersionAnimationTest& t) { t.host_->hasWindow = false; }, 2, nullptr},
      {"disabled", [](VersionAnimationTest& t) { t.anim_.SetEnabled(false); }, 2, nullptr},
      {"block 0", [](VersionAnimationTest&) {}, 0, nullptr},
      {"mode", [](VersionAnimationTest& t) { t.host_->canAnimate = false; }, 2,
       "arm: the pane's mode rules it out (reading mode, selection, split, pending reflow)"},
      {"desktop", [](VersionAnimationTest& t) { t.host_->desktopAnimations = false; }, 2,
       "arm: the desktop's animations are off"},
      {"collapsed summary", [](VersionAnimationTest&) {}, 4,
       "arm: this block is shown plainly (an image or a collapsed support block)"},
      {"unknown block", [](VersionAnimationTest&) {}, 99,
       "arm: this block is shown plainly (an image or a collapsed support block)"},
      {"off screen", [](VersionAnimationTest& t) { t.host_->scrollY = 5000; }, 2, "arm: the block is off screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_->hasWindow = host_->canAnimate = host_->desktopAnimations = true;
    host_->scrollY = 0;
    anim_.SetEnabled(true);
    c.prepare(*this);
    std::filesystem::remove(folder / "anim.log");
    Advance(1000);
    anim_.Arm(c.blockId);
    EXPECT_FALSE(anim_.IsArmed());
    EXPECT_TRUE(anim_.beforePicture.IsEmpty());
    const std::string log = ReadAll(folder / "anim.log");
    if (c.logLine) EXPECT_EQ(log, std::string(c.logLine) + "\r\n");
    else EXPECT_EQ(log, "");
  }
}

TEST_F(VersionAnimationTest, CommitRefusesChangesItCannotShow) {
  const auto folder = DumpFolder("commit_refusals");
  auto lastLine = [&] {
    std::string log = ReadAll(folder / "anim.log"), line;
    std::istringstream lines(log);
    for (std::string next; std::getline(lines, next);) line = next;
    return line.empty() ? line : line.substr(0, line.size() - 1);  // without the "\r"
  };
  // Only capitals and quotes change: every word is kept.
  Change(2, u"SHE WALKED TO THE OLD MILL BY THE RIVER AND WAITED FOR THE BOAT.");
  EXPECT_FALSE(anim_.IsRunning());
  EXPECT_EQ(lastLine(), "commit: not animated (no word added or removed)");
  EXPECT_TRUE(anim_.beforePicture.IsEmpty());

  Advance(1000);
  Change(2, u"She walked.", false);
  host_->scrollY = 3;
  anim_.Commit();
  EXPECT_FALSE(anim_.IsRunning());
  EXPECT_EQ(lastLine(), "commit: the view scrolled or changed mode under the change");
  host_->scrollY = 0;

  Advance(1000);
  anim_.Arm(3);
  book_.blocks.erase(book_.blocks.begin());  // block 3's card moves up
  R().Reflow();
  anim_.Commit();
  EXPECT_FALSE(anim_.IsRunning());
  EXPECT_EQ(lastLine(), "commit: the block moved, vanished or can no longer animate");

  anim_.Commit();  // consumed: nothing more happens
  EXPECT_EQ(lastLine(), "commit: the block moved, vanished or can no longer animate");
}

TEST_F(VersionAnimationTest, AStopBetweenArmAndCommitKeepsTheBeforePicture) {
  // The views are updated (and stop the animation) inside every change.
  anim_.Arm(2);
  BookBlock& block = *book_.FindBlock(2);
  block.versions[0].SetText(u"She walked to the mill and waited.");
  R().Reflow();
  anim_.Stop();
  anim_.Commit();
  ASSERT_TRUE(anim_.IsRunning());
  size_t removedWithInk = 0;
  for (const AlignOp& op : anim_.ops)
    if (op.kind == kAlignRemove && !anim_.oldSprites[size_t(op.oldIndex)].IsEmpty()) ++removedWithInk;
  EXPECT_EQ(removedWithInk, 7u);  // old by the river ... for the boat
}

TEST_F(VersionAnimationTest, FramesRunFromTheBeforeToTheAfterPicture) {
  Change(2, u"She walked to the new mill by the quiet river and waited there, a long time, for the boat.");
  ASSERT_TRUE(anim_.IsRunning());
  EXPECT_TRUE(anim_.glide);  // the card grows by a row over its blank band
  const int32_t width = anim_.textWidth;

  FramePicture before;
  ASSERT_TRUE(before.Make(anim_.beforePicture.Width(), anim_.beforePicture.Height()));
  std::memcpy(before.Row(0), anim_.beforePicture.Row(0), size_t(before.Stride()) * size_t(before.Height()) * 4);
  anim_.RenderFrame();
  EXPECT_LT(DifferingShare(anim_.framePicture, before, width), 0.003);

  Advance(1450);
  anim_.RenderFrame();
  EXPECT_LT(DifferingShare(anim_.framePicture, anim_.afterPicture, width), 0.003);

  // The timer stops a finished animation and then itself.
  host_->invalidations = 0;
  anim_.OnFrameTimer();
  EXPECT_FALSE(anim_.IsRunning());
  EXPECT_FALSE(host_->timerRunning);
  EXPECT_EQ(host_->invalidations, 1);
  EXPECT_TRUE(anim_.framePicture.IsEmpty());
}

TEST_F(VersionAnimationTest, AScrollDuringTheFramesStopsAtTheNextPaint) {
  Change(2, u"She walked to the mill.");
  ASSERT_TRUE(anim_.IsRunning());
  Advance(30);
  anim_.OnFrameTimer();
  EXPECT_TRUE(anim_.IsRunning());
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);
  cairo_t* cr = cairo_create(target);
  EXPECT_TRUE(anim_.PaintFrame(cr));
  host_->scrollY = 20;
  EXPECT_FALSE(anim_.PaintFrame(cr));
  EXPECT_FALSE(anim_.IsRunning());
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

// Converts every dumped ".bmp" of `folder` to a PNG under artifacts/<name>.
void CopyDumpsAsPng(const std::filesystem::path& folder, const std::string& name) {
  const auto artifacts = std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / name;
  std::filesystem::create_directories(artifacts);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string bytes = ReadAll(entry.path());
    const auto decoded = platform::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(decoded.ok()) << entry.path() << ": " << decoded.error;
    const auto png = platform::EncodePng(decoded.image);
    ASSERT_TRUE(png.ok());
    std::ofstream out(artifacts / entry.path().filename().replace_extension(".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
  }
}

TEST_F(VersionAnimationTest, DumpsPicturesFramesAndTheLog) {
  const auto folder = DumpFolder("dumps");
  // A version switch that adds words (the card grows), then one that takes
  // them away again (it shrinks).
  const std::u16string longer =
      u"She walked to the new mill by the quiet river and waited there, a long time, for the last boat.";
  const std::u16string shorter = u"She walked to the mill and waited.";
  for (const std::u16string* text : {&longer, &shorter}) {
    Advance(2000);
    Change(2, *text);
    ASSERT_TRUE(anim_.IsRunning());
    for (double t = 0; t <= 1500; t += 15) {
      anim_.RenderFrame();
      Advance(15);
    }
    anim_.OnFrameTimer();
    EXPECT_FALSE(anim_.IsRunning());
  }

  for (const char* name : {"001_0before.bmp", "001_0after.bmp", "001_0bare.bmp", "001_frame_0000ms.bmp",
                           "001_frame_0060ms.bmp", "001_frame_0120ms.bmp", "001_frame_0225ms.bmp",
                           "001_frame_0450ms.bmp", "001_frame_0960ms.bmp", "002_0before.bmp"})
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  const std::string log = ReadAll(folder / "anim.log");
  EXPECT_NE(log.find("commit: block 2: words 15->23 kept 14 left 1 arrived 9 hunks 4 one-for-one 1 (max edit 3) moved "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("start 001: mode full, card top "), std::string::npos) << log;
  EXPECT_NE(log.find(", glide yes, old edge "), std::string::npos) << log;
  EXPECT_NE(log.find("stop 001\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("stop 002\r\n"), std::string::npos) << log;
  CopyDumpsAsPng(folder, "version-animation");
}

}  // namespace
}  // namespace blockview

namespace blockview {
namespace {

// Fills every pixel of row y with value(y).
void FillRows(FramePicture& picture, const std::function<uint32_t(int32_t)>& value) {
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x) picture.Row(y)[x] = 0xFF000000u | value(y);
}

TEST(VersionAnimationFrame, AGrowingCardStretchesItsBandAndShowsWhatLayBelowTheOldCard) {
  VersionAnimation anim;
  int64_t now = 0;
  anim.clock = [&] { return now; };
  ASSERT_TRUE(anim.beforePicture.Make(4, 20) && anim.afterPicture.Make(4, 20) && anim.barePicture.Make(4, 20) &&
              anim.framePicture.Make(4, 20));
  // Bare rows 5 to 12 are the card's blank band; every other row is unique.
  FillRows(anim.barePicture, [](int32_t y) { return y >= 5 && y <= 12 ? 0xAAAAAAu : uint32_t(y); });
  FillRows(anim.beforePicture, [](int32_t y) { return 1000u + uint32_t(y); });
  FillRows(anim.afterPicture, [](int32_t y) { return 2000u + uint32_t(y); });
  anim.running = true;
  anim.timeline = {100, 0, 0, 0, 0};
  anim.textWidth = 3;
  anim.newTop = 2;
  anim.oldBottom = 10;
  anim.newBottom = 14;
  anim.oldEdge = 2;
  anim.runStart = 5;
  anim.runEnd = 13;
  anim.glide = true;

  now = 10'000'000;  // 10 ms: move = 1 - 0.9³, the card bottom at 10 + round(4 × 0.271) = 11
  anim.RenderFrame();
  for (int32_t y = 0; y < 20; ++y) {
    SCOPED_TRACE(y);
    uint32_t want;
    if (y < 5) want = uint32_t(y);                 // above the band: as after the change
    else if (y < 10) want = 0xAAAAAAu;             // the band, shortened by the growth still to come
    else if (y + 3 < 20) want = uint32_t(y + 3);   // the rest moved up by it
    else want = 1000u + uint32_t(10 + y - 11);     // past the bare picture: below the old card
    EXPECT_EQ(anim.framePicture.Pixel(0, y) & 0xFFFFFFu, want);
    EXPECT_EQ(anim.framePicture.Pixel(3, y) & 0xFFFFFFu, 2000u + uint32_t(y));  // right of the text width
  }

  // Without a glide the rows are the bare picture's at every moment.
  anim.glide = false;
  anim.RenderFrame();
  for (int32_t y = 0; y < 20; ++y) EXPECT_EQ(anim.framePicture.Pixel(1, y), anim.barePicture.Pixel(1, y));
}

// A word whose look changed fades out in its old ink while the new one
// fades in over it in its own: half way, black then red, each at half
// strength over white.
TEST(VersionAnimationFrame, AChangedWordFadesItsOldInkOutAndItsNewInkIn) {
  VersionAnimation anim;
  int64_t now = 0;
  anim.clock = [&] { return now; };
  for (FramePicture* picture : {&anim.beforePicture, &anim.afterPicture, &anim.barePicture, &anim.framePicture}) {
    ASSERT_TRUE(picture->Make(4, 4));
    FillRows(*picture, [](int32_t) { return 0xFFFFFFu; });
  }
  anim.running = true;
  anim.timeline = {100, 0, 0, 0, 0};  // the cross-fade ends at 50 ms
  anim.textWidth = 4;
  anim.oldBottom = anim.newBottom = 4;
  WordBox box;
  box.text = u"a";
  box.left = box.top = 1;
  box.right = box.bottom = 2;
  anim.oldWords = anim.newWords = {box};
  WordSprite sprite;
  sprite.maskMode = true;
  sprite.width = sprite.height = sprite.maskWidth = sprite.maskHeight = 1;
  sprite.mask = {255, 255, 255};
  sprite.ink = 0x000000u;
  anim.oldSprites = {sprite};
  sprite.ink = 0xFF0000u;  // red
  anim.newSprites = {sprite};
  anim.ops = {AlignOp{kAlignKeep, 0, 0}};
  anim.changedBits = {true};

  now = 25'000'000;  // 25 ms: cross-fade 0.5
  anim.RenderFrame();
  // Black at 0.5: 255 → 127.5, rounded 128; then red at 0.5: 128 + 127 / 2
  // → 192 in red, 128 − 64 = 64 in green and blue.
  EXPECT_EQ(anim.framePicture.Pixel(1, 1), 0xFFC04040u);
  EXPECT_EQ(anim.framePicture.Pixel(2, 1), 0xFFFFFFFFu);

  now = 50'000'000;
  anim.RenderFrame();
  EXPECT_EQ(anim.framePicture.Pixel(1, 1), 0xFFFF0000u);  // the new ink alone
}

}  // namespace
}  // namespace blockview
