// The word space's window: navigation, the camera's flight, input, and its
// painting as a night sky; and the dialog around it.
#include "language/ui/WordSpaceWnd.h"

#include <wx/display.h>

#include <algorithm>
#include <cmath>

#include "language/ThesaurusEngine.h"
#include "language/ui/SynonymText.h"
#include "platform/TextConvert.h"
#include "platform/ui/ModalDialog.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextMeasurer.h"

namespace language::ui {
namespace {

constexpr ::ui::ColorRef Argb(uint32_t argb) {  // the fixed colours, written as ARGB
  return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}
constexpr ::ui::ColorRef kSkyTop = Argb(0x0E1226), kSkyBottom = Argb(0x03040A), kGold = Argb(0xE7B060);
constexpr ::ui::ColorRef kPill = Argb(0x0A0D1C), kPillHover = Argb(0x2A3A58), kPillOutline = Argb(0x7A8CC0),
                         kActiveOutline = Argb(0x9C8F6D), kWordText = Argb(0xBCCCF6), kActiveText = Argb(0xF0DCA8),
                         kCentreText = Argb(0xFFF4DC), kBrightText = Argb(0xD8DEEE), kDimText = Argb(0xA2ACC6),
                         kPrimaryFill = Argb(0x3A2E18);

void Source(cairo_t* cr, ::ui::ColorRef c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, alpha);
}

::ui::ColorRef StarColourOf(StarColour colour) {
  switch (colour) {
    case StarColour::kBlue: return Argb(0x9CB8F4);
    case StarColour::kWarm: return Argb(0xEAD4AC);
    default: return Argb(0xA8B4D4);
  }
}

float DpiScale() { return static_cast<float>(::ui::ScaleForDpi(960)) / 960.0f; }

double Wrap(double value, double size) {
  const double m = std::fmod(value, size);
  return m < 0 ? m + size : m;
}

void Button(cairo_t* cr, const PopupRect& r, const char* text, bool primary, bool enabled) {
  if (r.width <= 0) return;
  if (primary) {
    cairo_push_group(cr);
    FillRoundedRect(cr, r.x, r.y, r.width, r.height, 5, kPrimaryFill);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, (enabled ? 255 : 90) / 255.0);
  }
  cairo_push_group(cr);
  StrokeRoundedRect(cr, r.x, r.y, r.width - 1, r.height - 1, 5, kGold);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, (enabled ? 200 : 70) / 255.0);
  const ::ui::FontSpec font = SynonymFontSpec(SynonymFont::kRow, 0, DpiScale());
  const int tw = ::ui::DefaultTextMeasurer().TextWidth(font, platform::Utf8ToUtf16(text));
  const int th = ::ui::DefaultTextMeasurer().TextHeight(font);
  DrawSynonymText(cr, SynonymFont::kRow, 0, DpiScale(), text, static_cast<int>((r.width - tw) / 2.0 + r.x + 0.5),
                  r.y + (r.height - th) / 2.0, enabled ? kBrightText : kDimText);
}

}  // namespace

CWordSpaceWnd::CWordSpaceWnd(wxWindow* parent, wxWindowID id)
    : platform::ui::CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), timer_(this) {
  Bind(wxEVT_TIMER, &CWordSpaceWnd::OnTimer, this);
  Bind(wxEVT_MOTION, &CWordSpaceWnd::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CWordSpaceWnd::OnMouse, this);
  Bind(wxEVT_RIGHT_DOWN, &CWordSpaceWnd::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &CWordSpaceWnd::OnKey, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (animating_) {
      animating_ = false;
      timer_.Stop();
      camera_ = animTo_;
    }
    // The rings were laid out for the old size: the path is kept and the
    // centre's alternatives placed again.
    if (neighbours_ && graph_.centre >= 0) {
      RebuildWordSpaceFromPath(graph_);
      Expand(graph_.centre);
      const WordSpaceNode& centre = graph_.nodes[static_cast<size_t>(graph_.centre)];
      camera_ = {centre.x, centre.y, centre.level};
    }
    RelayoutScene();
    Refresh();
  });
}

