// The document host objects: properties, methods, indexing and iteration,
// each read or write run on the UI thread as one deferred edit.
#include "script/host/DocumentHostObjects.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "document/BrindlecastDoc.h"
#include "model/BlockStructureNames.h"
#include "platform/TextConvert.h"
#include "text/JoinText.h"

namespace script::host {
namespace {

using Args = std::vector<ScriptValue>;

// Arguments are optional by position: a missing one reads as an empty string through TextArg,
// while callers that need another default test Has first.
bool Has(const Args& args, size_t i) { return i < args.size(); }
std::u16string TextArg(const Args& args, size_t i) { return Has(args, i) ? args[i].ToString() : std::u16string(); }

// Callers raise only outside the lambdas handed to OnUi, so a script error is thrown on the
// calling side and not from within a document edit.
[[noreturn]] void Raise(std::u16string message) { throw ScriptRuntimeError{0, std::move(message)}; }

// Runs `read` on the UI thread; `fallback` when it could not run.
template <typename T, typename F>
T Read(const HostRun& run, T fallback, F read) {
  // The lambda writes to this local by reference, so OnUi must not return while the edit can still
  // run. If the edit is refused, the fallback is still in `result`; a caller therefore picks a
  // fallback that its script can read as "nothing there", such as -1 for an index.
  T result = std::move(fallback);
  run.OnUi([&](CBrindlecastDoc& doc) { result = read(doc); });
  return result;
}

// Null when the live index points past the versions, which also covers a block with no versions.
// The pointer reaches into the block's own vector, so use it only within the edit that found the
// block.
const BlockVersion* LiveVersionOf(const BookBlock& block) {
  return block.liveIndex < block.versions.size() ? &block.versions[block.liveIndex] : nullptr;
}

std::u16string LiveText(const BookBlock& block) {
  const BlockVersion* live = LiveVersionOf(block);
  return live ? live->text.str() : std::u16string();
}

// Unknown kinds read as "Text". The names match those KindFromName accepts, except "Image", which
// can be read but not asked for.
const char16_t* KindName(uint32_t kind) {
  switch (kind) {
    case kBlockSummary: return u"Summary";
    case kBlockLore: return u"Lore";
    case kBlockOutline: return u"Outline";
    case kBlockPicture: return u"Image";
    case kBlockNotes: return u"Notes";
    default: return u"Text";
  }
}

// The match is exact, including case, and any other name falls back to a text block: "summary" and
// "Image" both give kBlockText.
uint32_t KindFromName(std::u16string_view name) {
  if (name == u"Summary") return kBlockSummary;
  if (name == u"Lore") return kBlockLore;
  if (name == u"Outline") return kBlockOutline;
  if (name == u"Notes") return kBlockNotes;
  return kBlockText;
}

// The object keeps the id and not a pointer, and nothing is looked up here. Each later access
// finds the block again, so an object may outlive its block.
std::shared_ptr<IScriptObject> MakeBlock(const std::shared_ptr<const HostRun>& run, uint32_t id) {
  return std::make_shared<BlockObject>(run, id);
}

// Texts of the blocks of `kind` before the block (all of them for id 0), the
// last `limit` when 0 < limit < their number.
std::vector<std::u16string> TextsBefore(const BookData& book, uint32_t blockId, uint32_t kind, int32_t limit) {
  // A negative limit is clamped to 0 before it reaches the book.
  if (blockId != 0) return book.CollectBlockTextsBefore(blockId, kind, std::max(limit, 0));
  std::vector<std::u16string> texts;
  for (const BookBlock& block : book.blocks) {
    if (block.kind != kind) continue;
    std::u16string text = LiveText(block);
    // Blocks with no live text are left out before the limit is applied, so they don't use up any
    // of it.
    if (!text.empty()) texts.push_back(std::move(text));
  }
  // Drops the oldest texts from the front: five texts with a limit of 2 lose the first three.
  // Testing for a positive limit first keeps a negative one from turning into a huge size_t, and
  // the size test keeps `end() - limit` inside the vector.
  if (limit > 0 && static_cast<size_t>(limit) < texts.size()) texts.erase(texts.begin(), texts.end() - limit);
  return texts;
}

// The text the next summary block would cover: the text blocks after the
// last summary block.
std::u16string TextAfterLastSummary(const BookData& book) {
  size_t start = 0;
  // Searches backwards; testing before the decrement lets the unsigned index stop at 0 without
  // wrapping. For Text, Summary, Text, Text it stops at i = 1 and start becomes 2. With no
  // summary, start stays 0 and the whole book counts; with a summary at the very end, start equals
  // the size and nothing is collected.
  for (size_t i = book.blocks.size(); i-- > 0;) {
    if (book.blocks[i].kind == kBlockSummary) {
      start = i + 1;
      break;
    }
  }
  std::vector<std::u16string> texts;
  for (size_t i = start; i < book.blocks.size(); ++i) {
    if (book.blocks[i].kind == kBlockText) texts.push_back(LiveText(book.blocks[i]));
  }
  return text::JoinWithBlankLines(texts);
}

// Turns the whole array into ids before any edit starts, so one wrong element raises while every
// listed block is still in place.
std::vector<uint32_t> BlockIdsFromArray(const ScriptValue& value) {
  if (!value.IsArray()) Raise(u"deleteBlocks: argument must be an array of block objects");
  std::vector<uint32_t> ids;
  for (const ScriptValue& element : value.AsArray()->elements) {
    // BlockIdFromArgument would turn null into id 0, which names no block, so null elements are
    // skipped.
    if (element.IsNull()) continue;
    ids.push_back(BlockIdFromArgument(element, u"deleteBlocks"));
  }
  return ids;
}

// Deletes the listed blocks that exist, as one operation; their number.
int32_t DeleteIds(CBrindlecastDoc& doc, const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> present;
  std::unordered_set<uint32_t> seen;
  // Walks the book and not the argument list, so the ids come out in book order and an id listed
  // twice counts once. Ids that are no longer in the book drop out, which keeps the returned
  // number to blocks that were found. The deletion waits until the loop is over, because it
  // changes the vector being walked.
  for (const BookBlock& block : doc.book.blocks) {
    if (std::find(ids.begin(), ids.end(), block.id) != ids.end() && seen.insert(block.id).second)
      present.push_back(block.id);
  }
  // With nothing to delete the document is not called at all.
  if (present.empty()) return 0;
  doc.DeleteBlocks(present);
  return static_cast<int32_t>(present.size());
}

// Walks a list of ids taken when the iteration began. Blocks added during the loop are not
// visited, and one deleted meanwhile still yields an object, whose properties then read as empty
// values.
class BlockIterator : public IScriptIterator {
 public:
  BlockIterator(std::shared_ptr<const HostRun> run, std::vector<uint32_t> ids)
      : run_(std::move(run)), ids_(std::move(ids)) {}
  bool hasNext() override { return next_ < ids_.size(); }
  ScriptValue next() override {
    if (next_ >= ids_.size()) return {};
    return ScriptValue(MakeBlock(run_, ids_[next_++]));
  }

