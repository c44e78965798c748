// Shape files: resolving names, listing the library, reading, splitting into
// sections, the load cache and section compilation.
#include "drawing/AutoShapeFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "drawing/Objects.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "script/ScriptParser.h"
#include "script/ScriptValue.h"

namespace autoshapes {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The result is a view into the caller's characters and must not outlive them.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string Lower(std::u16string_view s) { return platform::unicode::ToLower(s); }

// The first character in upper case, the rest unchanged.
std::u16string WithCapital(std::u16string s) {
  // Half of a surrogate pair is left alone, because changing one unit by itself would break the
  // character.
  if (!s.empty() && (s[0] < 0xD800 || s[0] > 0xDFFF)) s[0] = static_cast<char16_t>(platform::unicode::ToUpper(s[0]));
  return s;
}

std::u16string PathText(const std::filesystem::path& p) { return platform::Utf8ToUtf16(p.string()); }

// Created on first use and kept for the life of the process. Keys are the native path text, so two
// spellings of one file get separate entries.
std::map<std::filesystem::path::string_type, std::shared_ptr<ShapeScript>>& LoadCache() {
  static std::map<std::filesystem::path::string_type, std::shared_ptr<ShapeScript>> cache;
  return cache;
}

}  // namespace

std::filesystem::path& ShapesFolder() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path ResolveShapePath(const std::u16string& fileName) {
  const std::filesystem::path& folder = ShapesFolder();
  if (folder.empty()) return {};
  const std::optional<std::filesystem::path> resolved = pathlib::ResolveShapeProgram(folder, fileName);
  if (!resolved) return {};
  std::error_code ec;
  // The fallback applies only when the file itself is missing, so a real "smart_arrow.shape" takes
  // precedence. The error code form keeps a failed check from throwing; it counts as missing.
  if (fileName == u"smart_arrow.shape" && !std::filesystem::exists(*resolved, ec)) return folder / "arrow.shape";
  return *resolved;
}

std::u16string ShapeThumbnailPath(const std::filesystem::path& shapePath) {
  std::error_code ec;
  std::filesystem::path own = shapePath;
  // Swaps the extension on a copy: "arrow.shape" looks for "arrow.png". The error code overloads
  // below treat an unreadable picture as absent instead of throwing.
  own.replace_extension(".png");
  if (std::filesystem::is_regular_file(own, ec)) return PathText(own);
  const std::filesystem::path fallback = shapePath.parent_path() / "default.png";
  if (std::filesystem::is_regular_file(fallback, ec)) return PathText(fallback);
  return {};
}

std::vector<ShapeLibraryItem> ScanShapeLibrary() {
  std::vector<ShapeLibraryItem> items;
  const std::filesystem::path& folder = ShapesFolder();
  std::error_code ec;
  // An unset or missing folder gives an empty list; a failure while walking an existing folder is
  // thrown to the caller.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return items;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code kindError;
    // An entry whose kind cannot be read is passed over, so it does not end the scan.
    if (!entry.is_regular_file(kindError)) continue;
    const std::filesystem::path& path = entry.path();
    if (Lower(PathText(path.extension())) != u".shape") continue;
    const std::u16string stem = PathText(path.stem());
    if (Lower(stem).ends_with(u"_test")) continue;
    // Separators become spaces and the first letter is capitalised: "left_arrow-big" is shown as
    // "Left arrow big".
    std::u16string display = stem;
    for (char16_t& c : display)
      if (c == u'_' || c == u'-') c = u' ';
    items.push_back({PathText(path.filename()), WithCapital(std::move(display)), ShapeThumbnailPath(path)});
  }
  std::sort(items.begin(), items.end(), [](const ShapeLibraryItem& a, const ShapeLibraryItem& b) {
    const std::u16string la = Lower(a.displayName), lb = Lower(b.displayName);
    if (la != lb) return la < lb;
    // Different files can share a display name, as "a_b.shape" and "a-b.shape" do. The file name
    // settles the tie, so the order does not depend on how the directory is walked.
    return a.fileName < b.fileName;
  });
  return items;
}

bool ReadUtf8TextFile(const std::filesystem::path& path, std::u16string& text, std::u16string& error) {
  text.clear();
  // Opening at the end lets tellg give the size, and binary mode keeps that size equal to the
  // bytes read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = u"Cannot open file: " + platform::PathForDisplay(path);
    return false;
  }
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1 and ends here too. The sign is tested before the cast, which would
  // turn -1 into a huge number. A file of exactly the limit is accepted.
  if (size < 0 || uintmax_t(size) > kMaxShapeFileBytes) {
    error = u"File is too large: " + platform::PathForDisplay(path);
    return false;
  }
  std::string bytes(size_t(size), '\0');
  in.seekg(0);
  if (size > 0 && !in.read(bytes.data(), size)) {
    error = u"Could not read file: " + platform::PathForDisplay(path);
    return false;
  }
  std::string_view view = bytes;
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  // An empty file is a success. It has to be settled before the conversion, because an empty
  // result afterwards is taken to mean invalid UTF-8.
  if (view.empty()) return true;
  text = platform::Utf8ToUtf16(view);
  if (text.empty()) {
    error = u"File is not valid UTF-8: " + platform::PathForDisplay(path);
    return false;
  }
  return true;
}

