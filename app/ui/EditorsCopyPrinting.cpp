// The editor's copy's setup form, printout and print commands.
#include "app/ui/EditorsCopyPrinting.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/datetime.h>
#include <wx/paper.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "app/ChapterOutline.h"
#include "document/BrindlecastDoc.h"
#include "app/ui/ProgressWindows.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintJob.h"
#include "platform/ui/WxText.h"
#include "ui/UniversalInputDlg.h"

namespace appui {
namespace {

// The profile section for the setup choices. Changing it, or a key in the table below, makes
// stored choices read as their defaults.
constexpr char16_t kSection[] = u"EditorsCopy";
// These three texts serve both as the scope options shown in the form and as the values compared
// when the form is read back, so both sides must keep using the same constants.
constexpr char16_t kEverything[] = u"Everything";
constexpr char16_t kChapter[] = u"Chapter";
constexpr char16_t kSelected[] = u"Selected blocks";

// One row ties together a checkbox's field id, its label, its profile key and the settings member
// it drives. Loading, saving, building the form and reading it back each loop over the table, so a
// new row gives a switch its place in all four.
struct Switch {
  const char16_t* field;
  const char16_t* label;
  const char16_t* value;
  bool typeset::EditorsCopySettings::*member;
};
constexpr Switch kSwitches[] = {
    {u"numbers", u"Print block numbers", u"BlockNumbers", &typeset::EditorsCopySettings::blockNumbers},
    {u"summary", u"Include Summary", u"Summary", &typeset::EditorsCopySettings::summary},
    {u"lore", u"Include Lore", u"Lore", &typeset::EditorsCopySettings::lore},
    {u"outline", u"Include Outline", u"Outline", &typeset::EditorsCopySettings::outline},
    {u"notes", u"Include Notes", u"Notes", &typeset::EditorsCopySettings::notes},
};

// Holds the replaceable form responder in a function-local static, built on first use. Returning a
// reference lets the setter swap the stored function in place; an empty one tests false and leads
// to the real dialog.
EditorsCopySetupResponder& SetupResponder() {
  static EditorsCopySetupResponder responder;
  return responder;
}

EditorsCopyPrintRunner& PrintRunner() {
  static EditorsCopyPrintRunner runner;
  return runner;
}

// Returns the first field with the id, or null when the form has none, as with the chapter field
// of a book without chapters. The pointer refers into the vector and holds only until that vector
// changes.
const ::ui::UXInputField* FindField(const std::vector<::ui::UXInputField>& fields, std::u16string_view id) {
  for (const auto& field : fields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

// The sheet of the paper the print data names, in points; A4 when unknown.
void PaperPoints(const wxPrintData& data, double& width, double& height) {
  // The print data's own size, in millimetres, is the starting point and stays in use when the
  // paper id is unset or not in wx's paper database.
  wxSize mm = data.GetPaperSize();
  if (data.GetPaperId() != wxPAPER_NONE && wxThePrintPaperDatabase) {
    if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId())) {
      mm = paper->GetSize();  // tenths of a millimetre
      mm = wxSize(mm.x / 10, mm.y / 10);
    }
  }
  if (mm.x <= 0 || mm.y <= 0) mm = wxSize(210, 297);
  // A point is 1/72 inch and an inch is 25.4 mm, so A4's 210 by 297 mm becomes about 595.3 by
  // 841.9 points.
  width = mm.x * 72.0 / 25.4;
  height = mm.y * 72.0 / 25.4;
  // The size found above is the upright sheet, so landscape exchanges the sides: A4 becomes about
  // 841.9 by 595.3 points.
  if (data.GetOrientation() == wxLANDSCAPE) std::swap(width, height);
}

void ShowInformation(wxWindow* parent, std::u16string text, platform::ui::MessageIcon icon) {
  platform::ui::MessageBoxRequest request;
  request.text = std::move(text);
  request.icon = icon;
  platform::ui::ShowMessageBox(parent, request);
}

// Takes ownership of both printouts on every path, so the caller must not use them afterwards. For
// a preview, true means that the window opened, not that anything reached paper, and `cancelled`
// is left as it was.
bool RunPrinting(wxWindow* parent, wxPrintData& printData, EditorsCopyPrintout* printout,
                 EditorsCopyPrintout* previewPrintout, bool preview, bool& cancelled) {
  if (preview) {
    wxPrintDialogData data(printData);
    // wxPrintPreview owns both printouts from here: the first draws the window's pages, the second
    // serves printing from that window. Deleting the previewer on failure therefore frees them
    // too.
    auto* previewer = new wxPrintPreview(previewPrintout, printout, &data);
    if (!previewer->IsOk()) {
      delete previewer;
      ShowInformation(parent, u"The editor's copy could not be printed: no printer is available.",
                      platform::ui::MessageIcon::kWarning);
      return false;
    }
    auto* frame = new wxPreviewFrame(previewer, parent, "Print Preview (Editor's Copy)", wxDefaultPosition,
                                     wxSize(900, 1000));
    frame->Initialize();
    frame->Show();
    return true;
  }
  std::unique_ptr<EditorsCopyPrintout> owned(printout);
  delete previewPrintout;
  wxPrintDialogData data(printData);
  wxPrinter printer(&data);
  // The callback refers to the local printer, so it is valid only while this function runs. The
  // printout calls it from its page callback, inside Print.
  owned->cancelPrintJob = [&printer] { platform::ui::CancelRunningPrintJob(printer); };
  // The last argument shows the print dialog. The printout's own flag is checked as well, so a run
  // stopped at the progress window counts as not printed whatever Print returns.
  const bool printed = printer.Print(parent, owned.get(), true) && !owned->Cancelled();
  cancelled = owned->Cancelled();
  if (printed) {
    // Keeps the paper and orientation accepted in the dialog, so that the next run sets its copy
    // for that sheet from the start.
    printData = printer.GetPrintDialogData().GetPrintData();
  } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    // Only a printer error is reported. When the user dismisses the print dialog, wx records a
    // cancellation instead, and that passes silently.
    ShowInformation(parent, u"The editor's copy could not be printed: no printer is available.",
                    platform::ui::MessageIcon::kWarning);
  }
  return printed;
}

}  // namespace

