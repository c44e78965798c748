// Shared helpers of the application tests: a scratch folder, file reading
// and writing, and an in-memory keyring.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"
#include "app/SecretStore.h"

namespace apptest {

// A fresh folder under the system's temporary folder, removed afterwards.
using ScratchFolder = testing_support::TempFolder;

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A keyring in memory; `available` and `refuseStore` stand for a desktop
// without a keyring and one that refuses to store.
class FakeSecretStore final : public app::ISecretStore {
 public:
  bool available = true;
  bool refuseStore = false;
  std::map<std::string, std::string> secrets;

  bool IsAvailable() override { return available; }
  std::optional<std::string> Lookup(std::string_view account) override {
    if (!available) return std::nullopt;
    const auto it = secrets.find(std::string(account));
    return it == secrets.end() ? std::string() : it->second;
  }
  bool Store(std::string_view account, std::string_view secret) override {
    if (!available || refuseStore) return false;
    secrets[std::string(account)] = std::string(secret);
    return true;
  }
  bool Remove(std::string_view account) override {
    if (!available) return false;
    secrets.erase(std::string(account));
    return true;
  }
};

}  // namespace apptest
