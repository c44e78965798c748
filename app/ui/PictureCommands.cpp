// The picture editor's command: the Image tab of the right-hand area, which
// opens the editor on the selected picture block.
#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "app/ui/MainView.h"
#include "assistant/RightTabs.h"
#include "document/BrindlecastDoc.h"

namespace appui {

void AddPictureCommands(CommandTable& table) {
  table.Add({kCmdTabImage, u"", ItemKind::kCheck, [](CMainFrame& f) { f.View()->ShowPictureEditor(); },
             [](CMainFrame& f) {
               const BookBlock* selected = f.Doc().book.FindBlock(f.Doc().book.selectedBlockId);
               return CheckedIf(f.View()->RightMode() == assistant::kModePicture, selected && selected->IsPicture());
             }});
}

}  // namespace appui