WordSpaceViewport CWordSpaceWnd::Viewport() const {
  WordSpaceViewport viewport;
  viewport.width = std::max(80, GetClientSize().x);
  viewport.height = std::max(60, GetClientSize().y);
  viewport.scale = DpiScale();
  if (animating_) {
    viewport.progress = progress_;
    viewport.previousCentre = previousCentre_;
  }
  return viewport;
}

bool CWordSpaceWnd::Init(ThesaurusEngine* engine, const std::string& word, const std::string& sentence,
                         const std::string& tag) {
  if (!engine || !engine->Info().loaded || word.empty()) return false;
  engine_ = engine;
  tag_ = tag.empty() && !sentence.empty() ? engine->TagSentence(sentence, word) : tag;
  neighbours_ = std::make_unique<WordSpaceNeighbourSource>(engine);
  vocabulary_.clear();
  if (neighbours_->IncludesGeneral()) {
    vocabulary_ = engine->Info().fileName;
    if (const size_t dot = vocabulary_.rfind('.'); dot != std::string::npos && dot > 0) vocabulary_.resize(dot);
  }
  hover_ = -1;
  hiddenCount_ = 0;
  animating_ = false;
  graph_.Reset(word);
  Expand(0);
  if (graph_.nodes.size() <= 1) return false;
  camera_ = {graph_.nodes[0].x, graph_.nodes[0].y, graph_.nodes[0].level};
  RelayoutScene();
  return true;
}

void CWordSpaceWnd::Expand(int32_t index) {
  if (!neighbours_ || index < 0 || static_cast<size_t>(index) >= graph_.nodes.size() ||
      graph_.nodes[static_cast<size_t>(index)].expanded)
    return;
  const std::string word = graph_.nodes[static_cast<size_t>(index)].word;
  const KitSynonymMeasurer measure(DpiScale());
  const auto labelWidth = [&measure](std::string_view text) {
    return measure.TextWidth(SynonymFont::kWordSpaceLabel, SynonymFontPoints(SynonymFont::kWordSpaceLabel, 0), text);
  };
  LayoutWordSpaceRings(graph_, labelWidth, index, neighbours_->List(word, tag_), Viewport(), hiddenCount_);
}

void CWordSpaceWnd::RelayoutScene() {
  scene_ = LayoutWordSpaceScene(KitSynonymMeasurer(DpiScale()), graph_, camera_, Viewport(), hiddenCount_, vocabulary_);
}

bool CWordSpaceWnd::NavigateTo(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= graph_.nodes.size() || index == graph_.centre) return false;
  Expand(index);
  previousCentre_ = graph_.centre;
  MoveWordSpaceCentre(graph_, index);
  hover_ = -1;
  const WordSpaceNode& node = graph_.nodes[static_cast<size_t>(index)];
  animFrom_ = camera_;
  animTo_ = {node.x, node.y, node.level};
  animStart_ = std::chrono::steady_clock::now();
  animating_ = true;
  progress_ = 0;
  timer_.Start(15);
  RelayoutScene();
  Refresh();
  return true;
}

bool CWordSpaceWnd::GoBack() {
  if (graph_.history.size() < 2) return false;
  return NavigateTo(graph_.history[graph_.history.size() - 2]);
}

std::string CWordSpaceWnd::CentreWord() const {
  return graph_.centre >= 0 && static_cast<size_t>(graph_.centre) < graph_.nodes.size()
             ? graph_.nodes[static_cast<size_t>(graph_.centre)].word
             : std::string();
}

void CWordSpaceWnd::OnTimer(wxTimerEvent&) {
  if (!animating_) {
    timer_.Stop();
    return;
  }
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - animStart_).count();
  const double t = std::max(0.0, elapsed / kAnimationMs);
  if (t >= 1) {
    camera_ = animTo_;
    progress_ = 1;
    animating_ = false;
    timer_.Stop();
  } else {
    progress_ = t;
    camera_ = InterpolateWordSpaceCamera(animFrom_, animTo_, t);
  }
  RelayoutScene();
  Refresh();
}

