// "Explore alternatives": the word space as a night sky with the looked-up
// word in the middle and its alternatives around it; clicking one flies the
// camera to it and lays out its own alternatives; "Back" returns, "Use"
// ends with the centre word, "Cancel" without a word. The dialog holds one
// such window.
//
// UI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <string>

#include "language/WordSpaceScene.h"
#include "language/ui/WordSpacePaint.h"
#include "platform/ui/CairoWindow.h"

namespace language {
class ThesaurusEngine;
}

namespace language::ui {

class CWordSpaceWnd : public platform::ui::CairoWindow {
 public:
  static constexpr int kAnimationMs = 400;

  CWordSpaceWnd(wxWindow* parent, wxWindowID id);
  // Starts on `word`; false without a dictionary, for an empty word, or
  // when the word has no alternatives.
  bool Init(ThesaurusEngine* engine, const std::string& word, const std::string& sentence, const std::string& tag = {});
  // Makes node `index` the centre, flying the camera to it.
  bool NavigateTo(int32_t index);
  bool GoBack();
  std::string CentreWord() const;
  // Ends the run: `accept` with the centre word.
  std::function<void(bool accept)> onFinish;

  const WordSpaceGraph& Graph() const { return graph_; }
  const WordSpaceScene& Scene() const { return scene_; }
  bool Animating() const { return animating_; }
  // The backdrop and glow pictures, painted once per size and scale.
  const WordSpaceLayerCache& Backdrops() const { return backdrops_; }
  uint64_t FramesPainted() const { return framesPainted_; }
  // Paints one frame as the window does: twice the size and scaled down
  // while the camera rests, at its size during a flight.
  void PaintTo(cairo_t* cr, int width, int height);

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void RelayoutScene();
  void Expand(int32_t index);
  void OnTimer(wxTimerEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  WordSpaceViewport Viewport() const;

  WordSpaceGraph graph_;
  WordSpaceCamera camera_;
  WordSpaceCamera animFrom_;
  WordSpaceCamera animTo_;
  WordSpaceScene scene_;
  std::unique_ptr<WordSpaceNeighbourSource> neighbours_;
  int32_t previousCentre_ = -1;
  double progress_ = -1;
  ThesaurusEngine* engine_ = nullptr;
  std::string tag_;
  std::string vocabulary_;
  int hover_ = -1;
  int hiddenCount_ = 0;
  bool animating_ = false;
  std::chrono::steady_clock::time_point animStart_;
  wxTimer timer_;
  WordSpaceLayerCache backdrops_;
  uint64_t framesPainted_ = 0;
};

class CWordSpaceDialog : public wxDialog {
 public:
  CWordSpaceDialog(wxWindow* parent, ThesaurusEngine* engine, const std::string& word, const std::string& sentence);
  bool Built() const { return built_; }
  CWordSpaceWnd* Space() const { return space_; }
  const std::string& Result() const { return result_; }

 private:
  void Finish(int code);

  CWordSpaceWnd* space_ = nullptr;
  bool built_ = false;
  std::string result_;
};

// Runs the dialog for `word`: 1 with `chosen` set when the user took a
// word, 0 when closed after the space was shown, -1 when there was nothing
// to show (no dictionary, empty word, no alternatives).
int OpenWordSpaceDialog(ThesaurusEngine* engine, wxWindow* parent, const std::string& word,
                        const std::string& sentence, std::string& chosen);

}  // namespace language::ui
