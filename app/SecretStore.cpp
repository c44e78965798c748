// The Secret Service keyring through libsecret's password functions.
#include "app/SecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Environment.h"

namespace app {
namespace {

const SecretSchema* ApiKeySchema() {
  // Built on the first call and kept until exit, so the returned pointer stays valid. The zeroed
  // rest of the struct ends the attribute list after "account".
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "com.corvantique.Quillfern.ApiKey";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

// True when the session bus has an address, so asking libsecret cannot make
// GLib start a bus of its own.
bool SessionBusConfigured() {
  const std::optional<std::string> address = platform::GetVariable("DBUS_SESSION_BUS_ADDRESS");
  if (address && !address->empty()) return true;
  const std::optional<std::string> runtime = platform::GetVariable("XDG_RUNTIME_DIR");
  // Without a bus address the fallback is the socket "bus" in the runtime folder; a relative
  // folder is refused, as it would depend on the working directory.
  if (!runtime || !runtime->starts_with('/')) return false;
  std::error_code error;
  // The error_code overload answers false on a failed check instead of throwing.
  return std::filesystem::exists(std::filesystem::path(*runtime) / "bus", error);
}

class DesktopSecretStore final : public ISecretStore {
 public:
  bool IsAvailable() override {
    // The keyring is probed once and the answer kept for the object's life. A probe that finds no
    // secret still counts as available, since Ask then returns an empty string and not nullopt.
    if (!probed_) {
      probed_ = true;
      available_ = Ask("probe").has_value();
    }
    return available_;
  }

  std::optional<std::string> Lookup(std::string_view account) override {
    if (!IsAvailable()) return std::nullopt;
    return Ask(account);
  }

  bool Store(std::string_view account, std::string_view secret) override {
    if (!IsAvailable()) return false;
    const std::string accountText(account);
    // A string_view need not end in a null, so both texts are copied for the C calls.
    const std::string secretText(secret);
    const std::string label = "Quillfern API key (" + accountText + ")";
    GError* error = nullptr;
    // The null before &error means no cancellable; the last null ends the attribute list and must
    // stay.
    const gboolean stored = secret_password_store_sync(ApiKeySchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secretText.c_str(), nullptr, &error, "account",
                                                       accountText.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return stored != FALSE;
  }

  bool Remove(std::string_view account) override {
    if (!IsAvailable()) return false;
    const std::string accountText(account);
    GError* error = nullptr;
    secret_password_clear_sync(ApiKeySchema(), nullptr, &error, "account", accountText.c_str(), nullptr);
    // The error decides and not the returned flag, which is also FALSE when nothing matched;
    // removing an absent secret counts as success.
    if (error == nullptr) return true;
    g_error_free(error);
    return false;
  }

 private:
  static std::optional<std::string> Ask(std::string_view account) {
    const std::string accountText(account);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(ApiKeySchema(), nullptr, &error, "account", accountText.c_str(), nullptr);
    if (error != nullptr) {
      g_error_free(error);
      return std::nullopt;
    }
    // Null without an error means nothing is stored. The text is copied before libsecret's own
    // free function clears and releases its buffer.
    std::string result = found == nullptr ? std::string() : std::string(found);
    if (found != nullptr) secret_password_free(found);
    return result;
  }

  bool probed_ = false;
  bool available_ = false;
};

}  // namespace

std::unique_ptr<ISecretStore> MakeDesktopSecretStore() {
  if (!SessionBusConfigured()) return nullptr;
  return std::make_unique<DesktopSecretStore>();
}

}  // namespace app