// ---- settings and the form

typeset::EditorsCopySettings ReadEditorsCopySettings(const platform::ISettingsStore& profile) {
  typeset::EditorsCopySettings settings;
  settings.scope = profile.GetInt(kSection, u"Scope", 0);
  for (const Switch& entry : kSwitches) {
    // The struct's own default is the fallback for a missing key, and any nonzero stored number
    // reads as on.
    settings.*entry.member = profile.GetInt(kSection, entry.value, settings.*entry.member ? 1 : 0) != 0;
  }
  return settings;
}

void WriteEditorsCopySettings(platform::ISettingsStore& profile, const typeset::EditorsCopySettings& settings) {
  profile.WriteInt(kSection, u"Scope", settings.scope);
  for (const Switch& entry : kSwitches) profile.WriteInt(kSection, entry.value, settings.*entry.member ? 1 : 0);
}

EditorsCopySetupForm MakeEditorsCopySetupForm(const BookData& book, const std::vector<uint32_t>& selectedIds,
                                              const typeset::EditorsCopySettings& settings) {
  EditorsCopySetupForm form;
  const std::vector<app::OutlineChapter> outline = app::BuildChapterOutline(book);
  form.choices = app::ChapterScopeChoices(outline);
  bool hasChapters = false;
  for (const auto& group : outline) hasChapters |= !group.frontMatter && !group.titlePage;
  // A book whose outline has only front matter and a title page counts as having no chapters, so
  // whatever choices were listed are dropped along with the drop-down.
  if (!hasChapters) form.choices.clear();
  const bool hasSelection = !selectedIds.empty();

  ::ui::UXInputField scope;
  scope.kind = ::ui::kFieldSelector;
  scope.id = u"scope";
  scope.label = u"What to print";
  scope.options.push_back(kEverything);
  if (hasChapters) scope.options.push_back(kChapter);
  if (hasSelection) scope.options.push_back(kSelected);
  // A remembered scope that this book or selection can't offer falls back to Everything. With
  // Chapter stored and a book without chapters, the form opens on Everything rather than on a
  // value missing from its options.
  scope.value = settings.scope == typeset::kEditorsCopyChapter && hasChapters            ? kChapter
                : settings.scope == typeset::kEditorsCopySelectedBlocks && hasSelection ? kSelected
                                                                                       : kEverything;
  form.fields.push_back(std::move(scope));

  if (hasChapters) {
    ::ui::UXInputField chapter;
    chapter.kind = ::ui::kFieldDropDown;
    chapter.id = u"chapter";
    chapter.label = u"Chapter";
    // The loop keeps the last choice that starts at or before the selected block, which relies on
    // the choices being in book order. With chapters starting at blocks 3, 10 and 25 and block 12
    // selected, the second is chosen. A negative index leaves the first choice.
    const int selected = book.IndexOfBlock(book.selectedBlockId);
    const app::ScopeChoice* preselected = form.choices.empty() ? nullptr : &form.choices.front();
    for (const app::ScopeChoice& choice : form.choices) {
      if (selected >= 0 && outline[choice.outlineIndex].firstBlockIndex <= static_cast<size_t>(selected)) {
        preselected = &choice;
      }
    }
    for (const app::ScopeChoice& choice : form.choices) chapter.options.push_back(choice.name);
    if (preselected) chapter.value = preselected->name;
    form.fields.push_back(std::move(chapter));
  }

  for (const Switch& entry : kSwitches) {
    ::ui::UXInputField check;
    check.kind = ::ui::kFieldCheckbox;
    check.id = entry.field;
    check.label = entry.label;
    check.checked = settings.*entry.member;
    form.fields.push_back(std::move(check));
  }
  return form;
}

