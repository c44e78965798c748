// The "Server Settings" dialog: the active language-model connection (base
// URL, key, model name, whether requests name the model), the saved
// connections of llm_server_list.json, the provider presets, the server's
// model list in a filterable table, and two tests against the server. The
// network calls run on a worker thread; the dialog keeps painting and
// answering while they run, and Stop (or closing the dialog) cancels them.
#pragma once

#include <wx/dialog.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/LlmServerList.h"
#include "llm/LlmClient.h"
#include "platform/ui/Clipboard.h"
#include "ui/Theme.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace platform::ui {
class UiMailbox;
struct MessagePayload;
}

namespace ui {
class CTableListBox;
}

namespace llm::ui {

// The active connection the dialog edits.
struct ActiveConnection {
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string modelName;
  bool includeModel = false;
};

// Control ids.
enum LlmSettingsControl : int {
  kProviderCombo = 1000,
  kBaseUrlEdit = 1001,
  kApiKeyEdit = 1002,
  kModelEdit = 1003,
  kIncludeModelCheck = 1004,
  kFilterEdit = 1005,
  kFetchModelsButton = 1006,
  kResetFilterButton = 1007,
  kModelTable = 1008,
  kLogBox = 1009,
  kTestConnectionButton = 1010,
  kConnectionCombo = 1011,
  kSaveConnectionButton = 1012,
  kRenameConnectionButton = 1013,
  kTestResponseButton = 1014,
  kPasteKeyButton = 1015,
  kSuggestionEdit = 1016,
  kShownKeyEdit = 1017,
  kShowKeyButton = 1018,
  kStopButton = 1019,
  kDeleteConnectionButton = 1023,
};

class CLLMSettingsDlg : public wxDialog {
 public:
  // `serverListPath` is the saved connections' file; `secrets` (may be null)
  // the keyring their keys go to. Both outlive the dialog.
  CLLMSettingsDlg(wxWindow* parent, const ActiveConnection& active, std::filesystem::path serverListPath,
                  app::ISecretStore* secrets);
  ~CLLMSettingsDlg() override;

  // The connection as accepted by OK: the base URL normalised.
  const ActiveConnection& Accepted() const { return accepted_; }

  // The time-outs of the dialog's requests (tests shorten them).
  LlmTimeouts timeouts;
  // Theme of the connection-name form.
  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  // Paste's reader of the clipboard's text (tests replace it).
  std::function<std::optional<std::u16string>(platform::ui::ClipboardTextFailure*)> readClipboardText =
      platform::ui::GetClipboardText;

  // Whether a network call is running.
  bool Busy() const { return worker_.joinable(); }
  std::u16string LogText() const;
  std::u16string SelectedConnectionId() const { return selectedConnectionId_; }
  bool ConnectionModified() const { return connectionModified_; }
  const std::vector<app::LlmServerEntry>& SavedConnections() const { return connections_; }
  // The model identifiers of the table's rows, top to bottom (no header).
  std::vector<std::u16string> ShownModelIds() const;
  // Whether the key shows in clear text.
  bool KeyShown() const;

  wxChoice* connectionCombo = nullptr;
  wxChoice* providerCombo = nullptr;
  wxTextCtrl* baseUrlEdit = nullptr;
  wxTextCtrl* suggestionEdit = nullptr;
  wxTextCtrl* keyEdit = nullptr;       // masked
  wxTextCtrl* shownKeyEdit = nullptr;  // the same key in clear text, while shown
  wxButton* showKeyButton = nullptr;
  wxTextCtrl* modelEdit = nullptr;
  wxCheckBox* includeModelCheck = nullptr;
  wxTextCtrl* logBox = nullptr;
  wxTextCtrl* filterEdit = nullptr;
  ::ui::CTableListBox* modelTable = nullptr;
  wxButton* fetchButton = nullptr;
  wxButton* testConnectionButton = nullptr;
  wxButton* testResponseButton = nullptr;
  wxButton* stopButton = nullptr;

  void AppendLog(std::u16string_view line);

 private:
  // Writes `changed` as the saved connections and makes it the dialog's
  // list. False, with the reason in the log, when it could not be written:
  // the dialog's list, its drop-down and the mark of unsaved edits then stay
  // as they were, like the file.
  bool SaveConnections(std::vector<app::LlmServerEntry> changed);
  struct Fields {
    std::u16string baseUrl;
    std::u16string apiKey;
    std::u16string modelName;
    bool includeModel = false;
  };
  Fields ReadFields() const;
  void ShowFields(const Fields& fields);
  std::u16string KeyText() const;
  void SetKeyText(std::u16string_view key);

  void BuildControls();
  void FillProviderCombo();
  void FillConnectionCombo();
  void RefreshConnectionLabel();
  void UpdateSuggestion();
  void MarkModified();
  void LoadCachedModels();
  void StoreModelsInCache(const std::u16string& baseUrl);
  void RefreshModelList();
  void NormalizeBaseUrlField();
  std::optional<std::u16string> AskConnectionName(std::u16string title, std::u16string proposed);
  std::u16string LabelOf(const app::LlmServerEntry& entry) const;

  void OnProviderSelected(wxCommandEvent& event);
  void OnBaseUrlChanged(wxCommandEvent& event);
  void OnFieldChanged(wxCommandEvent& event);
  void OnFilterChanged(wxCommandEvent& event);
  void OnResetFilter(wxCommandEvent& event);
  void OnModelSelected(wxCommandEvent& event);
  void OnConnectionSelected(wxCommandEvent& event);
  void OnSaveConnection(wxCommandEvent& event);
  void OnRenameConnection(wxCommandEvent& event);
  void OnDeleteConnection(wxCommandEvent& event);
  void OnFetchModels(wxCommandEvent& event);
  void OnTestResponse(wxCommandEvent& event);
  void OnPasteKey(wxCommandEvent& event);
  void OnShowKey(wxCommandEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  enum class NetworkCall { kTestConnection, kFetchModels, kTestResponse };
  // Normalises the base URL field, empties the log and runs `call` on the
  // worker thread with the client of the fields.
  void StartNetwork(NetworkCall call);
  // Raises the cancel flag, waits for the worker and drops what it posted.
  void StopNetwork();
  void UpdateNetworkButtons();
  void OnNetworkMessage(int messageId, std::unique_ptr<platform::ui::MessagePayload> payload);

  std::filesystem::path serverListPath_;
  app::ISecretStore* secrets_;
  std::vector<app::LlmServerEntry> connections_;
  std::u16string selectedConnectionId_;
  bool connectionModified_ = false;
  std::vector<std::u16string> modelIds_;
  ActiveConnection accepted_;

  std::unique_ptr<platform::ui::UiMailbox> mailbox_;
  std::thread worker_;
  CancelFlag cancel_;
};

}  // namespace llm::ui
