// The server settings dialog: fields, saved connections, presets, the model
// table and the network tests on a worker thread.
#include "llm/ui/LlmSettingsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

#include "llm/ModelNames.h"
#include "llm/ProviderPresets.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/TableListBox.h"
#include "ui/UniversalInputDlg.h"

namespace llm::ui {
namespace {

using platform::ui::FromWx;
using platform::ui::ToWx;

// Row 0 of the connection list, ahead of the saved entries, so saved entry i sits in row i + 1.
// Every conversion between a row and an index into connections_ relies on this offset.
constexpr std::u16string_view kCustomItem = u"< Custom / unsaved >";
constexpr std::u16string_view kTestQuestion = u"Hello, what is your name?";

// The identifier decides which payload type OnNetworkMessage casts to. A run posts any number of
// log lines and then one done message, which is its last.
enum NetworkMessage : int { kLogLineMessage = 1, kDoneMessage = 2 };

struct LogLinePayload : platform::ui::MessagePayload {
  std::string line;  // UTF-8
};

// What a network call hands back, with what it was started with.
struct NetworkOutcome : platform::ui::MessagePayload {
  // Picks the member that holds the result: `reply` when true, `models` when false. The other one
  // keeps its defaults.
  bool chat = false;
  // Set for a connection test, which fetches the model list only to see whether the server
  // answers. The list itself is then not kept.
  bool testOnly = false;
  // The URL the call was started with. The user may edit the field while the worker runs, and the
  // fetched models must be cached under the server they came from.
  std::u16string baseUrl;
  // The checkbox as it stood at the start. When it was off, the model name reported in a chat
  // reply is copied into the Model Name field.
  bool includeModel = false;
  ModelListResult models;
  ChatResult reply;
};

// Model identifiers last fetched per base URL key; lives for the process,
// touched only on the UI thread.
std::map<std::u16string, std::vector<std::u16string>>& ModelListCache() {
  static std::map<std::u16string, std::vector<std::u16string>> cache;
  return cache;
}

// The servers whose key the user agreed to send over plain HTTP, so that the
// warning comes once per server; lives for the process, UI thread only.
std::set<std::u16string>& ClearTextServersAccepted() {
  static std::set<std::u16string> servers;
  return servers;
}

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

// Narrows the view from both ends and copies once at the end. Text made only of spaces gives an
// empty string.
std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && platform::unicode::IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && platform::unicode::IsSpace(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// Digits and the minus sign are ASCII, so widening each char to one UTF-16 unit gives the right
// text without a conversion.
std::u16string Decimal(long long number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// A status of 404 gives " (HTTP 404)". Zero or less adds nothing, so an error without an HTTP
// status is logged with its message alone.
std::u16string HttpSuffix(int status) { return status > 0 ? u" (HTTP " + Decimal(status) + u")" : u""; }

std::u16string LowerCase(std::u16string_view text) { return platform::unicode::ToLower(text); }

}  // namespace

// Control values are set before anything is derived from them: the provider row, the suggestion
// and the cached models are all computed from the text in the URL field. The saved list is loaded
// before a connection is matched against it.
CLLMSettingsDlg::CLLMSettingsDlg(wxWindow* parent, const ActiveConnection& active, std::filesystem::path serverListPath,
                                 app::ISecretStore* secrets)
    : wxDialog(parent, wxID_ANY, "Server Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      serverListPath_(std::move(serverListPath)),
      secrets_(secrets) {
  SetName("LLMSettingsDlg");
  // The handler captures `this`, so the mailbox has to be closed before the dialog is gone. The
  // destructor does that.
  mailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [this](int messageId, int64_t, std::unique_ptr<platform::ui::MessagePayload> payload) {
        OnNetworkMessage(messageId, std::move(payload));
      });
  BuildControls();

  // The active connection was accepted when it was set.
  if (!active.apiKey.empty() && SendsKeyInClearText(active.baseUrl)) {
    ClearTextServersAccepted().insert(ServerAddress(active.baseUrl));
  }
  Fields fields;
  fields.baseUrl = active.baseUrl;
  fields.apiKey = active.apiKey;
  fields.modelName = active.modelName;
  fields.includeModel = active.includeModel;
  filterEdit->ChangeValue(wxString());
  ShowFields(fields);
  FillProviderCombo();
  app::LoadLlmServerList(connections_, serverListPath_, secrets_);
  selectedConnectionId_.clear();
  connectionModified_ = false;
  // Finds the saved entry that the active connection came from by comparing all four values. With
  // duplicates the first one wins; without a match the identifier stays empty and the list shows
  // the custom row.
  for (const app::LlmServerEntry& entry : connections_) {
    if (entry.baseUrl == fields.baseUrl && entry.apiKey == fields.apiKey && entry.modelName == fields.modelName &&
        entry.sendModel == fields.includeModel) {
      selectedConnectionId_ = entry.id;
      break;
    }
  }
  FillConnectionCombo();
  // Fills modelIds_, from which the next call builds the table. In the opposite order the table
  // would show the old identifiers.
  LoadCachedModels();
  RefreshModelList();
  UpdateSuggestion();
  UpdateNetworkButtons();
}

// The worker is joined first, since destroying a std::thread that is still joinable ends the
// process. Only then is the mailbox closed, when nothing can post to it any more.
CLLMSettingsDlg::~CLLMSettingsDlg() {
  StopNetwork();
  mailbox_->Close();
}

void CLLMSettingsDlg::BuildControls() {
  // Positions and sizes are given in dialog units, which follow the dialog's font, and are turned
  // into pixels here.
  const auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  const auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
  const auto label = [&](const char* text, int x, int y, int w, int h) {
    new wxStaticText(this, wxID_ANY, text, at(x, y), size(w, h));
  };
  const auto button = [&](int id, const char* text, int x, int y, int w, int h) {
    return new wxButton(this, id, text, at(x, y), size(w, h));
  };
  const auto edit = [&](int id, int x, int y, int w, int h, long style = 0) {
    return new wxTextCtrl(this, id, wxString(), at(x, y), size(w, h), style);
  };

  label("Connection", 7, 10, 42, 8);
  connectionCombo = new wxChoice(this, kConnectionCombo, at(53, 7), size(184, 14));
  button(kSaveConnectionButton, "Save", 53, 24, 58, 14);
  button(kRenameConnectionButton, "Rename", 116, 24, 58, 14);
  button(kDeleteConnectionButton, "Delete", 179, 24, 58, 14);
  label("Provider", 7, 67, 42, 8);
  providerCombo = new wxChoice(this, kProviderCombo, at(53, 64), size(184, 14));
  label("Base URL", 7, 90, 42, 8);
  baseUrlEdit = edit(kBaseUrlEdit, 53, 87, 184, 14);
  label("Suggestion", 7, 106, 44, 8);
  suggestionEdit = edit(kSuggestionEdit, 53, 104, 184, 14, wxTE_READONLY);
  label("API KEY", 7, 123, 42, 8);
  keyEdit = edit(kApiKeyEdit, 53, 121, 118, 14, wxTE_PASSWORD);
  // Shares the rectangle of the masked field. Exactly one of the two is visible at a time, and
  // which one it is serves as the record of whether the key is shown.
  shownKeyEdit = edit(kShownKeyEdit, 53, 121, 118, 14);
  shownKeyEdit->Hide();
  showKeyButton = button(kShowKeyButton, "Show", 174, 121, 30, 14);
  button(kPasteKeyButton, "Paste", 207, 121, 30, 14);
  label("Model Name", 7, 157, 44, 8);
  modelEdit = edit(kModelEdit, 53, 154, 184, 14);
  includeModelCheck = new wxCheckBox(this, kIncludeModelCheck, "Request Model from Server", at(53, 172), size(140, 10));
  logBox = edit(kLogBox, 7, 190, 240, 84, wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  logBox->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("Consolas")));
  testConnectionButton = button(kTestConnectionButton, "Test Connection", 7, 280, 78, 14);
  testResponseButton = button(kTestResponseButton, "Test Full Response", 89, 280, 78, 14);
  stopButton = button(kStopButton, "Stop", 171, 280, 40, 14);
  filterEdit = edit(kFilterEdit, 257, 7, 209, 14);
  filterEdit->SetHint("Filter models");
  button(kResetFilterButton, "Reset", 470, 7, 36, 14);
  modelTable = new ::ui::CTableListBox(this, kModelTable, at(257, 26), size(249, 224));
  fetchButton = button(kFetchModelsButton, "Fetch Models", 257, 256, 249, 14);
  auto* ok = button(wxID_OK, "OK", 397, 280, 50, 14);
  button(wxID_CANCEL, "Cancel", 456, 280, 50, 14);
  ok->SetDefault();
  SetClientSize(size(513, 302));

  // Handlers are bound by control identifier once all the controls exist, as most of them reach
  // for several controls at once.
  Bind(wxEVT_CHOICE, &CLLMSettingsDlg::OnProviderSelected, this, kProviderCombo);
  Bind(wxEVT_CHOICE, &CLLMSettingsDlg::OnConnectionSelected, this, kConnectionCombo);
  Bind(wxEVT_TEXT, &CLLMSettingsDlg::OnBaseUrlChanged, this, kBaseUrlEdit);
  for (int id : {kApiKeyEdit, kShownKeyEdit, kModelEdit}) Bind(wxEVT_TEXT, &CLLMSettingsDlg::OnFieldChanged, this, id);
  Bind(wxEVT_CHECKBOX, &CLLMSettingsDlg::OnFieldChanged, this, kIncludeModelCheck);
  Bind(wxEVT_TEXT, &CLLMSettingsDlg::OnFilterChanged, this, kFilterEdit);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnResetFilter, this, kResetFilterButton);
  Bind(wxEVT_LISTBOX, &CLLMSettingsDlg::OnModelSelected, this, kModelTable);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnSaveConnection, this, kSaveConnectionButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnRenameConnection, this, kRenameConnectionButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnDeleteConnection, this, kDeleteConnectionButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnFetchModels, this, kFetchModelsButton);
  // Shares its handler with the Fetch Models button; the handler tells the two apart by the
  // event's identifier.
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnFetchModels, this, kTestConnectionButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnTestResponse, this, kTestResponseButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnPasteKey, this, kPasteKeyButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnShowKey, this, kShowKeyButton);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnStop, this, kStopButton);
  // OK, Cancel and the window's close button get handlers of their own so that the worker is
  // stopped before the dialog ends.
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CLLMSettingsDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CLLMSettingsDlg::OnClose, this);
}