void CWordSpaceWnd::OnMouse(wxMouseEvent& event) {
  const int x = event.GetX();
  const int y = event.GetY();
  if (event.Moving() || event.Dragging()) {
    const int hover = scene_.NodeAt(x, y);
    if (hover != hover_) {
      hover_ = hover;
      Refresh();
    }
    return;
  }
  SetFocus();
  if (event.RightDown()) {
    GoBack();
    return;
  }
  if (scene_.use.Contains(x, y)) {
    if (scene_.useEnabled && onFinish) onFinish(true);
    return;
  }
  if (scene_.cancel.Contains(x, y)) {
    if (onFinish) onFinish(false);
    return;
  }
  if (scene_.back.Contains(x, y)) {
    if (scene_.backEnabled) GoBack();
    return;
  }
  for (size_t i = 0; i < scene_.breadcrumbs.size(); ++i) {
    if (scene_.breadcrumbs[i].Contains(x, y)) {
      const size_t entry = static_cast<size_t>(scene_.firstBreadcrumb) + i;
      if (graph_.history.size() >= 2 && entry < graph_.history.size()) NavigateTo(graph_.history[entry]);
      return;
    }
  }
  const int32_t node = scene_.NodeAt(x, y);
  if (node >= 0) NavigateTo(node);
}

void CWordSpaceWnd::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
      if (onFinish) onFinish(false);
      break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (scene_.useEnabled && onFinish) onFinish(true);
      break;
    case WXK_BACK: GoBack(); break;
    default: event.Skip(); break;
  }
}

