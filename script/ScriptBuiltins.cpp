// The 46 builtins: text, search and replace, lists, numbers, output.
#include "script/ScriptBuiltins.h"

#include <algorithm>
#include <array>

#include "platform/Unicode.h"
#include "text/WordCount.h"

namespace script {
namespace {

using Args = std::vector<ScriptValue>;

[[noreturn]] void FailStringTooLong() { throw ScriptRuntimeError{0, std::u16string(kStringTooLong)}; }
[[noreturn]] void FailArrayTooLong() { throw ScriptRuntimeError{0, std::u16string(kArrayTooLong)}; }

// A length equal to the limit is still accepted. Callers mostly check before they build, so that
// an oversized result is never allocated.
void CheckLength(size_t length) {
  if (length > StringLengthLimit) FailStringTooLong();
}

void CheckCount(size_t count) {
  if (count > ArrayLengthLimit) FailArrayTooLong();
}

// The text of argument i; empty when it is absent.
std::u16string BuiltinArgText(const Args& args, size_t i) { return i < args.size() ? args[i].ToString() : u""; }

// The fallback stands in for an absent argument only; one that is present goes through ToInt
// whatever its type.
int32_t ArgInt(const Args& args, size_t i, int32_t fallback) { return i < args.size() ? args[i].ToInt() : fallback; }

// Returns a borrowed pointer that is valid only while the arguments live. Null means absent or not
// an array, so callers test it before use.
const ScriptArray* ArgArray(const Args& args, size_t i) {
  return i < args.size() && args[i].IsArray() ? args[i].AsArray().get() : nullptr;
}

// Only A to Z change, and one unit always becomes one unit. The case-blind searches depend on
// that: a position found in lowered text is the same position in the original.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

std::u16string LowerAscii(std::u16string s) {
  for (char16_t& c : s) c = AsciiLower(c);
  return s;
}

// Trimming knows just these four characters, so a no-break space at either end stays, whereas word
// splitting uses the Unicode test below.
bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsSpaceUnit(char16_t c) { return platform::unicode::IsSpace(c); }

// Sizes above the int range are held at INT32_MAX instead of wrapping to a negative number.
int32_t ToResultInt(size_t value) { return static_cast<int32_t>(std::min<size_t>(value, INT32_MAX)); }

ScriptValue MakeArrayValue(std::vector<ScriptValue> elements) {
  return ScriptValue(MakeScriptArray(std::move(elements)));
}

// Every occurrence of `old` in `s` (searched in `haystack`, which has the
// same length) replaced by `with`, left to right.
std::u16string ReplaceAll(const std::u16string& s, const std::u16string& haystack, const std::u16string& old,
                          const std::u16string& with) {
  // An empty search text would match at the same place for ever, since `from` would not advance.
  if (old.empty()) return s;
  std::u16string out;
  size_t from = 0;
  for (size_t at = haystack.find(old); at != std::u16string::npos; at = haystack.find(old, from)) {
    // Counts the text kept so far, the stretch before the match and the replacement, before any of
    // it is appended.
    CheckLength(out.size() + (at - from) + with.size());
    out.append(s, from, at - from);
    out += with;
    // The search resumes behind the match, never inside it or in the replacement: "aaa" with "aa"
    // replaced by "b" becomes "ba".
    from = at + old.size();
  }
  CheckLength(out.size() + (s.size() - from));
  out.append(s, from, std::u16string::npos);
  return out;
}

// Both loops stop where the ends meet, so text made only of blanks gives an empty string.
std::u16string Trim(const std::u16string& s, bool leading, bool trailing) {
  size_t begin = 0;
  size_t end = s.size();
  if (leading)
    while (begin < end && IsTrimmed(s[begin])) ++begin;
  if (trailing)
    while (end > begin && IsTrimmed(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::u16string TitleCase(std::u16string s) {
  bool wordStart = true;
  for (char16_t& c : s) {
    // An apostrophe is not a separator: "o'NEIL-smith" becomes "O'neil-Smith". Other marks and
    // digits use up the word start, so "(HELLO" becomes "(hello".
    if (IsSpaceUnit(c) || c == u'-' || c == u'/' || c == u'\\' || c == u'_') {
      wordStart = true;
    } else if (wordStart) {
      c = AsciiUpper(c);
      wordStart = false;
    } else {
      c = AsciiLower(c);
    }
  }
  return s;
}

std::u16string Pad(const Args& args, bool left) {
  std::u16string s = BuiltinArgText(args, 0);
  const int32_t width = ArgInt(args, 1, 0);
  // The sign is tested first because a negative width cast to size_t would be huge. Text already
  // wide enough is returned whole, never cut.
  if (width < 0 || s.size() >= static_cast<size_t>(width)) return s;
  CheckLength(static_cast<size_t>(width));
  const std::u16string fillText = BuiltinArgText(args, 2);
  // Only the first unit of the fill text is used: padLeft("7", 3, "0x") gives "007".
  const char16_t fill = fillText.empty() ? u' ' : fillText[0];
  std::u16string padding(static_cast<size_t>(width) - s.size(), fill);
  return left ? padding + s : s + padding;
}

// Estimates from spelling alone: one for each run of non-space characters, plus extras for
// punctuation, contractions, hyphens and long parts. "Don't stop." has two words, one extra for
// "n't" and one for the full stop, which makes 4.
int32_t TokenEstimate(const std::u16string& s) {
  int64_t words = 0;
  int64_t extras = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && IsSpaceUnit(s[pos])) ++pos;
    if (pos >= s.size()) break;
    const size_t begin = pos;
    while (pos < s.size() && !IsSpaceUnit(s[pos])) ++pos;
    std::u16string chunk = s.substr(begin, pos - begin);
    ++words;
    // Closing punctuation goes first, one extra per mark, so that the endings tested below really
    // stand at the end: "it's," must be seen as "it's".
    while (!chunk.empty() && std::u16string_view(u".,!?;:").find(chunk.back()) != std::u16string_view::npos) {
      chunk.pop_back();
      ++extras;
    }
    if (!chunk.empty() && chunk.back() == u'\'') {
      chunk.pop_back();
      ++extras;
    } else if (chunk.size() >= 2 && chunk.ends_with(u"'s")) {
      chunk.resize(chunk.size() - 2);
      ++extras;
    }
    const std::u16string lowered = LowerAscii(chunk);
    // At most one of these endings is taken off, so "can't've" loses "'ve" and keeps "can't". The
    // match is made on lowered text, but the cut is made in the chunk, which has the same length.
    for (std::u16string_view ending : {u"n't", u"'re", u"'ve", u"'ll", u"'d", u"'m"}) {
      if (std::u16string_view(lowered).ends_with(ending)) {
        chunk.resize(chunk.size() - ending.size());
        ++extras;
        break;
      }
    }
    size_t letters = 0;
    for (char16_t c : chunk) {
      // Each hyphen counts, and each part between hyphens is measured by itself.
      // "well-established" gives one extra for the hyphen and one for the 11 letters of its second
      // part.
      if (c == u'-') {
        ++extras;
        if (letters >= 10) ++extras;
        letters = 0;
      } else if (platform::unicode::IsLetter(c)) {
        ++letters;
      }
    }
    // The last part has no hyphen after it, so its length is tested here.
    if (letters >= 10) ++extras;
  }
  // Scales by 1.026 in integers and rounds to the nearest: 19 stays 19, while 20 becomes 21.
  return ToResultInt(static_cast<size_t>(((words + extras) * 1026 + 500) / 1000));
}

bool IsSentenceMark(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

// Counts runs of closing marks, not stretches of text, so text without a mark gives 0. A full stop
// is passed over after a listed abbreviation or between two digits: "Dr. Lee left." counts 1.
int32_t SentenceCount(const std::u16string& s) {
  static const std::array<std::u16string_view, 13> kAbbreviations = {
      u"mr", u"mrs", u"ms", u"dr", u"prof", u"sr", u"jr", u"st", u"vs", u"etc", u"e.g", u"i.e", u"no"};
  int32_t count = 0;
  size_t i = 0;
  // Swallows the whole run of marks, so "Wait?!" is one sentence.
  auto countAndSkip = [&] {
    ++count;
    ++i;
    while (i < s.size() && IsSentenceMark(s[i])) ++i;
  };
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u'!' || c == u'?') {
      countAndSkip();
      continue;
    }
    if (c != u'.') {
      ++i;
      continue;
    }
    // Walks back from the stop over spaces and then over letters, digits and dots to find the word
    // it closes.
    size_t k = i;
    while (k > 0 && IsSpaceUnit(s[k - 1])) --k;
    const size_t wordEnd = k;
    while (k > 0 && (platform::unicode::IsAlphaNumeric(s[k - 1]) || s[k - 1] == u'.')) --k;
    // Dots before the current one are dropped from the word, so each stop in "etc..." is matched
    // against "etc".
    std::u16string word = LowerAscii(s.substr(k, wordEnd - k));
    while (!word.empty() && word.back() == u'.') word.pop_back();
    if (std::find(kAbbreviations.begin(), kAbbreviations.end(), word) != kAbbreviations.end()) {
      ++i;
      continue;
    }
    // Keeps a decimal such as "3.14" from ending a sentence. The bounds tests come first because
    // both neighbours are read.
    if (i > 0 && i + 1 < s.size() && platform::unicode::IsDigit(s[i - 1]) && platform::unicode::IsDigit(s[i + 1])) {
      ++i;
      continue;
    }
    countAndSkip();
  }
  return count;
}

// The greater (or smaller) of the first two arguments, unconverted.
ScriptValue Extreme(const Args& args, bool greatest) {
  if (args.empty()) return ScriptValue(int32_t{0});
  if (args.size() == 1) return args[0];
  const ScriptValue& a = args[0];
  const ScriptValue& b = args[1];
  // Two strings compare by their units, so max("10", "9") is "9"; any other pair compares as
  // numbers. The comparison is strict, so on a tie the first argument is returned with its own
  // type.
  bool bWins;
  if (a.IsString() && b.IsString())
    bWins = greatest ? a.AsString() < b.AsString() : b.AsString() < a.AsString();
  else
    bWins = greatest ? a.ToNumber() < b.ToNumber() : b.ToNumber() < a.ToNumber();
  return bWins ? b : a;
}

ScriptValue Split(const Args& args) {
  const std::u16string s = BuiltinArgText(args, 0);
  const std::u16string sep = BuiltinArgText(args, 1);
  std::vector<ScriptValue> pieces;
  // With no separator, each UTF-16 unit becomes a piece, which puts the two halves of a surrogate
  // pair in separate pieces. Empty text then gives an empty array, whereas with a separator it
  // gives one empty piece.
  if (sep.empty()) {
    CheckCount(s.size());
    pieces.reserve(s.size());
    for (char16_t c : s) pieces.emplace_back(std::u16string(1, c));
    return MakeArrayValue(std::move(pieces));
  }
  size_t from = 0;
  for (size_t at = s.find(sep); at != std::u16string::npos; at = s.find(sep, from)) {
    // Allows for two more pieces: this one and the remainder that is added after the loop.
    CheckCount(pieces.size() + 2);
    pieces.emplace_back(s.substr(from, at - from));
    from = at + sep.size();
  }
  // The remainder is added even when empty, so "a,b," split at "," gives "a", "b" and "".
  pieces.emplace_back(s.substr(from));
  return MakeArrayValue(std::move(pieces));
}

ScriptValue Lines(const Args& args) {
  const std::u16string s = BuiltinArgText(args, 0);
  std::vector<ScriptValue> lines;
  size_t from = 0;
  for (size_t at = s.find(u'\n'); at != std::u16string::npos; at = s.find(u'\n', from)) {
    CheckCount(lines.size() + 2);
    // Drops a carriage return only directly before the line feed. The `at > from` test keeps an
    // empty line from looking at a character outside itself.
    const size_t end = at > from && s[at - 1] == u'\r' ? at - 1 : at;
    lines.emplace_back(s.substr(from, end - from));
    from = at + 1;
  }
  // Text ending in a line feed therefore yields a final empty line, and empty text yields one
  // empty line.
  lines.emplace_back(s.substr(from));
  return MakeArrayValue(std::move(lines));
}

ScriptValue Join(const Args& args) {
  const ScriptArray* array = ArgArray(args, 0);
  if (!array) return ScriptValue(u"");
  const std::u16string sep = BuiltinArgText(args, 1);
  std::u16string out;
  // A flag is used because `out` can still be empty after an empty first element: joining "" and
  // "a" with "," must give ",a".
  bool first = true;
  for (const ScriptValue& element : array->elements) {
    if (!first) out += sep;
    first = false;
    element.AppendText(out);
    // An element's length is known only once it has been appended, so the check follows it and
    // stops the loop at the first excess.
    CheckLength(out.size());
  }
  return ScriptValue(std::move(out));
}

// The copy keeps the caller's array unchanged when an element is added or erased. Anything that is
// not an array starts as an empty list.
std::vector<ScriptValue> CopyElements(const ScriptArray* array) {
  return array ? array->elements : std::vector<ScriptValue>{};
}

ScriptValue IndexOf(const Args& args) {
  if (const ScriptArray* array = ArgArray(args, 0)) {
    // Without a second argument, the search is for a default-constructed value.
    const ScriptValue wanted = args.size() > 1 ? args[1] : ScriptValue();
    for (size_t i = 0; i < array->elements.size(); ++i)
      if (ScriptValuesEqual(array->elements[i], wanted)) return ScriptValue(ToResultInt(i));
    return ScriptValue(int32_t{-1});
  }
  // Text positions count from 0, and an empty search text is found at 0.
  const std::u16string s = BuiltinArgText(args, 0);
  const size_t at = s.find(BuiltinArgText(args, 1));
  return ScriptValue(at == std::u16string::npos ? int32_t{-1} : ToResultInt(at));
}

ScriptValue Between(const Args& args) {
  if (args.size() < 3) return ScriptValue(u"");
  const std::u16string s = BuiltinArgText(args, 0);
  const std::u16string open = BuiltinArgText(args, 1);
  const std::u16string close = BuiltinArgText(args, 2);
  if (open.empty() || close.empty()) return ScriptValue(u"");
  const size_t at = s.find(open);
  if (at == std::u16string::npos) return ScriptValue(u"");
  const size_t begin = at + open.size();
  // The closing mark is sought behind the opening one, so both may be the same: between("a|b|c",
  // "|", "|") gives "b".
  const size_t end = s.find(close, begin);
  if (end == std::u16string::npos) return ScriptValue(u"");
  return ScriptValue(s.substr(begin, end - begin));
}

// before, after, beforeLast, afterLast.
ScriptValue Around(const Args& args, bool last, bool takeAfter) {
  const std::u16string s = BuiltinArgText(args, 0);
  const std::u16string sep = BuiltinArgText(args, 1);
  if (sep.empty() || sep.size() > s.size()) return ScriptValue(u"");
  const size_t at = last ? s.rfind(sep) : s.find(sep);
  if (at == std::u16string::npos) return ScriptValue(u"");
  return ScriptValue(takeAfter ? s.substr(at + sep.size()) : s.substr(0, at));
}

ScriptValue Affix(const Args& args, bool atStart, bool noCase) {
  std::u16string s = BuiltinArgText(args, 0);
  std::u16string part = BuiltinArgText(args, 1);
  // Settled before any lowering, as lowering keeps lengths. An empty part passes and counts as
  // found at either end.
  if (part.size() > s.size()) return ScriptValue(false);
  if (noCase) {
    s = LowerAscii(std::move(s));
    part = LowerAscii(std::move(part));
  }
  const std::u16string_view view(s);
  return ScriptValue(atStart ? view.starts_with(part) : view.ends_with(part));
}

void RegisterText(ScriptBuiltinTable& t) {
  t.Register(u"trim", [](const Args& a) { return ScriptValue(Trim(BuiltinArgText(a, 0), true, true)); });
  t.Register(u"ltrim", [](const Args& a) { return ScriptValue(Trim(BuiltinArgText(a, 0), true, false)); });
  t.Register(u"rtrim", [](const Args& a) { return ScriptValue(Trim(BuiltinArgText(a, 0), false, true)); });
  t.Register(u"len", [](const Args& a) {
    if (a.empty()) return ScriptValue(int32_t{0});
    // Arrays count elements, and an array value without storage counts as 0. Other values count
    // the UTF-16 units of their text.
    if (a[0].IsArray()) return ScriptValue(ToResultInt(a[0].AsArray() ? a[0].AsArray()->elements.size() : 0));
    return ScriptValue(ToResultInt(a[0].ToString().size()));
  });
  t.Register(u"upper", [](const Args& a) {
    std::u16string s = BuiltinArgText(a, 0);
    for (char16_t& c : s) c = AsciiUpper(c);
    return ScriptValue(std::move(s));
  });
  t.Register(u"lower", [](const Args& a) { return ScriptValue(LowerAscii(BuiltinArgText(a, 0))); });
  t.Register(u"titleCase", [](const Args& a) { return ScriptValue(TitleCase(BuiltinArgText(a, 0))); });
  t.Register(u"padLeft", [](const Args& a) { return ScriptValue(Pad(a, true)); });
  t.Register(u"padRight", [](const Args& a) { return ScriptValue(Pad(a, false)); });
}

}  // namespace

void ScriptBuiltinTable::Register(const std::u16string& name, ScriptBuiltinFunction function) {
  // Has to come before the assignment, which itself inserts the name. Registering a name again
  // replaces its function but keeps its place in the list.
  if (!functions_.contains(name)) names_.push_back(name);
  functions_[name] = std::move(function);
}

// Returns null for an unknown name. The function still belongs to the table, so the pointer must
// not outlive it.
const ScriptBuiltinFunction* ScriptBuiltinTable::Find(const std::u16string& name) const {
  const auto found = functions_.find(name);
  return found == functions_.end() ? nullptr : &found->second;
}

// The table starts empty; builtins can be found only after RegisterScriptBuiltins has run on it.
ScriptBuiltinTable CreateScriptBuiltinTable() { return {}; }

// Without a second argument this returns just a copy. A first argument that is not an array counts
// as empty, so the result holds only the new value.
ScriptValue BuiltinAppend(const std::vector<ScriptValue>& a) {
  std::vector<ScriptValue> elements = CopyElements(ArgArray(a, 0));
  if (a.size() >= 2) {
    CheckCount(elements.size() + 1);
    elements.push_back(a[1]);
  }
  return MakeArrayValue(std::move(elements));
}

// Supplies names only; no values are bound here.
std::vector<std::u16string> ListPredefinedScriptGlobals() {
  return {u"TEXT", u"SUMMARY", u"LORE", u"OUTLINE", u"NOTES", u"document", u"llm", u"promptFlow", u"input"};
}

void RegisterScriptBuiltins(ScriptBuiltinTable& t) {
  t.Register(u"replace", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    return ScriptValue(ReplaceAll(s, s, BuiltinArgText(a, 1), BuiltinArgText(a, 2)));
  });
  t.Register(u"split", Split);
  t.Register(u"join", Join);
  t.Register(u"removeEmpty", [](const Args& a) {
    std::vector<ScriptValue> kept;
    if (const ScriptArray* array = ArgArray(a, 0))
      for (const ScriptValue& element : array->elements)
        if (!(element.IsString() && element.AsString().empty())) kept.push_back(element);
    return MakeArrayValue(std::move(kept));
  });
  t.Register(u"append", BuiltinAppend);
  t.Register(u"removeAt", [](const Args& a) {
    std::vector<ScriptValue> elements = CopyElements(ArgArray(a, 0));
    if (a.size() >= 2) {
      const int32_t index = a[1].ToInt();
      // Indexes count from 0, and one outside the array leaves the copy as it was.
      if (index >= 0 && static_cast<size_t>(index) < elements.size()) elements.erase(elements.begin() + index);
    }
    return MakeArrayValue(std::move(elements));
  });
  t.Register(u"insertAt", [](const Args& a) {
    std::vector<ScriptValue> elements = CopyElements(ArgArray(a, 0));
    if (a.size() >= 3) {
      CheckCount(elements.size() + 1);
      // Out-of-range positions are pulled to the nearest end: a negative one inserts at the front,
      // and 9 in a two-element array appends.
      const int64_t index = std::clamp<int64_t>(a[1].ToInt(), 0, static_cast<int64_t>(elements.size()));
      elements.insert(elements.begin() + index, a[2]);
    }
    return MakeArrayValue(std::move(elements));
  });
  t.Register(u"repeat", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    const int32_t count = ArgInt(a, 1, 0);
    if (count < 1 || s.empty()) return ScriptValue(u"");
    // Multiplied in 64 bits so that the product cannot wrap below the limit, and checked before
    // memory is reserved.
    if (static_cast<uint64_t>(s.size()) * static_cast<uint64_t>(count) > StringLengthLimit) FailStringTooLong();
    std::u16string out;
    out.reserve(s.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out += s;
    return ScriptValue(std::move(out));
  });
  RegisterText(t);
  t.Register(u"contains", [](const Args& a) {
    return ScriptValue(BuiltinArgText(a, 0).find(BuiltinArgText(a, 1)) != std::u16string::npos);
  });
  t.Register(u"indexOf", IndexOf);
  t.Register(u"lastIndexOf", [](const Args& a) {
    // Unlike indexOf, this has no array case: an array argument is searched as its text.
    const size_t at = BuiltinArgText(a, 0).rfind(BuiltinArgText(a, 1));
    return ScriptValue(at == std::u16string::npos ? int32_t{-1} : ToResultInt(at));
  });
  t.Register(u"count", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    const std::u16string part = BuiltinArgText(a, 1);
    int32_t n = 0;
    // An empty part would match without moving on, so it counts as 0. Matches do not overlap: "aa"
    // occurs twice in "aaaa".
    if (!part.empty())
      for (size_t at = s.find(part); at != std::u16string::npos; at = s.find(part, at + part.size())) ++n;
    return ScriptValue(n);
  });
  t.Register(u"contains_nocase", [](const Args& a) {
    return ScriptValue(LowerAscii(BuiltinArgText(a, 0)).find(LowerAscii(BuiltinArgText(a, 1))) !=
                       std::u16string::npos);
  });
  t.Register(u"startsWith", [](const Args& a) { return Affix(a, true, false); });
  t.Register(u"starts_with_nocase", [](const Args& a) { return Affix(a, true, true); });
  t.Register(u"endsWith", [](const Args& a) { return Affix(a, false, false); });
  t.Register(u"ends_with_nocase", [](const Args& a) { return Affix(a, false, true); });
  t.Register(u"before", [](const Args& a) { return Around(a, false, false); });
  t.Register(u"after", [](const Args& a) { return Around(a, false, true); });
  t.Register(u"beforeLast", [](const Args& a) { return Around(a, true, false); });
  t.Register(u"afterLast", [](const Args& a) { return Around(a, true, true); });
  t.Register(u"replace_nocase", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    // Matches are located in the lowered copy but cut from the original, so the untouched text
    // keeps its case: "aXbX" with "x" replaced by "-" gives "a-b-".
    return ScriptValue(ReplaceAll(s, LowerAscii(s), LowerAscii(BuiltinArgText(a, 1)), BuiltinArgText(a, 2)));
  });
  // Removing every occurrence and searching on at the same place is the same
  // as replacing each non-overlapping occurrence, left to right, by nothing.
  t.Register(u"remove", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    return ScriptValue(ReplaceAll(s, s, BuiltinArgText(a, 1), u""));
  });
  t.Register(u"left", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    const int32_t count = ArgInt(a, 1, 0);
    if (count < 1) return ScriptValue(u"");
    // A count beyond the end yields the whole text, since substr stops there.
    return ScriptValue(s.substr(0, static_cast<size_t>(count)));
  });
  t.Register(u"right", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    const int32_t count = ArgInt(a, 1, 0);
    if (count < 1 || static_cast<size_t>(count) >= s.size()) return ScriptValue(s);
    return ScriptValue(s.substr(s.size() - static_cast<size_t>(count)));
  });
  t.Register(u"mid", [](const Args& a) {
    const std::u16string s = BuiltinArgText(a, 0);
    // Positions here count from 1, unlike those of indexOf: mid("hello", 2, 3) gives "ell".
    // Without a count, the rest of the text is taken.
    const int32_t start = ArgInt(a, 1, 1);
    const int32_t count = ArgInt(a, 2, ToResultInt(s.size()));
    if (start < 1 || static_cast<size_t>(start - 1) >= s.size() || count < 1) return ScriptValue(u"");
    return ScriptValue(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
  });
  t.Register(u"lines", Lines);
  t.Register(u"str", [](const Args& a) { return ScriptValue(BuiltinArgText(a, 0)); });
  t.Register(u"int", [](const Args& a) { return ScriptValue(ArgInt(a, 0, 0)); });
  // Hands the first argument back unconverted; nothing is written at this point.
  t.Register(u"print", [](const Args& a) { return a.empty() ? ScriptValue() : a[0]; });
  t.Register(u"wordCount", [](const Args& a) {
    const uint64_t words = CountWords(BuiltinArgText(a, 0));
    return ScriptValue(static_cast<int32_t>(std::min<uint64_t>(words, INT32_MAX)));
  });
  t.Register(u"tokenEstimate", [](const Args& a) { return ScriptValue(TokenEstimate(BuiltinArgText(a, 0))); });
  t.Register(u"sentenceCount", [](const Args& a) { return ScriptValue(SentenceCount(BuiltinArgText(a, 0))); });
  t.Register(u"abs", [](const Args& a) {
    if (a.empty()) return ScriptValue(int32_t{0});
    if (a[0].IsInt()) {
      const int32_t v = a[0].AsInt();
      // Wraps like the language's integer arithmetic: abs(-2147483648) is itself.
      return ScriptValue(v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v);
    }
    const double d = a[0].ToNumber();
    // The zero case turns negative zero into plain zero, and a NaN fails both tests and comes back
    // as it is.
    return ScriptValue(d < 0 ? -d : (d == 0 ? 0.0 : d));
  });
  t.Register(u"max", [](const Args& a) { return Extreme(a, true); });
  t.Register(u"min", [](const Args& a) { return Extreme(a, false); });
  t.Register(u"between", Between);
}

}  // namespace script
