// The round trip of "Draw with AI" without windows: one streamed request per
// Draw, numbered by generation so that a reply of an older request (or one
// that arrives after Stop) is dropped; the reply run against a private copy
// of the drawing; at most one automatic repair round; the pasted reply of a
// chat outside the program. The picture editor supplies what it shows and
// receives modes, messages and the preview through AiDrawSurface; requests
// leave through AiDrawSend, which the program runs on a worker thread and
// tests answer by hand. Everything here runs on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Document.h"
#include "drawing/RichText.h"
#include "drawlang/Prompts.h"
#include "drawlang/Rounds.h"
#include "llm/LlmClient.h"
#include "model/ImageAnnotationScene.h"

namespace pictureeditor {

// What the model is shown and what the run may change.
enum class AiDrawScopeMode : int { AddDrawing = 0, EditCanvas = 1, EditSelection = 2 };
// A stored scope; anything but 0 and 2 is Edit canvas.
AiDrawScopeMode AiDrawScopeFromSetting(int64_t value);

enum class AiDrawStripMode { Idle, Busy, Preview };

// The active connection of the server settings.
struct AiDrawServer {
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string model;
  bool includeModel = false;
};

// One request as it leaves the UI thread. The sender answers later through
// AiDrawSession::OnReply with the same generation (or never, once cancelled).
struct AiDrawJob {
  uint64_t generation = 0;
  std::u16string baseUrl;
  std::u16string apiKey;
  llm::ChatRequest request;
  std::shared_ptr<std::atomic<bool>> cancel;
};
using AiDrawSend = std::function<void(AiDrawJob job)>;

// Progress stages a worker reports (in the top 4 bits of the value).
inline constexpr uint32_t kAiDrawRequestSent = 0x10000000;
inline constexpr uint32_t kAiDrawResponseReceived = 0x20000000;
inline constexpr uint32_t kAiDrawReplyArriving = 0x30000000;

class AiDrawRequester {
 public:
  explicit AiDrawRequester(AiDrawSend send) : send_(std::move(send)) {}
  // Cancels a running request, then sends a new one; answers its generation.
  uint64_t Start(const AiDrawServer& server, std::string systemPrompt, std::vector<llm::ChatMessage> messages);
  void Cancel();
  // The reply of `generation` arrived: the newest one ends the run.
  void Finished(uint64_t generation);
  bool Running() const { return running_; }
  uint64_t Newest() const { return generation_; }

 private:
  AiDrawSend send_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  uint64_t generation_ = 0;
  bool running_ = false;
};

// What the picture editor shows at a moment.
struct AiDrawView {
  uint32_t blockId = 0;
  uint32_t pictureId = 0;
  model::SharedAnnotationScene scene;
};

// One request prepared for the strip's scope.
struct AiDrawPrepared {
  pathlib::Document working;
  drawlang::AiDrawRunOptions options;
  std::string drawingText;
  drawlang::AiDrawPromptVariant variant = 0;
};

class AiDrawSurface {
 public:
  virtual ~AiDrawSurface() = default;
  virtual void SetMode(AiDrawStripMode mode) = 0;
  virtual void SetStatus(const std::u16string& text, bool error) = 0;
  virtual void ShowRepairButton(bool shown) = 0;
  virtual void SetModelLabel(const std::u16string& label) = 0;
  // A waiting message; `restart` when a request has just been sent (the
  // elapsed time counts from now).
  virtual void ShowWait(const std::u16string& text, bool restart) = 0;
  virtual void StopWaiting() = 0;
  virtual AiDrawView CurrentView() = 0;
  // The drawing shown; false when it is of a newer format and undecoded.
  virtual bool CurrentDrawing(pathlib::Document& drawing) = 0;
  // The round state has applied lines: show its drawing as a preview.
  virtual void ShowPreview() = 0;
};

class AiDrawSession {
 public:
  AiDrawSession(AiDrawSurface& surface, AiDrawSend send) : surface_(surface), requester_(std::move(send)) {}

  // Draw: sends the user prompt for a prepared drawing.
  void Start(AiDrawPrepared prepared, std::string_view promptText, AiDrawScopeMode scope, const AiDrawView& view,
             const AiDrawServer& server);
  // Stop: only while a request is in flight; its reply will be dropped.
  bool Stop();
  // The pane goes away: cancel without touching the surface.
  void Abandon();
  void OnProgress(uint64_t generation, uint32_t value);
  void OnReply(uint64_t generation, const llm::ChatResult& result);
  // Shows the result of the round state: a message or the preview.
  void ApplyReply();
  // Paste Reply: runs a reply from an outside chat; never sends a request.
  void RunPasted(AiDrawPrepared prepared, std::string_view reply, AiDrawScopeMode scope, const AiDrawView& view,
                 std::string_view sceneIdNow);
  // Copy Prompt remembers the scene id of the drawing it described.
  void SetCopiedSceneId(std::string id) { copiedSceneId_ = std::move(id); }

  uint64_t InFlight() const { return inFlight_; }
  bool RepairInFlight() const { return repairInFlight_; }
  const AiDrawRequester& Requester() const { return requester_; }
  const std::optional<drawlang::AiDrawRounds>& Rounds() const { return rounds_; }
  std::optional<drawlang::AiDrawRounds>& Rounds() { return rounds_; }
  const pathlib::Document& Working() const { return working_; }
  const drawlang::AiDrawRunOptions& Options() const { return options_; }
  const std::vector<llm::ChatMessage>& Conversation() const { return conversation_; }
  AiDrawScopeMode Scope() const { return scope_; }
  uint32_t RequestBlockId() const { return requestBlock_; }
  const std::u16string& Note() const { return note_; }
  void AppendNote(std::u16string_view piece);
  const std::string& ReplyText() const { return replyText_; }

 private:
  int CheckStale();
  void Adopt(AiDrawPrepared prepared, AiDrawScopeMode scope, const AiDrawView& view);
  std::u16string WaitText(const std::u16string& text) const;

  AiDrawSurface& surface_;
  AiDrawRequester requester_;
  AiDrawServer server_;
  uint64_t inFlight_ = 0;
  bool repairInFlight_ = false;
  uint32_t requestBlock_ = 0;
  uint32_t requestPicture_ = 0;
  model::SharedAnnotationScene snapshot_;
  AiDrawScopeMode scope_ = AiDrawScopeMode::EditCanvas;
  pathlib::Document working_;
  drawlang::AiDrawRunOptions options_;
  std::vector<llm::ChatMessage> conversation_;
  std::optional<drawlang::AiDrawRounds> rounds_;
  std::string replyText_;
  std::u16string note_;
  std::string copiedSceneId_;
};

// True when the text holds a character other than space, tab, CR and LF.
bool HasVisibleText(std::u16string_view text);
// The waiting message with the whole seconds once one has passed.
std::u16string FormatAiDrawWait(const std::u16string& text, uint64_t elapsedMs);
// Measures a drawing-language text in `style` at `size` and boldness (italic
// off) with the process's text metrics, or by estimate without them.
drawlang::TextExtent AiDrawMeasureText(const textlib::TextStyle& style, const std::string& text, double size,
                                       bool bold);
// The clipboard's line ends: CR before every LF that does not follow one.
std::u16string ToClipboardLineEnds(std::u16string_view text);
// How the status names the server of a base URL: its host and port, without
// the scheme, path, query or any user name and password.
std::u16string AiDrawServerName(const std::u16string& baseUrl);
// The progress message of a worker's value, or empty for an unknown stage.
std::u16string AiDrawProgressText(uint32_t value, const AiDrawServer& server);

}  // namespace pictureeditor