void CWordSpaceWnd::Draw(cairo_t* cr, int width, int height) {
  const float s = DpiScale();
  const double w = width;
  const double h = height;
  // The sky: a dark gradient, darker towards the edges.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  const auto stop = [](cairo_pattern_t* pattern, double at, ::ui::ColorRef c, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, at, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, alpha);
  };
  stop(sky, 0, kSkyTop, 1);
  stop(sky, 1, kSkyBottom, 1);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // An elliptical glow: the colour at the middle fading out at the edge.
  const auto glow = [&](double x, double y, double gw, double gh, ::ui::ColorRef colour, double alpha) {
    if (gw <= 0 || gh <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, x + gw / 2, y + gh / 2);
    cairo_scale(cr, gw / 2, gh / 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    stop(g, 0, colour, alpha);
    stop(g, 1, colour, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
  };
  {
    // The vignette: black growing to alpha 0x60 at an ellipse 1.6 times the size.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, 0.8 * w, 0.8 * h);
    cairo_pattern_t* v = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0x60 / 255.0);
    cairo_set_source(cr, v);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(v);
    cairo_restore(cr);
  }
  // Three slow glows that drift a little with the camera.
  const struct {
    ::ui::ColorRef colour;
    int alpha;
    double gw, gh, cx, cy, f;
  } glows[] = {{Argb(0x2A3C84), 0x28, 1.0, 0.75, 0.22, 0.30, 0.0011},
               {Argb(0x5A324A), 0x22, 0.85, 0.6, 0.80, 0.72, 0.0009},
               {Argb(0x3E2C6E), 0x1A, 0.7, 0.45, 0.58, 0.12, 0.0013}};
  for (const auto& g : glows) {
    const double gw = g.gw * w;
    const double gh = g.gh * h;
    const double x = static_cast<int>(w * g.cx - gw / 2) - static_cast<int>(std::sin(camera_.x * g.f) * 0.1 * w);
    const double y = static_cast<int>(h * g.cy - gh / 2) - static_cast<int>(std::sin(camera_.y * g.f) * 0.08 * h);
    glow(x, y, gw, gh, g.colour, g.alpha / 255.0);
  }
  // Stars drift with the camera, near ones more; bright ones get a halo;
  // during a flight they streak along it.
  const WordSpaceTransition& flight = scene_.transition;
  const double flightLength = std::hypot(flight.dx, flight.dy);
  for (const WordSpaceStar& star : WordSpaceStarField()) {
    const double p = 4 / star.depth;
    const double sx = Wrap(star.x - p * camera_.x, std::max(1, width));
    const double sy = Wrap(star.y - p * camera_.y, std::max(1, height));
    const ::ui::ColorRef colour = StarColourOf(star.colour);
    if (flight.streak > 0 && flightLength > 0) {
      const double length = std::min(30.0, p * 0.12 * flightLength * flight.streak);
      if (length >= 1) {
        const double x0 = static_cast<int>(sx) + star.size / 2;
        const double y0 = static_cast<int>(sy) + star.size / 2;
        Source(cr, colour, std::max(0, static_cast<int>(0.55 * star.alpha)) / 255.0);
        cairo_set_line_width(cr, star.size);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0 + flight.dx / flightLength * length, y0 + flight.dy / flightLength * length);
        cairo_stroke(cr);
      }
    }
    if (star.alpha > 190) {
      Source(cr, colour, star.alpha / 5 / 255.0);
      cairo_rectangle(cr, static_cast<int>(sx) - 1, static_cast<int>(sy) - 1, star.size + 2, star.size + 2);
      cairo_fill(cr);
    }
    Source(cr, colour, std::min(255, star.alpha) / 255.0);
    cairo_rectangle(cr, sx, sy, star.size, star.size);
    cairo_fill(cr);
  }
  // The gold trail from the previous centre.
  if (flight.active && flight.alpha > 0) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& [lineWidth, alpha] : {std::pair{6.0, std::min(255, flight.alpha / 4)}, std::pair{1.5, std::min(255, flight.alpha)}}) {
      Source(cr, kGold, alpha / 255.0);
      cairo_set_line_width(cr, lineWidth);
      cairo_move_to(cr, flight.fromX, flight.fromY);
      cairo_line_to(cr, flight.toX, flight.toY);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
  // The centre's halo.
  for (const WordSpaceLabel& label : scene_.labels) {
    if (!label.centre) continue;
    const PopupRect& b = label.box;
    const double gw = 2.4 * b.width;
    const double gh = 3.2 * b.height;
    glow(b.x + b.width / 2.0 - gw / 2, b.y + 3.0 * b.height / 4 - gh / 2, gw, gh, kGold, 0x22 / 255.0);
    break;
  }
  // Words as pills; their brightness follows their depth.
  for (const WordSpaceLabel& label : scene_.labels) {
    const PopupRect& b = label.box;
    const WordSpaceNode& node = graph_.nodes[static_cast<size_t>(label.node)];
    const bool hover = label.node == hover_ && !label.centre;
    const double radius = label.centre ? 8 : 6;
    cairo_push_group(cr);
    if (label.centre) {
      for (const auto& [lineWidth, alpha] : {std::pair{9.0, 0x12}, std::pair{6.0, 0x1E}, std::pair{4.0, 0x32}, std::pair{2.0, 0x5A}}) {
        cairo_save(cr);
        cairo_push_group(cr);
        StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, radius, kGold, lineWidth);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha / 255.0);
        cairo_restore(cr);
      }
    }
    FillRoundedRect(cr, b.x, b.y, b.width, b.height, radius, label.centre ? kPrimaryFill : hover ? kPillHover : kPill);
    StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, radius,
                      label.centre ? kGold : label.fromActiveDictionary ? kActiveOutline : kPillOutline);
    const SynonymFont font = label.centre ? SynonymFont::kSheetHeading : SynonymFont::kWordSpaceLabel;
    const ::ui::FontSpec spec = SynonymFontSpec(font, 0, s);
    const int tw = ::ui::DefaultTextMeasurer().TextWidth(spec, platform::Utf8ToUtf16(node.word));
    const int th = ::ui::DefaultTextMeasurer().TextHeight(spec);
    DrawSynonymText(cr, font, 0, s, node.word, static_cast<int>((b.width - tw) / 2.0 + b.x + 0.5), b.y + (b.height - th) / 2.0,
                    label.centre ? kCentreText : label.fromActiveDictionary ? kActiveText : kWordText);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, label.alpha / 255.0);
  }
  // Header: what is being replaced, struck through once the centre moved.
  const int hx = scene_.header.x;
  const int hy = scene_.header.y;
  DrawSynonymText(cr, SynonymFont::kSmall, 0, s, "Replacing", hx, hy + std::lround(9 * s) - 4, kDimText);
  const std::string first = graph_.history.empty() ? std::string() : graph_.nodes[static_cast<size_t>(graph_.history.front())].word;
  int x0 = scene_.headerWordsX;
  if (graph_.history.size() > 1 && first != CentreWord()) {
    const KitSynonymMeasurer measure(s);
    const int firstWidth = static_cast<int>(measure.TextWidth(SynonymFont::kRow, SynonymFontPoints(SynonymFont::kRow, 0), first) + 2.5);
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, first, x0, hy + 6, kDimText);
    cairo_save(cr);
    Source(cr, kDimText, 0xA0 / 255.0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, hy + 15.5);
    cairo_line_to(cr, x0 + firstWidth, hy + 15.5);
    cairo_stroke(cr);
    cairo_restore(cr);
    const int arrowX = x0 + firstWidth + 10;
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, "\xE2\x86\x92", arrowX, hy + 6, kDimText);
    x0 = arrowX + 20;
  }
  DrawSynonymText(cr, SynonymFont::kRow, 0, s, CentreWord(), x0, hy + 6, kBrightText);
  if (scene_.vocabulary.width > 0) {
    DrawSynonymText(cr, SynonymFont::kSmall, 0, s, scene_.vocabularyText, scene_.vocabulary.x, scene_.vocabulary.y,
                    ::ui::MixWeighted(kSkyTop, 1, kActiveText, 2));
  }
  if (scene_.counter.width > 0) {
    const int shown = static_cast<int>(std::count_if(scene_.labels.begin(), scene_.labels.end(),
                                                     [](const WordSpaceLabel& l) { return !l.centre; }));
    DrawSynonymText(cr, SynonymFont::kRow, 0, s,
                    std::to_string(shown) + " of " + std::to_string(shown + scene_.hidden) + " shown", scene_.counter.x,
                    scene_.counter.y + 2, kDimText);
  }
  Button(cr, scene_.back, "Back", false, scene_.backEnabled);
  Button(cr, scene_.cancel, "Cancel", false, true);
  Button(cr, scene_.use, "Use", true, scene_.useEnabled);
  for (size_t i = 0; i < scene_.breadcrumbs.size(); ++i) {
    const size_t entry = static_cast<size_t>(scene_.firstBreadcrumb) + i;
    if (entry >= graph_.history.size()) break;
    const PopupRect& r = scene_.breadcrumbs[i];
    const bool last = entry + 1 == graph_.history.size();
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, graph_.nodes[static_cast<size_t>(graph_.history[entry])].word, r.x,
                    r.y + 2, last ? kBrightText : kDimText);
    if (!last) DrawSynonymText(cr, SynonymFont::kRow, 0, s, "\xE2\x80\xBA", r.x + r.width, r.y + 2, kDimText);
  }
}

