// Loading, saving and looking up the saved language-model connections.
#include "app/LlmServerList.h"

#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace app {
namespace {

using platform::JsonDocument;
using platform::JsonValue;
using platform::NewJsonObjectDocument;

std::u16string StringMember(const JsonValue& element, std::string_view key) {
  const auto member = element.find(key);
  if (member == element.end() || !member->is_string()) return {};
  return platform::Utf8ToUtf16(member->get_ref<const std::string&>());
}

// What the list file holds: its elements, read as a whole when the file is
// sound and one by one when only some elements are damaged.
struct ListFile {
  bool exists = false;
  bool readable = false;
  std::string error;  // why it is not readable
  std::vector<JsonValue> elements;
  std::vector<std::string> notices;  // elements skipped, and why
};

ListFile ReadListFile(const std::filesystem::path& path) {
  ListFile file;
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(path, platform::kMaxJsonFileBytes);
  } catch (const std::system_error& error) {
    file.exists = error.code() != std::errc::no_such_file_or_directory;
    file.error = error.what();
    return file;
  }
  file.exists = true;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const auto over = platform::FindJsonOverLimits(text)) {
    file.error = "it " + over->reason;
    return file;
  }
  JsonValue whole = JsonValue::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false,
                                     /*ignore_comments=*/false);
  if (!whole.is_discarded()) {
    const auto items = whole.is_object() ? whole.find("items") : whole.end();
    if (!whole.is_object() || items == whole.end() || !items->is_array()) {
      file.error = "it holds no \"items\" list";
      return file;
    }
    for (JsonValue& element : *items) file.elements.push_back(std::move(element));
    file.readable = true;
    return file;
  }
  const auto split = platform::SplitJsonArrayMember(text, "items");
  if (!split) {
    file.error = "it is not a JSON object with an \"items\" list";
    return file;
  }
  for (std::size_t i = 0; i < split->size(); ++i) {
    try {
      file.elements.push_back(platform::ParseJsonText((*split)[i]));
    } catch (const std::exception& error) {
      file.notices.push_back("entry " + std::to_string(i + 1) + " of the server list \"" +
                             platform::PathForDisplayUtf8(path) + "\" is damaged and was skipped: " + error.what());
    }
  }
  file.readable = true;
  return file;
}

// Adds the entry an element of "items" stands for; elements that are not
// objects, and entries without a base URL, add nothing.
void AppendEntry(std::vector<LlmServerEntry>& list, const JsonValue& element) {
  if (!element.is_object()) return;
  LlmServerEntry entry;
  entry.id = StringMember(element, "id");
  entry.name = StringMember(element, "name");
  entry.baseUrl = StringMember(element, "baseUrl");
  entry.apiKey = StringMember(element, "apiKey");
  entry.modelName = StringMember(element, "modelName");
  const auto sendModel = element.find("sendModel");
  entry.sendModel = sendModel != element.end() && sendModel->is_boolean() && sendModel->get<bool>();
  if (entry.id.empty()) entry.id = MakeLlmServerId();
  if (!entry.baseUrl.empty()) list.push_back(std::move(entry));
}

void SetEntryMembers(JsonValue& element, const LlmServerEntry& entry, bool keyElsewhere) {
  element["id"] = platform::Utf16ToUtf8(entry.id);
  element["name"] = platform::Utf16ToUtf8(entry.name);
  element["baseUrl"] = platform::Utf16ToUtf8(entry.baseUrl);
  element["apiKey"] = keyElsewhere ? std::string() : platform::Utf16ToUtf8(entry.apiKey);
  element["modelName"] = platform::Utf16ToUtf8(entry.modelName);
  element["sendModel"] = entry.sendModel;
}

// What SaveLlmServerList writes for what a list file holds. Keys stay in
// the entries: that the keyring may take one changes a value, not which
// members the file has.
std::optional<JsonValue> WrittenBack(const JsonValue& file) {
  const auto items = file.is_object() ? file.find("items") : file.end();
  if (!file.is_object() || items == file.end() || !items->is_array()) return std::nullopt;
  std::vector<LlmServerEntry> list;
  for (const JsonValue& element : *items) AppendEntry(list, element);
  const JsonDocument document = NewJsonObjectDocument();
  const JsonDocument written = document.EnsureArrayMember("items");
  for (const LlmServerEntry& entry : list) SetEntryMembers(*written.AppendArrayElement().Root(), entry, false);
  return *document.Root();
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

std::set<std::u16string> IdsIn(const ListFile& file) {
  std::set<std::u16string> ids;
  for (const JsonValue& element : file.elements) {
    if (!element.is_object()) continue;
    std::u16string id = StringMember(element, "id");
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

bool LoadLlmServerList(std::vector<LlmServerEntry>& list, const std::filesystem::path& path, ISecretStore* secrets,
                       std::vector<std::string>* notices) {
  list.clear();
  if (path.empty()) return false;
  ListFile file = ReadListFile(path);
  if (file.exists && !file.readable) {
    file.notices.push_back("the server list \"" + platform::PathForDisplayUtf8(path) +
                           "\" cannot be read: " + file.error);
  }
  for (const std::string& notice : file.notices) {
    platform::LogNotice(notice);
    if (notices) notices->push_back(notice);
  }
  if (!file.readable) return false;
  for (const JsonValue& element : file.elements) AppendEntry(list, element);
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
                       ISecretStore* secrets, std::string* error) {
  if (path.empty()) {
    if (error) *error = "there is no user data folder to save the server list in";
    return false;
  }
  // A list that could not be read, or that holds entries or members this
  // one would not write again, is kept beside the new one.
  if (!platform::KeepJsonFileBeforeWriting(path, "the server list", WrittenBack, error)) return false;
  const bool keyring = KeyringAnswers(secrets);
  const std::set<std::u16string> previousIds = keyring ? IdsIn(ReadListFile(path)) : std::set<std::u16string>();
  JsonDocument document = NewJsonObjectDocument();
  const JsonDocument items = document.EnsureArrayMember("items");
  for (const LlmServerEntry& entry : list) {
    // The keyring takes the key before the file stops holding it, so no
    // failure can leave the key in neither place.
    const bool keyElsewhere = keyring && IdIsUnique(list, entry.id) && KeepKeyInKeyring(entry, *secrets);
    SetEntryMembers(*items.AppendArrayElement().Root(), entry, keyElsewhere);
  }
  if (!document.SaveToFile(path, platform::kPrivateLinkedFileOptions, error)) return false;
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
