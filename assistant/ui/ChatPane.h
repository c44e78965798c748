// The chat pane: the document's conversation with a language model in a
// read-only transcript with light Markdown styling, an input editor, a top
// strip (New Chat, System Prompt..., Add Lore, Add Summaries, Export..., CFG,
// the model label), a bottom strip (send size, "Use Enter to Send", Send and
// the busy spinner), a status line and the message tools that follow the
// mouse over the transcript. Requests run on a detached worker thread and
// reach the pane through its mailbox.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "assistant/ChatSession.h"
#include "llm/LlmClient.h"
#include "platform/SettingsStore.h"
#include "platform/ui/UiMailbox.h"
#include "ui/PaneWindowLayout.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
class wxStyledTextEvent;


namespace ui {
class ButtonRendererWnd;
class CSplitterControl;
class CStatusPanelWnd;
class CThemedScintillaCtrl;
class CToolbarHostWnd;
class CScriptFindBar;
}  // namespace ui

namespace assistant::ui {

// Command ids of the message tools; the main window routes them back to the
// pane for the hovered message.
inline constexpr int kCmdChatEditTurn = 33101;
inline constexpr int kCmdChatDeletePair = 33102;
inline constexpr int kCmdChatRegenerate = 33103;
inline constexpr int kCmdChatCopy = 33104;

// The colours of the chat's editors in a theme: the text on the back and on
// the shaded backs of the writer's and the model's messages, the dimmed
// Markdown marks and struck text, quotes, headings, code on its shaded back,
// and the input's cue while it is empty. Every text colour reads at
// ::ui::kBodyTextContrast on each of those backs.
struct ChatEditorColours {
  ::ui::ColorRef text = 0, back = 0, userBack = 0, assistantBack = 0, codeBack = 0;
  ::ui::ColorRef dim = 0, quote = 0, heading = 0, cue = 0;
};
ChatEditorColours MakeChatEditorColours(const ::ui::ThemePalette& palette);

class CChatPane : public wxWindow {
 public:
  static constexpr int kPaneId = 1008;
  static constexpr int kTopStripId = 8101;
  static constexpr int kTranscriptId = 8102;
  static constexpr int kSplitterId = 8103;
  static constexpr int kInputId = 8104;
  static constexpr int kBottomStripId = 8105;
  static constexpr int kStatusId = 8106;
  static constexpr int kToolsId = 8107;
  // Strip item ids.
  enum Item : int {
    kNewChat = 1, kSystemPrompt = 2, kAddLore = 3, kAddSummaries = 4, kExport = 5, kConfigure = 6, kModelLabel = 7,
    kSend = 8, kSpinner = 9, kEnterToSend = 10, kSendSize = 11,
  };

  // Created hidden; `settings` keeps Chat/EnterToSend and outlives the pane.
  CChatPane(wxWindow* parent, platform::ISettingsStore& settings, wxWindowID id = kPaneId);
  ~CChatPane() override;

  // What the program supplies. `modelSettings` answers the model name and
  // whether requests send it; `makeClient` the client of the active server
  // (asked once per request, on the UI thread); `editText` opens a text in the full-pane editor and calls its
  // save handler with the edited text; `askExportPath` asks where to export
  // (none when cancelled); `openServerSettings` runs the server settings and
  // returns when they closed.
  std::function<ChatModelSettings()> modelSettings;
  std::function<llm::LlmClient()> makeClient;
  std::function<void(std::u16string_view text, std::function<void(const std::u16string&)> save)> editText;
  std::function<std::optional<std::filesystem::path>()> askExportPath;
  std::function<void()> openServerSettings;

  // The main view's attach rule: a different document cancels the request
  // and rebuilds; the same one rebuilds when idle and its turn count changed.
  void AttachDocument(CBrindlecastDoc* doc);
  CBrindlecastDoc* Document() const { return doc_; }
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

  void RebuildTranscript(bool keepFirstVisibleLine = false);
  void SendUserMessage();
  void RegenerateTurn(int index);
  // Ends the running request at once: nothing of it is stored, its later
  // messages are dropped, the status is emptied.
  void CancelRequest();

  // The message tools' actions on turn `index`.
  void CopyTurn(int index);
  void EditTurn(int index);
  void DeleteTurnPair(int index);
  // The top strip's actions.
  void NewChat();
  void EditSystemPrompt();
  // Block kind 2 (lore) or 1 (summaries).
  void AddBlocksToChat(std::uint32_t kind);
  void ExportChat();

  // Find in the transcript: Ctrl+F opens the bar with a one-line selection
  // as the text; F3 searches again (Shift+F3 backwards). Without a match the
  // status says "Not found: " and the text.
  void OpenFindBar();
  void FindNext(bool matchCase, bool wholeWord);
  void FindPrevious(bool matchCase, bool wholeWord);
  ::ui::CScriptFindBar* FindBar() const { return findBar_; }

  void SetEnterToSend(bool on);
  bool Busy() const { return tracker_.Busy(); }
  int HoveredTurn() const { return hoveredTurn_; }
  // Whether the transcript's end is still being placed at the bottom after a
  // rebuild (until the editor's wrapping settles), for tests.
  bool PlacingEnd() const { return scrollToEndPending_; }
  // Shows the message tools over turn `index` as the mouse does (tests and
  // the mouse handler); false when they stay hidden.
  bool ShowToolsForTurn(int index);
  // The transcript line of turn `index`'s header, -1 when there is none.
  int FindTurnHeaderLine(int index) const;

