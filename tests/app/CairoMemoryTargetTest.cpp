// The back buffer: its smallest size, resizing only on a new size, a failed
// creation remembered for good and a failed resize retried.
#include "app/CairoMemoryTarget.h"

#include <gtest/gtest.h>

namespace {

struct CountingFactory {
  int calls = 0;
  bool fail = false;
  app::CairoMemoryTarget::SurfaceFactory Make() {
    return [this](int w, int h) -> cairo_surface_t* {
      ++calls;
      return fail ? nullptr : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    };
  }
};

TEST(CairoMemoryTargetTest, SizesAndResizes) {
  CountingFactory factory;
  app::CairoMemoryTarget target(factory.Make());
  EXPECT_EQ(target.GetSurface(false, 100, 100), nullptr);  // no window
  cairo_surface_t* tiny = target.GetSurface(true, 0, -5);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(tiny), 1);
  EXPECT_EQ(cairo_image_surface_get_height(tiny), 1);
  cairo_surface_t* big = target.GetSurface(true, 640, 480);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(big), 640);
  EXPECT_EQ(target.GetSurface(true, 640, 480), big);
  EXPECT_EQ(factory.calls, 2);

  // A failed resize keeps the old surface and is tried again next time.
  factory.fail = true;
  EXPECT_EQ(target.GetSurface(true, 800, 600), nullptr);
  EXPECT_FALSE(target.Failed());
  EXPECT_EQ(target.Width(), 640);
  factory.fail = false;
  ASSERT_NE(target.GetSurface(true, 800, 600), nullptr);
  EXPECT_EQ(target.Width(), 800);
}

TEST(CairoMemoryTargetTest, FailedCreationIsPermanent) {
  CountingFactory factory;
  factory.fail = true;
  app::CairoMemoryTarget target(factory.Make());
  EXPECT_EQ(target.GetSurface(true, 10, 10), nullptr);
  EXPECT_TRUE(target.Failed());
  factory.fail = false;
  EXPECT_EQ(target.GetSurface(true, 10, 10), nullptr);
  EXPECT_EQ(factory.calls, 1);
}

TEST(CairoMemoryTargetTest, RealSurfaceByDefault) {
  app::CairoMemoryTarget target;
  cairo_surface_t* surface = target.GetSurface(true, 3, 2);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_ARGB32);
}

}  // namespace
