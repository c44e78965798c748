// Trains the part-of-speech tagger's model ("tagger.model") with an averaged
// perceptron over the tagger's own features, and prepares its corpus.
//
//   train_tagger tokenize <text.txt> <sentences.tsv>
//     Splits a plain-text book (UTF-8, a Project Gutenberg header and footer
//     are skipped) into sentences tokenised exactly as the tagger tokenises:
//     one sentence per line, tokens separated by tabs.
//   train_tagger examples <wordnet folder> <sentences.tsv>
//     The same for the example sentences of WordNet's glosses (the quoted
//     texts after a definition in data.noun, data.verb, data.adj, data.adv):
//     short everyday sentences that a novel alone has too few of.
//   train_tagger train <tagged.tsv> <tagger.model> [iterations]
//     Reads sentences of alternating token and tag fields, holds every tenth
//     sentence out, trains on the rest, prints the agreement of the trained
//     model with the held-out tags, and writes the model.
//
// tools/make_tagger_model.sh runs the whole chain.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "language/PosTagger.h"
#include "platform/Numbers.h"

namespace {

using language::PosTagger;
using language::TaggerFeatureMap;

// Prepares sentences for tagging and trains the tagger's model, two stages that meet in
// tab-separated files. Tokenize and Examples write one sentence per line, while Train reads lines
// in which each token is followed by its tag, so the tags have to be added in between. Train
// drives a Perceptron: Predict guesses, Update corrects the weights, Average smooths them once
// training is over and Write saves them. The saved file is then loaded into PosTagger and measured
// on the sentences kept out of training.
struct Sentence {
  std::vector<std::string> tokens;
  std::vector<std::string> tags;
};

// A file that cannot be opened gives an empty string, just as an empty file does; Tokenize reports
// both in the same way.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream split(line);
  for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
  return fields;
}

// --- corpus ---

int Tokenize(const std::string& inPath, const std::string& outPath) {
  std::string text = ReadFile(inPath);
  if (text.empty()) {
    std::cerr << "train_tagger: cannot read " << inPath << "\n";
    return 1;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // With the carriage returns gone, a blank line in a file with CRLF line ends becomes two
  // newlines in a row, which the paragraph search below looks for.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  // Drops everything up to the end of the marker's line. If no newline follows the marker, find
  // gives npos, the + 1 wraps it to 0 and nothing is erased.
  if (const size_t start = text.find("*** START"); start != std::string::npos) text.erase(0, text.find('\n', start) + 1);
  if (const size_t end = text.find("*** END"); end != std::string::npos) text.erase(end);

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  size_t sentences = 0, tokens = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find("\n\n", position);
    if (end == std::string::npos) end = text.size();
    std::string paragraph = text.substr(position, end - position);
    position = end + 2;
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    const auto words = language::TokenizeSentence(paragraph);
    // Sentences end after ".", "!" or "?" (and a closing quote after them)
    // when a capital or an opening quote follows.
    std::vector<std::string> current;
    for (size_t i = 0; i < words.size(); ++i) {
      current.push_back(words[i]);
      const std::string& w = words[i];
      const bool terminal = w == "." || w == "!" || w == "?";
      if (terminal && i + 1 < words.size() && words[i + 1] == "''") continue;  // the quote closes the sentence
      // Looks back one token for a quote that follows an end mark. The tokens . '' She split after
      // the quote; with a lower-case she they stay in one sentence, because next is false.
      const bool closes = terminal || (w == "''" && i > 0 && (words[i - 1] == "." || words[i - 1] == "!" || words[i - 1] == "?"));
      const bool next = i + 1 == words.size() || words[i + 1] == "``" || (words[i + 1][0] >= 'A' && words[i + 1][0] <= 'Z');
      if (closes && next) {
        for (size_t t = 0; t < current.size(); ++t) out << (t ? "\t" : "") << current[t];
        out << "\n";
        ++sentences;
        tokens += current.size();
        current.clear();
      }
    }
    // Words left over when a paragraph stops without an end mark, as a heading may, become a
    // sentence of their own, so no sentence runs across paragraphs.
    if (!current.empty()) {
      for (size_t t = 0; t < current.size(); ++t) out << (t ? "\t" : "") << current[t];
      out << "\n";
      ++sentences;
      tokens += current.size();
    }
  }
  std::cout << "train_tagger: " << sentences << " sentences, " << tokens << " tokens\n";
  return 0;
}