// Fields ---------------------------------------------------------------------

CLLMSettingsDlg::Fields CLLMSettingsDlg::ReadFields() const {
  // Takes the text as typed, without trimming or adding a scheme. StartNetwork therefore
  // normalizes the URL field before it calls this.
  Fields fields;
  fields.baseUrl = FromWx(baseUrlEdit->GetValue());
  fields.apiKey = KeyText();
  fields.modelName = FromWx(modelEdit->GetValue());
  fields.includeModel = includeModelCheck->GetValue();
  return fields;
}

// Values shown without change notifications, so that loading a connection
// never counts as an edit of it.
void CLLMSettingsDlg::ShowFields(const Fields& fields) {
  // Because no events follow, callers must themselves refresh whatever depends on the fields:
  // suggestion, provider row, cached models and the modified mark.
  baseUrlEdit->ChangeValue(ToWx(fields.baseUrl));
  SetKeyText(fields.apiKey);
  modelEdit->ChangeValue(ToWx(fields.modelName));
  includeModelCheck->SetValue(fields.includeModel);
}

bool CLLMSettingsDlg::KeyShown() const { return shownKeyEdit->IsShown(); }

// Reads the visible field, the one the user can type into.
std::u16string CLLMSettingsDlg::KeyText() const { return FromWx((KeyShown() ? shownKeyEdit : keyEdit)->GetValue()); }