 private:
  std::shared_ptr<const HostRun> run_;
  std::vector<uint32_t> ids_;
  size_t next_ = 0;
};

// Counts through version positions up to a number fixed when the iteration began. If the block has
// fewer versions by the time an object is read, VariationObject finds its index out of range and
// gives an empty value.
class VariationsIterator : public IScriptIterator {
 public:
  VariationsIterator(std::shared_ptr<const HostRun> run, uint32_t blockId, uint32_t count)
      : run_(std::move(run)), blockId_(blockId), count_(count) {}
  bool hasNext() override { return next_ < count_; }
  ScriptValue next() override {
    if (next_ >= count_) return {};
    return ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<VariationObject>(run_, blockId_, next_++)));
  }

 private:
  std::shared_ptr<const HostRun> run_;
  uint32_t blockId_;
  uint32_t count_;
  uint32_t next_ = 0;
};

// A missing block, a block without versions and an edit that could not run all give 0. The count
// comes from an edit of its own, so it may be out of date by the time a later edit uses it.
uint32_t VersionCount(const HostRun& run, uint32_t blockId) {
  return Read(run, 0u, [&](CBrindlecastDoc& doc) {
    const BookBlock* block = doc.book.FindBlock(blockId);
    return block ? static_cast<uint32_t>(block->versions.size()) : 0u;
  });
}

