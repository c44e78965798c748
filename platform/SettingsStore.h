// The program's settings: sections of named integer, string and binary
// values, kept in memory and saved as an INI file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// writes change memory and mark the store dirty, and the destructor never
// saves. Not thread-safe; the UI thread owns it.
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
// good header. A later duplicate value replaces the earlier one.
class SettingsStore final : public ISettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path path);
  ~SettingsStore() override;

  const std::filesystem::path& Path() const { return path_; }

  // Replaces the values in memory with the file's. A missing file gives an
  // empty store and counts as success. On failure the values in memory stay
  // as they were, LastError() says why, and the answer is false. A file that
  // cannot be read, or that holds lines that cannot be (damaged, or not
  // UTF-8), is kept beside itself at once (platform::KeepFileBeside), since
  // the next Save writes the whole file from what was read.
  bool Load();
  // Writes every value atomically (mode 0600), creating missing folders with
  // mode 0700; a settings file that is a symbolic link is replaced where the
  // link leads. Settings larger than Load accepts (16 MiB) are refused, not
  // written; so is the file when Load could not read it whole and it could
  // not be kept beside itself. On failure the previous file is untouched,
  // LastError() says why, the store stays dirty and the answer is false.
  bool Save();
  // Save() when there are unsaved writes; true when there is nothing to do.
  bool Flush();
  // Replaces the values in memory with those of a settings file's text, as
  // Load() reads it, and marks the store clean; SavedText() is the text Save()
  // would write. For readers of text that does not come from the file, and
  // for tests.
  void LoadText(std::string_view text);
  std::string SavedText() const { return FormatText(); }
  bool IsDirty() const { return dirty_; }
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
  struct Value {
    std::u16string name;
    std::u16string text;  // integers and hex as ASCII text
  };
  struct Section {
    std::u16string name;
    std::vector<Value> values;
  };

  // `damaged` counts the lines that are neither blank nor comments and could
  // not be read, or not as they stand.
  static std::vector<Section> ParseText(std::string_view text, std::size_t& damaged);
  // Keeps the file beside itself when Load could not read it whole; true
  // once it is kept, or when it need not be.
  bool KeepUnreadFile(std::string* error);
  // Finds the section, adding it when missing.
  static std::size_t SectionIndex(std::vector<Section>& sections, std::u16string_view name);
  std::string FormatText() const;
  const Value* FindValue(std::u16string_view section, std::u16string_view name) const;
  void SetText(std::u16string_view section, std::u16string_view name, std::u16string text);

  std::filesystem::path path_;
  std::vector<Section> sections_;
  bool dirty_ = false;
  std::string lastError_;
  // Why the file must be kept beside itself before the next save.
  std::optional<std::string> unread_;
};

}  // namespace platform
