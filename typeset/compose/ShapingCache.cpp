// Sharded shaping cache: a lookup locks one shard of sixteen.
#include "typeset/compose/ShapingCache.h"

#include <cstring>

namespace typeset {

ShapingCache::ShapingCache() {
  for (auto& shard : shards_) {
    shard.entries.max_load_factor(1.0f);
    shard.entries.reserve(8);
  }
}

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

void ShapingCache::Shape(const FontFace& face, std::u16string_view text, std::vector<ShapedGlyph>& out) {
  const uint64_t faceId = face.Id();
  const KeyView key{Hash(faceId, text), faceId, text};
  Shard& shard = shards_[(key.hash >> 56) % kShardCount];
  {
    std::shared_lock lock(shard.mutex);
    if (auto it = shard.entries.find(key); it != shard.entries.end()) {
      shard.hits.fetch_add(1, std::memory_order_relaxed);
      out = it->second;
      return;
    }
  }
  shard.misses.fetch_add(1, std::memory_order_relaxed);
  // Shape outside the lock: other threads keep using the shard meanwhile.
  face.Shape(text.data(), text.size(), out);
  if (size_.load(std::memory_order_relaxed) >= kEntryLimit) Clear();
  // The entry is allocated before the lock is taken, so that threads looking
  // words up never wait on an allocation; one that lost the race to store
  // the same word is freed after the lock.
  decltype(shard.entries) made;
  auto node = made.extract(made.try_emplace(Key{key.hash, key.face, std::u16string(text)}, out).first);
  std::unique_lock lock(shard.mutex);
  const auto stored = shard.entries.insert(std::move(node));
  lock.unlock();
  if (stored.inserted) size_.fetch_add(1, std::memory_order_relaxed);
}

void ShapingCache::Clear() {
  for (auto& shard : shards_) {
    std::unique_lock lock(shard.mutex);
    size_.fetch_sub(shard.entries.size(), std::memory_order_relaxed);
    shard.entries.clear();
  }
}

uint64_t ShapingCache::Hits() const {
  uint64_t total = 0;
  for (auto& shard : shards_) total += shard.hits.load(std::memory_order_relaxed);
  return total;
}

uint64_t ShapingCache::Misses() const {
  uint64_t total = 0;
  for (auto& shard : shards_) total += shard.misses.load(std::memory_order_relaxed);
  return total;
}

}  // namespace typeset
