// The word space's window: navigation, the camera's flight, input, and its
// painting as a night sky; and the dialog around it.
#include "language/ui/WordSpaceWnd.h"

#include <wx/display.h>

#include <algorithm>
#include <cmath>

#include "language/ThesaurusEngine.h"
#include "language/ui/SynonymText.h"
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
  const double alpha = enabled ? 1.0 : 0.45;
  cairo_save(cr);
  cairo_push_group(cr);
  FillRoundedRect(cr, r.x, r.y, r.width, r.height, 6, primary ? kPrimaryFill : kPill);
  StrokeRoundedRect(cr, r.x, r.y, r.width - 1, r.height - 1, 6, primary ? kGold : kPillOutline);
  const ::ui::FontSpec font = SynonymFontSpec(SynonymFont::kRow, 0, DpiScale());
  const int tw = ::ui::DefaultTextMeasurer().TextWidth(font, std::u16string(text, text + std::char_traits<char>::length(text)));
  const int th = ::ui::DefaultTextMeasurer().TextHeight(font);
  DrawSynonymText(cr, SynonymFont::kRow, 0, DpiScale(), text, r.x + (r.width - tw) / 2.0, r.y + (r.height - th) / 2.0,
                  primary ? kCentreText : kBrightText);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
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
    RelayoutScene();
    Refresh();
  });
}

WordSpaceViewport CWordSpaceWnd::Viewport() const {
  WordSpaceViewport viewport;
  viewport.width = std::max(80, GetClientSize().x);
  viewport.height = std::max(60, GetClientSize().y);
  viewport.scale = DpiScale();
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
  MoveWordSpaceCentre(graph_, index);
  hover_ = -1;
  const WordSpaceNode& node = graph_.nodes[static_cast<size_t>(index)];
  animFrom_ = camera_;
  animTo_ = {node.x, node.y, node.level};
  animStart_ = std::chrono::steady_clock::now();
  animating_ = true;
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
    animating_ = false;
    timer_.Stop();
  } else {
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
  // The sky: a dark gradient, darker at the edges.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(sky, 0, (kSkyTop & 0xFF) / 255.0, ((kSkyTop >> 8) & 0xFF) / 255.0, ((kSkyTop >> 16) & 0xFF) / 255.0);
  cairo_pattern_add_color_stop_rgb(sky, 1, (kSkyBottom & 0xFF) / 255.0, ((kSkyBottom >> 8) & 0xFF) / 255.0,
                                   ((kSkyBottom >> 16) & 0xFF) / 255.0);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // Stars drift with the camera, near ones more.
  for (const WordSpaceStar& star : WordSpaceStarField()) {
    const double p = 4 / star.depth;
    const double sx = Wrap(star.x - p * camera_.x, std::max(1, width));
    const double sy = Wrap(star.y - p * camera_.y, std::max(1, height));
    Source(cr, StarColourOf(star.colour), std::min(255, star.alpha) / 255.0);
    cairo_rectangle(cr, sx, sy, star.size, star.size);
    cairo_fill(cr);
  }
  // Words as pills; their brightness follows their depth.
  for (const WordSpaceLabel& label : scene_.labels) {
    const PopupRect& b = label.box;
    const WordSpaceNode& node = graph_.nodes[static_cast<size_t>(label.node)];
    const bool hover = label.node == hover_;
    cairo_push_group(cr);
    if (label.centre) {
      FillRoundedRect(cr, b.x, b.y, b.width, b.height, b.height / 2.0, kPrimaryFill);
      StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, b.height / 2.0, kGold, 1.5);
    } else {
      FillRoundedRect(cr, b.x, b.y, b.width, b.height, b.height / 2.0, hover ? kPillHover : kPill);
      StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, b.height / 2.0,
                        label.fromActiveDictionary ? kActiveOutline : kPillOutline);
    }
    const SynonymFont font = label.centre ? SynonymFont::kSheetHeading : SynonymFont::kWordSpaceLabel;
    const int th = ::ui::DefaultTextMeasurer().TextHeight(SynonymFontSpec(font, 0, s));
    DrawSynonymText(cr, font, 0, s, node.word, b.x + std::lround(9 * s), b.y + (b.height - th) / 2.0,
                    label.centre ? kCentreText : label.fromActiveDictionary ? kActiveText : kWordText);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, label.alpha / 255.0);
  }
  // Header, vocabulary, counter, buttons and breadcrumbs.
  DrawSynonymText(cr, SynonymFont::kSmall, 0, s, "Replacing", scene_.header.x, scene_.header.y + std::lround(6 * s), kDimText);
  const std::string first = graph_.history.empty() ? std::string() : graph_.nodes[static_cast<size_t>(graph_.history.front())].word;
  std::string headerWords = first;
  if (graph_.history.size() > 1 && first != CentreWord()) headerWords += "   \xE2\x86\x92   " + CentreWord();
  DrawSynonymText(cr, SynonymFont::kRow, 0, s, headerWords, scene_.headerWordsX, scene_.header.y + std::lround(4 * s), kBrightText);
  if (scene_.vocabulary.width > 0) {
    DrawSynonymText(cr, SynonymFont::kSmall, 0, s, scene_.vocabularyText, scene_.vocabulary.x, scene_.vocabulary.y, kDimText);
  }
  if (scene_.counter.width > 0) {
    DrawSynonymText(cr, SynonymFont::kSmall, 0, s, std::to_string(scene_.hidden) + " more not shown", scene_.counter.x,
                    scene_.counter.y, kDimText);
  }
  Button(cr, scene_.back, "Back", false, scene_.backEnabled);
  Button(cr, scene_.cancel, "Cancel", false, true);
  Button(cr, scene_.use, "Use", true, scene_.useEnabled);
  for (size_t i = 0; i < scene_.breadcrumbs.size(); ++i) {
    const size_t entry = static_cast<size_t>(scene_.firstBreadcrumb) + i;
    if (entry >= graph_.history.size()) break;
    const PopupRect& r = scene_.breadcrumbs[i];
    const bool last = entry + 1 == graph_.history.size();
    DrawSynonymText(cr, SynonymFont::kRow, 0, s, graph_.nodes[static_cast<size_t>(graph_.history[entry])].word, r.x, r.y,
                    last ? kGold : kDimText);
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
