// The print job of wx's GTK printing is a GtkPrintOperation, kept in the
// printer's native print data while it runs.
#include "platform/ui/PrintJob.h"

#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

namespace platform::ui {

void CancelRunningPrintJob(wxPrinter& printer) {
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(printer.GetPrintDialogData().GetPrintData().GetNativeData());
  if (native && native->GetPrintJob()) gtk_print_operation_cancel(native->GetPrintJob());
}

}  // namespace platform::ui