// hasMethod answers from this table, while callMethod compares the names itself. A new method has
// to be added in both places.
const std::u16string kDocumentMethods[] = {
    u"getSummaries", u"getLastSummary",  u"collectSummaryText", u"getLore",      u"insertBlockAfter",
    u"deleteBlock",  u"deleteBlocks",    u"deleteBlocksAfter",  u"getPreviousBlocksText", u"getBlockIndex",
    u"saveIncremental", u"setLive",      u"collapse",           u"splitParagraphs",       u"addSummaryPoints"};

// Taking the array by reference keeps its length in the type, which std::end needs.
template <size_t N>
bool Listed(const std::u16string (&names)[N], const std::u16string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// False means the action did not run, as happens at once without a document or a dispatcher. The
// action is captured by reference, so runOnUiThread has to finish the call before it returns; Read
// and the setters depend on that as well, since their lambdas refer to locals of the caller.
bool HostRun::OnUi(const std::function<void(CBrindlecastDoc&)>& action) const {
  if (!document || !runOnUiThread) return false;
  CBrindlecastDoc* doc = document;
  return runOnUiThread([doc, &action] {
    // The scope is built before the action and destroyed after it, also when the action throws, so
    // all the action's changes fall inside one scope.
    CBrindlecastDoc::RunWriteScope scope(*doc);
    action(*doc);
  });
}

// Null becomes id 0, and each caller decides what that means: getSummaries takes the whole book,
// insertBlockAfter appends at the end, deleteBlock does nothing. The id is not checked against the
// book here.
uint32_t BlockIdFromArgument(const ScriptValue& value, std::u16string_view method) {
  if (value.IsNull()) return 0;
  if (value.IsObject()) {
    // The cast tells block objects from the other host objects; a variation object, for example,
    // ends in the error below.
    if (const auto* block = dynamic_cast<const BlockObject*>(value.AsObject().get())) return block->BlockId();
  }
  Raise(std::u16string(method) + u": argument must be a block object or null");
}

// ---- Document ----

bool DocumentObject::hasProperty(const std::u16string& name) {
  return name == u"blockCount" || name == u"blocks" || name == u"selectedBlock";
}

ScriptValue DocumentObject::getProperty(const std::u16string& name) {
  if (name == u"blockCount") {
    return ScriptValue(Read(*run_, int32_t{0}, [](CBrindlecastDoc& doc) {
      return static_cast<int32_t>(doc.book.blocks.size());
    }));
  }
  if (name == u"blocks") return ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<BlocksArrayObject>(run_)));
  if (name == u"selectedBlock") {
    // Id 0 stands for no selection and is also the fallback, so both cases give the script an
    // empty value.
    const uint32_t id = Read(*run_, 0u, [](CBrindlecastDoc& doc) { return doc.book.selectedBlockId; });
    return id == 0 ? ScriptValue() : ScriptValue(MakeBlock(run_, id));
  }
  return {};
}

// Only a block object is accepted, so null cannot clear the selection. True means the value was of
// the right type, not that the edit ran.
bool DocumentObject::setProperty(const std::u16string& name, const ScriptValue& value) {
  if (name != u"selectedBlock" || !value.IsObject()) return false;
  const auto* block = dynamic_cast<const BlockObject*>(value.AsObject().get());
  if (!block) return false;
  const uint32_t id = block->BlockId();
  run_->OnUi([id](CBrindlecastDoc& doc) {
    // Assigning the block that is already selected skips SelectBlock but still notifies the views.
    if (doc.book.selectedBlockId == id) {
      doc.UpdateAllViews(HintCurrentBlockChanged);
    } else {
      doc.SelectBlock(id);
    }
  });
  return true;
}

bool DocumentObject::hasMethod(const std::u16string& name) { return Listed(kDocumentMethods, name); }

