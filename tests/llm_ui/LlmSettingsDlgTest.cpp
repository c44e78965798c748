// The server settings dialog as a user drives it, against a loopback HTTP
// server: saved connections kept in their file, presets, the model table,
// the two tests, a stalled server that leaves the dialog painting and
// answering, and what OK accepts.
#include "llm/ui/LlmSettingsDlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <chrono>
#include <optional>

#include "llm/PromptLog.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/llm/TempFolder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ResponderGuard.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/TableListBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/UniversalInputDlg.h"

namespace {

using namespace std::chrono_literals;
using llm::ui::ActiveConnection;
using llm::ui::CLLMSettingsDlg;
using platform::ui::MessageAnswer;
using testing_http::LoopbackServer;
using testing_http::ScriptedReply;

constexpr char16_t kKey[] = u"sk-dialog-SECRET-41c9";

std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
bool Contains(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

using MessageBoxGuard =
    testing_support::ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder>;
using ModalDialogGuard =
    testing_support::ResponderGuard<platform::ui::ModalDialogResponder, &platform::ui::SetModalDialogResponder>;

// Answers message boxes and the connection-name form from queues.
class Answers {
 public:
  // The responders set before are put back when the answers go.
  Answers() {
    messageBoxes_.emplace([this](const platform::ui::MessageBoxRequest& request) {
      asked.push_back(request.text);
      if (boxes.empty()) return MessageAnswer::kNo;
      const MessageAnswer answer = boxes.front();
      boxes.erase(boxes.begin());
      return answer;
    });
    modalDialogs_.emplace([this](wxDialog& dialog) {
      auto* form = dynamic_cast<ui::CUniversalUXInputDlg*>(&dialog);
      if (!form || names.empty()) return static_cast<int>(wxID_CANCEL);
      formTitles.push_back(form->title);
      proposed.push_back(form->GetValue(u"name"));
      for (const auto& row : form->rows) {
        if (row->id == u"name" && row->edit) row->edit->SetText(names.front());
      }
      names.erase(names.begin());
      return static_cast<int>(wxID_OK);
    });
  }
  std::vector<MessageAnswer> boxes;
  std::vector<std::u16string> names;
  std::vector<std::u16string> asked;
  std::vector<std::u16string> formTitles;
  std::vector<std::u16string> proposed;

 private:
  std::optional<MessageBoxGuard> messageBoxes_;
  std::optional<ModalDialogGuard> modalDialogs_;
};

class DialogFixture : public ::testing::Test {
 protected:
  void Open(const ActiveConnection& active) {
    dialog_ = new CLLMSettingsDlg(nullptr, active, ListPath(), &secrets_);
    dialog_->timeouts.models.receive = 20s;
    dialog_->timeouts.whole.receive = 20s;
    testsupport::ShowOnScreen(*dialog_);
  }
  void Close() {
    if (!dialog_) return;
    testsupport::DestroyAndWait(dialog_);
    dialog_ = nullptr;
  }
  void TearDown() override { Close(); }

  std::filesystem::path ListPath() const { return folder_.Path() / "llm_server_list.json"; }
  std::string ListFile() const { return llm_test::TempFolder::Read(ListPath()); }

  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog_->FindWindow(id));
    dialog_->ProcessWindowEvent(event);
  }
  void Choose(wxChoice* choice, int item) {
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(item);
    event.SetEventObject(choice);
    dialog_->ProcessWindowEvent(event);
  }
  void PickModelRow(int row) {
    dialog_->modelTable->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, llm::ui::kModelTable);
    event.SetInt(row);
    event.SetEventObject(dialog_->modelTable);
    dialog_->ProcessWindowEvent(event);
  }
  static void Type(wxTextCtrl* edit, std::u16string_view text) { edit->SetValue(platform::ui::ToWx(text)); }
  std::u16string Connection() const {
    return platform::ui::FromWx(dialog_->connectionCombo->GetString(dialog_->connectionCombo->GetSelection()));
  }
  bool Finished() { return testsupport::WaitUntil("the network request ends", [this] { return !dialog_->Busy(); }); }

  apptest::FakeSecretStore secrets_;
  llm_test::TempFolder folder_;
  LoopbackServer server_;
  Answers answers_;
  CLLMSettingsDlg* dialog_ = nullptr;
};

