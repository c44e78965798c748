// The preset table, base-URL splitting, normalisation and suggestion.
#include "llm/ProviderPresets.h"

#include "platform/HttpTransport.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace llm {
namespace {

using platform::unicode::ToLower;

// Recognises, splits, completes and suggests the base URLs of language-model services.
// SplitBaseUrl is the shared parser: it separates the host from the port and path, and the scheme
// choice, the clear-text check and the suggestion all work on that host. ProviderPresets holds the
// one fixed table that both the row lookup and the suggestion search. Input is trimmed of
// surrounding white space before it is examined, and an empty string stands for no address or no
// suggestion.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && platform::unicode::IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && platform::unicode::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsNumericHost(std::u16string_view host) {
  if (host.empty()) return false;
  for (char16_t c : host) {
    if (!(c == u'.' || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

// A host written as digits and dots gets plain HTTP; any named host is
// taken for an HTTPS service.
std::u16string_view DefaultScheme(std::u16string_view host) { return IsNumericHost(host) ? u"http://" : u"https://"; }

// Ranks an exact host first, then partial matches by the length of the shared part: "openai"
// against "api.openai.com" scores 60. Typed hosts under three characters match too much by chance
// and score 0 unless they are exact.
int ScorePreset(std::u16string_view typedHost, std::u16string_view presetHost) {
  if (presetHost == typedHost) return 1000;
  if (typedHost.size() < 3) return 0;
  if (presetHost.find(typedHost) != std::u16string_view::npos) return static_cast<int>(10 * typedHost.size());
  if (typedHost.find(presetHost) != std::u16string_view::npos) return static_cast<int>(10 * presetHost.size());
  return 0;
}

}  // namespace

const std::vector<ProviderPreset>& ProviderPresets() {
  // Entries with an empty URL are the opening prompt and the group headings; both searches skip
  // them. Position in this list is the row number that FindProviderPresetRow returns, so inserting
  // an entry shifts the rows after it. The table is built once and not changed, so pointers into
  // it stay valid.
  static const std::vector<ProviderPreset> presets = {
      {u"Select a provider", u""},
      {u"--- Major Model Creators ---", u""},
      {u"OpenAI", u"https://api.openai.com/v1"},
      {u"Claude (Anthropic)", u"https://api.anthropic.com"},
      {u"Google Gemini", u"https://generativelanguage.googleapis.com/v1beta/openai"},
      {u"Google Vertex AI (global v1)", u"https://aiplatform.googleapis.com/v1"},
      {u"DeepSeek", u"https://api.deepseek.com/v1"},
      {u"Mistral", u"https://api.mistral.ai/v1"},
      {u"X.AI", u"https://api.x.ai/v1"},
      {u"Groq", u"https://api.groq.com/openai/v1"},
      {u"--- Cloud Providers ---", u""},
      {u"OpenRouter", u"https://openrouter.ai/api/v1"},
      {u"Groq", u"https://api.groq.com/openai/v1"},
      {u"Together AI", u"https://api.together.xyz/v1"},
      {u"Fireworks AI", u"https://api.fireworks.ai/inference/v1"},
      {u"Perplexity", u"https://api.perplexity.ai"},
      {u"ElectronHub", u"https://api.electronhub.ai/v1"},
      {u"Cohere v1", u"https://api.cohere.com/v1"},
      {u"Cohere v2", u"https://api.cohere.com/v2"},
      {u"AI21", u"https://api.ai21.com/studio/v1"},
      {u"NanoGPT", u"https://nano-gpt.com/api/v1"},
      {u"AIMLAPI", u"https://api.aimlapi.com/v1"},
      {u"Pollinations", u"https://text.pollinations.ai/v1"},
      {u"Moonshot", u"https://api.moonshot.ai/v1"},
      {u"CometAPI", u"https://api.cometapi.com/v1"},
      {u"AI Horde", u"https://aihorde.net/api/v2"},
      {u"--- Chinese Major Labs ---", u""},
      {u"Qwen (Alibaba)", u"https://dashscope-intl.aliyuncs.com/compatible-mode"},
      {u"Yi (01.AI)", u"https://api.01.ai/v1"},
      {u"MiniMax Global", u"https://api.minimax.io/v1"},
      {u"MiniMax China", u"https://api.minimaxi.com/v1"},
      {u"GLM (Z.AI)", u"https://api.z.ai/api/paas/v4"},
      {u"GLM Coding (Z.AI)", u"https://api.z.ai/api/coding/paas/v4"},
      {u"SiliconFlow", u"https://api.siliconflow.cn/v1"},
  };
  return presets;
}

std::u16string TrimTrailingSlashes(std::u16string_view text) {
  while (!text.empty() && text.back() == u'/') text.remove_suffix(1);
  return std::u16string(text);
}

// Letter case is kept, so the lookup in FindProviderPresetRow is case-sensitive.
std::u16string NormalizeUrlKey(std::u16string_view text) { return TrimTrailingSlashes(Trim(text)); }

BaseUrlParts SplitBaseUrl(std::u16string_view text) {
  BaseUrlParts parts;
  text = Trim(text);
  // The lowered copy serves only to recognise the scheme; the prefix is cut from the original, so
  // the path keeps its case.
  const std::u16string lower = ToLower(text);
  if (StartsWith(lower, u"https://")) {
    text.remove_prefix(8);
    parts.hasScheme = true;
  } else if (StartsWith(lower, u"http://")) {
    text.remove_prefix(7);
    parts.hasScheme = true;
  }
  const size_t slash = text.find(u'/');
  // Without a slash the position is npos, and substr then takes the whole remainder as host and
  // port.
  const std::u16string_view hostAndPort = text.substr(0, slash);
  const std::u16string_view path = slash == std::u16string_view::npos ? std::u16string_view() : text.substr(slash);
  // A bracketed IPv6 address holds colons of its own.
  size_t hostEnd = hostAndPort.find(u':');
  if (StartsWith(hostAndPort, u"[")) {
    const size_t close = hostAndPort.find(u']');
    // The host keeps its brackets: "[::1]:8080" splits into "[::1]" and ":8080". Without a closing
    // bracket everything before the path counts as host.
    hostEnd = close == std::u16string_view::npos ? std::u16string_view::npos : close + 1;
  }
  const std::u16string_view host = hostAndPort.substr(0, hostEnd);
  const std::u16string_view port = hostEnd == std::u16string_view::npos ? std::u16string_view() : hostAndPort.substr(hostEnd);
  // Host names do not depend on case, so lowering them makes comparison with the presets reliable.
  // The port and path stay as typed, because paths can depend on case.
  parts.host = ToLower(host);
  parts.portAndPath = std::u16string(port) + std::u16string(path);
  return parts;
}

int FindProviderPresetRow(std::u16string_view baseUrl) {
  const std::u16string key = NormalizeUrlKey(baseUrl);
  const std::vector<ProviderPreset>& presets = ProviderPresets();
  int row = 0;
  for (size_t i = 0; i < presets.size(); ++i) {
    // The loop does not stop at a match, so the last one wins: the Groq URL appears twice and
    // gives row 12, not 9. With no match the result is row 0, the opening prompt.
    if (!presets[i].baseUrl.empty() && NormalizeUrlKey(presets[i].baseUrl) == key) row = static_cast<int>(i);
  }
  return row;
}

std::u16string NormalizeBaseUrl(std::u16string_view text) {
  text = Trim(text);
  if (text.empty()) return {};
  const std::u16string lower = ToLower(text);
  if (StartsWith(lower, u"http://") || StartsWith(lower, u"https://")) return std::u16string(text);
  return std::u16string(DefaultScheme(SplitBaseUrl(text).host)) + std::u16string(text);
}

bool SendsKeyInClearText(std::u16string_view baseUrl) {
  const std::u16string url = NormalizeBaseUrl(baseUrl);
  if (!StartsWith(ToLower(url), u"http://")) return false;
  return !platform::IsLoopbackHost(platform::Utf16ToUtf8(SplitBaseUrl(url).host));
}

std::u16string ServerAddress(std::u16string_view baseUrl) {
  const BaseUrlParts parts = SplitBaseUrl(NormalizeBaseUrl(baseUrl));
  return parts.host + parts.portAndPath.substr(0, parts.portAndPath.find(u'/'));
}

std::u16string SuggestBaseUrl(std::u16string_view text) {
  text = Trim(text);
  if (text.empty()) return {};
  const std::u16string lower = ToLower(text);
  constexpr std::u16string_view kHttp = u"http://", kHttps = u"https://";
  if ((lower.size() < kHttp.size() && StartsWith(kHttp, lower)) || (lower.size() < kHttps.size() && StartsWith(kHttps, lower)))
    return {};  // still typing a scheme
  const BaseUrlParts typed = SplitBaseUrl(text);
  if (typed.host.empty()) return {};

  const ProviderPreset* best = nullptr;
  int bestScore = 0;
  for (const ProviderPreset& preset : ProviderPresets()) {
    if (preset.baseUrl.empty()) continue;
    const std::u16string presetHost = SplitBaseUrl(preset.baseUrl).host;
    if (presetHost.empty()) continue;
    const int score = ScorePreset(typed.host, presetHost);
    // The strict comparison keeps the earliest of equal scores, so table order settles ties: "api"
    // scores 30 against many hosts and suggests OpenAI. A score of 0 can never become the best.
    if (score > bestScore) {
      bestScore = score;
      best = &preset;
    }
  }
  if (best != nullptr) {
    // The user has already typed this preset, give or take case and trailing slashes, so there is
    // nothing left to offer.
    if (ToLower(TrimTrailingSlashes(text)) == ToLower(TrimTrailingSlashes(best->baseUrl))) return {};
    return best->baseUrl;
  }
  // An unknown host with a scheme is already a complete address; only one without a scheme gets a
  // suggestion.
  if (typed.hasScheme) return {};
  return std::u16string(DefaultScheme(typed.host)) + typed.host + typed.portAndPath;
}

}  // namespace llm