// Writes both fields, so that the key is the same whichever one is visible now or after the next
// switch.
void CLLMSettingsDlg::SetKeyText(std::u16string_view key) {
  keyEdit->ChangeValue(ToWx(key));
  shownKeyEdit->ChangeValue(ToWx(key));
}

// A nameless entry is shown by its base URL. This is why an empty name is allowed when saving or
// renaming.
std::u16string CLLMSettingsDlg::LabelOf(const app::LlmServerEntry& entry) const {
  return entry.name.empty() ? entry.baseUrl : entry.name;
}

std::u16string CLLMSettingsDlg::LogText() const { return FromWx(logBox->GetValue()); }

// Takes an edited copy of the list and adopts it only after the file was written, so a failed
// write leaves the list in memory as it was. Success replaces the vector's contents, so pointers
// from FindLlmServerById must not be used after this call.
bool CLLMSettingsDlg::SaveConnections(std::vector<app::LlmServerEntry> changed) {
  std::string error;
  if (!app::SaveLlmServerList(changed, serverListPath_, secrets_, &error)) {
    AppendLog(u"[Error] The saved connections could not be written: " + Wide(error));
    return false;
  }
  connections_ = std::move(changed);
  return true;
}

void CLLMSettingsDlg::AppendLog(std::u16string_view line) {
  // The line break goes before each line but the first, which keeps the log from ending in an
  // empty line.
  if (!logBox->IsEmpty()) logBox->AppendText("\n");
  logBox->AppendText(ToWx(line));
  logBox->ShowPosition(logBox->GetLastPosition());
}

// Presets, connections, suggestion ---------------------------------------------

void CLLMSettingsDlg::FillProviderCombo() {
  providerCombo->Clear();
  for (const ProviderPreset& preset : ProviderPresets()) providerCombo->Append(ToWx(preset.label));
  // Rows are appended in the order of ProviderPresets(), and OnProviderSelected uses the row as an
  // index into that same list. Sorting the control would break the link.
  providerCombo->SetSelection(FindProviderPresetRow(FromWx(baseUrlEdit->GetValue())));
}

// Rebuilds all rows from connections_ and selects by identifier rather than by row, so the
// selection survives added and removed entries. Set selectedConnectionId_ and connectionModified_
// before calling it.
void CLLMSettingsDlg::FillConnectionCombo() {
  connectionCombo->Clear();
  connectionCombo->Append(ToWx(kCustomItem));
  for (const app::LlmServerEntry& entry : connections_) connectionCombo->Append(ToWx(LabelOf(entry)));
  for (size_t i = 0; i < connections_.size() && !selectedConnectionId_.empty(); ++i) {
    if (connections_[i].id == selectedConnectionId_) {
      // The custom row comes first: the entry at index 2 is selected as row 3.
      connectionCombo->SetSelection(static_cast<int>(i) + 1);
      RefreshConnectionLabel();
      return;
    }
  }
  // Reached when no connection is selected or the selected identifier is no longer in the list.
  // Both end in the custom state, which has no modified mark.
  selectedConnectionId_.clear();
  connectionModified_ = false;
  connectionCombo->SetSelection(0);
  RefreshConnectionLabel();
}

