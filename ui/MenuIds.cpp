// Menu item ids passed on as the commands they stand for.
#include "ui/MenuIds.h"

#include <wx/event.h>
#include <wx/window.h>

#include <utility>

namespace ui {

namespace {

void ForwardMenu(wxWindow& window, wxCommandEvent& event) {
  wxCommandEvent command(wxEVT_MENU, CommandOfMenuId(event.GetId()));
  command.SetEventObject(&window);
  command.SetInt(event.GetInt());
  // Item id 2768 goes out as command 32768. That lies outside the item id ranges RouteMenuIds
  // binds, so the new event does not come back into this handler.
  window.ProcessWindowEvent(command);
}

void ForwardUpdate(wxWindow& window, wxUpdateUIEvent& event) {
  wxUpdateUIEvent query(CommandOfMenuId(event.GetId()));
  query.SetEventObject(&window);
  // When no handler answers the query, the item's event is left untouched. Otherwise just the
  // properties a handler set are copied back, so one that sets the check mark alone does not also
  // change the enabled state or the text.
  if (!window.ProcessWindowEvent(query)) return;
  if (query.GetSetEnabled()) event.Enable(query.GetEnabled());
  if (query.GetSetChecked()) event.Check(query.GetChecked());
  if (query.GetSetText()) event.SetText(query.GetText());
}

}  // namespace

void RouteMenuIds(wxWindow& window) {
  for (const auto& [first, last] : {std::pair(kFirstCommand, kLastCommand),
                                    std::pair(kFirstFrameworkCommand, kLastFrameworkCommand)}) {
    window.Bind(wxEVT_MENU, [&window](wxCommandEvent& event) { ForwardMenu(window, event); }, MenuId(first),
                MenuId(last));
    window.Bind(wxEVT_UPDATE_UI, [&window](wxUpdateUIEvent& event) { ForwardUpdate(window, event); }, MenuId(first),
                MenuId(last));
  }
}

}  // namespace ui
