// URL parsing and loopback detection of the HTTP transport; exchanges
// themselves are tested against a local server with the language-model client.
#include "platform/HttpTransport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HttpTransportTest, ParseHttpUrl) {
  struct Case {
    const char* url;
    bool parses;
    bool secure;
    int port;
    const char* host;
    const char* pathAndQuery;
  };
  // The port defaults to 443 for https and 80 for http, and an empty path becomes "/". The scheme
  // is read in either case, but the host keeps its own, and an IPv6 host keeps its brackets. Port
  // 70000 is past 65535, so that URL is refused.
  const Case cases[] = {
      {"https://api.example.com/v1", true, true, 443, "api.example.com", "/v1"},
      {"HTTP://Host:8080", true, false, 8080, "Host", "/"},
      {"http://h/a/b?x=1&y=2", true, false, 80, "h", "/a/b?x=1&y=2"},
      {"http://[::1]:1234/v1", true, false, 1234, "[::1]", "/v1"},
      {"http://127.0.0.1:1234/", true, false, 1234, "127.0.0.1", "/"},
      {"ftp://h/file", false, false, 0, "", ""},
      {"file:///etc/passwd", false, false, 0, "", ""},
      {"h/v1", false, false, 0, "", ""},
      {"http://", false, false, 0, "", ""},
      {"http://h:70000/", false, false, 0, "", ""},
      {"", false, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<HttpUrl> url = ParseHttpUrl(c.url);
    ASSERT_EQ(url.has_value(), c.parses) << c.url;
    // Rows that must not parse leave no value to compare, so the loop passes over their remaining
    // columns.
    if (!url) continue;
    EXPECT_EQ(url->secure, c.secure) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->pathAndQuery, c.pathAndQuery) << c.url;
  }
}

TEST(HttpTransportTest, LoopbackHosts) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1", "[::1]", "0:0:0:0:0:0:0:1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"", "localhost.example", "128.0.0.1", "10.0.0.1", "::2", "api.example.com", "127.0.0"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
}  // namespace platform