// Each branch converts and checks its arguments first and enters the UI thread afterwards, so a
// wrong argument raises before the document is touched. Values needed in the edit are captured as
// plain ids, numbers and strings.
ScriptValue DocumentObject::callMethod(const std::u16string& name, const Args& args) {
  const HostRun& run = *run_;
  if (name == u"getSummaries" || name == u"getLore") {
    if (args.empty()) return ScriptValue(u"");
    const uint32_t id = BlockIdFromArgument(args[0], name);
    const int32_t limit = Has(args, 1) ? args[1].ToInt() : 0;
    const uint32_t kind = name == u"getLore" ? kBlockLore : kBlockSummary;
    return ScriptValue(Read(run, std::u16string(), [&](CBrindlecastDoc& doc) {
      return text::JoinWithBlankLines(TextsBefore(doc.book, id, kind, limit));
    }));
  }
  if (name == u"getLastSummary") {
    if (args.empty()) return ScriptValue(u"");
    const uint32_t id = BlockIdFromArgument(args[0], name);
    return ScriptValue(Read(run, std::u16string(), [&](CBrindlecastDoc& doc) {
      // Both ways the wanted summary is the last in the list: id 0 collects all of them, a real
      // block asks for just one. An empty list must be caught, since back() on it is undefined.
      std::vector<std::u16string> texts = TextsBefore(doc.book, id, kBlockSummary, id == 0 ? 0 : 1);
      return texts.empty() ? std::u16string() : texts.back();
    }));
  }
  if (name == u"collectSummaryText") {
    if (args.empty()) return ScriptValue(u"");
    const uint32_t id = BlockIdFromArgument(args[0], name);
    return ScriptValue(Read(run, std::u16string(), [&](CBrindlecastDoc& doc) {
      return id == 0 ? TextAfterLastSummary(doc.book) : doc.book.GetSummaryRangeText(id);
    }));
  }
  if (name == u"insertBlockAfter") {
    if (args.empty()) return {};
    const uint32_t after = BlockIdFromArgument(args[0], name);
    const uint32_t kind = KindFromName(Has(args, 1) ? args[1].ToString() : u"Text");
    const std::u16string text = TextArg(args, 2);
    // Stays 0 unless a new block is both added and found, and 0 is returned to the script as an
    // empty value.
    uint32_t newId = 0;
    run.OnUi([&](CBrindlecastDoc& doc) {
      // Null means "after the last block". In an empty book there is no such block, so preceding
      // is 0.
      const uint32_t preceding = after != 0 ? after : (doc.book.blocks.empty() ? 0 : doc.book.blocks.back().id);
      if (!doc.AddBlockFromScript(preceding, kind, text, {})) return;
      // AddBlockFromScript only tells whether it worked, so the new id has to be looked up. After
      // a known block it is the next one in the book: preceding at index 4 gives blocks[5]. With
      // no preceding block there is no neighbour to go by, and the selected block is taken.
      if (preceding == 0) {
        newId = doc.book.selectedBlockId;
      } else {
        const int at = doc.book.IndexOfBlock(preceding);
        if (at >= 0 && static_cast<size_t>(at) + 1 < doc.book.blocks.size()) newId = doc.book.blocks[at + 1].id;
      }
      // The quotes are read in the new block's place, after the quotations
      // the block before it leaves open.
      if (newId != 0) doc.SetVersionTextFromScript(newId, 0, doc.ConformQuotesForBlock(newId, text));
    });
    return newId == 0 ? ScriptValue() : ScriptValue(MakeBlock(run_, newId));
  }
  if (name == u"deleteBlock") {
    if (args.empty()) return {};
    const uint32_t id = BlockIdFromArgument(args[0], name);
    if (id != 0) run.OnUi([id](CBrindlecastDoc& doc) { doc.DeleteBlock(id); });
    return {};
  }
  if (name == u"deleteBlocks") {
    if (args.empty()) return ScriptValue(int32_t{0});
    const std::vector<uint32_t> ids = BlockIdsFromArray(args[0]);
    return ScriptValue(Read(run, int32_t{0}, [&](CBrindlecastDoc& doc) { return DeleteIds(doc, ids); }));
  }
  if (name == u"deleteBlocksAfter") {
    // Null and a missing argument both give id 0, and then every block is deleted.
    const uint32_t id = args.empty() ? 0 : BlockIdFromArgument(args[0], name);
    return ScriptValue(Read(run, int32_t{0}, [&](CBrindlecastDoc& doc) {
      std::vector<uint32_t> ids;
      // For id 0, `at` is -1 and the loop starts at index 0. A block at index 2 of 5 starts it at
      // 3, so two blocks go. An id that is not in the book also yields a negative index, and the
      // next line stops it from being taken for the whole book.
      const int at = id == 0 ? -1 : doc.book.IndexOfBlock(id);
      if (id != 0 && at < 0) return int32_t{0};
      for (size_t i = static_cast<size_t>(at + 1); i < doc.book.blocks.size(); ++i) ids.push_back(doc.book.blocks[i].id);
      return DeleteIds(doc, ids);
    }));
  }
  if (name == u"getPreviousBlocksText") {
    if (args.empty()) return ScriptValue(u"");
    const uint32_t id = BlockIdFromArgument(args[0], name);
    const double count = Has(args, 1) ? args[1].ToNumber() : 0.0;
    // Written as a negated comparison so that NaN is refused too, because any comparison with NaN
    // is false.
    if (id == 0 || !(count >= 1.0)) return ScriptValue(u"");
    // The cap comes before the cast because converting a double outside the int32_t range is
    // undefined. Fractions are cut off: 2.7 asks for two paragraphs.
    const int32_t whole = count > 1e9 ? 1000000000 : static_cast<int32_t>(count);
    return ScriptValue(Read(run, std::u16string(), [&](CBrindlecastDoc& doc) {
      return text::JoinWithBlankLines(doc.book.CollectPreviousParagraphTexts(id, whole));
    }));
  }
  if (name == u"getBlockIndex") {
    if (args.empty()) return ScriptValue(int32_t{-1});
    const uint32_t id = BlockIdFromArgument(args[0], name);
    if (id == 0) return ScriptValue(int32_t{-1});
    // The index is zero-based. A null block, an unknown one and an edit that could not run all
    // give -1.
    return ScriptValue(Read(run, int32_t{-1}, [&](CBrindlecastDoc& doc) { return doc.book.IndexOfBlock(id); }));
  }
  if (name == u"saveIncremental") {
    const std::u16string label = TextArg(args, 0);
    const std::u16string file = TextArg(args, 1);
    const bool overwrite = Has(args, 2) && args[2].IsTruthy();
    bool saved = false;
    std::u16string refused;
    run.OnUi([&](CBrindlecastDoc& doc) {
      // The exception is caught inside the edit and only its message is carried out, so the script
      // error is raised after the edit has closed.
      try {
        saved = doc.SaveIncremental(label, file, overwrite);
      } catch (const std::exception& error) {
        refused = platform::Utf8ToUtf16(error.what());
      }
    });
    if (!refused.empty()) Raise(refused);
    return ScriptValue(saved);
  }
  if (name == u"setLive") {
    // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
    if (args.empty() || args[0].ToInt() < 0) return ScriptValue(false);
    const auto n = static_cast<uint32_t>(args[0].ToInt());
    return ScriptValue(Read(run, false, [n](CBrindlecastDoc& doc) { return doc.SetLiveVariations(n); }));
  }
  if (name == u"collapse") {
    return ScriptValue(Read(run, false, [](CBrindlecastDoc& doc) { return doc.CollapseVariations(); }));
  }
  if (name == u"splitParagraphs") {
    return ScriptValue(Read(run, false, [](CBrindlecastDoc& doc) { return doc.AutoSplitParagraphs(); }));
  }
  if (name == u"addSummaryPoints") {
    const std::u16string prefix = Has(args, 0) ? args[0].ToString() : u"Chapter";
    return ScriptValue(Read(run, int32_t{0}, [&](CBrindlecastDoc& doc) {
      return static_cast<int32_t>(doc.AddSummaryPoints(prefix));
    }));
  }
  return {};
}

