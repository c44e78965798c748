// The part-of-speech tagger: an averaged-perceptron model over Penn-Treebank
// tags read from "tagger.model", the sentence tokeniser, token normalisation,
// feature strings and scoring.
//
// Text is UTF-8 bytes; character classes are ASCII only (bytes of 0x80 and
// above are word characters). UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace language {

struct TaggedToken {
  std::string token;
  std::string tag;
  bool fromDictionary = false;
};

using TaggerFeatureMap = std::unordered_map<std::string, int>;

// Curly quotes, dashes and the ellipsis become their ASCII forms.
std::string NormalizeTypography(std::string_view text);
std::vector<std::string> TokenizeSentence(std::string_view sentence);
// "!HYPHEN", "!YEAR", "!DIGITS" or the lower-case token.
std::string NormalizeTaggerToken(std::string_view token);
// The index of the first token equal to `word` ignoring ASCII case, or -1.
int FindTokenIndex(const std::vector<std::string>& tokens, std::string_view word);

class PosTagger {
 public:
  // Reads a model; false with "cannot open <path>" or "<path> has no CLASSES
  // line". A failed load leaves no model.
  bool LoadModel(const std::string& path, std::string* error = nullptr);
  // The same from the model's text.
  bool LoadModelText(std::string_view text);

  bool HasModel() const { return !classes_.empty(); }
  const std::vector<std::string>& Classes() const { return classes_; }

  std::vector<TaggedToken> TagTokens(const std::vector<std::string>& tokens) const;

  static void ExtractFeatures(size_t position, std::string_view word, const std::vector<std::string>& context,
                              std::string_view previousTag, std::string_view tagBefore, bool firstToken,
                              TaggerFeatureMap& features);
  std::string Predict(const TaggerFeatureMap& features) const;

 private:
  void Clear();

  std::vector<std::string> classes_;
  std::unordered_map<std::string, std::string> tagDictionary_;
  std::unordered_map<std::string, std::vector<std::pair<std::string, float>>> weights_;
};

}  // namespace language
