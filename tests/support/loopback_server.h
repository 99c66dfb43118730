// A raw HTTP server on 127.0.0.1 for the transport tests (POSIX sockets, or
// Winsock in the Windows build).
// It reads each request whole (head, then a body of the announced length),
// keeps its bytes, and answers with the bytes scripted for its target - which
// need not be valid HTTP - then does what the script says: close, reset the
// connection, fall silent, wait for another request on it, or keep sending
// more bytes (slowly or as fast as they go) until the client goes. Every
// connection gets a thread, so a client may hold one open while it makes
// others.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tv::test {

class LoopbackServer {
 public:
  enum class Then { Close, Reset, FallSilent, KeepOpen, Drip };
  struct Reply {
    std::string bytes;
    Then then = Then::Close;
    // Then::Drip: these bytes again and again, dripEveryMs apart (0: at
    // once), for as long as the client reads them.
    std::string drip = {};
    int dripEveryMs = 0;
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string HostPort() const;
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string Url(std::string_view target) const;

  // The replies for a request target as it appears on the request line (a
  // path and query, or a whole URL when the server is asked as a proxy),
  // given in turn; the last one keeps being given. A target with no script
  // gets an empty 200 answer.
  void On(const std::string& target, std::vector<Reply> replies);

  // Every request received so far, in order, as its bytes.
  std::vector<std::string> Requests() const;
  int Connections() const;

 private:
  void Accept();
  void Serve(int fd);
  Reply ReplyFor(const std::string& target);

  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::map<std::string, std::vector<Reply>> script_;
  std::vector<std::string> requests_;
  std::set<int> open_;
  int connections_ = 0;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A complete answer: "HTTP/1.1 " + status, the header lines given (each
// ending in CR LF), Content-Length, "Connection: close", then the body.
std::string HttpAnswer(std::string_view status, std::string_view headers, std::string_view body);

}  // namespace tv::test
