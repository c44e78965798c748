// The program's settings: sections of named integer, string and binary
// values, kept in memory and saved as an INI file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Section and value names compare without regard to ASCII case and keep the
// case they were first written with. Getters answer the default (or nullopt)
// for a missing value and for one that does not read as the asked kind.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;

  virtual int GetInt(std::u16string_view section, std::u16string_view name, int defaultValue) const = 0;
  virtual std::u16string GetString(std::u16string_view section, std::u16string_view name,
                                   std::u16string_view defaultValue) const = 0;
  virtual std::optional<std::vector<std::uint8_t>> GetBinary(std::u16string_view section,
                                                             std::u16string_view name) const = 0;

  // Writing creates the section when it is missing.
  virtual void WriteInt(std::u16string_view section, std::u16string_view name, int value) = 0;
  virtual void WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value) = 0;
  virtual void WriteBinary(std::u16string_view section, std::u16string_view name,
                           std::span<const std::uint8_t> value) = 0;
  virtual void DeleteValue(std::u16string_view section, std::u16string_view name) = 0;
  virtual void DeleteSection(std::u16string_view section) = 0;
};

// $XDG_CONFIG_HOME/Corvantique/Quillfern.ini (~/.config when unset).
std::filesystem::path DefaultSettingsPath();

// The settings file. Nothing touches the disk but Load(), Save() and Flush():
// writes change memory and mark the value for saving, and the destructor
// never saves. A save writes only the values marked since the last one, each
// over what the file holds at that moment, so comments, values the program
// does not know and lines changed by hand while it runs all stay; memory is
// never read again from the file. Not thread-safe; the UI thread owns it.
//
// File format (UTF-8, LF line ends, sections and values in the order they
// were first written):
//   [Section]
//   Name=value
// Integers are decimal and read as 32-bit words, so "4294967295" reads as
// -1 as it would from a DWORD; binary values are lowercase hex (two digits a byte),
// strings their text with backslash escapes: \\ \n \r \t, \xHH for other
// control characters and for a leading or trailing space, \uHHHH for a lone
// surrogate, and "\=", "\;", "\#", "\[", "\]" where the character would be
// misread (an '=' in a name, a comment or section mark starting a name, a
// ']' in a section name). Any other escaped character stands for itself.
// Reading skips blank lines, lines starting with ';' or '#', and damaged
// lines; after a damaged section header, values are skipped up to the next
// good header. A later duplicate value replaces the earlier one, and is the
// one a save replaces; a new value goes after the last value of its section.
class SettingsStore final : public ISettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  // Replaces the values in memory with the file's, and forgets the values
  // marked for saving. A missing file gives an empty store and counts as
  // success. On failure the values in memory stay as they were, LastError()
  // says why, and the answer is false. A file that cannot be read is kept
  // beside itself at once (platform::KeepFileBeside). Lines that cannot be
  // read (damaged, or not UTF-8) are skipped and stay in the file.
  bool Load();
  // Reads the file as it is now, writes the marked values over it (a value
  // deleted from memory leaves the file) and replaces it atomically (mode
  // 0600), creating missing folders with mode 0700; a settings file that is a
  // symbolic link is replaced where the link leads. A missing file starts as
  // a new one. The file is kept beside itself first when a marked value
  // replaces a line the program cannot read as what it writes there (not
  // UTF-8, or not an integer where an integer goes) -- as Load read it when
  // it held each such line, so that the copy is the user's file and not one
  // the program has written since, else as it is now --, when it cannot be
  // read now (then every value in memory is written), and when Load could not
  // read it; a file that cannot be kept is not written. Settings larger than
  // Load accepts (16 MiB) are refused, not written. On failure the previous
  // file is untouched, LastError() says why, the values stay marked and the
  // answer is false.
  bool Save();
  // Save() when there are unsaved writes; true when there is nothing to do.
  bool Flush();
  // Keeps the file beside itself now, as Load read it, when saving the values
  // marked would write over a line of it that cannot be read (see Save), and
  // writes nothing: for values about to be written whatever the file holds,
  // so that the copy is made and told before anything is written. A save
  // that then writes over those lines finds them kept. True when nothing
  // needed keeping or the copy is made.
  bool KeepIfWritingOverUnreadable();
  // Replaces the values in memory with those of a settings file's text, as
  // Load() reads it, and marks nothing for saving; SavedText() is the text of
  // every value as a new file holds it. For readers of text that does not
  // come from the file, and for tests.
  void LoadText(std::string_view text);
  std::string SavedText() const { return FormatText(); }
  // Marks the value for the next save as memory holds it, changed or not:
  // for values the program writes back whatever the file holds by then.
  void Resave(std::u16string_view section, std::u16string_view name);
  bool IsDirty() const { return !pending_.empty() || !deletedSections_.empty(); }
  const std::string& LastError() const { return lastError_; }

  int GetInt(std::u16string_view section, std::u16string_view name, int defaultValue) const override;
  std::u16string GetString(std::u16string_view section, std::u16string_view name,
                           std::u16string_view defaultValue) const override;
  std::optional<std::vector<std::uint8_t>> GetBinary(std::u16string_view section,
                                                     std::u16string_view name) const override;

  void WriteInt(std::u16string_view section, std::u16string_view name, int value) override;
  void WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value) override;
  void WriteBinary(std::u16string_view section, std::u16string_view name,
                   std::span<const std::uint8_t> value) override;
  void DeleteValue(std::u16string_view section, std::u16string_view name) override;
  void DeleteSection(std::u16string_view section) override;

 private:
  // What a value was last written as; a value read from the file is text.
  enum class Kind { kString, kInt, kBinary };
  struct Value {
    std::u16string name;
    std::u16string text;  // integers and hex as ASCII text
    Kind kind = Kind::kString;
  };
  struct PendingValue {
    std::u16string section;
    std::u16string name;
  };
  struct Section {
    std::u16string name;
    std::vector<Value> values;
  };

  // Lines of the file that a save writes over and cannot read as what it
  // writes there.
  struct Unreadable {
    std::string why;  // names the first
    std::vector<std::pair<std::u16string, std::string>> lines;  // each line's section and bytes
  };

  static std::vector<Section> ParseText(std::string_view text);
  // Keeps the file beside itself when Load could not read it; true once it
  // is kept, or when it need not be.
  bool KeepUnreadFile(std::string* error);
  // Finds the section, adding it when missing.
  static std::size_t SectionIndex(std::vector<Section>& sections, std::u16string_view name);
  // Keeps the file before a save writes over `unreadable`.
  bool KeepBeforeWritingOver(const Unreadable& unreadable);
  std::string FormatText() const;
  // `text` (the file's bytes) with the marked values written over it; the
  // lines it replaces that cannot be read are added to `unreadable`.
  std::string MergedText(std::string_view text, Unreadable& unreadable) const;
  const Value* FindValue(std::u16string_view section, std::u16string_view name) const;
  void SetText(std::u16string_view section, std::u16string_view name, std::u16string text, Kind kind);

  std::filesystem::path path_;
  std::vector<Section> sections_;
  // Marked for the next save, in the order first marked.
  std::vector<PendingValue> pending_;
  std::vector<std::u16string> deletedSections_;
  std::string lastError_;
  // Why the file must be kept beside itself before the next save.
  std::optional<std::string> unread_;
  // The file's bytes as Load read them; none when it read no file.
  std::optional<std::vector<std::uint8_t>> loaded_;
};

}  // namespace platform