void ReadEditorsCopySetupForm(const EditorsCopySetupForm& form, typeset::EditorsCopySettings& settings,
                              int& chapter) {
  const ::ui::UXInputField* scope = FindField(form.fields, u"scope");
  const std::u16string scopeValue = scope ? scope->value : std::u16string();
  // A missing scope field or an unknown text gives Everything.
  settings.scope = scopeValue == kChapter    ? typeset::kEditorsCopyChapter
                   : scopeValue == kSelected ? typeset::kEditorsCopySelectedBlocks
                                             : typeset::kEditorsCopyEverything;
  chapter = -1;
  if (const ::ui::UXInputField* field = FindField(form.fields, u"chapter")) {
    // The field carries only the chosen name, so it is matched against the choices, and the first
    // match wins. The result is an index into the outline, which can differ from the position in
    // the drop-down.
    for (const app::ScopeChoice& choice : form.choices) {
      if (choice.name == field->value) {
        chapter = static_cast<int>(choice.outlineIndex);
        break;
      }
    }
  }
  for (const Switch& entry : kSwitches) {
    const ::ui::UXInputField* field = FindField(form.fields, entry.field);
    settings.*entry.member = field && field->checked;
  }
}

EditorsCopySetupResponder SetEditorsCopySetupResponder(EditorsCopySetupResponder responder) {
  // The old responder is moved out before the new one takes its place, so a caller can hand it
  // back later to restore it.
  EditorsCopySetupResponder old = std::move(SetupResponder());
  SetupResponder() = std::move(responder);
  return old;
}

bool ShowEditorsCopySetup(wxWindow* parent, const BookData& book, const std::vector<uint32_t>& selectedIds,
                          typeset::EditorsCopySettings& settings, int& chapter, ::ui::ThemeIndex theme,
                          platform::ISettingsStore& profile) {
  EditorsCopySetupForm form = MakeEditorsCopySetupForm(book, selectedIds, ReadEditorsCopySettings(profile));
  // A responder edits the form's fields directly and no window opens. Either way, refusal returns
  // before `settings`, `chapter` or the profile is touched.
  if (SetupResponder()) {
    if (!SetupResponder()(form.fields)) return false;
  } else {
    ::ui::CUniversalUXInputDlg dialog(u"Editor's Copy Setup", form.fields, parent);
    dialog.theme = theme;
    dialog.palette = ::ui::GetThemePalette(theme);
    if (dialog.DoModal() != wxID_OK) return false;
    // The answers are in the dialog's fields and must be brought back, because the reading below
    // looks only at the form.
    form.fields = dialog.fields;
  }
  ReadEditorsCopySetupForm(form, settings, chapter);
  WriteEditorsCopySettings(profile, settings);
  return true;
}

// ---- the printout

