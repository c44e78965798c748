// The document chat's rules: send size, export, Delete Pair, edited turns,
// request frames and the request tracker.
#include "assistant/ChatSession.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace assistant {
namespace {

// Supplies the chat's decisions as plain values for a caller to act on. The free functions keep no
// state: they read turns, settings and positions and return new strings, ranges or request parts.
// The tracker holds the state of one request at a time: Begin hands out a generation, TakeChunk
// collects streamed text under it, and Finish or Cancel ends it. Chunks and results count only
// while the tracker is busy and their generation is the current one, so callers must pass back the
// number Begin gave them.
bool IsChatSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Widens byte by byte, which is right only for ASCII; the callers here pass formatted numbers.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

bool HasChatText(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsChatSpace(c)) return true;
  }
  return false;
}

std::u16string TrimChatText(std::u16string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsChatSpace(text[first])) ++first;
  while (last > first && IsChatSpace(text[last - 1])) --last;
  // A text of blanks only leaves first equal to last, so the result is empty.
  return std::u16string(text.substr(first, last - first));
}

std::size_t ChatSendSize(std::u16string_view systemPrompt, const std::vector<KeyedText>& turns) {
  std::size_t n = systemPrompt.size();
  for (const KeyedText& turn : turns) n += turn.text.size();
  return n;
}

std::u16string ChatSendSizeLabel(std::size_t units) {
  if (units >= 1000)
    return u"Sends ~" + Ascii(platform::FormatFixedDigits(static_cast<double>(units) / 1000.0, 1)) + u"k chars";
  if (units == 0) return {};
  return u"Sends " + Ascii(platform::FormatUnsigned(units)) + u" chars";
}

std::string ChatExportText(std::u16string_view systemPrompt, const std::vector<KeyedText>& turns) {
  std::string out;
  if (HasChatText(systemPrompt)) out += "**System prompt:**\n\n" + platform::Utf16ToUtf8(systemPrompt) + "\n\n---\n\n";
  for (const KeyedText& turn : turns) {
    out += IsUserTurn(turn) ? "**You:**" : "**Assistant:**";
    out += "\n\n" + platform::Utf16ToUtf8(turn.text) + "\n\n";
  }
  return out;
}

ChatTurnRange DeletePairRange(const std::vector<KeyedText>& turns, std::size_t index) {
  // A position past the end yields a count of 0, so a caller that removes the range removes
  // nothing.
  if (index >= turns.size()) return {index, 0, false};
  ChatTurnRange range{index, 1, false};
  // Roles decide the pair, not odd or even positions: for user, assistant, assistant, index 1
  // gives turns 0 and 1, but index 2 gives turn 2 alone, since the turn before it is no question.
  if (!IsUserTurn(turns[index])) {
    if (index > 0 && IsUserTurn(turns[index - 1])) range = {index - 1, 2, true};
  } else if (index + 1 < turns.size() && !IsUserTurn(turns[index + 1])) {
    range = {index, 2, true};
  }
  range.count = std::min(range.count, turns.size() - range.first);
  return range;
}

std::optional<std::size_t> LocateEditedTurn(const std::vector<KeyedText>& turns, std::size_t index,
                                            std::int32_t role, std::u16string_view originalText) {
  const auto same = [&](std::size_t i) {
    return IsUserTurn(turns[i]) == (role == kChatUser) && turns[i].text == originalText;
  };
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    if (!same(i)) continue;
    // Takes the smaller from the larger, because an unsigned difference would wrap below zero.
    const auto distance = [index](std::size_t k) { return k > index ? k - index : index - k; };
    // The strict comparison lets the earlier turn win a tie: with matches at 2 and 6 and index 4,
    // the result is 2. A match at index itself has distance 0 and cannot be beaten.
    if (!best || distance(i) < distance(*best)) best = i;
  }
  return best;
}

llm::ChatRequest BuildChatBaseRequest(const ChatModelSettings& settings, std::u16string_view systemPrompt,
                                      std::u16string title) {
  llm::ChatRequest request;
  llm::InitChatRequest(settings.model, settings.includeModel, true, request);
  // The blank test only decides whether the prompt is sent; its text goes out untrimmed.
  if (HasChatText(systemPrompt)) request.systemPrompt = platform::Utf16ToUtf8(systemPrompt);
  request.title = std::move(title);
  return request;
}

