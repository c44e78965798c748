// Repainting the annotation canvas: a 2000 x 1500 picture with 100 drawing
// objects (rectangles, ellipses, arrows, strokes and text boxes, two of
// them selected so the overlay draws) in a 1200 x 800 client area, at the
// fitted zoom and at 100 %, 400 % and 1600 %. Only the visible part is
// rendered, so the cost stays bounded by the client area at every zoom.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>

#include "drawing/DrawingTextServices.h"
#include "pictureeditor/CanvasPainter.h"

namespace {

using pathlib::Point;

struct Scene {
  platform::RasterImage picture;
  pictureeditor::CanvasController controller;
};

Scene& TheScene() {
  static Scene* scene = [] {
    textlib::CreateDrawingTextServices();
    auto* s = new Scene;
    const int w = 2000, h = 1500;
    s->picture = {w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    std::mt19937 random(42);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &s->picture.pixels[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(x * 255 / w);
        p[1] = uint8_t(y * 255 / h);
        p[2] = uint8_t(128 + random() % 32);
        p[3] = 255;
      }
    pictureeditor::CanvasController& c = s->controller;
    std::uniform_real_distribution<double> at(50, 1850), size(40, 160);
    for (int i = 0; i < 100; ++i) {
      const Point p{at(random), at(random) * 0.75};
      const double d = size(random);
      switch (i % 5) {
        case 0:
        case 1: {
          pathlib::ShapeObject shape;
          shape.shapeKind = i % 5 == 0 ? pathlib::ShapeKind::Rectangle : pathlib::ShapeKind::Ellipse;
          shape.p0 = p;
          shape.p1 = p + Point{d, d * 0.6};
          c.CreateShape(shape);
          break;
        }
        case 2:
          c.CreateShape(pathlib::ShapeObject::MakeArrow(p.x, p.y, p.x + d * 1.5, p.y + 30, -1, -1));
          break;
        case 3: {
          std::vector<Point> wave;
          for (int k = 0; k <= 40; ++k) wave.push_back(p + Point{k * d / 40, 20 * std::sin(k * 0.4)});
          c.CreatePath(pictureeditor::FitFreehandCurve(wave, 2, false, 0.75));
          break;
        }
        default:
          c.CreateTextBox(U"Annotation label", p.x, p.y, 24, 0, 0);
      }
    }
    c.SelectIds({2, 3}, false);
    return s;
  }();
  return *scene;
}

void BM_CanvasRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  pictureeditor::CanvasPicture picture;
  picture.Set(scene.picture);
  pictureeditor::CanvasPaintInput input;
  input.view.clientWidth = 1200;
  input.view.clientHeight = 800;
  input.view.SetPicture(2000, 1500);
  if (state.range(0) > 0) input.view.ZoomAt(double(state.range(0)) / 100, 600, 400);
  input.picture = &picture;
  input.controller = &scene.controller;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1200, 800);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    benchmark::DoNotOptimize(pictureeditor::PaintCanvas(cr, 1200, 800, input));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
  state.counters["zoom%"] = input.view.GetZoom() * 100;
}
// 0: fitted to the window.
BENCHMARK(BM_CanvasRepaint)->Arg(0)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

// A wheel step below 100 % changes the scale at every repaint, so the
// picture's reduced copy is made again each time.
void BM_CanvasZoomStepRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  pictureeditor::CanvasPicture picture;
  picture.Set(scene.picture);
  pictureeditor::CanvasPaintInput input;
  input.view.clientWidth = 1200;
  input.view.clientHeight = 800;
  input.view.SetPicture(2000, 1500);
  input.picture = &picture;
  input.controller = &scene.controller;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1200, 800);
  bool in = false;
  for (auto _ : state) {
    input.view.ZoomAt(in ? 0.6 : 0.5, 600, 400);
    in = !in;
    cairo_t* cr = cairo_create(surface);
    benchmark::DoNotOptimize(pictureeditor::PaintCanvas(cr, 1200, 800, input));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CanvasZoomStepRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