CWordSpaceDialog::CWordSpaceDialog(wxWindow* parent, ThesaurusEngine* engine, const std::string& word,
                                   const std::string& sentence)
    : wxDialog(parent, wxID_ANY, "Explore alternatives", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX) {
  const float s = DpiScale();
  const int display = wxDisplay::GetFromWindow(parent ? parent : this);
  const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  SetClientSize(std::min(static_cast<int>(std::lround(900 * s)), work.width),
                std::min(static_cast<int>(std::lround(640 * s)), work.height));
  SetMinClientSize(wxSize(static_cast<int>(std::lround(420 * s)), static_cast<int>(std::lround(320 * s))));
  CentreOnParent();
  space_ = new CWordSpaceWnd(this, 2201);
  space_->SetSize(GetClientSize());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (space_) space_->SetSize(GetClientSize());
  });
  built_ = space_->Init(engine, word, sentence);
  space_->onFinish = [this](bool accept) {
    result_ = accept ? space_->CentreWord() : std::string();
    Finish(accept && !result_.empty() ? wxID_OK : wxID_CANCEL);
  };
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    result_.clear();
    Finish(wxID_CANCEL);
  });
}

void CWordSpaceDialog::Finish(int code) {
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);  // run by a test's responder
  }
}

int OpenWordSpaceDialog(ThesaurusEngine* engine, wxWindow* parent, const std::string& word,
                        const std::string& sentence, std::string& chosen) {
  chosen.clear();
  if (!engine || !engine->Info().loaded || word.empty()) return -1;
  engine->lastWord = word;
  engine->lastSentence = sentence;
  CWordSpaceDialog dialog(parent, engine, word, sentence);
  if (!dialog.Built()) return -1;
  dialog.Space()->SetFocus();
  const int answer = platform::ui::ShowModalDialog(dialog);
  if (answer == wxID_OK && !dialog.Result().empty()) {
    chosen = dialog.Result();
    return 1;
  }
  return 0;
}

}  // namespace language::ui
