// The canvas's view arithmetic, the freehand rules and painting of the
// visible part of a picture.
#include "pictureeditor/CanvasView.h"

#include <gtest/gtest.h>

#include "pictureeditor/CanvasPainter.h"
#include "pictureeditor/PictureEditorRules.h"

namespace {

using pictureeditor::ViewState;

ViewState Client(int w, int h, int pw, int ph) {
  ViewState v;
  v.clientWidth = w;
  v.clientHeight = h;
  v.SetPicture(pw, ph);
  return v;
}

TEST(CanvasView, FitModeNeverEnlarges) {
  struct Case {
    int pw, ph;
    double zoom;
    int left, top, width, height;
  } cases[] = {
      {1000, 500, 0.8, 8, 108, 800, 400},
      {100, 100, 1.0, 358, 258, 100, 100},
  };
  for (const Case& k : cases) {
    const ViewState v = Client(816, 616, k.pw, k.ph);
    const pictureeditor::CanvasView view = v.GetView();
    EXPECT_DOUBLE_EQ(view.scale, k.zoom);
    EXPECT_EQ(view.left, k.left);
    EXPECT_EQ(view.top, k.top);
    EXPECT_EQ(view.width, k.width);
    EXPECT_EQ(view.height, k.height);
  }
  // Degenerate areas give an empty view at zoom 1.
  const ViewState small = Client(16, 400, 100, 100);
  EXPECT_EQ(small.GetZoom(), 1);
  EXPECT_EQ(small.GetView().width, 0);
}

TEST(CanvasView, ScrollRangeKeepsTheEdgesAtTheMargins) {
  ViewState v = Client(816, 616, 1001, 100);
  v.fitToWindow = false;
  v.zoom = 1;
  for (auto [scroll, left] : {std::pair{-1000, -193}, {1000, 8}, {0, -92}}) {
    v.scrollX = scroll;
    v.ClampScroll();
    EXPECT_EQ(v.GetView().left, left) << scroll;
  }
  v.scrollY = 50;
  v.ClampScroll();
  EXPECT_EQ(v.scrollY, 0);  // the picture fits vertically
}

TEST(CanvasView, ZoomKeepsThePointUnderThePointer) {
  for (double z : {1.5, 4.0, 16.0}) {
    ViewState v = Client(816, 616, 1000, 500);
    const pathlib::Point under = v.GetView().ToCanvas(408, 308);
    ASSERT_TRUE(v.ZoomAt(z, 408, 308));
    const pathlib::Point now = v.GetView().ToCanvas(408, 308);
    EXPECT_NEAR(now.x, under.x, 1.0 / z);  // within a client pixel
    EXPECT_NEAR(now.y, under.y, 1.0 / z);
  }
  // Near the top the picture's edge stops at the margin instead.
  ViewState v = Client(816, 616, 1000, 500);
  v.ZoomAt(1.5, 300, 120);
  EXPECT_EQ(v.GetView().top, 8);
  v.ZoomAt(100, 300, 200);
  EXPECT_EQ(v.zoom, 16);
  v.ZoomAt(0.0001, 300, 200);
  EXPECT_EQ(v.zoom, 0.02);
}

TEST(CanvasView, FreehandClosesNearItsStartWhenLongEnough) {
  using P = pathlib::Point;
  // Three points, the end 12 client pixels from the start, 43.3 long.
  EXPECT_TRUE(pictureeditor::FreehandClosesShape({{0, 0}, {20, 0}, {0, 12}}, 1));   // 20 + 23.3, end 12 away
  EXPECT_FALSE(pictureeditor::FreehandClosesShape({{0, 0}, {20, 0}, {0, 13}}, 1));  // end 13 away
  EXPECT_FALSE(pictureeditor::FreehandClosesShape({{0, 0}, {20, 0}}, 1));           // two points
  EXPECT_FALSE(pictureeditor::FreehandClosesShape({{0, 0}, {10, 0}, {0, 6}}, 1));   // 21.7 long
  EXPECT_TRUE(pictureeditor::FreehandClosesShape({{0, 0}, {10, 0}, {0, 6}}, 2));    // twice as long on screen

  std::vector<P> circle;
  for (int i = 0; i <= 64; ++i)
    circle.push_back({100 + 50 * std::cos(i * M_PI / 32), 100 + 50 * std::sin(i * M_PI / 32)});
  const pathlib::Path fitted = pictureeditor::FitFreehandCurve(circle, 2, true, 0.75);
  ASSERT_FALSE(fitted.Empty());
  EXPECT_TRUE(fitted.nodes.back().closes);
  for (const pathlib::FlatPoint& f : fitted.Flatten(0.1))
    EXPECT_NEAR(std::hypot(f.x - 100, f.y - 100), 50, 3.0);
}

TEST(CanvasView, VisiblePartOfAHugeZoomIsTheClientArea) {
  // A 3000 x 2000 picture at 16x: only what shows is rendered.
  ViewState v = Client(800, 600, 3000, 2000);
  ASSERT_TRUE(v.ZoomAt(16, 200, 300));
  const pictureeditor::CanvasView view = v.GetView();
  EXPECT_EQ(view.width, 48000);
  const pictureeditor::PixelRect part = pictureeditor::VisiblePart(view, 800, 600, 2);
  EXPECT_LE(part.x1 - part.x0, 804);
  EXPECT_LE(part.y1 - part.y0, 604);

  platform::RasterImage picture{3000, 2000, std::vector<uint8_t>(size_t(3000) * 2000 * 4, 0)};
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    const size_t x = (i / 4) % 3000;
    picture.pixels[i] = x < 1500 ? 200 : 20;  // red on the left half
    picture.pixels[i + 3] = 255;
  }
  pictureeditor::CanvasPicture cached;
  ASSERT_TRUE(cached.Set(picture));
  pictureeditor::CanvasPaintInput input;
  input.view = v;
  input.picture = &cached;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
  cairo_t* cr = cairo_create(surface);
  EXPECT_TRUE(pictureeditor::PaintCanvas(cr, 800, 600, input));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The point under the pointer is where the zoom left it: on the red half.
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      300 * cairo_image_surface_get_stride(surface));
  ASSERT_LT(view.ToCanvas(200, 300).x, 1490);
  EXPECT_EQ((row[200] >> 16) & 255, 200u);
  cairo_surface_destroy(surface);
}

