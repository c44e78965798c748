// Stopping a print job that the toolkit's printing runs, from inside one of
// its page callbacks.
#pragma once

class wxPrinter;

namespace platform::ui {

// Cancels the print job `printer` is running: the toolkit asks for no more
// pages and writes nothing for the job. Nothing when no job runs.
void CancelRunningPrintJob(wxPrinter& printer);

}  // namespace platform::ui
