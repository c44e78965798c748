// Runs the named script cases of tests/script/cases: each case gives a
// script and beside it what the parser, the checkers and a run must report.
//
// A case file holds cases of this form (sections other than "script" are
// optional; a section that is absent is not checked):
//
//   === name of the case
//   --- script
//   let x = 1
//   --- parse          parse errors, "line: message"
//   --- check          full checker findings, as the runner pane prints them
//   --- live           live analyzer findings, "line: message"
//   --- limit 100000   statement limit of the run
//   --- output         printed lines of the run (the run happens only with
//                      this section), then optionally
//   --- result fail 3  the run's result and its errorLine ("ok" otherwise)
//
// Every line may hold "\r" and "\t", and "\x{HHHH}" for one UTF-16 unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/TextConvert.h"
#include "script/ScriptFile.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptParser.h"
#include "script/ScriptScopeCheck.h"

namespace script {
namespace {

struct ScriptCase {
  std::string file;
  std::string name;
  std::string script;
  std::optional<std::string> parse, check, live, output;
  std::string result = "ok";
  int64_t limit = 0;
};

std::string Unescape(const std::string& text) {
  std::string out;
  std::u16string units;  // consecutive \x{} units, so that a pair stays a pair
  auto flush = [&] {
    out += platform::Utf16ToUtf8(units);
    units.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\\x{") == 0) {
      const size_t close = text.find('}', i);
      units += static_cast<char16_t>(std::stoul(text.substr(i + 3, close - i - 3), nullptr, 16));
      i = close;
      continue;
    }
    flush();
    if (text.compare(i, 2, "\\r") == 0) {
      out += '\r';
      ++i;
    } else if (text.compare(i, 2, "\\t") == 0) {
      out += '\t';
      ++i;
    } else {
      out += text[i];
    }
  }
  flush();
  return out;
}

std::vector<ScriptCase> LoadCases() {
  std::vector<ScriptCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(QUILLFERN_SCRIPT_CASES))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    std::string* section = nullptr;
    while (std::getline(in, line)) {
      if (line.starts_with("=== ")) {
        cases.push_back({});
        cases.back().file = path.stem().string();
        cases.back().name = line.substr(4);
        section = nullptr;
        continue;
      }
      if (cases.empty()) continue;
      ScriptCase& c = cases.back();
      if (line.starts_with("--- ")) {
        std::istringstream words(line.substr(4));
        std::string kind;
        words >> kind;
        if (kind == "script") section = &c.script;
        if (kind == "parse") section = &c.parse.emplace();
        if (kind == "check") section = &c.check.emplace();
        if (kind == "live") section = &c.live.emplace();
        if (kind == "output") section = &c.output.emplace();
        if (kind == "limit") {
          words >> c.limit;
          section = nullptr;
        }
        if (kind == "result") {
          std::getline(words >> std::ws, c.result);
          section = nullptr;
        }
        continue;
      }
      if (section) *section += Unescape(line) + "\n";
    }
  }
  // Blank lines between cases belong to no section.
  for (ScriptCase& c : cases)
    for (std::string* text : {&c.script, c.parse ? &*c.parse : nullptr, c.check ? &*c.check : nullptr,
                              c.live ? &*c.live : nullptr, c.output ? &*c.output : nullptr})
      if (text) {
        while (text->ends_with("\n\n")) text->pop_back();
        if (*text == "\n") text->clear();
      }
  return cases;
}

std::string Text(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

class ScriptCases : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCases, Match) {
  const ScriptCase& c = GetParam();
  const std::u16string source = DecodeScriptBytes(c.script);
  const ScriptProgram program = ParseScript(source);
  if (c.parse) {
    std::string found;
    for (const auto& error : program.errors) found += std::to_string(error.line) + ": " + Text(error.message) + "\n";
    EXPECT_EQ(found, *c.parse) << "parse errors";
  }
  if (c.check) {
    ScriptScopeChecker checker;
    CollectScriptKnownNames(checker);
    std::string found;
    for (const auto& d : CheckScriptScopes(checker, program.statements, program.subroutines, program.subroutineOrder))
      found += Text(FormatScriptDiagnostic(d)) + "\n";
    EXPECT_EQ(found, *c.check) << "full check";
  }
  if (c.live) {
    ScriptLiveAnalyzer analyzer;
    for (const auto& name : ListPredefinedScriptGlobals()) analyzer.predefinedNames.insert(name);
    std::string found;
    for (const auto& d : AnalyzeScriptScopes(analyzer, program.statements, program.subroutines, program.subroutineOrder)) {
      EXPECT_EQ(d.severity, 0);
      found += std::to_string(d.line) + ": " + Text(d.message) + "\n";
    }
    EXPECT_EQ(found, *c.live) << "live analysis";
  }
  if (c.output) {
    auto context = std::make_shared<ScriptRunContext>();
    context->statementLimit = c.limit;
    std::string printed;
    context->print = [&](const std::u16string& line) { printed += Text(line) + "\n"; };
    ScriptInterpreter interpreter;
    interpreter.context = context;
    RegisterScriptBuiltins(interpreter.builtins);
    const bool ok = interpreter.Run(program);
    EXPECT_EQ(printed, *c.output) << "output";
    const std::string result = ok ? "ok" : "fail " + std::to_string(interpreter.errorLine);
    EXPECT_EQ(result, c.result) << "result";
  }
}

std::string CaseName(const testing::TestParamInfo<ScriptCase>& info) {
  std::string name = info.param.file + "_";
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptCases, testing::ValuesIn(LoadCases()), CaseName);

TEST(ScriptCaseFiles, HoldCases) { EXPECT_GT(LoadCases().size(), 50u); }

}  // namespace
}  // namespace script