// A picture decoded at a quarter of its size shows at its own size: the
// view, the picture's size and where its pixels land are those of the
// whole picture, in which the drawing is measured.
TEST(CanvasView, AReducedPictureShowsAtItsOwnSize) {
  // 100 x 50 pixels standing for a 400 x 200 picture: red left of the
  // middle, blue right of it.
  platform::RasterImage reduced{100, 50, std::vector<uint8_t>(100 * 50 * 4, 0)};
  for (size_t i = 0; i < reduced.pixels.size(); i += 4) {
    reduced.pixels[i + ((i / 4) % 100 < 50 ? 0 : 2)] = 255;
    reduced.pixels[i + 3] = 255;
  }
  pictureeditor::CanvasPicture cached;
  ASSERT_TRUE(cached.Set(reduced, 400, 200));
  EXPECT_EQ(cached.Width(), 400);
  EXPECT_EQ(cached.Height(), 200);
  EXPECT_FALSE(cached.Set(reduced, 0, 200));
  ASSERT_TRUE(cached.Set(reduced, 400, 200));

  ViewState v = Client(816, 616, 400, 200);
  const pictureeditor::CanvasView view = v.GetView();
  ASSERT_EQ(view.width, 400);  // fit mode never enlarges: 100 %
  pictureeditor::CanvasPaintInput input;
  input.view = v;
  input.picture = &cached;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 816, 616);
  cairo_t* cr = cairo_create(surface);
  EXPECT_TRUE(pictureeditor::PaintCanvas(cr, 816, 616, input));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  auto pixel = [&](double x, double y) {
    const int cx = int(view.left + x * view.scale), cy = int(view.top + y * view.scale);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             cy * cairo_image_surface_get_stride(surface))[cx] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(10, 100), 0xFF0000u);
  EXPECT_EQ(pixel(190, 100), 0xFF0000u);
  EXPECT_EQ(pixel(210, 100), 0x0000FFu);
  EXPECT_EQ(pixel(390, 190), 0x0000FFu);
  // Outside the picture's own 400 x 200 the background shows.
  EXPECT_EQ(pixel(410, 100), 0xC8C8C8u);
  cairo_surface_destroy(surface);
}

