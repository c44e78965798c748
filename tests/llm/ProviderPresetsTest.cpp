// Preset table, drop-down matching, base-URL normalisation and suggestions.
#include "llm/ProviderPresets.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace llm {
namespace {

// Checks the provider table and the functions that work on a base URL the user types. Rows are
// addressed by fixed index, so inserting or moving a preset means updating the numbers here. The
// URL functions build on one shape, the split into scheme, host and the rest: normalising adds a
// missing scheme, the clear-text check looks at the resulting scheme and host, and suggestions
// compare the typed text with the presets. Expected URLs are taken from the table where possible,
// so that a changed address needs no edit in those cases.
std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

TEST(ProviderPresetsTest, Table) {
  const std::vector<ProviderPreset>& presets = ProviderPresets();
  ASSERT_EQ(presets.size(), 34u);
  EXPECT_EQ(presets[0].label, u"Select a provider");
  // Rows without a base URL are headings, not choices. The loop below passes over empty URLs for
  // that reason and demands an https prefix of the rest; rfind with position 0 tests the prefix
  // only.
  for (int header : {0, 1, 10, 26}) EXPECT_TRUE(presets[header].baseUrl.empty()) << header;
  for (size_t row = 0; row < presets.size(); ++row) {
    if (presets[row].baseUrl.empty()) continue;
    EXPECT_EQ(presets[row].baseUrl.rfind(u"https://", 0), 0u) << row;
  }
  // Two rows may carry the same URL; the lookup test below depends on this pair.
  EXPECT_EQ(presets[9].baseUrl, presets[12].baseUrl);
  EXPECT_EQ(presets[3].baseUrl, u"https://api.anthropic.com");
  // These pairs share a host and so compete in the suggestion test, where the first row of each
  // pair wins.
  EXPECT_EQ(SplitBaseUrl(presets[17].baseUrl).host, SplitBaseUrl(presets[18].baseUrl).host);
  EXPECT_NE(SplitBaseUrl(presets[29].baseUrl).host, SplitBaseUrl(presets[30].baseUrl).host);
  EXPECT_EQ(SplitBaseUrl(presets[31].baseUrl).host, SplitBaseUrl(presets[32].baseUrl).host);
}

TEST(ProviderPresetsTest, PresetRowOfABaseUrl) {
  const std::u16string groq = ProviderPresets()[9].baseUrl;
  // Rows 9 and 12 hold the same URL and the lookup answers with the later one.
  EXPECT_EQ(FindProviderPresetRow(groq), 12);
  // Surrounding blanks and trailing slashes are ignored, but letter case is not: the upper-case
  // form on the next line finds nothing and gives row 0.
  EXPECT_EQ(FindProviderPresetRow(u"  https://api.openai.com/v1//\t"), 2);
  EXPECT_EQ(FindProviderPresetRow(u"HTTPS://API.OPENAI.COM/V1"), 0);
  EXPECT_EQ(FindProviderPresetRow(u"http://127.0.0.1:1234"), 0);
  EXPECT_EQ(FindProviderPresetRow(u""), 0);
  // The key drops outer blanks first and slashes after that. TrimTrailingSlashes alone looks only
  // at the very end, so a final space shields the slashes before it.
  EXPECT_EQ(NormalizeUrlKey(u" A/b// "), u"A/b");
  EXPECT_EQ(TrimTrailingSlashes(u" a// "), u" a// ");
}

TEST(ProviderPresetsTest, SplitBaseUrl) {
  struct Case {
    std::u16string text;
    bool hasScheme;
    std::u16string host;
    std::u16string portAndPath;
  };
  // The host is lower-cased and everything after it is kept verbatim, port included. Brackets
  // belong to an IPv6 host, whose inner colons must not be taken for the start of a port. A scheme
  // alone yields an empty host, yet still counts as a scheme.
  const Case cases[] = {
      {u"  HTTPS://Api.X.ai/v1 ", true, u"api.x.ai", u"/v1"},
      {u"http://127.0.0.1:1234", true, u"127.0.0.1", u":1234"},
      {u"localhost:8080/v1/", false, u"localhost", u":8080/v1/"},
      {u"[::1]:8080/v1", false, u"[::1]", u":8080/v1"},
      {u"host", false, u"host", u""},
      {u"http://", true, u"", u""},
      {u"", false, u"", u""},
  };
  for (const Case& c : cases) {
    const BaseUrlParts parts = SplitBaseUrl(c.text);
    EXPECT_EQ(parts.hasScheme, c.hasScheme) << U8(c.text);
    EXPECT_EQ(parts.host, c.host) << U8(c.text);
    EXPECT_EQ(parts.portAndPath, c.portAndPath) << U8(c.text);
  }
}

TEST(ProviderPresetsTest, NormalizeBaseUrl) {
  // Existing schemes stay as typed, even in capitals, and blank input stays empty instead of
  // becoming a bare scheme.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u" 127.0.0.1:1234 ", u"http://127.0.0.1:1234"},
      {u"192.168.1.5/v1", u"http://192.168.1.5/v1"},
      // Only digits and dots make a host plain HTTP: a loopback name is a
      // name like any other.
      {u"localhost:1234/v1", u"https://localhost:1234/v1"},
      {u"LocalHost:1234", u"https://LocalHost:1234"},
      {u"[::1]:8080", u"https://[::1]:8080"},
      {u"api.openai.com/v1", u"https://api.openai.com/v1"},
      {u"  HTTP://x.example  ", u"HTTP://x.example"},
      {u"https://a", u"https://a"},
      {u"   ", u""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(U8(NormalizeBaseUrl(text)), U8(expected)) << U8(text);
}

// Whether the key would travel unencrypted, and to which server.
TEST(ProviderPresetsTest, ClearTextKeys) {
  struct Case {
    std::u16string typed;
    bool clearText;
    std::u16string server;
  };
  const Case cases[] = {
      {u" localhost:1234/v1// ", false, u"localhost:1234"},
      {u"http://localhost:1234/v1", false, u"localhost:1234"},
      {u"http://127.0.0.1:1234/", false, u"127.0.0.1:1234"},
      {u"HTTP://[::1]:8080/v1/", false, u"[::1]:8080"},
      {u"192.168.1.5:1234", true, u"192.168.1.5:1234"},
      {u"http://Models.Example.com/v1", true, u"models.example.com"},
      {u"api.openai.com/v1/", false, u"api.openai.com"},
      {u"https://10.0.0.2/v1", false, u"10.0.0.2"},
      {u"  ", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendsKeyInClearText(c.typed), c.clearText) << U8(c.typed);
    EXPECT_EQ(U8(ServerAddress(c.typed)), U8(c.server)) << U8(c.typed);
  }
}

TEST(ProviderPresetsTest, Suggestions) {
  const std::vector<ProviderPreset>& presets = ProviderPresets();
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"HTTPS://API.OPENAI.COM/V1/", u""},
      {u"api.groq.com", presets[9].baseUrl},
      {u"deepseek", presets[6].baseUrl},
      {u"myapi.openai.com.example", presets[2].baseUrl},
      {u"127.0.0.1:1234", u"http://127.0.0.1:1234"},
      {u"localhost:1234/v1", u"https://localhost:1234/v1"},
      {u"Ab", u"https://ab"},
      {u"ht", u""},
      {u"http:", u""},
      {u"https:/", u""},
      {u"http://", u""},
      {u"https://example.org", u""},
      {presets[18].baseUrl, presets[17].baseUrl},
      {presets[32].baseUrl, presets[31].baseUrl},
      {presets[17].baseUrl, u""},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(U8(SuggestBaseUrl(text)), U8(expected)) << U8(text);
}

}  // namespace
}  // namespace llm