// Adds " *" to the selected row while its fields hold unsaved edits and takes it away again
// otherwise. The custom row is left alone.
void CLLMSettingsDlg::RefreshConnectionLabel() {
  const int selection = connectionCombo->GetSelection();
  const app::LlmServerEntry* entry = app::FindLlmServerById(connections_, selectedConnectionId_);
  if (selection <= 0 || !entry) return;
  const std::u16string wanted = LabelOf(*entry) + (connectionModified_ ? u" *" : u"");
  // Leaves the control untouched when the text is already right, which spares needless redrawing.
  if (FromWx(connectionCombo->GetString(selection)) == wanted) return;
  connectionCombo->SetString(selection, ToWx(wanted));
  // Selects the row again so that replacing its text cannot leave the list without a selection.
  connectionCombo->SetSelection(selection);
}

void CLLMSettingsDlg::UpdateSuggestion() {
  suggestionEdit->ChangeValue(ToWx(SuggestBaseUrl(FromWx(baseUrlEdit->GetValue()))));
}

// Only the first edit after loading or saving has an effect. Custom settings have no saved state
// to differ from, so they are never marked.
void CLLMSettingsDlg::MarkModified() {
  if (selectedConnectionId_.empty() || connectionModified_) return;
  connectionModified_ = true;
  RefreshConnectionLabel();
}

void CLLMSettingsDlg::OnBaseUrlChanged(wxCommandEvent&) {
  UpdateSuggestion();
  MarkModified();
}

// Copies the edited key field into the other one. ChangeValue raises no text event, so the two
// fields do not trigger each other in a loop.
void CLLMSettingsDlg::OnFieldChanged(wxCommandEvent& event) {
  // The two key fields hold one key.
  if (event.GetId() == kApiKeyEdit) shownKeyEdit->ChangeValue(keyEdit->GetValue());
  if (event.GetId() == kShownKeyEdit) keyEdit->ChangeValue(shownKeyEdit->GetValue());
  MarkModified();
}

void CLLMSettingsDlg::OnShowKey(wxCommandEvent&) {
  const bool show = !KeyShown();
  wxTextCtrl* from = show ? keyEdit : shownKeyEdit;
  wxTextCtrl* to = show ? shownKeyEdit : keyEdit;
  // The text is carried over before the swap, without an event, so showing or hiding the key does
  // not count as an edit.
  to->ChangeValue(from->GetValue());
  from->Hide();
  to->Show();
  showKeyButton->SetLabel(show ? "Hide" : "Show");
  to->SetFocus();
  to->SetInsertionPointEnd();
}

void CLLMSettingsDlg::OnProviderSelected(wxCommandEvent&) {
  const int row = providerCombo->GetSelection();
  // The selection is -1 when no row is chosen, and that must not become an index.
  if (row < 0 || row >= static_cast<int>(ProviderPresets().size())) return;
  const ProviderPreset& preset = ProviderPresets()[static_cast<size_t>(row)];
  // A preset without a URL has nothing to fill in, so choosing it leaves the fields as they are.
  if (preset.baseUrl.empty()) return;
  // Starts from the current fields so that the key and the model name survive; only the URL and
  // the checkbox are replaced.
  Fields fields = ReadFields();
  fields.baseUrl = preset.baseUrl;
  fields.includeModel = true;
  ShowFields(fields);
  // ShowFields raises no events, so the work that typing a URL would set off is done by hand here.
  // The cached models have to be loaded before the table is rebuilt.
  MarkModified();
  UpdateSuggestion();
  LoadCachedModels();
  RefreshModelList();
}