TEST_F(DialogFixture, SavedConnectionsFromAPresetAreKeptInTheirFile) {
  Open({server_.BaseUrl(), u"", u"m1", false});
  EXPECT_EQ(U8(Connection()), "< Custom / unsaved >");

  // OpenAI from the presets: its URL, and requests name the model.
  Choose(dialog_->providerCombo, 2);
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->baseUrlEdit->GetValue())), "https://api.openai.com/v1");
  EXPECT_TRUE(dialog_->includeModelCheck->GetValue());
  // A group header changes nothing.
  Choose(dialog_->providerCombo, 1);
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->baseUrlEdit->GetValue())), "https://api.openai.com/v1");
  Type(dialog_->keyEdit, kKey);

  // Cancelling the name saves nothing and logs nothing.
  Click(llm::ui::kSaveConnectionButton);
  EXPECT_FALSE(std::filesystem::exists(ListPath()));
  EXPECT_EQ(dialog_->LogText(), u"");
  answers_.names = {u"  OpenAI main  "};
  Click(llm::ui::kSaveConnectionButton);
  ASSERT_EQ(answers_.formTitles.size(), 1u);
  EXPECT_EQ(U8(answers_.formTitles[0]), "Save Connection");
  EXPECT_EQ(U8(answers_.proposed[0]), "api.openai.com/v1");
  EXPECT_EQ(U8(Connection()), "OpenAI main");
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Saved \"OpenAI main\"."));
  std::string file = ListFile();
  EXPECT_NE(file.find("\"name\": \"OpenAI main\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"sendModel\": true"), std::string::npos) << file;
  // The key went to the keyring, not into the file.
  EXPECT_EQ(file.find("SECRET"), std::string::npos) << file;
  ASSERT_EQ(secrets_.secrets.size(), 1u);
  EXPECT_EQ(secrets_.secrets.begin()->second, U8(kKey));

  // An edit marks the connection at the first keystroke; Save overwrites it
  // without asking.
  Type(dialog_->modelEdit, u"gpt-x");
  EXPECT_EQ(U8(Connection()), "OpenAI main *");
  Click(llm::ui::kSaveConnectionButton);
  EXPECT_EQ(answers_.formTitles.size(), 1u);
  EXPECT_EQ(U8(Connection()), "OpenAI main");
  EXPECT_NE(ListFile().find("\"modelName\": \"gpt-x\""), std::string::npos);

  // Going to custom settings with an unsaved edit asks; No keeps everything.
  Type(dialog_->modelEdit, u"gpt-y");
  Choose(dialog_->connectionCombo, 0);
  ASSERT_EQ(answers_.asked.size(), 1u);
  EXPECT_EQ(U8(answers_.asked[0]), "\"OpenAI main\" has unsaved changes.\n\nDiscard them?");
  EXPECT_EQ(U8(Connection()), "OpenAI main *");
  Type(dialog_->modelEdit, u"gpt-x");

  answers_.names = {u"Work"};
  Click(llm::ui::kRenameConnectionButton);
  EXPECT_EQ(U8(answers_.proposed.back()), "OpenAI main");
  EXPECT_NE(ListFile().find("\"name\": \"Work\""), std::string::npos);
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Renamed to \"Work\"."));

  // Opening again with the same settings selects the saved connection.
  const ActiveConnection same{u"https://api.openai.com/v1", kKey, u"gpt-x", true};
  Close();
  Open(same);
  EXPECT_EQ(U8(Connection()), "Work");
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->keyEdit->GetValue())), U8(kKey));

  answers_.boxes = {MessageAnswer::kNo};
  Click(llm::ui::kDeleteConnectionButton);
  EXPECT_NE(ListFile().find("\"Work\""), std::string::npos);
  answers_.boxes = {MessageAnswer::kYes};
  Click(llm::ui::kDeleteConnectionButton);
  EXPECT_EQ(U8(answers_.asked.back()), "Delete the connection \"Work\"?");
  EXPECT_EQ(ListFile().find("\"Work\""), std::string::npos);
  EXPECT_EQ(U8(Connection()), "< Custom / unsaved >");
  EXPECT_TRUE(secrets_.secrets.empty());
  Click(llm::ui::kRenameConnectionButton);
  EXPECT_TRUE(Contains(dialog_->LogText(), u"[Error] Select a saved connection to rename."));
  Type(dialog_->baseUrlEdit, u"");
  Click(llm::ui::kSaveConnectionButton);
  EXPECT_TRUE(Contains(dialog_->LogText(), u"[Error] Base URL is empty."));
}