  ::ui::CThemedScintillaCtrl* Transcript() const { return transcript_; }
  ::ui::CThemedScintillaCtrl* Input() const { return input_; }
  ::ui::ButtonRendererWnd* TopStrip() const { return top_; }
  ::ui::ButtonRendererWnd* BottomStrip() const { return bottom_; }
  ::ui::CStatusPanelWnd* Status() const { return status_; }
  ::ui::CToolbarHostWnd* MessageTools() const { return tools_; }
  const std::u16string& ServedModel() const { return servedModel_; }
  // The running (or last) request's generation and the mailbox its worker
  // posts to, with the worker's two messages: a streamed piece and the
  // finished result. Tests deliver late messages through them.
  std::uint64_t RequestGeneration() const { return tracker_.Generation(); }
  platform::ui::MailboxSender RequestMailbox() const;
  static void PostChunk(const platform::ui::MailboxSender& sender, std::uint64_t generation, std::u16string text);
  static void PostDone(const platform::ui::MailboxSender& sender, std::uint64_t generation, llm::ChatResult result);

 private:
  void CreateChildren();
  void ConfigureEditor(::ui::CThemedScintillaCtrl* editor);
  void BuildButtonStrips();
  void BuildLayout();
  void LayoutControls();
  void BuildMessageTools(int role);
  void HideMessageTools();
  void UpdateMessageTools(wxPoint transcriptPoint);
  void ApplyEditorColours(::ui::CThemedScintillaCtrl* editor, bool transcript);
  void UpdateModelLabel();
  void UpdateSendSize();
  void SetBusy(bool busy);
  void SetStatusText(std::u16string text, bool error);

  void AppendTurnHeader(std::int32_t role);
  void AppendTurn(std::int32_t role, std::u16string_view text);
  void AppendStreamText(const std::string& utf8);
  // Puts the incomplete-reply note under the answer whose text ends at
  // transcript position `end`.
  void MarkIncompleteReply(int end);
  void StyleMarkdown(int start, std::string_view utf8);
  void ScrollTranscriptToEnd();
  // The transcript's last display line is on screen: streamed text follows.
  bool TranscriptShowsEnd() const;
  void ScrollLastLineToBottom();
  void OnIdle(wxIdleEvent& event);
  // Appends a user turn to the document and the transcript.
  void AddUserTurn(std::u16string text);

  void StartRequest(llm::ChatRequest request, int regenerateIndex);
  ChatModelSettings CurrentModelSettings() const;
  void OnMailbox(int messageId, std::int64_t generation, std::unique_ptr<platform::ui::MessagePayload> payload);
  void OnChatChunk(std::uint64_t generation, const std::u16string& chunk);
  void OnChatDone(std::uint64_t generation, const llm::ChatResult& result);
  void CommitStreamedReply(const std::u16string& text);
  void OnTurnEdited(std::size_t index, std::int32_t role, const std::u16string& original, const std::u16string& text);

  void OnTopStripClick(int id);
  void OnBottomStripClick(int id);
  void OnInputKeyDown(wxKeyEvent& event);
  // Ctrl+F and F3 in either editor; true when used.
  bool HandleFindKey(const wxKeyEvent& event);
  void PositionFindBar();
  bool SearchTranscript(int from, int to, bool matchCase, bool wholeWord);
  void OnTranscriptMotion(wxMouseEvent& event);
  void OnTranscriptLeave(wxMouseEvent& event);
  void OnTranscriptUpdateUi(wxStyledTextEvent& event);
  void OnInputPainted(wxStyledTextEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSplitterDrag(int position);

  platform::ISettingsStore& settings_;
  CBrindlecastDoc* doc_ = nullptr;
  ::ui::ThemeIndex theme_ = 1;
  ::ui::ThemePalette palette_;
  ::ui::PaneWindowLayout layout_;
  ::ui::ButtonRendererWnd* top_ = nullptr;
  ::ui::CThemedScintillaCtrl* transcript_ = nullptr;
  ::ui::CSplitterControl* splitter_ = nullptr;
  ::ui::CThemedScintillaCtrl* input_ = nullptr;
  ::ui::ButtonRendererWnd* bottom_ = nullptr;
  ::ui::CStatusPanelWnd* status_ = nullptr;
  ::ui::CToolbarHostWnd* tools_ = nullptr;
  ::ui::CScriptFindBar* findBar_ = nullptr;
  std::u16string findText_;
  std::unique_ptr<platform::ui::UiMailbox> mailbox_;
  wxTimer spinnerTimer_;

  std::u16string servedModel_;
  bool enterToSend_ = false;
  ChatRequestTracker tracker_;
  llm::CancelFlag cancel_;
  std::size_t turnCountAtRebuild_ = 0;
  int hoveredTurn_ = -1;
  int toolsRole_ = -1;
  int toolsWidth_ = 116;
  int insertPosition_ = -1;  // where a regenerated answer's next chunk goes
  int styleStart_ = -1;      // where the streamed reply's text begins
  int inputHeight_ = -1;
  bool scrollToEndPending_ = false;  // the end is kept at the bottom until the view settles
  int stableScrolls_ = 0;
  bool rebuildAfterRequest_ = false;  // a message was added while a reply streamed
  // The texts of this document's answers that stopped before the model
  // finished them; the book keeps no such mark, so it lasts while the pane
  // shows the document.
  std::set<std::u16string> incompleteReplies_;
  ::ui::ColorRef cueColour_ = 0x808080;
};

}  // namespace assistant::ui
