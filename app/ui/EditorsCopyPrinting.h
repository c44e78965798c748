// Printing the editor's copy: its setup form (kept in the profile section
// "EditorsCopy"), the printout that draws prepared pages into a printer's or
// a preview's device context, and the Print, Print Preview and Setup
// commands the main view runs through wx's GTK printing.
#pragma once

#include <wx/print.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EditorsCopyScope.h"
#include "model/BookData.h"
#include "platform/SettingsStore.h"
#include "typeset/preview/EditorsCopyJob.h"
#include "ui/FormLayout.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace appui {

class ProgressOverWindow;

// ---- the setup form, free of windows

struct EditorsCopySetupForm {
  std::vector<::ui::UXInputField> fields;
  std::vector<app::ScopeChoice> choices;  // the chapter drop-down's entries
};

typeset::EditorsCopySettings ReadEditorsCopySettings(const platform::ISettingsStore& profile);
void WriteEditorsCopySettings(platform::ISettingsStore& profile, const typeset::EditorsCopySettings& settings);

// The form's fields for `book` with `selectedIds` selected: the scope
// selector (Chapter only when the book has chapters, Selected blocks only
// with a selection), the chapter drop-down (only with chapters; preselected
// at the chapter holding the document's selected block) and five switches.
EditorsCopySetupForm MakeEditorsCopySetupForm(const BookData& book, const std::vector<uint32_t>& selectedIds,
                                              const typeset::EditorsCopySettings& settings);
// The settings and the chosen outline chapter (-1 none) the filled form
// gives; fields missing from it read as off.
void ReadEditorsCopySetupForm(const EditorsCopySetupForm& form, typeset::EditorsCopySettings& settings,
                              int& chapter);

// Answers the setup form in tests: fills the fields and returns true for
// OK. An empty function restores the dialog; returns the one it replaces.
using EditorsCopySetupResponder = std::function<bool(std::vector<::ui::UXInputField>&)>;
EditorsCopySetupResponder SetEditorsCopySetupResponder(EditorsCopySetupResponder responder);

// Runs the form: the settings come from `profile` on entry and go back to it
// (and into `settings` and `chapter`) on OK. False on Cancel, when nothing
// changes.
bool ShowEditorsCopySetup(wxWindow* parent, const BookData& book, const std::vector<uint32_t>& selectedIds,
                          typeset::EditorsCopySettings& settings, int& chapter, ::ui::ThemeIndex theme,
                          platform::ISettingsStore& profile);

// ---- drawing and the printout

// Draws one planned page of `job` into `dc`, whose logical units are the
// printer's dots; nothing on a device context without a Cairo context.
void DrawEditorsCopyPage(wxDC& dc, typeset::EditorsCopyJob& job, const typeset::EditorsCopyPagePlan& plan);

// The pages of a prepared job. The job is shared with the command that made
// it, which keeps it until printing ends. A printing (not a preview) makes
// its page bitmaps ahead on threads of their own behind a progress window
// over `owner`, whose Cancel stops the print job; the window repaints while
// a page is awaited.
class EditorsCopyPrintout : public wxPrintout {
 public:
  // `prepare` makes the job again for a sheet of the given size in points
  // when the printer's sheet differs from the one the job was made for.
  using Prepare = std::function<bool(typeset::EditorsCopyJob&, double width, double height)>;
  EditorsCopyPrintout(std::shared_ptr<typeset::EditorsCopyJob> job, Prepare prepare, wxWindow* owner = nullptr,
                      ::ui::ThemeIndex theme = 0);
  ~EditorsCopyPrintout() override;

  void OnPreparePrinting() override;
  void OnBeginPrinting() override;
  bool OnBeginDocument(int startPage, int endPage) override;
  bool HasPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool OnPrintPage(int page) override;
  void OnEndPrinting() override;

  const std::shared_ptr<typeset::EditorsCopyJob>& Job() const { return job_; }
  // Stops the running print job when the user cancels (the printing sets it).
  std::function<void()> cancelPrintJob;
  bool Cancelled() const { return cancelled_; }

 private:
  // Waits for the bitmap of `page` to be made, pumping the progress window;
  // false when the user cancelled meanwhile.
  bool AwaitPage(int page, double pixelsPerPoint);
  void Cancel();

  std::shared_ptr<typeset::EditorsCopyJob> job_;
  Prepare prepare_;
  wxWindow* owner_;
  ::ui::ThemeIndex theme_;
  std::unique_ptr<ProgressOverWindow> progress_;
  std::unique_ptr<typeset::EditorsCopyPageMaker> maker_;
  bool cancelled_ = false;
  // The pages this copy of the document prints, as the print dialog chose.
  int firstPage_ = 1, lastPage_ = 0;
};

// The sheet of a printout in points: device size x 72 / dots per inch.
void PrintoutSheetPoints(const wxPrintout& printout, double& width, double& height);

// ---- the commands

// Runs the printing itself; tests replace it to draw the printout's pages
// without a printer. `preview` says which command asked. Returns false when
// nothing was printed.
using EditorsCopyPrintRunner = std::function<bool(wxWindow* parent, wxPrintout& printout, bool preview)>;
EditorsCopyPrintRunner SetEditorsCopyPrintRunner(EditorsCopyPrintRunner runner);

// The view's printing state: the last setup choices and chosen chapter, and
// the job of the print run in progress.
class EditorsCopyPrinting {
 public:
  EditorsCopyPrinting(CBrindlecastDoc& doc, platform::ISettingsStore& profile) : doc_(doc), profile_(profile) {}

  typeset::EditorsCopySettings options;
  int chapter = -1;

  // Editor's Copy Setup.
  void Setup(wxWindow* parent, const std::vector<uint32_t>& selectedIds, ::ui::ThemeIndex theme);
  // Print Setup: the paper the next print run starts with.
  void PrintSetup(wxWindow* parent);
  // Print Editor's Copy and Print Preview: setup, preparation, then the print
  // dialog and printer, or the preview window. False when nothing printed.
  bool Print(wxWindow* parent, const std::vector<uint32_t>& selectedIds, ::ui::ThemeIndex theme, bool preview);
  // True when the last print run stopped at the progress window's Cancel.
  bool Cancelled() const { return cancelled_; }

  const std::shared_ptr<typeset::EditorsCopyJob>& Job() const { return job_; }
  // The job of the last preview window, which holds it until it closes.
  std::shared_ptr<typeset::EditorsCopyJob> PreviewJob() const { return previewJob_.lock(); }

 private:
  bool PrepareJob(typeset::EditorsCopyJob& job, const std::vector<uint32_t>& selectedIds, double width,
                  double height, std::u16string& error);
  // PrepareJob on a thread of its own behind a progress window over
  // `parent`; false with an empty error when the user cancelled.
  bool PrepareJobBehindProgress(wxWindow* parent, ::ui::ThemeIndex theme, typeset::EditorsCopyJob& job,
                                const std::vector<uint32_t>& selectedIds, double width, double height,
                                std::u16string& error);

  CBrindlecastDoc& doc_;
  platform::ISettingsStore& profile_;
  wxPrintData printData_;
  std::shared_ptr<typeset::EditorsCopyJob> job_;
  std::weak_ptr<typeset::EditorsCopyJob> previewJob_;
  bool cancelled_ = false;
};

}  // namespace appui