void DrawEditorsCopyPage(wxDC& dc, typeset::EditorsCopyJob& job, const typeset::EditorsCopyPagePlan& plan) {
  // The printer's context draws in its dots; a preview's or a test's
  // graphics context carries the device context's user scale in its matrix.
  wxDCImpl* impl = dc.GetImpl();
  auto* cr = impl ? static_cast<cairo_t*>(impl->GetCairoContext()) : nullptr;
  wxGraphicsContext* gc = cr ? nullptr : dc.GetGraphicsContext();
  if (gc) {
    // Drawing still pending in the graphics context must come out first, since the page is then
    // drawn straight through the underlying Cairo context.
    gc->Flush();
    cr = static_cast<cairo_t*>(gc->GetNativeContext());
  }
  job.DrawPage(cr, plan);
}

// A sheet 4960 dots wide at 600 dots per inch gives 595.2 points. A resolution of zero is raised
// to 1 to avoid dividing by zero.
void PrintoutSheetPoints(const wxPrintout& printout, double& width, double& height) {
  int w = 0, h = 0, dpiX = 0, dpiY = 0;
  printout.GetPageSizePixels(&w, &h);
  printout.GetPPIPrinter(&dpiX, &dpiY);
  width = w * 72.0 / std::max(dpiX, 1);
  height = h * 72.0 / std::max(dpiY, 1);
}

EditorsCopyPrintout::EditorsCopyPrintout(std::shared_ptr<typeset::EditorsCopyJob> job, Prepare prepare,
                                         wxWindow* owner, ::ui::ThemeIndex theme)
    : wxPrintout("Editor's Copy"), job_(std::move(job)), prepare_(std::move(prepare)), owner_(owner), theme_(theme) {}

EditorsCopyPrintout::~EditorsCopyPrintout() = default;

void EditorsCopyPrintout::OnBeginPrinting() {
  // No progress window is made for a preview or a job without a composer. OnPrintPage takes its
  // absence as the sign to draw without waiting for a bitmap.
  if (IsPreview() || !job_ || !job_->composer) return;
  cancelled_ = false;
  progress_ = std::make_unique<ProgressOverWindow>(owner_, theme_, u"Printing the editor's copy");
}

// Notes the page range for the progress text, then lets the base class start the document on the
// device context; without that call the print job would not begin.
bool EditorsCopyPrintout::OnBeginDocument(int startPage, int endPage) {
  firstPage_ = startPage;
  lastPage_ = endPage;
  return wxPrintout::OnBeginDocument(startPage, endPage);
}

// The flag is set first so that further pages are refused. It stays set after printing, for the
// command to read, until another printing begins.
void EditorsCopyPrintout::Cancel() {
  cancelled_ = true;
  maker_.reset();
  if (cancelPrintJob) cancelPrintJob();
}

bool EditorsCopyPrintout::AwaitPage(int page, double pixelsPerPoint) {
  // One maker serves successive pages and is replaced only when the resolution changes, starting
  // then at the page asked for.
  if (!maker_ || maker_->PixelsPerPoint() != pixelsPerPoint)
    maker_ = std::make_unique<typeset::EditorsCopyPageMaker>(*job_, pixelsPerPoint, page);
  // Counted among the pages being printed: the third page of a run of
  // pages 5 to 9 is "page 3 of 5".
  const int last = std::min(lastPage_ > 0 ? lastPage_ : job_->PageCount(), job_->PageCount());
  // The end page is limited to the pages that exist: for a 12-page copy and a range of 5 to 40,
  // page 5 shows as "page 1 of 8". The inner maximum keeps the clamp's bounds in order when there
  // are no pages.
  const int first = std::clamp(firstPage_, 1, std::max(1, last));
  progress_->SetStatus(u"Printing page " + platform::Utf8ToUtf16(std::to_string(page - first + 1)) + u" of " +
                       platform::Utf8ToUtf16(std::to_string(std::max(1, last - first + 1))));
  // Polls about every 10 ms, pumping the window in between so that it repaints and notices Cancel.
  // A page can be finished without a bitmap; the wait ends then too, with nothing to keep.
  for (bool made = false;;) {
    std::optional<typeset::EditorsCopyBitmap> bitmap = maker_->Take(page, made);
    if (made) {
      if (bitmap) job_->KeepBitmap(std::move(*bitmap));
      break;
    }
    if (progress_->Pump()) return false;
    wxMilliSleep(10);
  }
  // One last look catches a Cancel pressed just as the page was finished.
  return !progress_->Pump();
}

