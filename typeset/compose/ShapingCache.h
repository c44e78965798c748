// The cache of shaping results by face and exact text, shared by every
// composition of its owner (the block view, a page composer, a worker).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/FontFace.h"

namespace typeset {

// Safe to use from several threads at once: entries are spread over shards,
// each with its own lock, so threads shaping different words rarely meet and
// no lock covers the whole cache on a lookup. Lookups share a shard's lock,
// so threads finding the same common word never wait for each other. The
// cache holds at most about kEntryLimit entries; a miss that finds it full
// empties it first.
class ShapingCache {
 public:
  static constexpr size_t kEntryLimit = 50000;

  ShapingCache();
  ~ShapingCache();
  ShapingCache(const ShapingCache&) = delete;
  ShapingCache& operator=(const ShapingCache&) = delete;

  // `out` receives the glyphs of `text` shaped with `face` (a copy of the
  // cached result, or a new shaping that is then stored).
  void Shape(const FontFace& face, std::u16string_view text, std::vector<ShapedGlyph>& out);
  // Removes every entry; the counters stay.
  void Clear();

  // Lets a coming Shape of `text` with `face` find its memory in the
  // processor's cache: the slot its lookup starts at now, its entry through
  // PrefetchEntry with the key returned, once the slot has come. Neither
  // takes a lock nor changes the cache; a prefetch of the wrong place costs
  // only its time.
  uint64_t PrefetchSlot(const FontFace& face, std::u16string_view text) const;
  void PrefetchEntry(uint64_t key) const;

  size_t Size() const { return size_.load(std::memory_order_relaxed); }
  uint64_t Hits() const;
  uint64_t Misses() const;

 private:
  // One stored shaping in a single block: this header, the text, then the
  // glyphs, so that a lookup that finds it reads one place in memory.
  struct Entry {
    uint64_t face = 0;
    uint32_t textLength = 0;
    uint32_t glyphCount = 0;

    static Entry* Make(uint64_t face, std::u16string_view text, const std::vector<ShapedGlyph>& glyphs);
    static void Free(Entry* entry);
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
    const ShapedGlyph* Glyphs() const {
      return reinterpret_cast<const ShapedGlyph*>(reinterpret_cast<const char*>(this) + GlyphsOffset(textLength));
    }
    static size_t GlyphsOffset(size_t textLength) {
      const size_t textEnd = sizeof(Entry) + textLength * sizeof(char16_t);
      return (textEnd + alignof(ShapedGlyph) - 1) / alignof(ShapedGlyph) * alignof(ShapedGlyph);
    }
  };
  // An open-addressed table with linear probing: a probe compares the stored
  // hash before it follows the pointer. An empty slot has no entry. Slots are
  // atomic because a prefetch reads them without the lock; everything else
  // reads and writes them under it, so relaxed order is enough.
  struct Slot {
    std::atomic<uint64_t> hash{0};
    std::atomic<Entry*> entry{nullptr};
  };
  struct Table {
    explicit Table(size_t size) : mask(size - 1), slots(size) {}
    size_t mask;
    std::vector<Slot> slots;
  };
  static constexpr size_t kShardCount = 16;
  static constexpr size_t kFirstSlots = 64;  // a power of two

  // A shard's lock. A lookup counts itself in the reader slot of its thread,
  // a cache line that stays with that thread's core, where one shared lock
  // word would move from core to core on every lookup; a change waits until
  // no slot counts a lookup. The slots hold the shard's counters too.
  class ShardLock {
   public:
    static constexpr size_t kReaderSlots = 8;
    struct alignas(64) ReaderSlot {
      std::atomic<uint32_t> readers{0};
      std::atomic<uint64_t> hits{0};
      std::atomic<uint64_t> misses{0};
    };
    // The slot of the calling thread.
    ReaderSlot& Mine();
    void LockShared(ReaderSlot& slot);
    void UnlockShared(ReaderSlot& slot) { slot.readers.fetch_sub(1, std::memory_order_release); }
    // For a writer, through std::lock_guard.
    void lock();
    void unlock();
    const std::array<ReaderSlot, kReaderSlots>& Slots() const { return slots_; }

    // Holds the lock shared for a lookup.
    class Reading {
     public:
      explicit Reading(ShardLock& lock) : lock_(lock), slot_(lock.Mine()) { lock_.LockShared(slot_); }
      ~Reading() { lock_.UnlockShared(slot_); }
      Reading(const Reading&) = delete;
      Reading& operator=(const Reading&) = delete;
      ReaderSlot& Slot() { return slot_; }

     private:
      ShardLock& lock_;
      ReaderSlot& slot_;
    };

   private:
    std::array<ReaderSlot, kReaderSlots> slots_;
    alignas(64) std::atomic<bool> writing_{false};
    std::mutex writers_;
  };

  struct Shard {
    ShardLock lock;
    // The current table, which owns the entries. A growing table is replaced
    // by one twice as large; the old ones, together smaller than the current
    // one, stay in `tables` until the cache goes, since a prefetch may still
    // be reading them.
    alignas(64) std::atomic<Table*> table{nullptr};
    std::vector<std::unique_ptr<Table>> tables;
    size_t used = 0;
  };

  static uint64_t Hash(uint64_t face, std::u16string_view text);
  const Shard& ShardOf(uint64_t hash) const { return shards_[(hash >> 56) % kShardCount]; }
  Shard& ShardOf(uint64_t hash) { return shards_[(hash >> 56) % kShardCount]; }
  static const Entry* Find(const Table& table, uint64_t hash, uint64_t face, std::u16string_view text);
  // Stores `entry` unless an equal one is there; false when it was not stored.
  static bool Insert(Shard& shard, uint64_t hash, Entry* entry);
  // Puts `entry` in the first empty slot from its hash on.
  static void Place(Table& table, uint64_t hash, Entry* entry);
  static void Empty(Shard& shard);

  std::array<Shard, kShardCount> shards_;
  std::atomic<size_t> size_{0};
};

}  // namespace typeset
