// The program's settings as it uses them while running: reads come from the
// settings file's values in memory, and every write reaches the file at once
// (that value alone, over what the file holds then), so a setting survives a
// crash the moment it changes.
#pragma once

#include "platform/SettingsStore.h"

namespace app {

class WriteThroughSettings final : public platform::ISettingsStore {
 public:
  // `store` outlives this object; it is loaded by the caller.
  explicit WriteThroughSettings(platform::SettingsStore& store) : store_(store) {}

  int GetInt(std::u16string_view section, std::u16string_view name, int defaultValue) const override {
    return store_.GetInt(section, name, defaultValue);
  }
  std::u16string GetString(std::u16string_view section, std::u16string_view name,
                           std::u16string_view defaultValue) const override {
    return store_.GetString(section, name, defaultValue);
  }
  std::optional<std::vector<std::uint8_t>> GetBinary(std::u16string_view section,
                                                     std::u16string_view name) const override {
    return store_.GetBinary(section, name);
  }
  // A failed file write keeps the store dirty; the next write or the exit
  // tries again.
  void WriteInt(std::u16string_view section, std::u16string_view name, int value) override {
    store_.WriteInt(section, name, value);
    store_.Flush();
  }
  void WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value) override {
    store_.WriteString(section, name, value);
    store_.Flush();
  }
  void WriteBinary(std::u16string_view section, std::u16string_view name,
                   std::span<const std::uint8_t> value) override {
    store_.WriteBinary(section, name, value);
    store_.Flush();
  }
  void DeleteValue(std::u16string_view section, std::u16string_view name) override {
    store_.DeleteValue(section, name);
    store_.Flush();
  }
  void DeleteSection(std::u16string_view section) override {
    store_.DeleteSection(section);
    store_.Flush();
  }

 private:
  platform::SettingsStore& store_;
};

}  // namespace app