// The control already shows the new row when this runs, while selectedConnectionId_ still names
// the old connection. The new row is read first, as FillConnectionCombo moves the selection.
void CLLMSettingsDlg::OnConnectionSelected(wxCommandEvent&) {
  const int item = connectionCombo->GetSelection();
  if (connectionModified_ && !selectedConnectionId_.empty()) {
    const app::LlmServerEntry* edited = app::FindLlmServerById(connections_, selectedConnectionId_);
    platform::ui::MessageBoxRequest request;
    request.text = u"\"" + (edited ? LabelOf(*edited) : u"This connection") + u"\" has unsaved changes.\n\nDiscard them?";
    request.buttons = platform::ui::MessageButtons::kYesNo;
    request.icon = platform::ui::MessageIcon::kQuestion;
    if (platform::ui::ShowMessageBox(this, request) != platform::ui::MessageAnswer::kYes) {
      // The user keeps the edits: the list goes back to the edited connection, and the fields were
      // not touched yet.
      FillConnectionCombo();
      return;
    }
  }
  // Choosing the custom row detaches the fields from the saved entry but keeps their contents, so
  // a saved connection can serve as the start of a new one.
  if (item <= 0) {
    selectedConnectionId_.clear();
    connectionModified_ = false;
    FillConnectionCombo();
    AppendLog(u"Editing custom settings.");
    return;
  }
  // Valid rows run from 1 to connections_.size(): with three entries, row 3 is the last and reads
  // index 2.
  if (static_cast<size_t>(item) > connections_.size()) return;
  const app::LlmServerEntry entry = connections_[static_cast<size_t>(item) - 1];
  // A filter left from the previous server could hide the new one's models. Clearing it without an
  // event avoids building the table twice.
  filterEdit->ChangeValue(wxString());
  ShowFields(Fields{entry.baseUrl, entry.apiKey, entry.modelName, entry.sendModel});
  selectedConnectionId_ = entry.id;
  connectionModified_ = false;
  FillProviderCombo();
  UpdateSuggestion();
  LoadCachedModels();
  RefreshModelList();
  // Rebuilding the rows also removes the " *" from the connection whose edits were just discarded.
  FillConnectionCombo();
  AppendLog(u"Loaded \"" + LabelOf(entry) + u"\".");
}

// Returns nothing when the user cancels, and an empty string when a blank name was confirmed.
// Callers must keep the two apart: the first aborts, the second gives an entry labelled by its
// URL.
std::optional<std::u16string> CLLMSettingsDlg::AskConnectionName(std::u16string title, std::u16string proposed) {
  ::ui::UXInputField field;
  field.kind = ::ui::kFieldText;
  field.id = u"name";
  field.label = u"Connection name";
  field.value = std::move(proposed);
  ::ui::CUniversalUXInputDlg form(std::move(title), {field}, this);
  form.theme = theme;
  form.palette = ::ui::GetThemePalette(theme);
  if (form.DoModal() != wxID_OK) return std::nullopt;
  return Trimmed(form.GetValue(u"name"));
}

void CLLMSettingsDlg::OnSaveConnection(wxCommandEvent&) {
  const Fields fields = ReadFields();
  if (fields.baseUrl.empty()) {
    AppendLog(u"[Error] Base URL is empty.");
    return;
  }
  app::LlmServerEntry entry;
  // A selected connection is overwritten in place, keeping its identifier and name, and no name is
  // asked for. Custom settings become a new entry, with a name proposed from the URL's host, port
  // and path.
  if (const app::LlmServerEntry* selected = app::FindLlmServerById(connections_, selectedConnectionId_)) {
    entry = *selected;
  } else {
    const BaseUrlParts parts = SplitBaseUrl(fields.baseUrl);
    const std::optional<std::u16string> name = AskConnectionName(u"Save Connection", parts.host + parts.portAndPath);
    if (!name) return;
    entry.name = *name;
  }
  entry.baseUrl = fields.baseUrl;
  entry.apiKey = fields.apiKey;
  entry.modelName = fields.modelName;
  entry.sendModel = fields.includeModel;
  std::vector<app::LlmServerEntry> changed = connections_;
  // An empty identifier marks an entry that was never stored; it gets one now and goes to the end
  // of the list.
  if (entry.id.empty()) {
    entry.id = app::MakeLlmServerId();
    changed.push_back(entry);
  } else {
    bool replaced = false;
    for (app::LlmServerEntry& saved : changed) {
      if (saved.id == entry.id) {
        saved = entry;
        replaced = true;
      }
    }
    if (!replaced) changed.push_back(entry);
  }
  // Selection and modified mark change only after a successful write. On failure the edits stay in
  // the fields and still count as unsaved.
  if (!SaveConnections(std::move(changed))) return;
  // A new entry's identifier has to be set before the list is rebuilt, or the rebuild would select
  // the custom row.
  selectedConnectionId_ = entry.id;
  connectionModified_ = false;
  FillConnectionCombo();
  AppendLog(u"Saved \"" + LabelOf(entry) + u"\".");
}

// Changes only the stored name. Unsaved edits in the other fields are neither written nor dropped,
// and the connection keeps its modified mark.
void CLLMSettingsDlg::OnRenameConnection(wxCommandEvent&) {
  const app::LlmServerEntry* selected = app::FindLlmServerById(connections_, selectedConnectionId_);
  if (!selected) {
    AppendLog(u"[Error] Select a saved connection to rename.");
    return;
  }
  const std::optional<std::u16string> name = AskConnectionName(u"Rename Connection", LabelOf(*selected));
  if (!name) return;
  std::u16string label;
  std::vector<app::LlmServerEntry> changed = connections_;
  for (app::LlmServerEntry& saved : changed) {
    if (saved.id == selectedConnectionId_) {
      saved.name = *name;
      // Taken after the new name is set, so the log shows the base URL when the name was cleared.
      label = LabelOf(saved);
    }
  }
  if (!SaveConnections(std::move(changed))) return;
  FillConnectionCombo();
  AppendLog(u"Renamed to \"" + label + u"\".");
}

