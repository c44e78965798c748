// The user's saved language-model connections and their file
// "llm_server_list.json" in the user data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/SecretStore.h"

namespace app {

struct LlmServerEntry {
  std::u16string id;       // never empty in a list
  std::u16string name;     // shown in the connection list
  std::u16string baseUrl;  // never empty in a list
  std::u16string apiKey;   // may be empty
  std::u16string modelName;
  bool sendModel = false;  // requests carry the model name
  friend bool operator==(const LlmServerEntry&, const LlmServerEntry&) = default;
};

// The keyring account of a saved connection's API key.
std::string LlmServerKeyAccount(std::u16string_view id);

// Replaces `list` with the file's entries. The file is a JSON object whose
// "items" array holds one object per entry ("apiKey", "baseUrl", "id",
// "modelName", "name" strings and the "sendModel" boolean). Elements that are
// not objects or have no base URL are dropped; an entry without an id gets a
// new one; a member that is absent or of another kind reads as empty (false
// for "sendModel"). With a keyring, empty keys are looked up in it, and keys
// still found in the file are moved into it (the file is then written again
// without them). A file that is not valid JSON as a whole is read element by
// element: an element with a bad byte or number is skipped with a notice
// (logged, and added to `notices` when given) and the others load. False,
// with an empty list, when `path` is empty or the file is missing, unreadable,
// broken around its elements or has no "items" array (with a notice, unless
// it is missing).
bool LoadLlmServerList(std::vector<LlmServerEntry>& list, const std::filesystem::path& path,
                       ISecretStore* secrets, std::vector<std::string>* notices = nullptr);

// Writes the whole list (mode 0600, atomically; a file that is a symbolic link
// is replaced where it leads) and answers whether it was written; false also
// for an empty path. A file there that cannot be read whole, or that holds
// entries or members the list would not write again, is kept beside it first
// (platform::KeepJsonFileBeforeWriting); when it cannot be kept, nothing is
// written. `error`, when given, receives why a save failed. With a keyring
// the keys go into it
// and the file holds empty "apiKey" members; a key the keyring refuses stays
// in the file. Keys of entries the previous file listed and `list` no longer
// holds are removed from the keyring once the file is written.
bool SaveLlmServerList(const std::vector<LlmServerEntry>& list, const std::filesystem::path& path,
                       ISecretStore* secrets, std::string* error = nullptr);

// A new id: a random GUID in registry form ("{8-4-4-4-12}", upper-case hex,
// 38 characters), or "{local-N-T}" with a process-wide counter N from 1 and
// the milliseconds T since boot when no random bytes can be had.
std::u16string MakeLlmServerId();

// The first entry whose id equals `id` exactly; null for an empty id.
const LlmServerEntry* FindLlmServerById(const std::vector<LlmServerEntry>& list, std::u16string_view id);
// Removes every entry whose id equals `id` exactly, keeping the order of the
// others; an empty id removes nothing.
void RemoveLlmServerById(std::vector<LlmServerEntry>& list, std::u16string_view id);

}  // namespace app
