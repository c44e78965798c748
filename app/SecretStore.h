// Where API keys are kept: the desktop's Secret Service keyring through
// libsecret when one answers, behind a small interface tests replace.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Secrets are UTF-8 texts filed under an account name of this program
// ("OpenAI/ApiKey", "llm-server:{id}"). Calls may block on the session bus;
// UI thread only. Secrets are never logged.
class ISecretStore {
 public:
  virtual ~ISecretStore() = default;

  // Whether a keyring answers at all; when false every other call fails.
  virtual bool IsAvailable() = 0;
  // The stored secret, an empty string when none is stored, nullopt when the
  // keyring could not be asked.
  virtual std::optional<std::string> Lookup(std::string_view account) = 0;
  // Stores (or replaces) the secret; false on failure.
  virtual bool Store(std::string_view account, std::string_view secret) = 0;
  // Removes the secret; true also when there was none.
  virtual bool Remove(std::string_view account) = 0;
};

// The Secret Service over the session bus, or null when no session bus is
// configured (no keyring can answer, and asking could start one).
std::unique_ptr<ISecretStore> MakeDesktopSecretStore();

}  // namespace app
