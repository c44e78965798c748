// The window side of the export and publish commands: File > TXT's three
// plain-text exports, File > MD's two Markdown exports, and Publish to PDF,
// EPUB and DOCX. Each asks for the file in the remembered export folder,
// runs the document's writer (every file is written to a temporary file and
// renamed into place) and shows what came of it: the status line names the
// file written with its size (and a PDF's page count). Publish to PDF shows
// the progress window with Cancel while its worker enlarges pictures for
// print, typesets and writes, and the main window repaints meanwhile.
#pragma once

#include "publish/ExportOptions.h"

namespace appui {

class CMainFrame;
class CommandTable;

// The publish dialog of a run: 0 cancel, 1 publish, 2 add a title page,
// with the edited options in `result`. Until the Publish dialog is built it
// takes the document's options as they are and answers 1 without asking.
int RunExportDialog(CMainFrame& frame, int format, const publish::ExportOptions& start,
                    publish::ExportOptions& result, bool houseStyleOnly);

void AddPublishCommands(CommandTable& table);

}  // namespace appui
