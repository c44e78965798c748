// Text measuring keys and the memoizing metrics provider in front of the
// real measurer.
#include "drawing/TextMetrics.h"

#include <bit>
#include <sstream>

namespace textlib {
namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t FoldWord(uint64_t hash, uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (word >> (8 * i)) & 0xFF;
    hash *= kFnvPrime;
  }
  return hash;
}

uint64_t FoldDouble(uint64_t hash, double value) { return FoldWord(hash, std::bit_cast<uint64_t>(value)); }

constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;

}  // namespace

uint64_t HashTextStyle(const TextStyle& style, uint64_t basis) {
  uint64_t hash = FoldWord(basis, style.font);
  for (double value : {style.size, style.stretch, style.size_factor, style.rise_em, style.letter_spacing, style.rise,
                       style.word_spacing, style.rotation})
    hash = FoldDouble(hash, value);
  hash = FoldWord(hash, style.bold ? 1 : 0);
  hash = FoldWord(hash, style.italic ? 1 : 0);
  hash = FoldWord(hash, style.underline ? 1 : 0);
  return FoldWord(hash, style.color);
}

std::string FormatStyleKey(const TextStyle& style) {
  std::ostringstream out;
  const char sep = '\x1F';
  out << style.font << sep << style.size << sep << style.stretch << sep << style.size_factor << sep << style.rise_em
      << sep << style.letter_spacing << sep << style.rise << sep << (style.bold ? 1 : 0) << sep
      << (style.italic ? 1 : 0) << sep << (style.underline ? 1 : 0);
  return out.str();
}

std::string MeasureTextKey(const std::u32string& text, const TextStyle& style) {
  std::string key = FormatStyleKey(style);
  key.push_back('\x1E');
  key.reserve(key.size() + 4 * text.size());
  for (char32_t unit : text)
    for (int i = 0; i < 4; ++i) key.push_back(static_cast<char>((static_cast<uint32_t>(unit) >> (8 * i)) & 0xFF));
  return key;
}

CachedTextMetricsProvider::CachedTextMetricsProvider(std::unique_ptr<TextMetricsProvider> inner)
    : inner_(std::move(inner)) {}

void CachedTextMetricsProvider::TrimCaches() {
  if (widths_.size() > kMaxEntries) widths_.clear();
  if (metrics_.size() > kMaxEntries) metrics_.clear();
  if (kerning_.size() > kMaxEntries) kerning_.clear();
  if (advances_.size() > kMaxEntries) advances_.clear();
}

size_t CachedTextMetricsProvider::CachedEntryCount() const {
  return widths_.size() + metrics_.size() + kerning_.size() + advances_.size();
}

double CachedTextMetricsProvider::MeasureText(const std::u32string& text, const TextStyle& style) {
  TrimCaches();
  auto [it, inserted] = widths_.try_emplace(MeasureTextKey(text, style), 0.0);
  if (inserted) it->second = inner_->MeasureText(text, style);
  return it->second;
}

FontMetricsValue CachedTextMetricsProvider::FontMetrics(const TextStyle& style) {
  auto [it, inserted] = metrics_.try_emplace(HashTextStyle(style), FontMetricsValue{});
  if (inserted) it->second = inner_->FontMetrics(style);
  return it->second;
}

double CachedTextMetricsProvider::Kerning(char32_t a, char32_t b, const TextStyle& style) {
  uint64_t key = HashTextStyle(style, FoldWord(FoldWord(kOffsetBasis, a), b));
  auto [it, inserted] = kerning_.try_emplace(key, 0.0);
  if (inserted) it->second = inner_->Kerning(a, b, style);
  return it->second;
}

double CachedTextMetricsProvider::Advance(char32_t codepoint, const TextStyle& style) {
  TrimCaches();
  uint64_t key = HashTextStyle(style, FoldWord(kOffsetBasis, codepoint));
  auto [it, inserted] = advances_.try_emplace(key, 0.0);
  if (inserted) it->second = inner_->Advance(codepoint, style);
  return it->second;
}

}  // namespace textlib