void WriteSentence(std::ostream& out, const std::vector<std::string>& tokens) {
  for (size_t t = 0; t < tokens.size(); ++t) out << (t ? "\t" : "") << tokens[t];
  out << "\n";
}

// Takes the text between each pair of double quotes after the first bar of a line. Writing no
// sentence at all returns 1, which also covers a folder where none of the files could be opened.
int Examples(const std::string& folder, const std::string& outPath) {
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  size_t sentences = 0;
  for (const char* name : {"data.noun", "data.verb", "data.adj", "data.adv"}) {
    std::ifstream in(folder + "/" + name);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == ' ') continue;  // the licence text
      const size_t bar = line.find(" | ");
      if (bar == std::string::npos) continue;
      for (size_t open = line.find('"', bar); open != std::string::npos; open = line.find('"', open)) {
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        const auto tokens = language::TokenizeSentence(line.substr(open + 1, close - open - 1));
        // This has to come before the length test: a skipped fragment would otherwise leave open
        // at the same quote, and the loop would find it again without end.
        open = close + 1;
        if (tokens.size() < 3) continue;  // fragments of a word or two teach little
        WriteSentence(out, tokens);
        ++sentences;
      }
    }
  }
  std::cout << "train_tagger: " << sentences << " example sentences\n";
  return sentences == 0 ? 1 : 0;
}

// --- averaged perceptron ---

class Perceptron {
 public:
  std::vector<std::string> classes;
  std::unordered_map<std::string, std::string> tagDictionary;

  std::string Predict(const TaggerFeatureMap& features) const {
    std::unordered_map<std::string, double> scores;
    for (const auto& [feature, count] : features) {
      const auto found = weights_.find(feature);
      if (found == weights_.end() || count == 0) continue;
      for (const auto& [name, weight] : found->second) scores[name] += weight.value * count;
    }
    const std::string* best = nullptr;
    double bestScore = 0;
    for (const auto& name : classes) {
      // A class that got no score counts as 0 and so beats one with a negative score. Equal scores
      // go to the name that sorts last, whatever the order of classes; with no known feature at
      // all, the last name wins.
      const double score = scores.count(name) ? scores[name] : 0.0;
      if (best == nullptr || score > bestScore || (score == bestScore && name > *best)) {
        best = &name;
        bestScore = score;
      }
    }
    return *best;
  }

  // Each call counts as one instance, and its features as seen, even when the guess was right,
  // because Average and Write need those totals. A wrong guess moves the weight of each feature by
  // 1 towards the truth and away from the guess.
  void Update(const std::string& truth, const std::string& guess, const TaggerFeatureMap& features) {
    ++instances_;
    for (const auto& [feature, count] : features) ++featureCounts_[feature];
    if (truth == guess) return;
    for (const auto& [feature, count] : features) {
      auto& byClass = weights_[feature];
      Change(byClass[truth], 1.0);
      Change(byClass[guess], -1.0);
    }
  }

  // Replaces every weight by its average over all updates.
  void Average() {
    // Change adds to total only when a weight changes, so the stretch since then is added here
    // first. A weight raised to 1 at instance 2 and left alone until instance 10 has a total of 8
    // and an average of 0.8. Without any wrong guess weights_ is empty, so instances_ is not 0
    // when it divides.
    for (auto& [feature, byClass] : weights_) {
      for (auto& [name, weight] : byClass) {
        weight.total += (instances_ - weight.stamp) * weight.value;
        weight.stamp = instances_;
        weight.value = weight.total / static_cast<double>(instances_);
      }
    }
  }

