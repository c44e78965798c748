// The document chat's rules without a window: the send-size label, the
// Markdown export, which turns Delete Pair removes, the request a send or a
// regenerate makes, and the request tracker that decides what each streamed
// chunk and each finished request does to the transcript and the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/LlmClient.h"
#include "model/BookData.h"

namespace assistant {

// Turn roles as the document stores them (KeyedText::key).
inline constexpr std::int32_t kChatUser = 0;
inline constexpr std::int32_t kChatAssistant = 1;
inline bool IsUserTurn(const KeyedText& turn) { return turn.key == kChatUser; }

// True when `text` holds a character other than space, tab, CR or LF.
bool HasChatText(std::u16string_view text);
// `text` without spaces, tabs, CRs and LFs at either end.
std::u16string TrimChatText(std::u16string_view text);

// The number of UTF-16 units the chat sends: the system prompt and every
// turn's text.
std::size_t ChatSendSize(std::u16string_view systemPrompt, const std::vector<KeyedText>& turns);
// "Sends ~1.0k chars" from 1000 units on (one decimal), "Sends 999 chars"
// below, empty for nothing.
std::u16string ChatSendSizeLabel(std::size_t units);

// The Markdown file Export writes (UTF-8, no byte-order mark): the system
// prompt section when the prompt is not blank, then each turn under
// "**You:**" or "**Assistant:**".
std::string ChatExportText(std::u16string_view systemPrompt, const std::vector<KeyedText>& turns);

// The turns Delete Pair removes for the turn at `index`: an answer with its
// question right before it, a question with its answer right after it, or
// the turn alone. `pair` says whether two turns were meant.
struct ChatTurnRange {
  std::size_t first = 0;
  std::size_t count = 0;
  bool pair = false;
};
ChatTurnRange DeletePairRange(const std::vector<KeyedText>& turns, std::size_t index);

// Where a turn edited in the full-pane editor belongs now: `index` when that
// turn still has the role and text the edit began with, else the nearest
// turn that has them, else none (the turn is gone).
std::optional<std::size_t> LocateEditedTurn(const std::vector<KeyedText>& turns, std::size_t index,
                                            std::int32_t role, std::u16string_view originalText);

// What a chat request needs from the program's settings.
struct ChatModelSettings {
  std::u16string model;       // OpenAI/DefaultModel
  bool includeModel = false;  // OpenAI/IncludeModel
};

// The request frame: the model, streaming on, the chat's system prompt when
// it is not blank, no sampling values, no messages yet.
llm::ChatRequest BuildChatBaseRequest(const ChatModelSettings& settings, std::u16string_view systemPrompt,
                                      std::u16string title);
// Turns 0 to `count` - 1 as "user" and "assistant" messages.
std::vector<llm::ChatMessage> ChatHistoryMessages(const std::vector<KeyedText>& turns, std::size_t count);

// The state of the pane's one request. Every request gets a new generation;
// chunks and the done message carry the generation of the request that made
// them, so those of a cancelled request never reach a later one.
class ChatRequestTracker {
 public:
  // A new request; `regenerateIndex` is the answer being regenerated, -1 for
  // a new message. Returns the request's generation.
  std::uint64_t Begin(int regenerateIndex);

  // A streamed piece. None when it is dropped (stale, idle, or only line
  // breaks before the first text); otherwise the text to show, with leading
  // line breaks removed from the first piece. `firstText` is set when this is
  // the reply's first text (the header and "Receiving reply..." go with it).
  struct Chunk {
    std::u16string text;
    bool firstText = false;
  };
  std::optional<Chunk> TakeChunk(std::uint64_t generation, std::u16string_view chunk);

  // What the finished request does.
  struct Done {
    enum Action {
      kStoreReply,    // a new message: store `text` as an answer when not empty (after the streamed text)
      kAppendWhole,   // a new message answered at once: show and store `text` with its header
      kReplaceTurn,   // regenerate: `turn` gets `text`; the transcript is rebuilt
      kKeepTurn,      // regenerate: the stored answer stays; the transcript is rebuilt
    } action = kStoreReply;
    std::u16string text;
    int turn = -1;
    std::u16string status;
    bool error = false;
    std::u16string servedModel;  // empty when the reply named none
    // `text` is what streamed of a reply that stopped before the model
    // finished it (an error, a dropped connection, Cancel) and is stored.
    bool incomplete = false;
  };
  // None for a stale done message or while idle; the tracker is idle after.
  std::optional<Done> Finish(std::uint64_t generation, const llm::ChatResult& result);

  // Ends the request at once (New Chat, a replaced document): later chunks
  // and its done message are dropped. False when none was running.
  bool Cancel();

  bool Busy() const { return busy_; }
  std::uint64_t Generation() const { return generation_; }
  int RegenerateIndex() const { return regenerateIndex_; }
  const std::u16string& Reply() const { return reply_; }

 private:
  bool busy_ = false;
  bool firstChunkSeen_ = false;
  int regenerateIndex_ = -1;
  std::uint64_t generation_ = 0;
  std::u16string reply_;
};

}  // namespace assistant