// Copies all ids in one edit, so the loop's order is settled at the start. If the edit cannot run,
// the list is empty and the loop ends at once.
std::shared_ptr<IScriptIterator> DocumentObject::iterate() {
  std::vector<uint32_t> ids = Read(*run_, std::vector<uint32_t>(), [](CBrindlecastDoc& doc) {
    std::vector<uint32_t> list;
    list.reserve(doc.book.blocks.size());
    for (const BookBlock& block : doc.book.blocks) list.push_back(block.id);
    return list;
  });
  return std::make_shared<BlockIterator>(run_, std::move(ids));
}

// ---- BlocksArray ----

bool BlocksArrayObject::hasProperty(const std::u16string& name) { return name == u"count" || name == u"length"; }

// Counted anew on each read, so a script that deletes blocks in an index loop sees the number
// shrink.
ScriptValue BlocksArrayObject::getProperty(const std::u16string& name) {
  if (!hasProperty(name)) return {};
  return ScriptValue(Read(*run_, int32_t{0}, [](CBrindlecastDoc& doc) {
    return static_cast<int32_t>(doc.book.blocks.size());
  }));
}

// Indexes are zero-based, and one out of range gives an empty value. The position is resolved to
// an id right away, so the returned object stays with its block when others are inserted or
// removed.
ScriptValue BlocksArrayObject::getIndex(int32_t index) {
  if (index < 0) return {};
  const uint32_t id = Read(*run_, 0u, [index](CBrindlecastDoc& doc) {
    return static_cast<size_t>(index) < doc.book.blocks.size() ? doc.book.blocks[index].id : 0u;
  });
  return id == 0 ? ScriptValue() : ScriptValue(MakeBlock(run_, id));
}

