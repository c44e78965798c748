// The paragraph cache: sharded entries, a lock-free font-set check, a
// glyph budget and mark-and-sweep clean-up.
#include "typeset/compose/ParagraphCache.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace typeset {
namespace {

// Writes values in their in-memory form into a buffer sized beforehand.
class KeyWriter {
 public:
  // Keeps no end pointer, so the buffer must already hold room for every value that will be
  // written.
  explicit KeyWriter(char* at) : at_(at) {}
  template <class T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at_, &value, sizeof(T));
    at_ += sizeof(T);
  }
  void PutBytes(const void* bytes, size_t size) {
    std::memcpy(at_, bytes, size);
    at_ += size;
  }
  const char* At() const { return at_; }

 private:
  char* at_;
};

}  // namespace

// Two inputs share a key only if every written field has the same bytes. Each variable-length part
// is preceded by its count, so text cannot run over from one run into the next. Doubles are
// compared by their bits: 0.0 and -0.0 give different keys, which costs only an extra miss.
std::string MakeParagraphCacheKey(const std::vector<TextRun>& runs, const ComposeOptions& options) {
  static_assert(std::endian::native == std::endian::little, "the key holds values in little-endian form");
  // The terms follow the order of the writes below, so a new field needs a change in both places.
  // Without indents the fixed part is 167 bytes; one run of 5 text units adds 29 + 10, giving 206.
  size_t size = 8 * 3 + 4 + 8 + 8 + 8 * options.perLineIndents.size() + 5 + 8 + 1 + 8 * 10 + 4 + 8 * 2 + 1 + 8;
  for (const TextRun& run : runs) size += 1 + 8 + 4 + 8 + 8 + 2 * run.text.size();
  std::string key(size, '\0');
  KeyWriter out(key.data());
  out.Put(options.measure);
  out.Put(options.leftIndent);
  out.Put(options.firstLineIndent);
  out.Put(options.shapedLineCount);
  out.Put(options.shapedLineIndent);
  out.Put(uint64_t(options.perLineIndents.size()));
  for (const double indent : options.perLineIndents) out.Put(indent);
  out.Put(options.alignment);
  out.Put(uint8_t(options.collapseSpaces));
  out.Put(uint8_t(options.breakOverwideWords));
  out.Put(uint8_t(options.greedyBreaking));
  out.Put(uint8_t(options.hyphenate));
  out.Put(options.leadInWords);
  const JustificationParams& j = options.justification;
  out.Put(uint8_t(j.justified));
  for (const double value : {j.spaceMin, j.spaceNormal, j.spaceMax, j.trackingMin, j.trackingNormal, j.trackingMax,
                             j.expansionMin, j.expansionNormal, j.expansionMax, j.hyphenPenalty}) {
    out.Put(value);
  }
  out.Put(j.maxConsecutiveHyphens);
  out.Put(j.raggedStretch);
  out.Put(j.hyphenationZone);
  out.Put(uint8_t(j.protrusion));
  out.Put(uint64_t(runs.size()));
  for (const TextRun& run : runs) {
    out.Put(run.faceSlot);
    out.Put(run.size);
    out.Put(run.sourceIndex);
    out.Put(run.tracking);
    out.Put(uint64_t(run.text.size()));
    out.PutBytes(run.text.data(), 2 * run.text.size());
  }
  return key;
}

uint64_t HashParagraphCacheKey(std::string_view key) {
  // FNV-1a's offset basis, prime and xor-then-multiply step, taken eight
  // bytes at a time: keys run to kilobytes and are hashed on every lookup, and
  // a byte at a time cost more than the rest of a cached pass together. The
  // last bytes go one at a time, and a final mix spreads the high bits down.
  constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t hash = 0xCBF29CE484222325ull;
  size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, key.data() + at, 8);
    hash = (hash ^ word) * kPrime;
  }
  for (; at < key.size(); ++at) hash = (hash ^ uint8_t(key[at])) * kPrime;
  // Multiplication carries differences only upwards, so until here the low bits know nothing of
  // the high bits of each word.
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

ParagraphCache::ParagraphCache() {
  for (auto& shard : shards_) {
    shard.entries.max_load_factor(1.0f);
    shard.entries.reserve(8);
  }
  // An epoch exists from the start, so Find can read through the pointer without a null check.
  epochs_.push_back(std::make_unique<Epoch>());
  epoch_.store(epochs_.back().get());
}

ParagraphCache::~ParagraphCache() = default;

// Takes the epoch mutex first and then one shard mutex at a time. Find calls it while holding no
// shard lock, which keeps that order free of deadlock.
const ParagraphCache::Epoch* ParagraphCache::ChangeFontSet(const std::shared_ptr<const FontSet>& fontSet) {
  std::lock_guard lock(epochMutex_);
  const Epoch* current = epoch_.load();
  if (current->identity == fontSet.get()) return current;  // another thread changed it first
  // Earlier epochs stay in the vector because other threads may still hold pointers to them. Each
  // change makes a new object, so going from one set to another and back still yields a different
  // epoch pointer.
  epochs_.push_back(std::make_unique<Epoch>(Epoch{fontSet.get(), current->generation + 1}));
  fontSet_ = fontSet;  // keeps the identity from being reused while it is current
  const Epoch* next = epochs_.back().get();
  // Publish the new epoch before emptying: a thread that still stores under
  // the old one does so under a shard lock before that shard is emptied.
  epoch_.store(next);
  for (auto& shard : shards_) {
    std::lock_guard shardLock(shard.mutex);
    uint64_t removed = 0;
    for (const auto& [key, entry] : shard.entries) removed += entry.glyphs;
    shard.entries.clear();
    glyphTotal_.fetch_sub(removed);
  }
  return next;
}