// wx calls this before it asks for the page range, so a copy set again here is counted with its
// new pages. Differences under half a point are taken as rounding: 595.2 against 595.3 keeps the
// job, while Letter's 612 sets it again.
void EditorsCopyPrintout::OnPreparePrinting() {
  double width = 0, height = 0;
  PrintoutSheetPoints(*this, width, height);
  if (!job_ || !prepare_ || width <= 0 || height <= 0) return;
  // The job was made for the paper the print data named; a different sheet
  // chosen in the print dialog sets the copy again. Should that fail, the
  // copy made before prints rather than nothing.
  if (std::fabs(width - job_->pageWidth) < 0.5 && std::fabs(height - job_->pageHeight) < 0.5) return;
  // The new copy is built aside and moved into the shared object only on success, so everyone
  // holding the job sees the new pages and a failure leaves the old ones whole.
  typeset::EditorsCopyJob fresh;
  if (prepare_(fresh, width, height)) *job_ = std::move(fresh);
}

bool EditorsCopyPrintout::HasPage(int page) { return job_ && page >= 1 && page <= job_->PageCount(); }

// Pages count from 1; a missing or empty job reports zeros throughout.
void EditorsCopyPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  const int count = job_ ? job_->PageCount() : 0;
  *minPage = count > 0 ? 1 : 0;
  *maxPage = count;
  *pageFrom = *minPage;
  *pageTo = count;
}

bool EditorsCopyPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || !job_ || cancelled_) return false;
  // A preview draws the printer's page into a bitmap of the size it shows:
  // its user scale maps the printer's dots onto that bitmap.
  if (IsPreview()) MapScreenSizeToDevice();
  int dpiX = 0, dpiY = 0;
  GetPPIPrinter(&dpiX, &dpiY);
  // Bitmaps are made at no more than 300 dots per inch, to limit their size: a 600-dot printer
  // asks for 300 / 72, about 4.17 pixels per point. The page plan below still uses the printer's
  // full resolution.
  if (progress_ && !AwaitPage(page, std::min(std::max(dpiX, 1), 300) / 72.0)) {
    Cancel();
    return false;
  }
  // The rectangle usually starts at negative coordinates, because the sheet's corner lies outside
  // the printable area. With unprintable margins of 100 dots, x is -100 and the plan is given 100.
  const wxRect paper = GetPaperRectPixels();  // the sheet relative to the printable area
  DrawEditorsCopyPage(*dc, *job_, job_->PlanPage(page, dpiX, dpiY, -paper.x, -paper.y));
  return true;
}

void EditorsCopyPrintout::OnEndPrinting() {
  // The maker goes before the bitmaps are cleared, so that no page is still being made for a
  // finished run. A preview keeps its bitmaps, as its pages may be drawn again.
  maker_.reset();
  progress_.reset();
  // The bitmaps are dropped at once; the job itself goes with its last owner.
  if (job_ && !IsPreview()) job_->bitmaps.clear();
}

// ---- the commands

EditorsCopyPrintRunner SetEditorsCopyPrintRunner(EditorsCopyPrintRunner runner) {
  EditorsCopyPrintRunner old = std::move(PrintRunner());
  PrintRunner() = std::move(runner);
  return old;
}

void EditorsCopyPrinting::PrintSetup(wxWindow* parent) {
  wxPageSetupDialogData data(printData_);
  wxPageSetupDialog dialog(parent, &data);
  // Cancel leaves the print data untouched; OK changes the sheet that PaperPoints reads at the
  // next run.
  if (dialog.ShowModal() == wxID_OK) printData_ = dialog.GetPageSetupDialogData().GetPrintData();
}

void EditorsCopyPrinting::Setup(wxWindow* parent, const std::vector<uint32_t>& selectedIds, ::ui::ThemeIndex theme) {
  // The result can be ignored, since a cancelled form leaves `options` and `chapter` as they were.
  ShowEditorsCopySetup(parent, doc_.book, selectedIds, options, chapter, theme, profile_);
}

