// The document work of agent steps: what the runner's closures do on the UI
// thread. Each function reads or changes the document only; none of them
// shows anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agents/AgentRunner.h"

namespace agents {

// Text blocks to rewrite, in book order: kind text, version count within the
// limits (0 is no limit), and, unless `includeBlocksWithLabels`, no note and
// no structure mark.
std::vector<uint32_t> CollectTextLoopBlocks(const CBrindlecastDoc& document, const AiLoopTextSettings& settings);
// Every summary block, in book order.
std::vector<uint32_t> CollectSummaryBlocks(const CBrindlecastDoc& document);

// The block's live text and, when it is not blank, its rewrite request.
AgentBlockWork GatherTextBlockWork(const AgentRunContext& context, uint32_t blockId, const AiLoopTextSettings& settings);
// Selects the block, then its summary source and, when that is not blank,
// its summary request.
AgentBlockWork GatherSummaryBlockWork(const AgentRunContext& context, uint32_t blockId,
                                      const AiLoopSummarizeSettings& settings);

// Writes a rewrite: settles `lastWritten` when it is another block, selects
// the block and, for a new version, leaves the previous version live with
// the reply as the edit version until the block is settled. False when
// nothing was written.
bool ApplyTextLoopResult(CBrindlecastDoc& document, uint32_t blockId, const std::u16string& reply,
                         const AiLoopTextSettings& settings, uint32_t lastWritten);
// Makes the block's edit version (the reply) live.
void SettleRewrittenBlock(CBrindlecastDoc& document, uint32_t blockId);
// Writes a summary; `skipped` when FillIfEmptyOnly met a summary with text.
bool ApplySummaryLoopResult(CBrindlecastDoc& document, uint32_t blockId, const std::u16string& reply,
                            const AiLoopSummarizeSettings& settings, bool& skipped);

bool IsBlank(std::u16string_view text);

}  // namespace agents
