// The recipe canvas painted into an image surface: card backgrounds by
// theme, the greyed accent of a disabled step, the selected card's frame,
// the highlighted drop zone, and the muted colours they come from.
#include "app/ui/AgentCanvasPaint.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/TextPainter.h"

namespace appui {
namespace {

using ::ui::ColorRef;

// Hands the two colours to BlendColor in reverse order with the weight unchanged, so the order of
// a and b matters in the expectations below.
ColorRef Mix(ColorRef a, ColorRef b, double t) { return ::ui::BlendColor(b, a, t); }

// Lays out and paints a recipe once, in the constructor, so that tests can read single pixels
// afterwards. The paint state keeps a pointer to the caller's recipe, which must outlive this
// object, and one to the layout member here; the destructor frees the surface, so an instance must
// not be copied.
class Painted {
 public:
  Painted(const agents::AgentRecipe& recipe, ::ui::ThemeIndex theme, int selected, int dropIndex)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 700, 900)) {
    // The style has to exist before the layout, because the measuring callback below uses its
    // small font.
    style = MakeAgentCanvasStyle(theme, 96);
    state.metrics = agents::AgentCanvasMetrics::ForDpi(96);
    layout = agents::LayoutAgentRecipeCanvas(
        &recipe, {0, 0, 700, 900}, 0, 0, state.metrics,
        [this](agents::AgentCanvasFont, std::u16string_view text, int width) {
          // The requested font is ignored: all wrapped text is measured with the small one.
          return ::ui::WrappedTextHeight(style.small, text, width);
        });
    state.recipe = &recipe;
    state.layout = &layout;
    state.selected = selected;
    state.dropIndex = dropIndex;
    // A negative drop index means no drag. Zero or more paints a Note step being dragged, with the
    // pointer fixed at (400, 600).
    state.dragging = dropIndex >= 0;
    state.draggedType = static_cast<int>(agents::AgentStepType::Note);
    state.dragPoint = {400, 600};
    cairo_t* cr = cairo_create(surface_);
    PaintAgentRecipeCanvas(cr, style, state, {0, 0, 700, 900});
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly, as At does.
    cairo_surface_flush(surface_);
  }
  ~Painted() { cairo_surface_destroy(surface_); }
  ColorRef At(int x, int y) const {
    // Rows are stepped by the stride, which may exceed four bytes per pixel. On a little-endian
    // machine an ARGB32 pixel lies in memory as blue, green, red, alpha, hence the offsets 2, 1,
    // 0. Alpha is ignored, so the result is the true colour only for opaque pixels.
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return ::ui::MakeColor(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
  }
  ColorRef P(int role) const { return ::ui::PaletteRole(style.palette, role); }
  void Write(const std::string& name) const {
    std::filesystem::create_directories(QUILLFERN_ARTIFACTS_DIR);
    cairo_surface_write_to_png(surface_, (std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / name).c_str());
  }

  AgentCanvasStyle style;
  AgentCanvasPaintState state;
  agents::AgentCanvasLayout layout;

 private:
  cairo_surface_t* surface_;
};

agents::AgentRecipe TwoCards() {
  agents::AgentRecipe recipe;
  agents::AgentRecipeStep collapse;
  collapse.type = agents::AgentStepType::Collapse;
  agents::AgentRecipeStep disabled;
  disabled.type = agents::AgentStepType::SplitParagraphs;
  disabled.splitParagraphs.enabled = false;
  recipe.steps = {collapse, disabled};
  return recipe;
}

TEST(AgentCanvasPaintTest, MutedColours) {
  // White: no saturation, lightness 1 − 0.15; black: 0 + 0.1.
  EXPECT_EQ(MutedColor(0xFFFFFF, 0.15), ::ui::MakeColor(217, 217, 217));
  // 0.1 × 255 is 25.5, which rounds up to 26.
  EXPECT_EQ(MutedColor(0x000000, 0.1), ::ui::MakeColor(26, 26, 26));
  // Pure red: saturation 1 → 0.6, lightness 0.5 → 0.6.
  EXPECT_EQ(MutedColor(::ui::MakeColor(255, 0, 0), 0.1), ::ui::MakeColor(214, 92, 92));
}

TEST(AgentCanvasPaintTest, CardsDropZoneAndDisabledAccent) {
  const agents::AgentRecipe recipe = TwoCards();
  for (const ::ui::ThemeIndex theme : {::ui::kThemeCream, ::ui::kThemeDarkSteel}) {
    SCOPED_TRACE(theme);
    // The first card is selected, and drop index 2 equals the number of steps, so the drop falls
    // after the last card.
    const Painted painted(recipe, theme, 0, 2);
    const agents::CanvasRect first = painted.layout.cards[0].card;
    const agents::CanvasRect second = painted.layout.cards[1].card;
    const ColorRef p0 = painted.P(0);
    // The average of the three channels decides whether the theme counts as light, and with it
    // which rule gives the card background.
    const bool light = (::ui::RedOf(p0) + ::ui::GreenOf(p0) + ::ui::BlueOf(p0)) / 3 > 127;
    const ColorRef card = light ? MutedColor(p0, 0.15) : painted.P(18);
    EXPECT_EQ(painted.At(first.right - 3, first.bottom - 3), card);
    const ColorRef accent = StepAccentColor(agents::AgentStepType::Collapse);
    EXPECT_EQ(painted.At(first.left + 3, first.top + 10), accent);  // the stripe
    EXPECT_EQ(painted.At(first.left + 30, first.top), accent);      // the selected card's frame
    // The disabled step's accent is blended with a grey that is itself a mix of palette roles 19
    // and 17.
    const ColorRef greyed =
        Mix(StepAccentColor(agents::AgentStepType::SplitParagraphs), Mix(painted.P(19), painted.P(17), 0.45), 0.72);
    EXPECT_EQ(painted.At(second.left + 3, second.top + 10), greyed);
    // This card is not selected, so its frame is a blend with the greyed accent, not the accent
    // itself.
    EXPECT_EQ(painted.At(second.left + 30, second.top), Mix(painted.P(19), greyed, 0.22));
    // The drag would append: the drop zone is filled.
    const agents::CanvasRect zone = painted.layout.dropZone;
    EXPECT_EQ(painted.At(zone.left + 4, zone.top + 3), Mix(painted.P(20), painted.P(17), 0.88));
    // The colour checks above do not stop the test when they fail, so the picture is still written
    // for inspection.
    painted.Write(theme == ::ui::kThemeCream ? "agent_canvas_paint_light.png" : "agent_canvas_paint_dark.png");
  }
  // No drag: the drop zone is left unfilled; inserting before card 1 draws
  // the insertion line 6 px above it.
  const Painted idle(recipe, ::ui::kThemeCream, -1, -1);
  const agents::CanvasRect zone = idle.layout.dropZone;
  EXPECT_EQ(idle.At(zone.left + 4, zone.top + 3), idle.P(17));
  const Painted inserting(recipe, ::ui::kThemeCream, -1, 1);
  const agents::CanvasRect second = inserting.layout.cards[1].card;
  EXPECT_EQ(inserting.At(second.left + 40, second.top - 6), Mix(inserting.P(20), 0xFFFFFF, 0.18));
  // The same pixel without a drag shows the plain canvas background, which proves that the line
  // comes from the drop index.
  EXPECT_EQ(idle.At(second.left + 40, second.top - 6), idle.P(17));
}

}  // namespace
}  // namespace appui