// Save, Rename and Delete that cannot write the list say so in the log
// instead of "Saved", "Renamed" or "Deleted", and change nothing: the
// connections stay as the file holds them, and the edits in the fields stay
// unsaved, so choosing another connection still asks about them.
TEST_F(DialogFixture, AConnectionListThatCannotBeWrittenIsNotReportedSaved) {
  const app::LlmServerEntry work{u"{work}", u"Work", server_.BaseUrl(), u"", u"m1", false};
  ASSERT_TRUE(app::SaveLlmServerList({work}, ListPath(), &secrets_));
  Open({server_.BaseUrl(), u"", u"m1", false});
  ASSERT_EQ(U8(Connection()), "Work");
  Type(dialog_->modelEdit, u"m2");
  ASSERT_EQ(U8(Connection()), "Work *");
  std::filesystem::remove(ListPath());
  std::filesystem::create_directories(ListPath());  // a folder where the list goes
  const struct {
    int button;
    std::vector<std::u16string> names;
    std::vector<MessageAnswer> boxes;
    const char16_t* done;
  } cases[] = {
      {llm::ui::kSaveConnectionButton, {}, {}, u"Saved \"Work\"."},
      {llm::ui::kRenameConnectionButton, {u"Home"}, {}, u"Renamed to \"Home\"."},
      {llm::ui::kDeleteConnectionButton, {}, {MessageAnswer::kYes}, u"Deleted \"Work\"."},
  };
  const auto expectUnchanged = [&](const char* connection) {
    EXPECT_TRUE(dialog_->LogText().starts_with(u"[Error] The saved connections could not be written: "))
        << U8(dialog_->LogText());
    EXPECT_EQ(dialog_->SavedConnections(), std::vector<app::LlmServerEntry>{work});
    EXPECT_EQ(dialog_->connectionCombo->GetCount(), 2u);
    EXPECT_EQ(U8(Connection()), connection);
    EXPECT_EQ(U8(platform::ui::FromWx(dialog_->modelEdit->GetValue())), "m2");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.done));
    dialog_->logBox->Clear();
    answers_.names = c.names;
    answers_.boxes = c.boxes;
    Click(c.button);
    EXPECT_TRUE(answers_.names.empty() && answers_.boxes.empty()) << "each was asked";
    EXPECT_FALSE(Contains(dialog_->LogText(), c.done));
    expectUnchanged("Work *");
    EXPECT_EQ(U8(dialog_->SelectedConnectionId()), "{work}");
    EXPECT_TRUE(dialog_->ConnectionModified());
  }
  answers_.boxes = {MessageAnswer::kYes};
  Choose(dialog_->connectionCombo, 0);
  ASSERT_FALSE(answers_.asked.empty());
  EXPECT_EQ(U8(answers_.asked.back()), "\"Work\" has unsaved changes.\n\nDiscard them?");

  // Nor is a new connection added.
  dialog_->logBox->Clear();
  answers_.names = {u"Local"};
  Click(llm::ui::kSaveConnectionButton);
  EXPECT_TRUE(answers_.names.empty());
  EXPECT_FALSE(Contains(dialog_->LogText(), u"Saved \"Local\"."));
  expectUnchanged("< Custom / unsaved >");
  EXPECT_TRUE(std::filesystem::is_directory(ListPath()));
}

