// The window side of the five import commands: the open dialog in the
// remembered import folder, the wait cursor, Quick Import's picture question,
// the messages and the status sentence, over the main frame. The imports
// themselves are the document's.
#pragma once

namespace appui {

class CMainFrame;

// True for the ids of Quick Import, Import and Append, Import MD with Images,
// Import DOCX and Import EPUB.
bool IsImportCommand(int command);

// Runs one import command on the UI thread: asks for the files, imports them
// into the frame's document and shows what came of it. True when the book
// changed; false when the dialog was cancelled, a question was answered
// Cancel, or the import stopped with a message (the book is then unchanged).
bool RunImportCommand(CMainFrame& frame, int command);

}  // namespace appui