void CLLMSettingsDlg::OnDeleteConnection(wxCommandEvent&) {
  const app::LlmServerEntry* selected = app::FindLlmServerById(connections_, selectedConnectionId_);
  if (!selected) {
    AppendLog(u"[Error] Select a saved connection to delete.");
    return;
  }
  // Copied now, because `selected` points into connections_, which SaveConnections replaces before
  // the label is logged.
  const std::u16string label = LabelOf(*selected);
  platform::ui::MessageBoxRequest request;
  request.text = u"Delete the connection \"" + label + u"\"?";
  request.buttons = platform::ui::MessageButtons::kYesNo;
  request.icon = platform::ui::MessageIcon::kQuestion;
  if (platform::ui::ShowMessageBox(this, request) != platform::ui::MessageAnswer::kYes) return;
  std::vector<app::LlmServerEntry> changed = connections_;
  app::RemoveLlmServerById(changed, selectedConnectionId_);
  if (!SaveConnections(std::move(changed))) return;
  // The fields keep the deleted connection's values, which from here on count as custom settings.
  selectedConnectionId_.clear();
  connectionModified_ = false;
  FillConnectionCombo();
  AppendLog(u"Deleted \"" + label + u"\".");
}

void CLLMSettingsDlg::OnPasteKey(wxCommandEvent&) {
  using platform::ui::ClipboardTextFailure;
  ClipboardTextFailure failure = ClipboardTextFailure::kNone;
  const std::optional<std::u16string> text = readClipboardText(&failure);
  if (!text) {
    AppendLog(failure == ClipboardTextFailure::kNotOpened ? u"[Error] Unable to open clipboard."
              : failure == ClipboardTextFailure::kNotRead ? u"[Error] Unable to read clipboard text."
                                                          : u"[Error] Clipboard does not contain text.");
    return;
  }
  // Surrounding spaces and line breaks, easily picked up when copying, would become part of the
  // key. SetKeyText raises no event, hence the explicit mark below.
  SetKeyText(Trimmed(*text));
  MarkModified();
  wxTextCtrl* shown = KeyShown() ? shownKeyEdit : keyEdit;
  shown->SetFocus();
  shown->SetInsertionPointEnd();
}

// Model table ----------------------------------------------------------------

void CLLMSettingsDlg::LoadCachedModels() {
  // Cleared before the lookup, so that a URL without a cache entry gives an empty list and not the
  // models of the previous server. Callers redraw the table themselves.
  modelIds_.clear();
  const std::u16string key = NormalizeUrlKey(FromWx(baseUrlEdit->GetValue()));
  if (key.empty()) return;
  const auto found = ModelListCache().find(key);
  if (found == ModelListCache().end()) return;
  modelIds_ = found->second;
  AppendLog(u"Loaded models from cache.");
}

// Uses the same key function as LoadCachedModels, so both find the same entry. A later fetch
// replaces the earlier list, and a URL that gives an empty key is not cached.
void CLLMSettingsDlg::StoreModelsInCache(const std::u16string& baseUrl) {
  const std::u16string key = NormalizeUrlKey(baseUrl);
  if (!key.empty()) ModelListCache()[key] = modelIds_;
}

void CLLMSettingsDlg::RefreshModelList() {
  modelTable->ClearRows();
  // The fourth column has no width: it carries the raw identifier next to the readable name shown
  // in the first.
  modelTable->columns = {{::ui::ScaleForDpi(200)}, {::ui::ScaleForDpi(42)}, {::ui::ScaleForDpi(120)}, {0}};
  const size_t header = modelTable->AddRow(true);
  modelTable->SetCellText(header, 0, u"Model");
  modelTable->SetCellText(header, 1, u"Size");
  modelTable->SetCellText(header, 2, u"Tag");
  // The filter is a case-insensitive substring test on the raw identifier, not on the displayed
  // name: "GPT" keeps "gpt-4o". An empty filter keeps all rows.
  const std::u16string filter = LowerCase(FromWx(filterEdit->GetValue()));
  for (const std::u16string& id : modelIds_) {
    if (!filter.empty() && LowerCase(id).find(filter) == std::u16string::npos) continue;
    const size_t row = modelTable->AddRow(false);
    modelTable->SetCellText(row, 0, PrettyModelName(id));
    modelTable->SetCellText(row, 1, ModelSizeLabel(id));
    modelTable->SetCellText(row, 2, ModelTagLabels(id));
    modelTable->SetCellText(row, 3, id);
  }
  // After sorting, a row's position no longer matches its index in modelIds_, so a model has to be
  // looked up by its row key.
  modelTable->SortRows();
}

