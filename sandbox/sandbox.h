// The courier sandbox: a local HTTP server that plays every site the program
// talks to - the couriers, the tracking-service site's two hosts and the
// maker's site - on 127.0.0.1, so queries and tests run with no internet.
// Every site is pointed at the same address, so the sandbox tells the sites
// apart by path alone. It is deterministic: the same requests in the same
// order get the same answers. sandbox/README.md lists the paths, the known
// numbers and the session rules.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv::sandbox {

struct LoggedRequest {
  std::string method;   // as received, e.g. "GET", "POST", "post"
  std::string path;     // without the query
  std::string query;    // raw text after '?', "" when none
  std::string version;  // "HTTP/1.1" or "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;     // raw bytes
  // First header of that name (ASCII case ignored), "" when none.
  std::string Header(std::string_view name) const;
};

struct Options {
  std::string latestVersion = "0.95";  // the maker's version file
};

class Sandbox {
 public:
  explicit Sandbox(Options options = {});
  ~Sandbox();                      // stops
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  int Start(int port = 0);         // binds 127.0.0.1 (0: any free port), serves on a
                                   // background thread, returns the port; -1 on failure
  void Stop();
  std::string HostPort() const;    // "127.0.0.1:PORT"; "" while not serving
  std::vector<LoggedRequest> Requests() const;
  void ClearRequests();
  // Test-only: the code behind the code image last served on `imagePath`
  // (e.g. "/stocode.php") to the session whose cookie value is
  // `sessionId`; "" when none.
  std::string CodeFor(const std::string& sessionId, const std::string& imagePath) const;
  // Test-only: the code behind the last code image served to anyone.
  std::string LatestCode() const;
  static constexpr const char* kSessionCookie = "SBSESSION";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv::sandbox
