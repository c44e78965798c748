// The File, Tools and Help commands: documents, imports, printing, the
// spelling dictionary, the manual, the About box and Exit.
#include <wx/window.h>
#include <wx/weakref.h>

#include "app/ui/AboutBox.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/EditorsCopyPrinting.h"
#include "app/ui/ImportCommands.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"
#include "platform/ui/DesktopOpen.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"

namespace appui {
namespace {

void ShowManualProblem(CMainFrame& frame, std::u16string problem) {
  platform::ui::MessageBoxRequest request;
  request.text = std::move(problem);
  request.icon = platform::ui::MessageIcon::kWarning;
  platform::ui::ShowMessageBox(&frame, request);
}

// The manual lies beside the program. When it cannot be shown the user
// learns why and where the file is (or belongs), to open it another way;
// a desktop that starts its opener but then finds no application for PDF
// files is told the same, when its opener ends.
void OpenManual(CMainFrame& frame) {
  std::filesystem::path manual;
  try {
    manual = platform::ExecutableFolder() / "Quillfern.pdf";
  } catch (const std::filesystem::filesystem_error&) {
    manual = "Quillfern.pdf";
  }
  std::error_code error;
  const std::u16string where = platform::Utf8ToUtf16(manual.string());
  if (!std::filesystem::is_regular_file(manual, error)) {
    ShowManualProblem(frame, u"The manual could not be opened: the file is missing.\n\nIt belongs beside the program:\n" +
                                 where);
    return;
  }
  const std::u16string noApplication =
      u"The manual could not be opened: no application for PDF files could be started.\n\nThe manual is here:\n" +
      where;
  const auto failedLater = [owner = wxWeakRef<CMainFrame>(&frame), noApplication] {
    if (owner) ShowManualProblem(*owner, noApplication);
  };
  if (!platform::ui::OpenWithDesktop(manual, failedLater)) ShowManualProblem(frame, noApplication);
}

}  // namespace

void AddFileCommands(CommandTable& table) {
  table.Add({kCmdFileNew, u"&New\tCtrl+N", ItemKind::kNormal, [](CMainFrame& f) { f.NewDocument(); }, {}});
  table.Add({kCmdFileOpen, u"&Open...\tCtrl+O", ItemKind::kNormal, [](CMainFrame& f) { f.OpenWithDialog(); }, {}});
  table.Add({kCmdFileSave, u"&Save\tCtrl+S", ItemKind::kNormal, [](CMainFrame& f) { f.SaveDocument(); }, {}});
  table.Add({kCmdFileSaveAs, u"Save &As...", ItemKind::kNormal, [](CMainFrame& f) { f.SaveDocumentAs(); }, {}});
  for (const auto& [id, text] : {std::pair{kCmdQuickImport, u"Quick Import Text or MD..."},
                                 std::pair{kCmdImportAndAppend, u"Import and Append..."},
                                 std::pair{kCmdImportMarkdownWithImages, u"Import MD with Images..."},
                                 std::pair{kCmdImportDocx, u"Import DOCX..."},
                                 std::pair{kCmdImportEpub, u"Import EPUB..."}}) {
    table.Add({id, text, ItemKind::kNormal, [id = id](CMainFrame& f) { RunImportCommand(f, id); }, {}});
  }
  table.Add({kCmdFilePrint, u"&Print Editor's Copy...\tCtrl+P", ItemKind::kNormal,
             [](CMainFrame& f) {
               if (!f.View()->PrintEditorsCopy(false) && f.View()->Printing().Cancelled())
                 f.ShowStatus(u"Printing cancelled.");
             },
             {}});
  table.Add({kCmdFilePrintPreview, u"Print Pre&view (Editor's Copy)", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->PrintEditorsCopy(true); }, {}});
  table.Add({kCmdEditorsCopySetup, u"Editor's Copy &Setup...", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->EditorsCopySetup(); }, {}, {}, u"Choose what the editor's copy prints"});
  table.Add({kCmdFilePrintSetup, u"P&rint Setup...", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->Printing().PrintSetup(&f); }, {}});
  table.Add({kCmdAppExit, u"E&xit", ItemKind::kNormal, [](CMainFrame& f) { f.Close(); }, {}});
  table.Add({kCmdSelectDictionary, u"Select Spellcheck Dictionary...", ItemKind::kNormal,
             [](CMainFrame& f) { f.SelectDictionary(); }, {}});
  table.Add({kCmdHelpManual, u"Manual...", ItemKind::kNormal, OpenManual, {}});
  table.Add({kCmdAppAbout, u"&About Quillfern...", ItemKind::kNormal,
             [](CMainFrame& f) {
               CAboutDlg about(&f);
               platform::ui::ShowModalDialog(about);
             },
             {}});
}

}  // namespace appui
