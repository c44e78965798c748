// Sharded shaping cache: a lookup locks one shard of sixteen.
#include "typeset/compose/ShapingCache.h"

#include <functional>

namespace typeset {

ShapingCache::ShapingCache() {
  for (auto& shard : shards_) {
    shard.entries.max_load_factor(1.0f);
    shard.entries.reserve(8);
  }
}

size_t ShapingCache::KeyHash::operator()(const KeyView& key) const {
  const size_t text = std::hash<std::u16string_view>()(key.text);
  return text ^ (key.face * 0x9E3779B97F4A7C15ull + (text << 6) + (text >> 2));
}

void ShapingCache::Shape(const FontFace& face, std::u16string_view text, std::vector<ShapedGlyph>& out) {
  const KeyView key{face.Id(), text};
  const size_t hash = KeyHash()(key);
  Shard& shard = shards_[(hash >> 56) % kShardCount];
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
  auto node = made.extract(made.try_emplace(Key{key.face, std::u16string(text)}, out).first);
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
