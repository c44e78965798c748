// Sharded shaping cache: a lookup locks one shard of sixteen and probes its
// open-addressed table.
#include "typeset/compose/ShapingCache.h"

#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

namespace typeset {
namespace {

// Waits, spinning a moment first, while `busy` holds: the lock's holders
// keep it for well under a microsecond but for a clearing.
template <typename Busy>
void WaitWhile(Busy&& busy) {
  for (int spin = 0; busy(); ++spin) {
    if (spin < 64) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace

ShapingCache::ShardLock::ReaderSlot& ShapingCache::ShardLock::Mine() {
  static std::atomic<size_t> threads{0};
  thread_local const size_t index = threads.fetch_add(1, std::memory_order_relaxed) % kReaderSlots;
  return slots_[index];
}

// A reader announces itself, then looks for a writer; a writer announces
// itself, then looks for readers. Both in sequentially consistent order, so
// at least one of the two sees the other: the reader then steps back.
void ShapingCache::ShardLock::LockShared(ReaderSlot& slot) {
  for (;;) {
    slot.readers.fetch_add(1, std::memory_order_seq_cst);
    if (!writing_.load(std::memory_order_seq_cst)) return;
    slot.readers.fetch_sub(1, std::memory_order_release);
    WaitWhile([&] { return writing_.load(std::memory_order_acquire); });
  }
}

void ShapingCache::ShardLock::lock() {
  writers_.lock();
  writing_.store(true, std::memory_order_seq_cst);
  for (ReaderSlot& slot : slots_) WaitWhile([&] { return slot.readers.load(std::memory_order_seq_cst) != 0; });
}

void ShapingCache::ShardLock::unlock() {
  writing_.store(false, std::memory_order_release);
  writers_.unlock();
}

ShapingCache::ShapingCache() {
  for (auto& shard : shards_) {
    shard.tables.push_back(std::make_unique<Table>(kFirstSlots));
    shard.table.store(shard.tables.back().get(), std::memory_order_release);
  }
}

ShapingCache::~ShapingCache() {
  for (auto& shard : shards_) Empty(shard);
}

ShapingCache::Entry* ShapingCache::Entry::Make(uint64_t face, std::u16string_view text,
                                               const std::vector<ShapedGlyph>& glyphs) {
  static_assert(std::is_trivially_copyable_v<ShapedGlyph> && alignof(ShapedGlyph) <= alignof(Entry));
  const size_t glyphsAt = GlyphsOffset(text.size());
  char* block = static_cast<char*>(::operator new(glyphsAt + glyphs.size() * sizeof(ShapedGlyph)));
  Entry* entry = new (block) Entry{face, uint32_t(text.size()), uint32_t(glyphs.size())};
  if (!text.empty()) std::memcpy(block + sizeof(Entry), text.data(), text.size() * sizeof(char16_t));
  if (!glyphs.empty()) std::memcpy(block + glyphsAt, glyphs.data(), glyphs.size() * sizeof(ShapedGlyph));
  return entry;
}

void ShapingCache::Entry::Free(Entry* entry) { ::operator delete(entry); }

uint64_t ShapingCache::Hash(uint64_t face, std::u16string_view text) {
  // FNV-1a's step taken four units at a time, then a final mix: words are
  // short, and this runs on every shaping.
  constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t hash = (0xCBF29CE484222325ull ^ face) * kPrime;
  size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * kPrime;
  }
  for (; at < text.size(); ++at) hash = (hash ^ text[at]) * kPrime;
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

const ShapingCache::Entry* ShapingCache::Find(const Table& table, uint64_t hash, uint64_t face,
                                               std::u16string_view text) {
  for (size_t at = hash & table.mask;; at = (at + 1) & table.mask) {
    const Slot& slot = table.slots[at];
    const Entry* entry = slot.entry.load(std::memory_order_relaxed);
    if (!entry) return nullptr;
    if (slot.hash.load(std::memory_order_relaxed) == hash && entry->face == face &&
        entry->textLength == text.size() &&
        std::memcmp(entry->Text(), text.data(), text.size() * sizeof(char16_t)) == 0)
      return entry;
  }
}

void ShapingCache::Place(Table& table, uint64_t hash, Entry* entry) {
  size_t at = hash & table.mask;
  while (table.slots[at].entry.load(std::memory_order_relaxed)) at = (at + 1) & table.mask;
  table.slots[at].hash.store(hash, std::memory_order_relaxed);
  table.slots[at].entry.store(entry, std::memory_order_relaxed);
}

bool ShapingCache::Insert(Shard& shard, uint64_t hash, Entry* entry) {
  Table* table = shard.table.load(std::memory_order_relaxed);
  if (Find(*table, hash, entry->face, std::u16string_view(entry->Text(), entry->textLength))) return false;
  // At most three quarters full, so that probes stay short.
  if ((shard.used + 1) * 4 > table->slots.size() * 3) {
    auto grown = std::make_unique<Table>(table->slots.size() * 2);
    for (const Slot& slot : table->slots) {
      if (Entry* moved = slot.entry.load(std::memory_order_relaxed))
        Place(*grown, slot.hash.load(std::memory_order_relaxed), moved);
    }
    table = grown.get();
    shard.tables.push_back(std::move(grown));
    shard.table.store(table, std::memory_order_release);
  }
  Place(*table, hash, entry);
  ++shard.used;
  return true;
}

void ShapingCache::Empty(Shard& shard) {
  for (Slot& slot : shard.table.load(std::memory_order_relaxed)->slots) {
    Entry::Free(slot.entry.load(std::memory_order_relaxed));
    slot.entry.store(nullptr, std::memory_order_relaxed);
    slot.hash.store(0, std::memory_order_relaxed);
  }
  shard.used = 0;
}

uint64_t ShapingCache::PrefetchSlot(const FontFace& face, std::u16string_view text) const {
  const uint64_t hash = Hash(face.Id(), text);
  const Table& table = *ShardOf(hash).table.load(std::memory_order_acquire);
  __builtin_prefetch(&table.slots[hash & table.mask]);
  return hash;
}

void ShapingCache::PrefetchEntry(uint64_t key) const {
  const Table& table = *ShardOf(key).table.load(std::memory_order_acquire);
  // As Find, but on the stored hashes alone. The entry may be freed by a
  // clearing meanwhile: its address is only prefetched, never read.
  for (size_t at = key & table.mask;; at = (at + 1) & table.mask) {
    const Slot& slot = table.slots[at];
    const Entry* entry = slot.entry.load(std::memory_order_relaxed);
    if (!entry) return;
    if (slot.hash.load(std::memory_order_relaxed) == key) {
      __builtin_prefetch(entry);
      return;
    }
  }
}

void ShapingCache::Shape(const FontFace& face, std::u16string_view text, std::vector<ShapedGlyph>& out) {
  const uint64_t faceId = face.Id();
  const uint64_t hash = Hash(faceId, text);
  Shard& shard = ShardOf(hash);
  {
    ShardLock::Reading reading(shard.lock);
    if (const Entry* entry = Find(*shard.table.load(std::memory_order_relaxed), hash, faceId, text)) {
      out.assign(entry->Glyphs(), entry->Glyphs() + entry->glyphCount);
      reading.Slot().hits.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    reading.Slot().misses.fetch_add(1, std::memory_order_relaxed);
  }
  // Shape outside the lock: other threads keep using the shard meanwhile.
  face.Shape(text.data(), text.size(), out);
  if (size_.load(std::memory_order_relaxed) >= kEntryLimit) Clear();
  // The entry is made before the lock is taken, so that threads looking
  // words up never wait on an allocation; one that lost the race to store
  // the same word is freed after the lock.
  Entry* made = Entry::Make(faceId, text, out);
  bool stored = false;
  {
    std::lock_guard writing(shard.lock);
    stored = Insert(shard, hash, made);
  }
  if (stored) size_.fetch_add(1, std::memory_order_relaxed);
  else Entry::Free(made);
}

void ShapingCache::Clear() {
  for (auto& shard : shards_) {
    std::lock_guard writing(shard.lock);
    size_.fetch_sub(shard.used, std::memory_order_relaxed);
    Empty(shard);
  }
}

uint64_t ShapingCache::Hits() const {
  uint64_t total = 0;
  for (auto& shard : shards_)
    for (auto& slot : shard.lock.Slots()) total += slot.hits.load(std::memory_order_relaxed);
  return total;
}

uint64_t ShapingCache::Misses() const {
  uint64_t total = 0;
  for (auto& shard : shards_)
    for (auto& slot : shard.lock.Slots()) total += slot.misses.load(std::memory_order_relaxed);
  return total;
}

}  // namespace typeset
