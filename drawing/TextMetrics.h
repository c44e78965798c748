// How rich text is measured: the provider interface the text layout asks for
// advances, kerning and font metrics, and the memoizing wrapper installed in
// front of the real measurer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "drawing/RichText.h"

namespace textlib {

struct FontMetricsValue {
  double ascent = 0;
  double descent = 0;
  double line_gap = 0;

  friend bool operator==(const FontMetricsValue&, const FontMetricsValue&) = default;
};

// Measures text in a request style. Providers read at least font, size, bold
// and italic; the other fields of the style are already folded in by the
// layout.
class TextMetricsProvider {
 public:
  virtual ~TextMetricsProvider() = default;
  virtual double MeasureText(const std::u32string& text, const TextStyle& style) = 0;
  virtual FontMetricsValue FontMetrics(const TextStyle& style) = 0;
  // The adjustment added between a and b.
  virtual double Kerning(char32_t a, char32_t b, const TextStyle& style) = 0;
  virtual double Advance(char32_t codepoint, const TextStyle& style) = 0;
};

// FNV-1a 64 over the style's fields, each as 8 little-endian bytes, continued
// from `basis`.
uint64_t HashTextStyle(const TextStyle& style, uint64_t basis = 0xcbf29ce484222325ull);
// The style fields that change a width, written with six significant digits
// and separated by 0x1F.
std::string FormatStyleKey(const TextStyle& style);
// FormatStyleKey, 0x1E, then each code point as 4 little-endian bytes.
std::string MeasureTextKey(const std::u32string& text, const TextStyle& style);

// Answers from four caches and asks the inner provider on a miss. A cache
// that grows past kMaxEntries is emptied whole (by MeasureText and Advance).
// Not thread-safe: each thread that lays out text needs its own.
class CachedTextMetricsProvider : public TextMetricsProvider {
 public:
  static constexpr size_t kMaxEntries = 8192;

  explicit CachedTextMetricsProvider(std::unique_ptr<TextMetricsProvider> inner);

  double MeasureText(const std::u32string& text, const TextStyle& style) override;
  FontMetricsValue FontMetrics(const TextStyle& style) override;
  double Kerning(char32_t a, char32_t b, const TextStyle& style) override;
  double Advance(char32_t codepoint, const TextStyle& style) override;

  void TrimCaches();
  size_t CachedEntryCount() const;

 private:
  std::unique_ptr<TextMetricsProvider> inner_;
  std::unordered_map<std::string, double> widths_;
  std::unordered_map<uint64_t, FontMetricsValue> metrics_;
  std::unordered_map<uint64_t, double> kerning_;
  std::unordered_map<uint64_t, double> advances_;
};

}  // namespace textlib