TEST_F(DialogFixture, FetchedModelsAreSortedFilteredAndPicked) {
  server_.Enqueue(ScriptedReply::Whole(
      200, R"({"data":[{"id":"vendor/zeta-7b"},{"id":"alpha-1.5b-instruct"},{"id":"other/Beta"},{"id":"x/alpha-1.5b"}]})"));
  server_.Enqueue(ScriptedReply::Whole(200, R"({"data":[]})"));
  Open({server_.BaseUrl(), kKey, u"", false});
  Click(llm::ui::kFetchModelsButton);
  // The call runs on its own thread: the dialog is busy until it is back.
  EXPECT_TRUE(dialog_->Busy());
  EXPECT_FALSE(dialog_->fetchButton->IsEnabled());
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(dialog_->fetchButton->IsEnabled());
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Fetched 4 models.")) << U8(dialog_->LogText());
  // By display name, equal names in the server's order.
  EXPECT_EQ(dialog_->ShownModelIds(),
            (std::vector<std::u16string>{u"alpha-1.5b-instruct", u"x/alpha-1.5b", u"other/Beta", u"vendor/zeta-7b"}));
  EXPECT_EQ(U8(dialog_->modelTable->Rows()[1].cells[0]), "alpha-1.5b");
  EXPECT_EQ(U8(dialog_->modelTable->Rows()[1].cells[1]), "1.5b");
  testsupport::WriteWindowPicture(*dialog_, QUILLFERN_ARTIFACTS_DIR "/llm_settings_dialog.png");

  // The vendor prefix counts, case is ignored.
  Type(dialog_->filterEdit, u"VENDOR");
  EXPECT_EQ(dialog_->ShownModelIds(), (std::vector<std::u16string>{u"vendor/zeta-7b"}));
  Click(llm::ui::kResetFilterButton);
  EXPECT_EQ(dialog_->ShownModelIds().size(), 4u);
  // Either of two equal names puts its own identifier into the field.
  PickModelRow(2);
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->modelEdit->GetValue())), "x/alpha-1.5b");
  PickModelRow(0);
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->modelEdit->GetValue())), "x/alpha-1.5b");

  // Test Connection leaves the table alone.
  Click(llm::ui::kTestConnectionButton);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Connection OK. HTTP 200"));
  EXPECT_EQ(dialog_->ShownModelIds().size(), 4u);
  EXPECT_EQ(server_.Requests().size(), 2u);
  for (const auto& sent : server_.Requests()) EXPECT_EQ(sent.target, "/v1/models");

  // Another dialog on the same server finds the list in the cache.
  Close();
  Open({server_.BaseUrl() + u"/", u"", u"", false});
  EXPECT_EQ(dialog_->ShownModelIds().size(), 4u);
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Loaded models from cache."));
}

TEST_F(DialogFixture, TestFullResponseFillsTheModelNameUnlessRequestsNameIt) {
  const std::string reply =
      R"({"choices":[{"message":{"content":"I am Quill."},"finish_reason":"stop"}],"model":"served-9b"})";
  server_.Enqueue(ScriptedReply::Whole(200, reply));
  server_.Enqueue(ScriptedReply::Whole(200, reply));
  server_.Enqueue(ScriptedReply::Whole(500, R"({"error":{"message":"model crashed"}})"));
  Open({server_.BaseUrl(), kKey, u"", false});
  Click(llm::ui::kTestResponseButton);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->modelEdit->GetValue())), "served-9b");
  EXPECT_EQ(U8(dialog_->LogText()).substr(dialog_->LogText().find(u"Response test OK")),
            "Response test OK. HTTP 200\nFinish reason: stop\nServed model: served-9b\n"
            "Model Name filled from the response.\nAssistant response:\nI am Quill.");
  EXPECT_NE(server_.Requests().at(0).body.find("Hello, what is your name?"), std::string::npos);

  dialog_->includeModelCheck->SetValue(true);
  Type(dialog_->modelEdit, u"mine");
  Click(llm::ui::kTestResponseButton);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->modelEdit->GetValue())), "mine");

  Click(llm::ui::kTestResponseButton);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Contains(dialog_->LogText(), u"[LLM error] model crashed (HTTP 500)")) << U8(dialog_->LogText());
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Raw response:"));
  // The key never shows in the log box.
  EXPECT_FALSE(Contains(dialog_->LogText(), u"SECRET"));
}