// Sets the copy directly from the open document, on the calling thread. The printout's `prepare`
// callback uses it when the sheet changes, by which time the progress window for setting the copy
// has gone.
bool EditorsCopyPrinting::PrepareJob(typeset::EditorsCopyJob& job, const std::vector<uint32_t>& selectedIds,
                                     double width, double height, std::u16string& error) {
  const std::vector<bool> blockSet = app::BlocksInScope(doc_.book, options.scope, chapter, selectedIds);
  const std::u16string date = platform::ui::FromWx(wxDateTime::Today().FormatDate());
  return typeset::PrintEditorsCopy(job, doc_.book, doc_.pictures, doc_.pathName.u16string(), options, blockSet,
                                   width, height, date, error);
}

bool EditorsCopyPrinting::PrepareJobBehindProgress(wxWindow* parent, ::ui::ThemeIndex theme,
                                                   typeset::EditorsCopyJob& job,
                                                   const std::vector<uint32_t>& selectedIds, double width,
                                                   double height, std::u16string& error) {
  // The copy is set from copies of the book and its pictures, so that the
  // window may repaint meanwhile.
  const std::vector<bool> blockSet = app::BlocksInScope(doc_.book, options.scope, chapter, selectedIds);
  const std::u16string date = platform::ui::FromWx(wxDateTime::Today().FormatDate());
  const BookData book = doc_.book;
  const PicturePool pictures = doc_.pictures;
  const std::u16string path = doc_.pathName.u16string();
  // Written by the work and read only after RunBehindProgress returns. The work refers to this
  // function's locals, so it must have ended by then.
  bool prepared = false;
  ProgressOverWindow progress(parent, theme, u"Setting the editor's copy");
  const bool kept = RunBehindProgress(progress, [&] {
    prepared = typeset::PrintEditorsCopy(job, book, pictures, path, options, blockSet, width, height, date, error);
  });
  if (!kept) error.clear();  // cancelled: nothing to tell
  // Both are needed: work that succeeded still counts as failed if the user cancelled.
  return kept && prepared;
}

bool EditorsCopyPrinting::Print(wxWindow* parent, const std::vector<uint32_t>& selectedIds, ::ui::ThemeIndex theme,
                                bool preview) {
  // Clears what the last run left, so that Job() and Cancelled() speak of this one even if the
  // setup form is cancelled.
  job_.reset();
  cancelled_ = false;
  if (!ShowEditorsCopySetup(parent, doc_.book, selectedIds, options, chapter, theme, profile_)) return false;

  // The copy is set for the paper the print data names before the print
  // dialog opens, so that a copy with nothing to print says so and never
  // reaches the printer; a sheet changed in the dialog sets it again.
  double width = 0, height = 0;
  PaperPoints(printData_, width, height);
  auto job = std::make_shared<typeset::EditorsCopyJob>();
  std::u16string error;
  if (!PrepareJobBehindProgress(parent, theme, *job, selectedIds, width, height, error)) {
    // An empty error means the user cancelled, which needs no message.
    if (!error.empty()) ShowInformation(parent, error, platform::ui::MessageIcon::kInformation);
    return false;
  }
  job_ = job;
  // The ids are copied because a preview's printouts keep the callback after this function
  // returns, when the caller's vector may be gone. The callback also holds `this`, so this object
  // must outlive the preview window.
  const std::vector<uint32_t> ids = selectedIds;
  auto prepare = [this, ids](typeset::EditorsCopyJob& target, double w, double h) {
    std::u16string ignored;
    return PrepareJob(target, ids, w, h, ignored);
  };
  // Both printouts share one job. Only the one for printing gets an owner window and theme, as a
  // preview shows no progress.
  auto* printout = new EditorsCopyPrintout(job, prepare, parent, theme);
  auto* previewPrintout = new EditorsCopyPrintout(job, prepare);
  bool printed = false;
  if (PrintRunner()) {
    // A replaced runner only borrows a printout, so both are owned and freed here; otherwise
    // RunPrinting takes them over.
    std::unique_ptr<EditorsCopyPrintout> a(printout), b(previewPrintout);
    printed = PrintRunner()(parent, preview ? *b : *a, preview) && !a->Cancelled();
    cancelled_ = a->Cancelled();
  } else {
    printed = RunPrinting(parent, printData_, printout, previewPrintout, preview, cancelled_);
  }
  // A preview window keeps the job through its printouts until it closes.
  if (preview) previewJob_ = job_;
  // Must follow the line above, which takes its weak reference from `job_`. After a plain printing
  // the local pointer is the last owner, and the job is freed on return.
  job_.reset();
  return printed;
}

}  // namespace appui
