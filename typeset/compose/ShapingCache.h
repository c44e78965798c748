// The cache of shaping results by face and exact text, shared by every
// composition of its owner (the block view, a page composer, a worker).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "typeset/FontFace.h"

namespace typeset {

// Safe to use from several threads at once: entries are spread over shards,
// each with its own lock, so threads shaping different words rarely meet and
// no lock covers the whole cache on a lookup. Lookups share a shard's lock,
// so threads finding the same common word never wait for each other. The cache holds at most about
// kEntryLimit entries; a miss that finds it full empties it first.
class ShapingCache {
 public:
  static constexpr size_t kEntryLimit = 50000;

  ShapingCache();
  ShapingCache(const ShapingCache&) = delete;
  ShapingCache& operator=(const ShapingCache&) = delete;

  // `out` receives the glyphs of `text` shaped with `face` (a copy of the
  // cached result, or a new shaping that is then stored).
  void Shape(const FontFace& face, std::u16string_view text, std::vector<ShapedGlyph>& out);
  // Removes every entry; the counters stay.
  void Clear();

  size_t Size() const { return size_.load(std::memory_order_relaxed); }
  uint64_t Hits() const;
  uint64_t Misses() const;

 private:
  // Keys carry their hash, worked out once per lookup, so that neither the
  // map nor a comparison hashes the text again.
  struct Key {
    uint64_t hash = 0;
    uint64_t face = 0;
    std::u16string text;
  };
  struct KeyView {
    uint64_t hash = 0;
    uint64_t face = 0;
    std::u16string_view text;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const KeyView& key) const noexcept { return key.hash; }
    size_t operator()(const Key& key) const noexcept { return key.hash; }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView View(const Key& k) { return {k.hash, k.face, k.text}; }
    static KeyView View(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return View(a).hash == View(b).hash && View(a).face == View(b).face && View(a).text == View(b).text;
    }
  };
  static uint64_t Hash(uint64_t face, std::u16string_view text);
  static constexpr size_t kShardCount = 16;
  // The lock and counters, which every lookup writes, sit on another cache
  // line than the map's own fields, which every lookup reads.
  struct alignas(64) Shard {
    mutable std::shared_mutex mutex;
    std::atomic<uint64_t> hits{0};
    std::atomic<uint64_t> misses{0};
    alignas(64) std::unordered_map<Key, std::vector<ShapedGlyph>, KeyHash, KeyEqual> entries;
  };

  std::array<Shard, kShardCount> shards_;
  std::atomic<size_t> size_{0};
};

}  // namespace typeset
