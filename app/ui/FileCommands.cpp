// The File, Tools and Help commands: documents, imports, printing, the
// spelling dictionary, the manual, the About box and Exit.
#include <wx/window.h>

#include "app/ui/AboutBox.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/EditorsCopyPrinting.h"
#include "app/ui/ImportCommands.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "platform/Folders.h"
#include "platform/ui/DesktopOpen.h"
#include "platform/ui/ModalDialog.h"

namespace appui {
namespace {

// The manual lies beside the program; the desktop opens it. A failure is
// not reported.
void OpenManual(CMainFrame&) {
  std::filesystem::path manual;
  try {
    // ExecutableFolder may fail with a filesystem_error. Only that type is caught; any other
    // exception leaves the function.
    manual = platform::ExecutableFolder() / "Quillfern.pdf";
  } catch (const std::filesystem::filesystem_error&) {
    // Falls back to the bare file name, a relative path, so an attempt to open the manual is still
    // made.
    manual = "Quillfern.pdf";
  }
  platform::ui::OpenWithDesktop(manual);
}

}  // namespace

// Adds one entry per command: its id, the menu text, the kind of item and the action. In the text,
// & marks the mnemonic letter and the part after \t is the shortcut. The actions receive the frame
// when they run, so the table holds no pointer to a window.
void AddFileCommands(CommandTable& table) {
  table.Add({kCmdFileNew, u"&New\tCtrl+N", ItemKind::kNormal, [](CMainFrame& f) { f.NewDocument(); }, {}});
  table.Add({kCmdFileOpen, u"&Open...\tCtrl+O", ItemKind::kNormal, [](CMainFrame& f) { f.OpenWithDialog(); }, {}});
  table.Add({kCmdFileSave, u"&Save\tCtrl+S", ItemKind::kNormal, [](CMainFrame& f) { f.SaveDocument(); }, {}});
  table.Add({kCmdFileSaveAs, u"Save &As...", ItemKind::kNormal, [](CMainFrame& f) { f.SaveDocumentAs(); }, {}});
  // The five imports share one action and differ only in id and text. RunImportCommand looks the
  // id up in its own table and does nothing for one it does not find there, so a new import needs
  // an entry in both places.
  for (const auto& [id, text] : {std::pair{kCmdQuickImport, u"Quick Import Text or MD..."},
                                 std::pair{kCmdImportAndAppend, u"Import and Append..."},
                                 std::pair{kCmdImportMarkdownWithImages, u"Import MD with Images..."},
                                 std::pair{kCmdImportDocx, u"Import DOCX..."},
                                 std::pair{kCmdImportEpub, u"Import EPUB..."}}) {
    // The init-capture copies the id into the action, which outlives the loop variable; a plain
    // capture of a structured binding is not allowed before C++20.
    table.Add({id, text, ItemKind::kNormal, [id = id](CMainFrame& f) { RunImportCommand(f, id); }, {}});
  }
  table.Add({kCmdFilePrint, u"&Print Editor's Copy...\tCtrl+P", ItemKind::kNormal,
             [](CMainFrame& f) {
               // PrintEditorsCopy takes false to print and true to preview. A false result alone
               // is not enough for the status text: Cancelled must confirm that the user stopped
               // the job, so other failures are not reported as a cancellation.
               if (!f.View()->PrintEditorsCopy(false) && f.View()->Printing().Cancelled())
                 f.ShowStatus(u"Printing cancelled.");
             },
             {}});
  table.Add({kCmdFilePrintPreview, u"Print Pre&view (Editor's Copy)", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->PrintEditorsCopy(true); }, {}});
  table.Add({kCmdEditorsCopySetup, u"Editor's Copy &Setup...", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->EditorsCopySetup(); }, {}, {}, u"Choose what the editor's copy prints"});
  // Uses the same Printing object of the view that the print command asks about cancellation.
  table.Add({kCmdFilePrintSetup, u"P&rint Setup...", ItemKind::kNormal,
             [](CMainFrame& f) { f.View()->Printing().PrintSetup(&f); }, {}});
  // Close sends a close event, which the frame's handler can still veto; destroying the window
  // directly would skip that.
  table.Add({kCmdAppExit, u"E&xit", ItemKind::kNormal, [](CMainFrame& f) { f.Close(); }, {}});
  table.Add({kCmdSelectDictionary, u"Select Spellcheck Dictionary...", ItemKind::kNormal,
             [](CMainFrame& f) { f.SelectDictionary(); }, {}});
  // OpenManual already has the signature of an action, so it is passed without a lambda.
  table.Add({kCmdHelpManual, u"Manual...", ItemKind::kNormal, OpenManual, {}});
  table.Add({kCmdAppAbout, u"&About Quillfern...", ItemKind::kNormal,
             [](CMainFrame& f) {
               // The dialog lives on the stack and must stay in scope until the modal call
               // returns.
               CAboutDlg about(&f);
               platform::ui::ShowModalDialog(about);
             },
             {}});
}

}  // namespace appui