// ---- Block ----

namespace {
// "label" is still listed, so hasProperty answers true for it although reading or writing it
// raises kLabelGone.
const std::u16string kBlockProperties[] = {u"type",     u"text",     u"note", u"id",   u"variationCount",
                                           u"variations", u"liveIndex", u"expanded", u"chapter", u"role",
                                           u"numbered", u"label"};
const std::u16string kBlockMethods[] = {u"addVariation", u"removeVariation", u"setLive", u"getVariation"};
constexpr char16_t kLabelGone[] =
    u"block.label is gone: use block.note for the writer's note, and block.role (or block.chapter) for what the "
    u"block is in the book";

// Stores a flag or structure kind of the block when it differs.
template <typename Field>
void WriteBlockField(CBrindlecastDoc& doc, uint32_t id, Field field, bool select, DocumentUpdateHint hint) {
  BookBlock* block = doc.book.FindBlock(id);
  if (!block || !field(*block)) return;
  if (select) doc.book.selectedBlockId = id;
  doc.SetModifiedFlag(true);
  doc.UpdateAllViews(hint, id);
}
}  // namespace

bool BlockObject::hasProperty(const std::u16string& name) { return Listed(kBlockProperties, name); }

ScriptValue BlockObject::getProperty(const std::u16string& name) {
  if (name == u"label") Raise(kLabelGone);
  if (!hasProperty(name)) return {};
  // The existence check has an edit to itself; the returned object looks the block up again on
  // each use and tolerates its deletion.
  if (name == u"variations") {
    const bool exists = Read(*run_, false, [this](CBrindlecastDoc& doc) { return doc.book.FindBlock(blockId_) != nullptr; });
    if (!exists) return {};
    return ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<VariationsArrayObject>(run_, blockId_)));
  }
  return Read(*run_, ScriptValue(), [&](CBrindlecastDoc& doc) -> ScriptValue {
    const BookBlock* block = doc.book.FindBlock(blockId_);
    if (!block) return {};
    if (name == u"type") return ScriptValue(KindName(block->kind));
    if (name == u"text") return ScriptValue(block->IsPicture() ? std::u16string() : LiveText(*block));
    if (name == u"note") return ScriptValue(block->note);
    if (name == u"id") return ScriptValue(static_cast<int32_t>(block->id));
    if (name == u"variationCount") return ScriptValue(static_cast<int32_t>(block->versions.size()));
    // Scripts count versions from 1 here, as in setLive and getVariation: stored index 0 reads as
    // 1.
    if (name == u"liveIndex") return ScriptValue(static_cast<int32_t>(block->liveIndex + 1));
    if (name == u"expanded") return ScriptValue(block->expanded);
    if (name == u"chapter") return ScriptValue(block->structure == kStructureChapter);
    if (name == u"role") return ScriptValue(model::StructureKindName(block->structure));
    if (name == u"numbered") return ScriptValue(block->numbered);
    return {};
  });
}

