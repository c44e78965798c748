// The word space's window: navigation, the camera's flight, input, and its
// painting as a night sky; and the dialog around it.
#include "language/ui/WordSpaceWnd.h"


#include <algorithm>
#include <cmath>

#include "language/ThesaurusEngine.h"
#include "language/ui/SynonymText.h"
#include "language/ui/WordSpacePaint.h"
#include "platform/ui/ModalDialog.h"
#include "ui/DpiScale.h"
#include "ui/WindowPlacement.h"

namespace language::ui {
namespace {

// Moves a camera over a growing graph of words and paints what it sees, inside a dialog that
// reports the word chosen. Mouse and keyboard input either ends the run through onFinish or
// reaches NavigateTo, which lays out the target's alternatives and starts a timed flight. Each
// timer tick moves the camera and rebuilds the scene from the graph; painting and hit tests both
// read that same scene, so it has to be laid out again after any change to graph, camera or size.
// Init must have succeeded before the space is shown.
float DpiScale() { return static_cast<float>(::ui::ScaleForDpi(960)) / 960.0f; }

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
    // A flight under way jumps to its end, because its start and target are coordinates from the
    // layout for the old size.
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
      // The camera follows the centre's coordinates as they stand after the rebuild; keeping the
      // old ones could leave the view off the word.
      camera_ = {centre.x, centre.y, centre.level};
    }
    RelayoutScene();
    PrepareWordSpaceBackdrops(backdrops_, scene_.width, scene_.height);
    Refresh();
  });
}

// Clamps the client size to at least 80 by 60, so layout still has room in a collapsed window.
// Progress and the previous centre are filled in only during a flight; at rest the viewport keeps
// its own defaults for them.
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
  // A given tag wins. Without one the engine tags the word within its sentence, and with no
  // sentence either the tag stays empty.
  tag_ = tag.empty() && !sentence.empty() ? engine->TagSentence(sentence, word) : tag;
  neighbours_ = std::make_unique<WordSpaceNeighbourSource>(engine);
  vocabulary_.clear();
  if (neighbours_->IncludesGeneral()) {
    vocabulary_ = engine->Info().fileName;
    // Cuts only the last extension: "words.en.dat" becomes "words.en". A name whose only dot comes
    // first, such as ".dat", is kept whole.
    if (const size_t dot = vocabulary_.rfind('.'); dot != std::string::npos && dot > 0) vocabulary_.resize(dot);
  }
  hover_ = -1;
  hiddenCount_ = 0;
  animating_ = false;
  graph_.Reset(word);
  Expand(0);
  // Expanding node 0 adds its alternatives to the graph, so a lone node means there were none.
  if (graph_.nodes.size() <= 1) return false;
  camera_ = {graph_.nodes[0].x, graph_.nodes[0].y, graph_.nodes[0].level};
  RelayoutScene();
  PrepareWordSpaceBackdrops(backdrops_, scene_.width, scene_.height);
  return true;
}

// Lays out a node's alternatives once; an index out of range or a node already expanded is left
// alone, so callers may ask again freely.
void CWordSpaceWnd::Expand(int32_t index) {
  if (!neighbours_ || index < 0 || static_cast<size_t>(index) >= graph_.nodes.size() ||
      graph_.nodes[static_cast<size_t>(index)].expanded)
    return;
  // Copied rather than referenced, since the layout adds nodes to the graph and may move the
  // existing ones in memory.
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
  // Read before the centre moves, as the flight's viewport needs the node being left.
  previousCentre_ = graph_.centre;
  MoveWordSpaceCentre(graph_, index);
  hover_ = -1;
  const WordSpaceNode& node = graph_.nodes[static_cast<size_t>(index)];
  // Starts from wherever the camera is now, so a click during a flight turns it smoothly instead
  // of jumping back to a node.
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

// Flies to the second-last history entry, so at least two are needed: with a history of A, B the
// target is A.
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
  // Progress comes from the clock, not from counting ticks, so late ticks drop frames without
  // lengthening the flight: 100 ms gives 0.25, and 400 ms or more lands exactly on the target.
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
    // Repaints only when the node under the mouse changes, not on each movement.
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
  // Buttons and breadcrumbs are tested before nodes, so a word lying beneath one cannot take its
  // click. A disabled button still swallows the click.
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
      // The visible breadcrumbs may begin partway along the history: with firstBreadcrumb 3, the
      // second one shown stands for entry 4.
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

void CWordSpaceWnd::Draw(cairo_t* cr, int width, int height) { PaintTo(cr, width, height); }

// Draws the scene as last laid out; the size passed here does not lay it out again.
void CWordSpaceWnd::PaintTo(cairo_t* cr, int width, int height) {
  ++framesPainted_;
  // Supersampled while the camera rests; a flight's frames are painted at
  // the window's size to keep up with the timer.
  PaintWordSpaceFrame(cr, width, height, animating_ ? 1 : 2,
                      [this](cairo_t* target) { PaintWordSpace(target, graph_, scene_, hover_, DpiScale(), &backdrops_); });
}

CWordSpaceDialog::CWordSpaceDialog(wxWindow* parent, ThesaurusEngine* engine, const std::string& word,
                                   const std::string& sentence)
    : wxDialog(parent, wxID_ANY, "Explore alternatives", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX) {
  const float s = DpiScale();
  SetSize(::ui::CentredInWorkArea(
      parent, wxSize(static_cast<int>(std::lround(900 * s)), static_cast<int>(std::lround(640 * s)))));
  SetMinSize(wxSize(static_cast<int>(std::lround(420 * s)), static_cast<int>(std::lround(320 * s))));
  space_ = new CWordSpaceWnd(this, 2201);
  space_->SetSize(GetClientSize());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (space_) space_->SetSize(GetClientSize());
  });
  // Runs after the window has its size, because the rings are laid out for the client area.
  built_ = space_->Init(engine, word, sentence);
  space_->onFinish = [this](bool accept) {
    result_ = accept ? space_->CentreWord() : std::string();
    // Accepting with an empty centre word counts as cancelling.
    Finish(accept && !result_.empty() ? wxID_OK : wxID_CANCEL);
  };
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    result_.clear();
    Finish(wxID_CANCEL);
  });
}

// Outside a modal run only the return code is recorded; the dialog is not closed here.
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
  // The engine remembers the word and sentence even if the space then turns out to have nothing to
  // show.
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