// Lists the identifiers that passed the filter, in the order of the table, without the header row.
std::vector<std::u16string> CLLMSettingsDlg::ShownModelIds() const {
  std::vector<std::u16string> ids;
  for (size_t i = 0; i < modelTable->Rows().size(); ++i) {
    if (!modelTable->Rows()[i].header) ids.push_back(modelTable->GetRowKey(i));
  }
  return ids;
}

void CLLMSettingsDlg::OnFilterChanged(wxCommandEvent&) { RefreshModelList(); }

void CLLMSettingsDlg::OnResetFilter(wxCommandEvent&) {
  filterEdit->ChangeValue(wxString());
  // ChangeValue does not trigger OnFilterChanged, so the table is rebuilt here.
  RefreshModelList();
}

void CLLMSettingsDlg::OnModelSelected(wxCommandEvent&) {
  const int row = modelTable->GetSelection();
  if (row < 0) return;
  const std::u16string id = modelTable->GetRowKey(static_cast<size_t>(row));
  // A row without an identifier must not empty the Model Name field.
  if (id.empty()) return;
  modelEdit->ChangeValue(ToWx(id));
  MarkModified();
}

// Network --------------------------------------------------------------------

// A base URL typed without a scheme gets the one its host speaks.
void CLLMSettingsDlg::NormalizeBaseUrlField() {
  const std::u16string text = FromWx(baseUrlEdit->GetValue());
  // Blank text is left alone, so an empty field stays empty.
  if (!Trimmed(text).empty()) baseUrlEdit->ChangeValue(ToWx(NormalizeBaseUrl(text)));
}

void CLLMSettingsDlg::OnFetchModels(wxCommandEvent& event) {
  StartNetwork(event.GetId() == kTestConnectionButton ? NetworkCall::kTestConnection : NetworkCall::kFetchModels);
}

void CLLMSettingsDlg::OnTestResponse(wxCommandEvent&) { StartNetwork(NetworkCall::kTestResponse); }

// Reads everything the call needs on the UI thread and moves it into the worker, which never
// touches a control. Log lines and the result come back through the mailbox to OnNetworkMessage.
void CLLMSettingsDlg::StartNetwork(NetworkCall call) {
  // One worker at a time: assigning to a std::thread that is still joinable ends the process.
  if (Busy()) return;
  // Comes before ReadFields, so that the client and the cache key both use the completed URL.
  NormalizeBaseUrlField();
  logBox->Clear();
  const Fields fields = ReadFields();
  LlmClient client(fields.baseUrl, fields.apiKey);
  client.timeouts = timeouts;
  auto outcome = std::make_unique<NetworkOutcome>();
  outcome->chat = call == NetworkCall::kTestResponse;
  outcome->testOnly = call == NetworkCall::kTestConnection;
  outcome->baseUrl = fields.baseUrl;
  outcome->includeModel = fields.includeModel;
  ChatRequest request;
  if (outcome->chat) {
    InitChatRequest(fields.modelName, fields.includeModel, false, request);
    request.messages = {{"user", platform::Utf16ToUtf8(kTestQuestion)}};
    request.title = u"Connection test";
  }
  // Each run gets a fresh flag, so cancelling an earlier run cannot stop this one. Shared
  // ownership keeps it alive for as long as either side holds it.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  // The closure owns the client, the request and the outcome. It is mutable because the outcome is
  // moved out of it at the end.
  worker_ = std::thread([client = std::move(client), request = std::move(request), outcome = std::move(outcome),
                         sender = mailbox_->Sender(), cancel = cancel_]() mutable {
    const LogCallback onLog = [&sender](const std::string& line) {
      auto payload = std::make_unique<LogLinePayload>();
      payload->line = line;
      sender.Post(kLogLineMessage, 0, std::move(payload));
    };
    if (outcome->chat) {
      outcome->reply = client.SendChat(request, {}, onLog, cancel.get());
    } else {
      outcome->models = client.FetchModels(onLog, cancel.get());
    }
    // Posted last, after all log lines. It gives the outcome away, so the worker must not use it
    // afterwards.
    sender.Post(kDoneMessage, 0, std::move(outcome));
  });
  UpdateNetworkButtons();
}

// The order matters: raise the flag, wait for the thread, then drop what it posted. Discarding
// before the join would let a late message through to the next run. The join blocks the UI until
// the client returns. A result that is posted but not yet handled is dropped too, and a second
// call does nothing.
void CLLMSettingsDlg::StopNetwork() {
  if (!worker_.joinable()) return;
  cancel_->store(true);
  worker_.join();
  mailbox_->DiscardPending();
}

void CLLMSettingsDlg::OnStop(wxCommandEvent&) {
  if (!Busy()) return;
  StopNetwork();
  AppendLog(u"Stopped.");
  UpdateNetworkButtons();
}

void CLLMSettingsDlg::UpdateNetworkButtons() {
  const bool busy = Busy();
  fetchButton->Enable(!busy);
  testConnectionButton->Enable(!busy);
  testResponseButton->Enable(!busy);
  stopButton->Enable(busy);
}