std::vector<llm::ChatMessage> ChatHistoryMessages(const std::vector<KeyedText>& turns, std::size_t count) {
  std::vector<llm::ChatMessage> messages;
  for (std::size_t i = 0; i < count && i < turns.size(); ++i) {
    messages.push_back({IsUserTurn(turns[i]) ? "user" : "assistant", platform::Utf16ToUtf8(turns[i].text)});
  }
  return messages;
}

std::uint64_t ChatRequestTracker::Begin(int regenerateIndex) {
  busy_ = true;
  firstChunkSeen_ = false;
  reply_.clear();
  regenerateIndex_ = regenerateIndex;
  return ++generation_;
}

std::optional<ChatRequestTracker::Chunk> ChatRequestTracker::TakeChunk(std::uint64_t generation,
                                                                       std::u16string_view chunk) {
  if (!busy_ || generation != generation_) return std::nullopt;
  Chunk step;
  if (!firstChunkSeen_) {
    std::size_t skip = 0;
    while (skip < chunk.size() && (chunk[skip] == u'\r' || chunk[skip] == u'\n')) ++skip;
    chunk.remove_prefix(skip);
    // The flag stays false while chunks hold only line breaks, so a chunk "\r\n" is dropped and a
    // following "\nHi" yields "Hi" with firstText set.
    if (chunk.empty()) return std::nullopt;
    firstChunkSeen_ = true;
    step.firstText = true;
  }
  if (chunk.empty()) return std::nullopt;
  reply_ += chunk;
  step.text = std::u16string(chunk);
  return step;
}

std::optional<ChatRequestTracker::Done> ChatRequestTracker::Finish(std::uint64_t generation,
                                                                   const llm::ChatResult& result) {
  if (!busy_ || generation != generation_) return std::nullopt;
  busy_ = false;
  Done done;
  done.servedModel = platform::Utf8ToUtf16(result.model);
  const std::u16string error = platform::Utf8ToUtf16(result.error);
  std::u16string text = std::move(reply_);
  // A moved-from string has no certain value, so it is emptied explicitly.
  reply_.clear();
  // Such an answer was not streamed, so reply_ lacks it and the text must come from the result.
  const bool whole = result.ok && !result.streamed && !result.text.empty();
  // A negative index is a new message: what has streamed is kept even after an error or a cancel,
  // as there is no older answer to fall back on.
  if (regenerateIndex_ < 0) {
    if (result.cancelled) {
      done.text = std::move(text);
      done.status = u"Cancelled.";
    } else if (result.ok && result.streamed) {
      done.text = std::move(text);
      done.status = u"Done.";
    } else if (result.ok) {
      done.action = Done::kAppendWhole;
      done.text = platform::Utf8ToUtf16(result.text);
      done.status = u"Done.";
    } else {
      done.text = std::move(text);
      done.status = error.empty() ? u"Request failed." : error;
      done.error = true;
    }
    done.incomplete = !result.ok && !done.text.empty();
    return done;
  }
  done.turn = regenerateIndex_;
  regenerateIndex_ = -1;
  if (whole) text = platform::Utf8ToUtf16(result.text);
  // An empty reply must not wipe out the stored answer.
  done.action = text.empty() ? Done::kKeepTurn : Done::kReplaceTurn;
  if (result.ok) {
    done.status = u"Answer regenerated.";
  } else if (result.cancelled) {
    done.status = text.empty() ? u"Cancelled - original answer kept." : u"Cancelled - partial answer kept.";
  } else {
    // A failed regenerate keeps the stored answer, also after a partial stream.
    done.action = Done::kKeepTurn;
    text.clear();
    done.status = error.empty() ? u"Regenerate failed - original answer kept." : error;
    done.error = true;
  }
  // Has to read the text before the move below. A failure has already emptied it, so only a
  // cancelled regenerate can be incomplete.
  done.incomplete = result.cancelled && !text.empty();
  done.text = std::move(text);
  return done;
}

bool ChatRequestTracker::Cancel() {
  if (!busy_) return false;
  busy_ = false;
  firstChunkSeen_ = false;
  reply_.clear();
  regenerateIndex_ = -1;
  // The cancelled request's later messages no longer match.
  ++generation_;
  return true;
}

}  // namespace assistant
