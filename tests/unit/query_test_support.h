// Helpers shared by the query engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fakes.h"

namespace tv::test {

// The bytes a result page must have: a head fixture (pages/<head>.htm),
// the piece, the footer fixture.
inline std::string ExpectedPage(const std::string& head, const std::string& piece) {
  return ReadFixture("pages/" + head + ".htm") + piece + ReadFixture("pages/footer.htm");
}

// A golden file of markers: records of "#<name>" LF, the marker (which may
// hold CR LF), LF; by name.
inline std::map<std::string, std::string> ReadGoldenMarkers(const std::string& fixture) {
  const std::string golden = ReadFixture(fixture);
  std::map<std::string, std::string> markers;
  for (std::size_t at = 0; at < golden.size();) {
    const std::size_t nameEnd = golden.find('\n', at);
    std::size_t next = golden.find("\n#", nameEnd);
    if (next == std::string::npos) next = golden.size() - 1;
    markers[golden.substr(at + 1, nameEnd - at - 1)] = golden.substr(nameEnd + 1, next - nameEnd - 1);
    at = next + 1;
  }
  return markers;
}

// Requests as the fake transports record them.
inline SentRequest Get(const Text& url) { return {"WebRequest", url, "GET", "", ""}; }
inline SentRequest Post(const Text& url, const Text& referer, const Text& body) {
  return {"ScriptHttpPost", url, "", referer, body};
}
inline SentRequest Download(const Text& url) { return {"DownloadUrl", url, "", "", ""}; }
inline SentRequest FormRequest(const Text& url) { return {"ScriptHttpRequest", url, "post", "", ""}; }

inline void ExpectRequest(const SentRequest& got, const SentRequest& want) {
  EXPECT_EQ(got.transport, want.transport);
  EXPECT_EQ(got.url, want.url);
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.referer, want.referer);
  EXPECT_EQ(got.body, want.body);
}

// Ticks one courier and makes it the check list's current item.
inline void Choose(TestProgram& t, int courier) {
  t.window.ticks[courier] = true;
  t.window.current = courier;
}

}  // namespace tv::test