// Any identifier other than the log line's is taken for the done message and cast to
// NetworkOutcome, so a new kind of message needs its own branch above that cast.
void CLLMSettingsDlg::OnNetworkMessage(int messageId, std::unique_ptr<platform::ui::MessagePayload> payload) {
  if (messageId == kLogLineMessage) {
    AppendLog(Wide(static_cast<LogLinePayload&>(*payload).line));
    return;
  }
  // The done message is the thread's last act, so this wait is short. It precedes the button
  // update, which asks Busy().
  if (worker_.joinable()) worker_.join();
  UpdateNetworkButtons();
  const auto& outcome = static_cast<const NetworkOutcome&>(*payload);
  if (outcome.chat) {
    const ChatResult& reply = outcome.reply;
    // A cancelled call is checked before `ok`, so that stopping is not reported as an error.
    if (reply.cancelled) return;
    if (!reply.ok) {
      AppendLog(u"[LLM error] " + Wide(reply.error) + HttpSuffix(reply.httpStatus));
      if (!reply.rawBody.empty()) {
        AppendLog(u"Raw response:");
        AppendLog(Wide(reply.rawBody));
      }
      return;
    }
    AppendLog(u"Response test OK. HTTP " + Decimal(reply.httpStatus));
    if (!reply.finishReason.empty()) AppendLog(u"Finish reason: " + Wide(reply.finishReason));
    if (!reply.model.empty()) {
      AppendLog(u"Served model: " + Wide(reply.model));
      // The server chose the model here, so the name it reports replaces the field's text and
      // counts as an edit of the connection.
      if (!outcome.includeModel) {
        modelEdit->ChangeValue(ToWx(Wide(reply.model)));
        MarkModified();
        AppendLog(u"Model Name filled from the response.");
      }
    }
    AppendLog(u"Assistant response:");
    AppendLog(Wide(reply.text));
    return;
  }
  const ModelListResult& models = outcome.models;
  if (models.cancelled) return;
  if (!models.ok) {
    AppendLog(u"[Error] " + Wide(models.error) + HttpSuffix(models.httpStatus));
    return;
  }
  // Returns before modelIds_ is touched: a connection test changes neither the table nor the
  // cache.
  if (outcome.testOnly) {
    AppendLog(u"Connection OK. HTTP " + Decimal(models.httpStatus));
    return;
  }
  modelIds_.clear();
  for (const ModelInfo& model : models.models) modelIds_.push_back(Wide(model.id));
  // Stores modelIds_, so it has to follow the loop that fills it.
  StoreModelsInCache(outcome.baseUrl);
  RefreshModelList();
  // Counts all fetched identifiers, including those the filter keeps out of the table.
  AppendLog(u"Fetched " + Decimal(static_cast<long long>(modelIds_.size())) + u" models.");
}

// Closing --------------------------------------------------------------------

void CLLMSettingsDlg::OnOk(wxCommandEvent&) {
  const Fields fields = ReadFields();
  const std::u16string& baseUrl = fields.baseUrl;
  // Asks only when there is a key to protect, the URL would send it unencrypted, and this server
  // was not accepted earlier in the process.
  if (!fields.apiKey.empty() && SendsKeyInClearText(baseUrl) &&
      !ClearTextServersAccepted().contains(ServerAddress(baseUrl))) {
    platform::ui::MessageBoxRequest request;
    request.text = u"The base URL " + baseUrl +
                   u" uses plain HTTP to another computer: the API key travels unencrypted and can be read on the "
                   u"way.\n\nUse this URL anyway?";
    request.buttons = platform::ui::MessageButtons::kYesNo;
    request.icon = platform::ui::MessageIcon::kWarning;
    request.defaultButton = 1;
    // Declining leaves the dialog open with its fields unchanged, and a running network call goes
    // on.
    if (platform::ui::ShowMessageBox(this, request) != platform::ui::MessageAnswer::kYes) return;
    ClearTextServersAccepted().insert(ServerAddress(baseUrl));
  }
  // Takes the fields as they stand, unsaved edits included. The list of saved connections is not
  // written here.
  accepted_ = ActiveConnection{baseUrl, fields.apiKey, fields.modelName, fields.includeModel};
  // The worker has ended before the modal loop does, and so before the caller can go on to destroy
  // the dialog.
  StopNetwork();
  EndModal(wxID_OK);
}

void CLLMSettingsDlg::OnCancel(wxCommandEvent&) {
  StopNetwork();
  EndModal(wxID_CANCEL);
}

void CLLMSettingsDlg::OnClose(wxCloseEvent&) {
  StopNetwork();
  // EndModal is valid only while the dialog runs modally; shown any other way, it is just hidden.
  if (IsModal()) EndModal(wxID_CANCEL);
  else Hide();
}

}  // namespace llm::ui