// A failed exchange reloads the total and the limit is tested again, so threads cannot overshoot
// together. With a limit of 100 and a total of 90, two requests for 8 end with one granted at 98
// and the other refused.
bool ParagraphCache::ReserveGlyphs(uint64_t count) {
  uint64_t total = glyphTotal_.load();
  do {
    if (total + count > GlyphLimit()) return false;
  } while (!glyphTotal_.compare_exchange_weak(total, total + count));
  return true;
}

// Looks up under the shard lock, composes without it, then locks again to store. Two threads may
// therefore compose the same paragraph, but the one that stores second returns the first one's
// result. A paragraph that cannot be stored is still returned.
std::shared_ptr<const ComposedParagraph> ParagraphCache::Find(const std::shared_ptr<const FontSet>& fontSet,
                                                              ShapingCache& shapingCache,
                                                              const std::vector<TextRun>& runs,
                                                              const ComposeOptions& options) {
  const Epoch* epoch = epoch_.load();
  if (epoch->identity != fontSet.get()) epoch = ChangeFontSet(fontSet);
  std::string bytes = MakeParagraphCacheKey(runs, options);
  const KeyView key{HashParagraphCacheKey(bytes), bytes};
  Shard& shard = shards_[(key.hash >> 32) % kShardCount];
  {
    std::lock_guard lock(shard.mutex);
    // The generation test matters while a font change is emptying the shards: a thread on the new
    // epoch can reach a shard that still holds old entries, and must count them as misses.
    if (auto it = shard.entries.find(key); it != shard.entries.end() && it->second.generation == epoch->generation) {
      ++shard.hits;
      it->second.used = true;
      return it->second.paragraph;
    }
    ++shard.misses;
  }

  static const FontSet kNoFonts;
  const FontSet& fonts = fontSet ? *fontSet : kNoFonts;
  auto paragraph = std::make_shared<const ComposedParagraph>(ComposeParagraph(fonts, shapingCache, runs, options));
  const uint64_t glyphs = paragraph->glyphs.size();
  std::lock_guard lock(shard.mutex);
  // Tested under the shard lock: if the epoch is still current here, the emptying of this shard
  // comes later and removes whatever is stored now.
  if (epoch_.load() != epoch) return paragraph;  // the font set changed meanwhile
  auto it = shard.entries.find(key);
  if (it != shard.entries.end() && it->second.generation == epoch->generation) {
    it->second.used = true;  // another thread stored it first
    return it->second.paragraph;
  }
  // An entry left from an older generation has to go first, since emplace would not replace an
  // existing key.
  if (it != shard.entries.end()) {
    glyphTotal_.fetch_sub(it->second.glyphs);
    shard.entries.erase(it);
  }
  // Over the budget the paragraph stays uncached, so the same request is composed again until
  // glyphs are released.
  if (!ReserveGlyphs(glyphs)) return paragraph;
  shard.entries.emplace(Key{key.hash, std::move(bytes)}, Entry{paragraph, glyphs, epoch->generation, true});
  return paragraph;
}

// An entry survives if it was stored or found since the previous sweep. One stored and never asked
// for again passes the first sweep, which clears its mark, and goes in the second.
void ParagraphCache::Sweep(std::vector<std::shared_ptr<const ComposedParagraph>>* removedParagraphs) {
  for (auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    uint64_t removed = 0;
    for (auto it = shard.entries.begin(); it != shard.entries.end();) {
      if (it->second.used) {
        it->second.used = false;
        ++it;
      } else {
        removed += it->second.glyphs;
        // Appends to the caller's list, handing over the cache's reference, so the paragraph
        // outlives its entry.
        if (removedParagraphs) removedParagraphs->push_back(std::move(it->second.paragraph));
        it = shard.entries.erase(it);
      }
    }
    glyphTotal_.fetch_sub(removed);
  }
}

// Shards are locked in turn, so under concurrent use the sum may match no single moment.
size_t ParagraphCache::Size() const {
  size_t total = 0;
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.entries.size();
  }
  return total;
}

uint64_t ParagraphCache::Hits() const {
  uint64_t total = 0;
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.hits;
  }
  return total;
}

// A lookup that composed but found another thread's entry on storing still counts as a miss.
uint64_t ParagraphCache::Misses() const {
  uint64_t total = 0;
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.misses;
  }
  return total;
}

// The lock keeps this copy from overlapping the assignment in ChangeFontSet; the returned pointer
// holds its own reference.
std::shared_ptr<const FontSet> ParagraphCache::CachedFontSet() const {
  std::lock_guard lock(epochMutex_);
  return fontSet_;
}

}  // namespace typeset
