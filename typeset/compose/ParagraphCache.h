// Composed paragraphs kept between layout passes, keyed by their exact runs
// and options, bounded by a total glyph count and cleaned by mark and sweep.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "typeset/compose/ComposedParagraph.h"

namespace typeset {

// The byte string the cache keys a paragraph by: every option and every run
// field in its in-memory form (little-endian, doubles as their 8 bytes).
std::string MakeParagraphCacheKey(const std::vector<TextRun>& runs, const ComposeOptions& options);

// The key's hash: FNV-1a's step over eight bytes at a time, then a final mix.
uint64_t HashParagraphCacheKey(std::string_view key);

// Safe to use from several threads at once (the block view on the UI thread,
// page division and preview on workers): entries are spread over shards with
// a lock each, and the font set in use is read without a lock, so no lock
// covers the whole cache on a lookup. A paragraph is composed outside every
// lock. Asking with a different font set (another object) empties the cache.
class ParagraphCache {
 public:
  static constexpr uint64_t kDefaultGlyphLimit = 600000;

  ParagraphCache();
  ~ParagraphCache();
  ParagraphCache(const ParagraphCache&) = delete;
  ParagraphCache& operator=(const ParagraphCache&) = delete;

  // The composed paragraph for these runs and options: the cached one (the
  // same object on every hit), or a new composition that is stored when it
  // fits the glyph budget. Marks the entry used for the next sweep.
  std::shared_ptr<const ComposedParagraph> Find(const std::shared_ptr<const FontSet>& fontSet,
                                                ShapingCache& shapingCache, const std::vector<TextRun>& runs,
                                                const ComposeOptions& options);

  // End of a pass: entries the pass did not use are removed, the others lose
  // their mark. With `removed`, the removed paragraphs are moved there, for
  // the caller to release where it likes.
  void Sweep(std::vector<std::shared_ptr<const ComposedParagraph>>* removed = nullptr);

  // The most glyphs all cached paragraphs may hold together.
  uint64_t GlyphLimit() const { return glyphLimit_.load(std::memory_order_relaxed); }
  void SetGlyphLimit(uint64_t limit) { glyphLimit_.store(limit, std::memory_order_relaxed); }
  uint64_t GlyphTotal() const { return glyphTotal_.load(std::memory_order_relaxed); }
  size_t Size() const;
  uint64_t Hits() const;
  uint64_t Misses() const;
  // The font set the cached paragraphs were composed with; empty at first.
  std::shared_ptr<const FontSet> CachedFontSet() const;

 private:
  // One font set's time in the cache. Epochs are never freed before the
  // cache, so a thread may hold one while another replaces it.
  struct Epoch {
    const FontSet* identity = nullptr;
    uint64_t generation = 0;
  };
  struct Key {
    uint64_t hash = 0;
    std::string bytes;
  };
  struct KeyView {
    uint64_t hash = 0;
    std::string_view bytes;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& k) const { return size_t(k.hash); }
    size_t operator()(const KeyView& k) const { return size_t(k.hash); }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView View(const Key& k) { return {k.hash, k.bytes}; }
    static KeyView View(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return View(a).hash == View(b).hash && View(a).bytes == View(b).bytes;
    }
  };
  struct Entry {
    std::shared_ptr<const ComposedParagraph> paragraph;
    uint64_t glyphs = 0;
    uint64_t generation = 0;
    bool used = false;
  };
  static constexpr size_t kShardCount = 16;
  struct alignas(64) Shard {
    mutable std::mutex mutex;
    std::unordered_map<Key, Entry, KeyHash, KeyEqual> entries;
    uint64_t hits = 0;
    uint64_t misses = 0;
  };

  const Epoch* ChangeFontSet(const std::shared_ptr<const FontSet>& fontSet);
  bool ReserveGlyphs(uint64_t count);

  std::array<Shard, kShardCount> shards_;
  std::atomic<const Epoch*> epoch_;
  std::atomic<uint64_t> glyphLimit_{kDefaultGlyphLimit};
  std::atomic<uint64_t> glyphTotal_{0};
  mutable std::mutex epochMutex_;  // taken only when the font set changes
  std::vector<std::unique_ptr<Epoch>> epochs_;
  std::shared_ptr<const FontSet> fontSet_;
};

}  // namespace typeset