// Lines before the first header are dropped. A header that appears twice does not start over: its
// later lines are added to the same section.
std::map<std::u16string, std::u16string> ParseShapeSections(const std::u16string& text) {
  std::map<std::u16string, std::u16string> sections;
  std::u16string current;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const std::u16string_view trimmed = Trim(line);
    // "[ draw ]" opens the section "draw", while "[]" is too short and counts as an ordinary line.
    // Brackets around blanks give an empty name, and the lines after it are dropped until the next
    // header.
    if (trimmed.size() > 2 && trimmed.front() == u'[' && trimmed.back() == u']') {
      current = std::u16string(Trim(trimmed.substr(1, trimmed.size() - 2)));
      sections.try_emplace(current);
    } else if (!current.empty()) {
      std::u16string& body = sections[current];
      if (!body.empty()) body += u'\n';
      body += line;
    }
    // Leaves after the last line, whether or not the text ends with a line break.
    if (end == text.size()) break;
    start = end + 1;
  }
  return sections;
}

bool LoadShapeSections(std::map<std::u16string, std::u16string>& sections, const std::filesystem::path& path,
                       std::u16string& error) {
  sections.clear();
  std::u16string text;
  if (!ReadUtf8TextFile(path, text, error)) return false;
  sections = ParseShapeSections(text);
  // Only the presence of the two headers is checked. A section may still be blank, which
  // CompileShapeSection reports when it is asked for it.
  if (!sections.contains(u"init") || !sections.contains(u"draw")) {
    error = u"Shape script must contain [init] and [draw] sections.";
    return false;
  }
  return true;
}

// Callers with the same path share one ShapeScript, and with it the sections compiled so far. A
// hit returns without touching the disk, so edits to a file already cached are not picked up.
std::shared_ptr<ShapeScript> LoadShapeScript(const std::filesystem::path& path, std::u16string& error) {
  auto& cache = LoadCache();
  if (const auto found = cache.find(path.native()); found != cache.end()) return found->second;
  auto loaded = std::make_shared<ShapeScript>();
  if (path.empty()) {
    error = u"Cannot open file: " + platform::PathForDisplay(path);
    return nullptr;
  }
  if (!LoadShapeSections(loaded->sections, path, error)) return nullptr;
  cache.emplace(path.native(), loaded);
  return loaded;
}

bool ShapeHasInsertSection(const std::u16string& fileName) {
  if (fileName.empty()) return false;
  const std::filesystem::path path = ResolveShapePath(fileName);
  if (path.empty()) return false;
  std::map<std::u16string, std::u16string> sections;
  std::u16string error;
  // The sections are local and bypass the load cache. Any load failure simply answers false, and
  // its error text is dropped.
  return LoadShapeSections(sections, path, error) && sections.contains(u"insert");
}

// Each section is parsed at most once per script. A failure is stored as well, so asking again
// returns the same error without a new parse. The pointer stays valid while the script keeps its
// entry.
const CompiledSection* CompileShapeSection(ShapeScript& script, const std::u16string& name, std::u16string& error) {
  if (const auto found = script.compiled.find(name); found != script.compiled.end()) {
    if (!found->second->errorText.empty()) {
      error = found->second->errorText;
      return nullptr;
    }
    return found->second.get();
  }
  auto compiled = std::make_shared<CompiledSection>();
  const auto text = script.sections.find(name);
  // A missing section is treated as an empty one, so both give the same message.
  const std::u16string body = text == script.sections.end() ? std::u16string() : text->second;
  if (Trim(body).empty()) {
    compiled->errorText = u"Section [" + name + u"] is empty.";
  } else {
    // The added line break ends the last line like the others.
    script::ScriptProgram program = script::ParseScript(body + u"\n");
    compiled->statements = std::move(program.statements);
    compiled->subroutines = std::move(program.subroutines);
    compiled->errors = std::move(program.errors);
    if (!compiled->errors.empty()) {
      // The message quotes the first error only; the full list stays in errors. The line number
      // counts within the section body, not the file.
      compiled->errorText = u"Parse error in [" + name + u"] line " +
                            script::ScriptValue(compiled->errors.front().line).ToString() + u": " +
                            compiled->errors.front().message;
    } else if (compiled->statements.empty() && compiled->subroutines.empty()) {
      // Text that parses without errors but yields neither statements nor subroutines is also a
      // failure. At most 80 characters of it are quoted.
      compiled->errorText = u"Section [" + name + u"] produced an empty program: " + body.substr(0, 80);
    }
  }
  const CompiledSection* result = compiled.get();
  // The map shares ownership, so the raw pointer taken above survives the end of this function.
  script.compiled.emplace(name, compiled);
  if (!result->errorText.empty()) {
    error = result->errorText;
    return nullptr;
  }
  return result;
}

}  // namespace autoshapes