// True means the name can be written. It is returned even when the block has been deleted and the
// edit found nothing to change.
bool BlockObject::setProperty(const std::u16string& name, const ScriptValue& value) {
  const uint32_t id = blockId_;
  if (name == u"label") Raise(kLabelGone);
  if (name == u"text") {
    const std::u16string text = value.ToString();
    run_->OnUi([&](CBrindlecastDoc& doc) {
      const BookBlock* block = doc.book.FindBlock(id);
      // Pictures and blocks without a live version have no text to replace, so the assignment is
      // dropped without an error.
      if (!block || block->IsPicture() || block->liveIndex >= block->versions.size()) return;
      const uint32_t live = block->liveIndex;
      doc.SetVersionTextFromScript(id, live, doc.ConformQuotesForBlock(id, text));
    });
    return true;
  }
  if (name == u"note") {
    const std::u16string note = value.ToString();
    run_->OnUi([&](CBrindlecastDoc& doc) { doc.SetNoteFromScript(id, note); });
    return true;
  }
  if (name == u"expanded") {
    const bool on = value.IsTruthy();
    run_->OnUi([&](CBrindlecastDoc& doc) {
      // The right side of && runs only when the values differ; it assigns, and the comma makes the
      // result true. Changing `expanded` also selects the block, which changing `numbered` does
      // not.
      WriteBlockField(doc, id, [on](BookBlock& b) { return b.expanded != on && (b.expanded = on, true); }, true,
                      HintBlockChanged);
    });
    return true;
  }
  if (name == u"numbered") {
    const bool on = value.IsTruthy();
    run_->OnUi([&](CBrindlecastDoc& doc) {
      WriteBlockField(doc, id, [on](BookBlock& b) { return b.numbered != on && (b.numbered = on, true); }, false,
                      HintChaptersChanged);
    });
    return true;
  }
  if (name == u"chapter" || name == u"role") {
    uint8_t kind = 0;
    if (name == u"chapter") {
      // Setting chapter to false makes the block body whatever its role was, so a title page loses
      // that role too.
      kind = value.IsTruthy() ? kStructureChapter : kStructureBody;
    } else {
      const std::u16string given = value.ToString();
      const std::u16string wanted = model::NormalizeStructureName(given);
      bool found = false;
      // Tries each kind by number and compares normalized names on both sides. This relies on the
      // kinds running without gaps from 0 to kStructureSceneBreak; one numbered after that would
      // not be found. An empty normalized name skips the loop and ends in the error below.
      for (uint8_t k = 0; k <= kStructureSceneBreak && !wanted.empty(); ++k) {
        if (model::NormalizeStructureName(model::StructureKindName(k)) == wanted) {
          kind = k;
          found = true;
          break;
        }
      }
      if (!found) {
        Raise(u"block.role: '" + given + u"' is not a role (body, chapter, title page, page break, scene break)");
      }
    }
    // Body is allowed for every kind of block. Other roles need the block's kind first, read in a
    // separate edit so that the error is raised outside it. A missing block passes as text here,
    // and WriteBlockField then ignores it.
    if (kind != kStructureBody) {
      const uint32_t blockKind = Read(*run_, uint32_t{kBlockText}, [id](CBrindlecastDoc& doc) {
        const BookBlock* block = doc.book.FindBlock(id);
        return block ? block->kind : uint32_t{kBlockText};
      });
      if (blockKind != kBlockText && blockKind != kBlockPicture) {
        Raise(u"block." + name + u": a Summary, Lore, Outline or Notes block is never part of the book's structure");
      }
    }
    run_->OnUi([&](CBrindlecastDoc& doc) {
      WriteBlockField(doc, id, [kind](BookBlock& b) { return b.structure != kind && (b.structure = kind, true); },
                      true, HintChaptersChanged);
    });
    return true;
  }
  return false;
}

bool BlockObject::hasMethod(const std::u16string& name) { return Listed(kBlockMethods, name); }