TEST_F(DialogFixture, AStalledServerLeavesTheDialogPaintingUntilStopped) {
  // One silent reply for the model list, one for the test after it.
  server_.Enqueue(std::move(ScriptedReply().Stall()));
  server_.Enqueue(std::move(ScriptedReply().Stall()));
  Open({server_.BaseUrl(), u"", u"m", false});
  // Time-outs longer than the test run: only Stop and Close can end these
  // requests, so a dialog that waited for the server would never finish.
  dialog_->timeouts.models.receive = std::chrono::hours(1);
  dialog_->timeouts.whole.receive = std::chrono::hours(1);
  int paints = 0;
  dialog_->modelTable->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  });
  Click(llm::ui::kFetchModelsButton);
  ASSERT_TRUE(testsupport::WaitUntil("the server receives the request",
                                     [this] { return server_.Requests().size() == 1; }));
  // While the server says nothing the dialog paints and takes input.
  for (int round = 0; round < 3; ++round) {
    const int before = paints;
    dialog_->modelTable->Refresh();
    EXPECT_TRUE(testsupport::WaitUntil("the model table repaints while the server is silent",
                                       [&] { return paints > before; }))
        << round;
  }
  Type(dialog_->filterEdit, u"abc");
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->filterEdit->GetValue())), "abc");
  EXPECT_TRUE(dialog_->Busy());
  EXPECT_TRUE(dialog_->stopButton->IsEnabled());

  Click(llm::ui::kStopButton);
  EXPECT_FALSE(dialog_->Busy());
  EXPECT_FALSE(dialog_->stopButton->IsEnabled());
  EXPECT_TRUE(Contains(dialog_->LogText(), u"Stopped."));
  ASSERT_TRUE(testsupport::PumpUntilIdle());  // whatever the stopped request had posted
  EXPECT_FALSE(Contains(dialog_->LogText(), u"[Error]")) << U8(dialog_->LogText());

  // Closing the dialog in the middle of a test ends the request too (the
  // server is silent on this one as well).
  Click(llm::ui::kTestResponseButton);
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_TRUE(dialog_->Busy());
  Close();
}

TEST_F(DialogFixture, TheKeyIsMaskedUntilShown) {
  Open({server_.BaseUrl(), kKey, u"m", false});
  EXPECT_TRUE(dialog_->keyEdit->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(dialog_->keyEdit->IsShown());
  EXPECT_FALSE(dialog_->KeyShown());
  Click(llm::ui::kShowKeyButton);
  EXPECT_TRUE(dialog_->KeyShown());
  EXPECT_FALSE(dialog_->keyEdit->IsShown());
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->shownKeyEdit->GetValue())), U8(kKey));
  // An edit in clear text is the key when masked again.
  Type(dialog_->shownKeyEdit, u"sk-other");
  Click(llm::ui::kShowKeyButton);
  EXPECT_FALSE(dialog_->KeyShown());
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->keyEdit->GetValue())), "sk-other");
}

TEST_F(DialogFixture, PasteTakesTheKeyFromTheClipboard) {
  app::LlmServerEntry saved{u"{id-1}", u"Local", server_.BaseUrl(), u"", u"m", false};
  ASSERT_TRUE(app::SaveLlmServerList({saved}, ListPath(), &secrets_));
  Open({server_.BaseUrl(), u"", u"m", false});
  EXPECT_EQ(U8(Connection()), "Local");
  ASSERT_TRUE(platform::ui::PutClipboardText(u"  sk-pasted-1  \n"));
  Click(llm::ui::kPasteKeyButton);
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->keyEdit->GetValue())), "sk-pasted-1");
  EXPECT_EQ(U8(Connection()), "Local *");
  EXPECT_TRUE(dialog_->ConnectionModified());
}