  // Leaves out features seen fewer than minFeatureCount times, and weights smaller in size than
  // 0.0005, which would round to zero at three digits.
  void Write(std::ostream& out, int minFeatureCount) const {
    std::vector<std::string> lines;
    for (const auto& [feature, byClass] : weights_) {
      const auto seen = featureCounts_.find(feature);
      if (seen == featureCounts_.end() || seen->second < minFeatureCount) continue;
      for (const auto& [name, weight] : byClass) {
        if (std::abs(weight.value) < 0.0005) continue;
        lines.push_back(feature + "\t" + name + "\t" + platform::FormatFixedDigits(weight.value, 3));
      }
    }
    // The hash maps have no fixed order; sorting makes equal models give equal files.
    std::sort(lines.begin(), lines.end());
    std::vector<std::pair<std::string, std::string>> dictionary(tagDictionary.begin(), tagDictionary.end());
    std::sort(dictionary.begin(), dictionary.end());
    out << "# Part-of-speech model: averaged perceptron over Penn Treebank tags.\n";
    out << "CLASSES";
    for (const auto& name : classes) out << '\t' << name;
    out << "\nTAGDICT\t" << dictionary.size() << "\n";
    for (const auto& [word, tag] : dictionary) out << word << '\t' << tag << '\n';
    out << "WEIGHTS\t" << lines.size() << "\n";
    for (const auto& line : lines) out << line << '\n';
  }

 private:
  // total is the sum of value over the instances up to stamp, which spares a visit to every weight
  // at every instance.
  struct Weight {
    double value = 0;
    double total = 0;
    long stamp = 0;
  };

  // The old value has to be added for the instances since stamp before it changes. A weight of 1
  // set at instance 2 and changed by -1 at instance 5 adds 3 to total and becomes 0.
  void Change(Weight& weight, double delta) {
    weight.total += (instances_ - weight.stamp) * weight.value;
    weight.stamp = instances_;
    weight.value += delta;
  }

  std::unordered_map<std::string, std::unordered_map<std::string, Weight>> weights_;
  std::unordered_map<std::string, int> featureCounts_;
  long instances_ = 0;
};

// The two markers at either end give every token two neighbours on each side, so token i stands at
// i + 2, the index Train passes to ExtractFeatures.
std::vector<std::string> Context(const Sentence& sentence) {
  std::vector<std::string> context = {"-START-", "-START2-"};
  for (const auto& token : sentence.tokens) context.push_back(language::NormalizeTaggerToken(token));
  context.emplace_back("-END-");
  context.emplace_back("-END2-");
  return context;
}