ScriptValue BlockObject::callMethod(const std::u16string& name, const Args& args) {
  const uint32_t id = blockId_;
  if (name == u"addVariation") {
    const std::u16string text = TextArg(args, 0);
    run_->OnUi([&](CBrindlecastDoc& doc) { doc.AppendVersionFromScript(id, doc.ConformQuotesForBlock(id, text)); });
    return {};
  }
  if (name == u"removeVariation") {
    // The index is handed on unchanged, without the shift from 1-based numbers that setLive and
    // getVariation make.
    if (args.empty() || args[0].ToInt() < 0) return {};
    const auto index = static_cast<uint32_t>(args[0].ToInt());
    run_->OnUi([&](CBrindlecastDoc& doc) { doc.DeleteVersionFromScript(id, index); });
    return {};
  }
  if (name == u"setLive") {
    if (args.empty() || args[0].ToInt() < 0) return {};
    const auto n = static_cast<uint32_t>(args[0].ToInt());
    run_->OnUi([&](CBrindlecastDoc& doc) {
      const BookBlock* block = doc.book.FindBlock(id);
      if (!block || block->versions.empty()) return;
      const auto last = static_cast<uint32_t>(block->versions.size() - 1);
      // Numbers count from 1, 0 means the last version, and too large a number is clamped. With
      // three versions, 0 gives index 2, 1 gives 0 and 9 gives 2. The check for an empty list
      // above keeps `size() - 1` from wrapping.
      doc.SetLiveVersionFromScript(id, n == 0 ? last : std::min(n - 1, last));
    });
    return {};
  }
  if (name == u"getVariation") {
    if (args.empty() || args[0].ToInt() < 0) return {};
    const auto n = static_cast<uint32_t>(args[0].ToInt());
    const uint32_t count = VersionCount(*run_, id);
    // Unlike setLive, a number past the end is not clamped: 4 of 3 versions gives an empty value.
    // Testing for 0 first also keeps `count - 1` from wrapping below.
    if (count == 0 || n > count) return {};
    const uint32_t index = n == 0 ? count - 1 : n - 1;
    return ScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<VariationObject>(run_, id, index)));
  }
  return {};
}

// ---- VariationsArray ----

bool VariationsArrayObject::hasProperty(const std::u16string& name) { return name == u"count" || name == u"length"; }

ScriptValue VariationsArrayObject::getProperty(const std::u16string& name) {
  if (!hasProperty(name)) return {};
  return ScriptValue(static_cast<int32_t>(VersionCount(*run_, blockId_)));
}

// Counts from 0, so index 0 here is the same version as getVariation(1).
ScriptValue VariationsArrayObject::getIndex(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= VersionCount(*run_, blockId_)) return {};
  return ScriptValue(
      std::shared_ptr<IScriptObject>(std::make_shared<VariationObject>(run_, blockId_, static_cast<uint32_t>(index))));
}

// The count is read once, now; versions added during the loop are not visited.
std::shared_ptr<IScriptIterator> VariationsArrayObject::iterate() {
  return std::make_shared<VariationsIterator>(run_, blockId_, VersionCount(*run_, blockId_));
}

// ---- Variation ----

bool VariationObject::hasProperty(const std::u16string& name) { return name == u"text"; }

// Block and index are checked again on each read, because either may have gone since the object
// was made.
ScriptValue VariationObject::getProperty(const std::u16string& name) {
  if (name != u"text") return {};
  return Read(*run_, ScriptValue(), [this](CBrindlecastDoc& doc) -> ScriptValue {
    const BookBlock* block = doc.book.FindBlock(blockId_);
    if (!block || index_ >= block->versions.size()) return {};
    return ScriptValue(block->versions[index_].text.str());
  });
}

bool VariationObject::setProperty(const std::u16string& name, const ScriptValue& value) {
  if (name != u"text") return false;
  const std::u16string text = value.ToString();
  run_->OnUi([&](CBrindlecastDoc& doc) {
    // Text for a block that no longer exists is dropped, and the script still gets true.
    if (!doc.book.FindBlock(blockId_)) return;
    doc.SetVersionTextFromScript(blockId_, index_, doc.ConformQuotesForBlock(blockId_, text));
  });
  return true;
}

}  // namespace script::host
