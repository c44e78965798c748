// The document work of agent steps, on the UI thread.
#include "agents/AgentDocumentWork.h"

#include "document/BrindlecastDoc.h"
#include "llm/MessageAssembly.h"

namespace agents {

// Picks the blocks an AI loop step works on, gathers the text and request for one block, and
// writes the reply back into the document. A run goes from a Collect function to a Gather function
// per block and then to an Apply function, with block ids passed between them and each block
// looked up again by id. In the text loop a new version stays paired with the previous one until
// SettleRewrittenBlock runs, either when the next block is written or by a separate call.
bool IsBlank(std::u16string_view text) { return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos; }

std::vector<uint32_t> CollectTextLoopBlocks(const CBrindlecastDoc& document, const AiLoopTextSettings& settings) {
  std::vector<uint32_t> ids;
  for (const BookBlock& block : document.book.blocks) {
    if (block.kind != kBlockText) continue;
    const size_t versions = block.versions.size();
    // A limit of zero or less is off. With limits 2 and 3, blocks with two or three versions pass.
    if (settings.minVersions > 0 && versions < size_t(settings.minVersions)) continue;
    if (settings.maxVersions > 0 && versions > size_t(settings.maxVersions)) continue;
    const bool labelled = !block.note.empty() || block.structure != kStructureBody;
    if (!settings.includeBlocksWithLabels && labelled) continue;
    ids.push_back(block.id);
  }
  return ids;
}

std::vector<uint32_t> CollectSummaryBlocks(const CBrindlecastDoc& document) {
  std::vector<uint32_t> ids;
  for (const BookBlock& block : document.book.blocks) {
    if (block.kind == kBlockSummary) ids.push_back(block.id);
  }
  return ids;
}

AgentBlockWork GatherTextBlockWork(const AgentRunContext& context, uint32_t blockId, const AiLoopTextSettings& settings) {
  AgentBlockWork work;
  const BookBlock* block = context.document->book.FindBlock(blockId);
  if (!block) return work;
  work.found = true;
  work.blockId = blockId;
  // The block still counts as found, but with empty text and no request built. The index check
  // guards the read of the live version below.
  if (block->IsPicture() || block->liveIndex >= block->versions.size()) return work;
  work.text = block->versions[block->liveIndex].text.str();
  if (IsBlank(work.text)) return work;
  llm::RewriteRequestOptions options;
  options.model = context.model;
  options.sendModel = context.includeModel;
  options.stream = false;
  options.useSystemPrompt = settings.includeSystemPrompt;
  options.systemPromptOverride = settings.systemPrompt;
  options.promptTemplate = settings.prompt;
  options.currentText = work.text;
  options.includeLore = settings.includeLore;
  options.includeSummaries = settings.includeSummaries;
  options.previousParagraphCount = settings.includePreviousBlocks;
  options.followingParagraphCount = 0;
  llm::BuildRewriteRequest(context.document->book, blockId, *context.promptFlow, options, work.request);
  return work;
}

AgentBlockWork GatherSummaryBlockWork(const AgentRunContext& context, uint32_t blockId,
                                      const AiLoopSummarizeSettings& settings) {
  AgentBlockWork work;
  CBrindlecastDoc& document = *context.document;
  if (!document.book.FindBlock(blockId)) return work;
  // The selection moves even when the summary source turns out blank and no request follows.
  document.SelectBlock(blockId);
  work.found = true;
  work.blockId = blockId;
  work.text = document.book.GetSummaryRangeText(blockId);
  if (IsBlank(work.text)) return work;
  llm::RewriteRequestOptions options;
  options.model = context.model;
  options.sendModel = context.includeModel;
  options.stream = false;
  options.promptTemplate = settings.prompt;
  options.includeLore = settings.includeLore;
  llm::BuildSummaryRequest(document.book, blockId, *context.promptFlow, options, work.request);
  return work;
}

void SettleRewrittenBlock(CBrindlecastDoc& document, uint32_t blockId) {
  const BookBlock* block = document.book.FindBlock(blockId);
  if (!block || block->versions.empty()) return;
  document.SetVariationRange(blockId, block->editIndex, block->editIndex);
}

bool ApplyTextLoopResult(CBrindlecastDoc& document, uint32_t blockId, const std::u16string& reply,
                         const AiLoopTextSettings& settings, uint32_t lastWritten) {
  const bool asNewVersion = settings.writeMode == AgentTextWriteMode::AddNewVariation;
  // The write comes first, so a failed one leaves the selection and the previously written block
  // as they were.
  if (!document.WriteAgentResult(blockId, reply, asNewVersion)) return false;
  // Zero stands for no earlier block. The same block is skipped because its range is set again
  // below.
  if (lastWritten != 0 && lastWritten != blockId) SettleRewrittenBlock(document, lastWritten);
  document.SelectBlock(blockId);
  // Looked up after the write, so that the live index is the one the write left behind.
  const BookBlock* block = document.book.FindBlock(blockId);
  if (block && !block->versions.empty()) {
    const uint32_t live = block->liveIndex;
    // With the reply at index 2 the range becomes 1 to 2. At index 0 there is no earlier version
    // to pair with, so the range is that single version.
    if (asNewVersion && live > 0) {
      document.SetVariationRange(blockId, live - 1, live);
    } else {
      document.SetVariationRange(blockId, live, live);
    }
  }
  return true;
}

bool ApplySummaryLoopResult(CBrindlecastDoc& document, uint32_t blockId, const std::u16string& reply,
                            const AiLoopSummarizeSettings& settings, bool& skipped) {
  // The write mode crosses as its number, so the enum's values must agree with what
  // WriteAgentSummary expects.
  return document.WriteAgentSummary(blockId, reply, static_cast<int>(settings.writeMode), skipped);
}

}  // namespace agents