// Without a picture the canvas advises making one, unless the host holds a
// picture that cannot be shown: then it says so, and never the advice.
TEST(CanvasView, TheEmptyStateSaysWhyAHeldPictureIsNotShown) {
  auto paint = [](const std::u16string& unshown) {
    pictureeditor::CanvasPaintInput input;
    input.unshownPicture = unshown;
    input.emptyTextColour = 0xFF000000;
    input.backgroundColour = 0xFFFFFFFF;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 700, 300);
    cairo_t* cr = cairo_create(surface);
    EXPECT_TRUE(pictureeditor::PaintCanvas(cr, 700, 300, input));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> pixels(data, data + 300 * cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return pixels;
  };
  const std::vector<uint8_t> advice = paint(u"");
  const std::u16string notice = pictureeditor::UnshownPictureNotice(16320, 12240, "picture too large: 16320 x 12240");
  EXPECT_EQ(notice,
            u"This block holds a picture of 16320 x 12240 px,\nbut it could not be shown: picture too large: "
            u"16320 x 12240.\nThe picture is kept in the book as it is.");
  const std::vector<uint8_t> said = paint(notice);
  EXPECT_NE(said, advice);
  EXPECT_NE(said, paint(u"The picture is kept in the book as it is."));
}

}  // namespace

namespace {

TEST(CanvasCrop, HandlesHitWithTheirLeftAndTopEdgesOnly) {
  pictureeditor::CanvasView view;
  view.left = 10;
  view.top = 20;
  view.width = 400;
  view.height = 300;
  view.scale = 0.5;
  const pictureeditor::CropBox crop{100, 100, 501, 401};  // client (60, 70)-(260, 220)
  EXPECT_EQ(pictureeditor::CropClientBox(view, crop), (pictureeditor::CropBox{60, 70, 260, 220}));
  struct Case {
    int x, y, hit;
  } cases[] = {
      {55, 65, 0},   {64, 74, 0},  {65, 70, 8},    {60, 75, 8},   {160, 70, 1},  {255, 65, 2},
      {264, 145, 3}, {260, 220, 4}, {160, 224, 5}, {56, 224, 6},  {55, 145, 7},  {150, 150, 8},
      {40, 40, -1},  {265, 145, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(pictureeditor::HitTestCrop(view, crop, k.x, k.y), k.hit) << k.x << "," << k.y;
  EXPECT_EQ(pictureeditor::CropHandleRect(view, crop, 9), pictureeditor::CropBox{});
}

TEST(CanvasCrop, DraggedBoxStaysFourPixelsAndInside) {
  using pictureeditor::CropBox;
  using pictureeditor::DragCropBox;
  const CropBox start{100, 100, 300, 200};
  struct Case {
    int handle, dx, dy;
    CropBox expected;
  } cases[] = {
      {0, 500, 0, {296, 100, 300, 200}},    // past the right edge: 4 wide, the right edge stays
      {4, -500, -500, {100, 100, 104, 104}},
      {8, -150, 20, {0, 120, 200, 220}},    // pushed back inside on the left
      {8, 500, 500, {440, 380, 640, 480}},  // and on the right and bottom of a 640 x 480 picture
      {3, 1000, 0, {100, 100, 640, 200}},
  };
  for (const Case& k : cases) EXPECT_EQ(DragCropBox(start, k.handle, k.dx, k.dy, 640, 480), k.expected) << k.handle;
}

TEST(CanvasPainter, AHoverLabelWrapsToStayInANarrowCanvas) {
  // The preview notice in a 260-pixel-wide canvas: wrapped to at most 220
  // pixels, the whole box with its frame shows right of the point.
  constexpr int kWidth = 260, kHeight = 300;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  pictureeditor::PaintHoverLabel(cr, kWidth, kHeight, 10, 10,
                                 "This is a preview of the AI drawing.\nAccept or Discard it first, in the Draw with "
                                 "AI strip below.");
  cairo_surface_flush(surface);
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t px = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
      if ((px & 0xFFFFFF) == 0xFFFFFF) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(left, 24);  // 14 right of the point
  EXPECT_LE(right - left + 1, 220 + 10 + 1);
  EXPECT_LT(right, kWidth - 1) << "the label runs off the canvas";
  EXPECT_GE(bottom - top, 3 * 16) << "the notice should take at least three lines";
}

}  // namespace
