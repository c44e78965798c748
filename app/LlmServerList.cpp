// Loading, saving and looking up the saved language-model connections.
#include "app/LlmServerList.h"

#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>

#include "platform/JsonFile.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace app {
namespace {

using platform::FindJsonMember;
using platform::JsonNodeRef;
using platform::JsonDocument;
using platform::JsonValue;
using platform::LoadJsonDocument;
using platform::NewJsonObjectDocument;

std::u16string StringMember(const JsonNodeRef& element, std::string_view key) {
  const JsonValue* member = FindJsonMember(element, key);
  if (member == nullptr || !member->is_string()) return {};
  return platform::Utf8ToUtf16(member->get_ref<const std::string&>());
}

bool KeyringAnswers(ISecretStore* secrets) { return secrets != nullptr && secrets->IsAvailable(); }

// Ids listed more than once would share one keyring slot; their keys stay in
// the file.
bool IdIsUnique(const std::vector<LlmServerEntry>& list, const std::u16string& id) {
  return std::count_if(list.begin(), list.end(), [&](const LlmServerEntry& e) { return e.id == id; }) == 1;
}

// Puts the entry's key into the keyring (or removes it there when empty);
// true when the file need not hold it.
bool KeepKeyInKeyring(const LlmServerEntry& entry, ISecretStore& secrets) {
  const std::string account = LlmServerKeyAccount(entry.id);
  if (entry.apiKey.empty()) return secrets.Remove(account);
  return secrets.Store(account, platform::Utf16ToUtf8(entry.apiKey));
}

std::set<std::u16string> IdsInFile(const std::filesystem::path& path) {
  std::set<std::u16string> ids;
  const JsonNodeRef root = LoadJsonDocument(path);
  const JsonValue* items = FindJsonMember(root, "items");
  if (items == nullptr || !items->is_array()) return ids;
  for (const JsonValue& element : *items) {
    const JsonNodeRef ref{root.owner, &element};
    std::u16string id = StringMember(ref, "id");
    if (!id.empty()) ids.insert(std::move(id));
  }
  return ids;
}

void AppendHex(std::u16string& out, const uint8_t* bytes, size_t count) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
}

}  // namespace

std::string LlmServerKeyAccount(std::u16string_view id) { return "llm-server:" + platform::Utf16ToUtf8(id); }

bool LoadLlmServerList(std::vector<LlmServerEntry>& list, const std::filesystem::path& path, ISecretStore* secrets) {
  list.clear();
  if (path.empty()) return false;
  const JsonNodeRef root = LoadJsonDocument(path);
  const JsonValue* items = FindJsonMember(root, "items");
  if (items == nullptr || !items->is_array()) return false;
  for (const JsonValue& element : *items) {
    if (!element.is_object()) continue;
    const JsonNodeRef ref{root.owner, &element};
    LlmServerEntry entry;
    entry.id = StringMember(ref, "id");
    entry.name = StringMember(ref, "name");
    entry.baseUrl = StringMember(ref, "baseUrl");
    entry.apiKey = StringMember(ref, "apiKey");
    entry.modelName = StringMember(ref, "modelName");
    const JsonValue* sendModel = FindJsonMember(ref, "sendModel");
    entry.sendModel = sendModel != nullptr && sendModel->is_boolean() && sendModel->get<bool>();
    if (entry.id.empty()) entry.id = MakeLlmServerId();
    if (!entry.baseUrl.empty()) list.push_back(std::move(entry));
  }
  if (!KeyringAnswers(secrets)) return true;
  bool keyInFile = false;
  for (LlmServerEntry& entry : list) {
    if (!IdIsUnique(list, entry.id)) continue;
    if (!entry.apiKey.empty()) {
      keyInFile = true;
    } else if (auto kept = secrets->Lookup(LlmServerKeyAccount(entry.id))) {
      entry.apiKey = platform::Utf8ToUtf16(*kept);
    }
  }
  // Writing the list again moves the keys still in the file into the keyring.
  if (keyInFile) SaveLlmServerList(list, path, secrets);
  return true;
}

bool SaveLlmServerList(const std::vector<LlmServerEntry>& list, const std::filesystem::path& path,
                       ISecretStore* secrets) {
  if (path.empty()) return false;
  const bool keyring = KeyringAnswers(secrets);
  const std::set<std::u16string> previousIds = keyring ? IdsInFile(path) : std::set<std::u16string>();
  JsonDocument document = NewJsonObjectDocument();
  const JsonDocument items = document.EnsureArrayMember("items");
  for (const LlmServerEntry& entry : list) {
    // The keyring takes the key before the file stops holding it, so no
    // failure can leave the key in neither place.
    const bool keyElsewhere = keyring && IdIsUnique(list, entry.id) && KeepKeyInKeyring(entry, *secrets);
    JsonValue& element = *items.AppendArrayElement().Root();
    element["id"] = platform::Utf16ToUtf8(entry.id);
    element["name"] = platform::Utf16ToUtf8(entry.name);
    element["baseUrl"] = platform::Utf16ToUtf8(entry.baseUrl);
    element["apiKey"] = keyElsewhere ? std::string() : platform::Utf16ToUtf8(entry.apiKey);
    element["modelName"] = platform::Utf16ToUtf8(entry.modelName);
    element["sendModel"] = entry.sendModel;
  }
  if (!document.SaveToFile(path, platform::kPrivateFileOptions)) return false;
  for (const std::u16string& id : previousIds) {
    if (FindLlmServerById(list, id) == nullptr) secrets->Remove(LlmServerKeyAccount(id));
  }
  return true;
}

std::u16string MakeLlmServerId() {
  uint8_t bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes)) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4, random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::u16string id = u"{";
    AppendHex(id, bytes, 4);
    id += u'-';
    AppendHex(id, bytes + 4, 2);
    id += u'-';
    AppendHex(id, bytes + 6, 2);
    id += u'-';
    AppendHex(id, bytes + 8, 2);
    id += u'-';
    AppendHex(id, bytes + 10, 6);
    id += u'}';
    return id;
  }
  static std::atomic<uint32_t> counter{0};
  timespec sinceBoot{};
  clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
  const int64_t ms = static_cast<int64_t>(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1'000'000;
  const std::string text = "{local-" + platform::FormatInt(counter.fetch_add(1) + 1) + "-" + platform::FormatInt(ms) + "}";
  return platform::Utf8ToUtf16(text);
}

const LlmServerEntry* FindLlmServerById(const std::vector<LlmServerEntry>& list, std::u16string_view id) {
  if (id.empty()) return nullptr;
  const auto it = std::find_if(list.begin(), list.end(), [&](const LlmServerEntry& e) { return e.id == id; });
  return it == list.end() ? nullptr : &*it;
}

void RemoveLlmServerById(std::vector<LlmServerEntry>& list, std::u16string_view id) {
  if (id.empty()) return;
  std::erase_if(list, [&](const LlmServerEntry& e) { return e.id == id; });
}

}  // namespace app