int Train(const std::string& inPath, const std::string& outPath, int iterations) {
  std::vector<Sentence> all;
  {
    std::ifstream in(inPath);
    std::string line;
    while (std::getline(in, line)) {
      const auto fields = SplitTabs(line);
      // Tokens and tags have to pair up, so an empty line or one with an odd number of fields is
      // skipped whole.
      if (fields.size() < 2 || fields.size() % 2 != 0) continue;
      Sentence sentence;
      for (size_t f = 0; f + 1 < fields.size(); f += 2) {
        sentence.tokens.push_back(fields[f]);
        sentence.tags.push_back(fields[f + 1]);
      }
      all.push_back(std::move(sentence));
    }
  }
  std::vector<Sentence> training, heldOut;
  // The split goes by position in the file, before any shuffling, so the same input holds out the
  // same sentences; fewer than ten hold out none.
  for (size_t i = 0; i < all.size(); ++i) (i % 10 == 9 ? heldOut : training).push_back(all[i]);
  if (training.empty()) {
    std::cerr << "train_tagger: no tagged sentences in " << inPath << "\n";
    return 1;
  }

  Perceptron model;
  std::map<std::string, std::map<std::string, int>> tagCounts;
  std::map<std::string, int> classCounts;
  for (const auto& sentence : training) {
    for (size_t i = 0; i < sentence.tokens.size(); ++i) {
      ++tagCounts[sentence.tokens[i]][sentence.tags[i]];
      ++classCounts[sentence.tags[i]];
    }
  }
  for (const auto& [name, count] : classCounts) model.classes.push_back(name);
  // Frequent words that nearly always take one tag skip the scoring.
  for (const auto& [word, tags] : tagCounts) {
    int total = 0;
    std::pair<std::string, int> best{"", 0};
    for (const auto& [tag, count] : tags) {
      total += count;
      if (count > best.second) best = {tag, count};
    }
    // With 20 to 33 uses a word must have the same tag every time, as 97% of 33 is 32.01. From 34
    // on one exception passes, since 33 is above 32.98.
    if (total >= 20 && best.second >= total * 0.97) model.tagDictionary[word] = best.first;
  }

  std::mt19937 random(20261213);
  TaggerFeatureMap features;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    size_t correct = 0, total = 0;
    for (const auto& sentence : training) {
      const auto context = Context(sentence);
      std::string previous = "-START-", before = "-START2-";
      for (size_t i = 0; i < sentence.tokens.size(); ++i) {
        std::string guess;
        // Words in the dictionary are not scored and do not change the weights, but their tag
        // still becomes history for the words after them.
        if (const auto found = model.tagDictionary.find(sentence.tokens[i]); found != model.tagDictionary.end()) {
          guess = found->second;
        } else {
          features.clear();
          PosTagger::ExtractFeatures(i + 2, sentence.tokens[i], context, previous, before, i == 0, features);
          guess = model.Predict(features);
          model.Update(sentence.tags[i], guess, features);
        }
        correct += guess == sentence.tags[i];
        ++total;
        // The history holds the guesses, not the tags of the corpus, so training meets the effect
        // of its own mistakes on later words.
        before = std::move(previous);
        previous = guess;
      }
    }
    std::cout << "iteration " << iteration + 1 << ": " << correct << "/" << total << " on the training part\n";
    std::shuffle(training.begin(), training.end(), random);
  }
  model.Average();
  {
    // The braces around this block close the file, and so flush it, before LoadModel opens it
    // below.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    model.Write(out, 2);
    if (!out) {
      std::cerr << "train_tagger: cannot write " << outPath << "\n";
      return 1;
    }
  }
  // The agreement is measured with the written model read back by the
  // program's own tagger, so pruning and rounding are counted too.
  PosTagger tagger;
  std::string error;
  if (!tagger.LoadModel(outPath, &error)) {
    std::cerr << "train_tagger: " << error << "\n";
    return 1;
  }
  size_t agree = 0, total = 0;
  for (const auto& sentence : heldOut) {
    const auto tagged = tagger.TagTokens(sentence.tokens);
    for (size_t i = 0; i < tagged.size(); ++i) {
      agree += tagged[i].tag == sentence.tags[i];
      ++total;
    }
  }
  std::cout << "held-out agreement: " << agree << "/" << total << " = " << (total ? 100.0 * agree / total : 0.0) << "%\n";
  return 0;
}

}  // namespace

// A command is taken only with the right number of arguments; anything else prints the usage.
// Training makes 5 passes when no number is given.
int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "tokenize" && argc == 4) return Tokenize(argv[2], argv[3]);
  if (command == "examples" && argc == 4) return Examples(argv[2], argv[3]);
  if (command == "train" && (argc == 4 || argc == 5)) return Train(argv[2], argv[3], argc == 5 ? std::stoi(argv[4]) : 5);
  std::cerr << "usage: train_tagger tokenize <text.txt> <sentences.tsv>\n"
               "       train_tagger examples <wordnet folder> <sentences.tsv>\n"
               "       train_tagger train <tagged.tsv> <tagger.model> [iterations]\n";
  return 2;
}
