// The provider presets of the server settings and the rules that turn what
// the user typed as a base URL into a usable one or a suggestion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace llm {

struct ProviderPreset {
  std::u16string label;
  std::u16string baseUrl;  // empty for the placeholder row and group headers
};

// The 34 rows of the Provider drop-down, in order; row 0 is the placeholder.
const std::vector<ProviderPreset>& ProviderPresets();

struct BaseUrlParts {
  bool hasScheme = false;
  std::u16string host;         // lower case; an IPv6 address keeps its brackets
  std::u16string portAndPath;  // ":port" if any, then the path from its first "/"
};

// White space trimmed at both ends, then every trailing "/" removed; case is
// kept. The comparison key of base URLs.
std::u16string NormalizeUrlKey(std::u16string_view text);
std::u16string TrimTrailingSlashes(std::u16string_view text);
BaseUrlParts SplitBaseUrl(std::u16string_view text);

// The row to select for a base URL: the last preset whose URL has the same
// key (case-sensitive), else 0.
int FindProviderPresetRow(std::u16string_view baseUrl);
// The base URL field as it is used for a network action: trimmed, with
// "http://" put before a host of digits and dots without scheme and
// "https://" before any other (a loopback name included).
std::u16string NormalizeBaseUrl(std::u16string_view text);
// The suggestion shown beside the base URL field, or empty for none.
std::u16string SuggestBaseUrl(std::u16string_view text);
// Whether a key sent to this base URL would cross the network unencrypted:
// a plain "http://" URL (or one that gets it by default) to a host that is
// not the loopback interface.
bool SendsKeyInClearText(std::u16string_view baseUrl);
// The server a base URL names, as a person means it: the host in lower case
// with its port, if one is given ("192.168.1.5:1234"); no scheme, no path.
std::u16string ServerAddress(std::u16string_view baseUrl);

}  // namespace llm