// Paste without text to take: a line in the log for each cause, and the key
// as it was. A picture on the real clipboard is no text; a clipboard that
// cannot be opened or read is the reader's answer.
TEST_F(DialogFixture, PasteLogsWhyTheClipboardGaveNoKey) {
  using platform::ui::ClipboardTextFailure;
  Open({server_.BaseUrl(), u"sk-kept", u"m", false});
  ASSERT_TRUE(platform::ui::PutClipboardPicture({2, 2, std::vector<uint8_t>(16, 200)}));
  Click(llm::ui::kPasteKeyButton);
  EXPECT_TRUE(Contains(dialog_->LogText(), u"[Error] Clipboard does not contain text.")) << U8(dialog_->LogText());
  const std::pair<ClipboardTextFailure, std::u16string> cases[] = {
      {ClipboardTextFailure::kNotOpened, u"[Error] Unable to open clipboard."},
      {ClipboardTextFailure::kNotRead, u"[Error] Unable to read clipboard text."},
  };
  for (const auto& [failure, line] : cases) {
    dialog_->readClipboardText = [failure](ClipboardTextFailure* why) -> std::optional<std::u16string> {
      *why = failure;
      return std::nullopt;
    };
    Click(llm::ui::kPasteKeyButton);
    EXPECT_TRUE(Contains(dialog_->LogText(), line)) << U8(dialog_->LogText());
  }
  EXPECT_EQ(U8(platform::ui::FromWx(dialog_->keyEdit->GetValue())), "sk-kept");
}

// OK through the modal runner: the base URL is kept exactly as typed, and a
// key bound for another computer over plain HTTP is sent only after a
// warning, which comes once per server: not again at the next OK, nor for a
// dialog opened on a connection the user accepted before.
TEST(LlmSettingsDlgTest, OkKeepsTheBaseUrlAsTypedAndWarnsOfClearText) {
  llm_test::TempFolder folder;
  apptest::FakeSecretStore secrets;
  struct Case {
    std::u16string typed;
    std::u16string key;
    std::vector<MessageAnswer> answers;
    int ended;
    std::u16string accepted;
    size_t warnings;
    std::u16string active = u"http://127.0.0.1:1234";
    std::u16string activeKey = u"";
  };
  const Case cases[] = {
      {u" localhost:1234/v1/ ", kKey, {}, wxID_OK, u" localhost:1234/v1/ ", 0},
      {u"api.example.com/v1//", kKey, {}, wxID_OK, u"api.example.com/v1//", 0},
      {u"http://models.example.com/v1", kKey, {MessageAnswer::kNo}, wxID_CANCEL, u"", 1},
      {u"http://models.example.com/v1", kKey, {MessageAnswer::kYes}, wxID_OK, u"http://models.example.com/v1", 1},
      {u"http://MODELS.example.com/v2/", kKey, {}, wxID_OK, u"http://MODELS.example.com/v2/", 0},
      {u"http://models.example.com:8080/v1", kKey, {MessageAnswer::kYes}, wxID_OK,
       u"http://models.example.com:8080/v1", 1},
      {u"192.168.1.5:1234", u"", {}, wxID_OK, u"192.168.1.5:1234", 0},
      {u"192.168.1.6:1234", kKey, {}, wxID_OK, u"192.168.1.6:1234", 0, u"http://192.168.1.6:1234", kKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    std::vector<MessageAnswer> answers = c.answers;
    std::vector<std::u16string> asked;
    const MessageBoxGuard boxes([&](const platform::ui::MessageBoxRequest& request) {
      asked.push_back(request.text);
      const MessageAnswer answer = answers.empty() ? MessageAnswer::kNo : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
    const ModalDialogGuard dialogs([&](wxDialog& dialog) {
      auto& settings = dynamic_cast<CLLMSettingsDlg&>(dialog);
      settings.baseUrlEdit->SetValue(platform::ui::ToWx(c.typed));
      settings.keyEdit->SetValue(platform::ui::ToWx(c.key));
      return static_cast<int>(wxID_OK);
    });
    CLLMSettingsDlg dialog(nullptr, {c.active, c.activeKey, u"m", false}, folder.Path() / "list.json", &secrets);
    EXPECT_EQ(platform::ui::ShowModalDialog(dialog), c.ended);
    EXPECT_EQ(asked.size(), c.warnings);
    if (c.warnings > 0) {
      EXPECT_TRUE(Contains(asked[0], u"travels unencrypted"));
    }
    if (c.ended == wxID_OK) {
      EXPECT_EQ(U8(dialog.Accepted().baseUrl), U8(c.accepted));
    }
  }
}

}  // namespace
