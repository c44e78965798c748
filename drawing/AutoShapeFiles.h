// Auto-shape program files: the shapes folder and how a stored file name is
// found in it, the library listing with display names and thumbnails, reading
// and splitting ".shape" files into named sections, the process-wide cache of
// loaded files, and compiling one section with the script language. Every
// function runs on the UI thread; the caches are not guarded.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/ScriptAst.h"

namespace autoshapes {

// The folder "smartshapes" beside the executable; empty until start-up sets
// it. Nothing here writes it.
std::filesystem::path& ShapesFolder();

struct ShapeLibraryItem {
  std::u16string fileName;       // "arrow.shape": what an auto shape stores
  std::u16string displayName;    // "Arrow"
  std::u16string thumbnailPath;  // a full path, or empty
};

struct CompiledSection {
  script::AstStmtList statements;
  std::unordered_map<std::u16string, script::ScriptSubroutine> subroutines;
  std::vector<script::ScriptParseError> errors;
  std::u16string errorText;  // empty when the section compiled cleanly
};

// A loaded shape file. The section texts never change after loading; the
// compile cache only grows (failed sections stay in it with their error).
struct ShapeScript {
  std::map<std::u16string, std::u16string> sections;
  std::map<std::u16string, std::shared_ptr<CompiledSection>> compiled;
};

// Largest shape file read, in bytes.
constexpr uintmax_t kMaxShapeFileBytes = 4194304;

// The file a stored shape name opens: a bare "*.shape" name inside the shapes
// folder, with "smart_arrow.shape" falling back to "arrow.shape". Anything
// else (a folder part, an absolute, drive or share path, "..") and an unset
// shapes folder give the empty path, which no load opens.
std::filesystem::path ResolveShapePath(const std::u16string& fileName);
// The shapes of the shapes folder in display order; test shapes ("*_test")
// are left out. Throws std::filesystem::filesystem_error when the folder
// cannot be walked.
std::vector<ShapeLibraryItem> ScanShapeLibrary();
// "name.png" beside the shape, else "default.png" in its folder, else empty.
std::u16string ShapeThumbnailPath(const std::filesystem::path& shapePath);
// Whether that file loads and has an "insert" section; reads the file afresh.
bool ShapeHasInsertSection(const std::u16string& fileName);

// Reads a UTF-8 file of at most kMaxShapeFileBytes, dropping a byte-order mark.
bool ReadUtf8TextFile(const std::filesystem::path& path, std::u16string& text, std::u16string& error);
// Splits a file's text into sections by "[name]" header lines.
std::map<std::u16string, std::u16string> ParseShapeSections(const std::u16string& text);
bool LoadShapeSections(std::map<std::u16string, std::u16string>& sections, const std::filesystem::path& path,
                       std::u16string& error);
// The loaded script of a path through the process-wide cache; null with the
// error text when the file cannot be loaded (nothing is cached then).
std::shared_ptr<ShapeScript> LoadShapeScript(const std::filesystem::path& path, std::u16string& error);
// The compiled section (owned by the script's cache), or null with the error.
const CompiledSection* CompileShapeSection(ShapeScript& script, const std::u16string& name, std::u16string& error);

}  // namespace autoshapes
