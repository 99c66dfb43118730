/*
 * Runs an HTTP server on a loopback port for tests. The constructor binds a free port and starts
 * an acceptor thread, and that thread gives each accepted connection its own Serve thread. Serve
 * takes requests one at a time from a per-connection buffer and records each one. It looks up the
 * scripted Reply for the request's target, sends it, and then follows the reply's Then. mutex_
 * guards all shared state. The destructor sets stopping_ and shuts the sockets down so that
 * blocked accept and recv calls return, then joins every thread.
 */
#include "support/loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <strings.h>
#endif

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tv::test {
namespace {

#ifdef _WIN32
// Winsock under the POSIX names this server uses.
using ssize_t = int;
// Windows raises no SIGPIPE, so the flag becomes zero and the send call keeps one form on both
// platforms.
constexpr int MSG_NOSIGNAL = 0;
constexpr int SHUT_RDWR = SD_BOTH;
int close(int fd) { return closesocket(static_cast<SOCKET>(fd)); }
int strncasecmp(const char* a, const char* b, std::size_t n) { return _strnicmp(a, b, n); }
// Putting WSAStartup in a constructor lets a function-local static run it once, before the first
// socket call.
struct WinsockStart {
  WinsockStart() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
#endif

// Reads from `fd` into `buffer` until it holds `size` bytes; false when the
// peer hung up first.
bool ReadUntilSize(int fd, std::string& buffer, std::size_t size) {
  char chunk[16384];
  // recv may bring more than `size` bytes, for example the start of a pipelined request. The
  // surplus stays in `buffer` for the next read.
  while (buffer.size() < size) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    // Zero means the peer closed. A negative value is an error, which includes the destructor's
    // shutdown of this socket.
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// One request off the front of `buffer` (reading more as needed): its head
// up to the empty line, then as many body bytes as Content-Length says.
bool ReadRequest(int fd, std::string& buffer, std::string& request) {
  std::size_t end;
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    // The target is one byte more, but recv returns whatever has arrived, so each pass usually
    // appends a whole chunk.
    if (!ReadUntilSize(fd, buffer, buffer.size() + 1)) return false;
  }
  std::size_t length = 0;
  // Each `at` is a CRLF that starts a header line. The CRLF at `end` itself ends the head and is
  // excluded. The match ignores case, and if there are several Content-Length lines the last one
  // wins. With none, or with digits strtoul cannot read, the body length is 0.
  for (std::size_t at = buffer.find("\r\n"); at < end; at = buffer.find("\r\n", at + 2)) {
    constexpr std::string_view kLength = "content-length:";
    if (strncasecmp(buffer.c_str() + at + 2, kLength.data(), kLength.size()) == 0) {
      length = std::strtoul(buffer.c_str() + at + 2 + kLength.size(), nullptr, 10);
    }
  }
  // For "POST /f HTTP/1.1\r\nContent-Length: 7\r\n\r\na=1&b=2", end is 16 and total is 16 + 4 + 7
  // = 27, the whole request.
  const std::size_t total = end + 4 + length;
  if (!ReadUntilSize(fd, buffer, total)) return false;
  request = buffer.substr(0, total);
  // Only this request is removed, so bytes of a following request stay buffered.
  buffer.erase(0, total);
  return true;
}

std::string TargetOf(const std::string& request) {
  // The target lies between the first and second spaces. "GET /a?b HTTP/1.1" gives "/a?b", and a
  // proxy request line gives the whole URL.
  const std::size_t from = request.find(' ') + 1;
  return request.substr(from, request.find(' ', from) - from);
}

// False when the client is gone.
bool SendAll(int fd, std::string_view bytes) {
  // send may take only part of the bytes, so the loop resends the rest until all of it is gone.
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string HttpAnswer(std::string_view status, std::string_view headers, std::string_view body) {
  std::string a = "HTTP/1.1 ";
  a += status;
  a += "\r\n";
  a += headers;
  // HttpAnswer("200 OK", "", "ok") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection:
  // close\r\n\r\nok".
  a += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  a += body;
  return a;
}

LoopbackServer::LoopbackServer() {
#ifdef _WIN32
  static WinsockStart winsock;
#endif
  listener_ = static_cast<int>(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // sin_port stays 0 from the value-initialisation, so bind takes any free port. getsockname then
  // reads the chosen port back into `addr`.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("loopback server: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  // The acceptor starts only after port_ is set and the listener is ready.
  acceptor_ = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer() {
  {
    const std::lock_guard lock(mutex_);
    // Accept checks stopping_ under the same lock after accept returns, so a connection accepted
    // during shutdown is closed rather than served.
    stopping_ = true;
    // Wakes the acceptor and every connection still waiting on its client.
#ifdef _WIN32
    close(listener_);  // Winsock's shutdown does not wake a waiting accept
#else
    shutdown(listener_, SHUT_RDWR);
#endif
    // Shutting down every open connection ends recv calls that are still waiting, including the
    // FallSilent drain in Serve.
    for (const int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  // The acceptor is joined first so that threads_ stops growing before it is walked.
  acceptor_.join();
  for (std::thread& t : threads_) t.join();
#ifndef _WIN32
  // The listener is closed only after every thread that could still use it has ended.
  close(listener_);
#endif
}

std::string LoopbackServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::Url(std::string_view target) const {
  return "http://" + HostPort() + std::string(target);
}

void LoopbackServer::On(const std::string& target, std::vector<Reply> replies) {
  const std::lock_guard lock(mutex_);
  // A second call for the same target replaces its script.
  script_[target] = std::move(replies);
}

std::vector<std::string> LoopbackServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackServer::Connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

void LoopbackServer::Accept() {
  for (;;) {
    const int fd = static_cast<int>(accept(listener_, nullptr, nullptr));
    const std::lock_guard lock(mutex_);
    // A negative fd means the listener was shut down.
    if (fd < 0 || stopping_) {
      if (fd >= 0) close(fd);
      return;
    }
    ++connections_;
    open_.insert(fd);
    // Threads are added under the lock, and the destructor joins them only after the acceptor has
    // ended.
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

LoopbackServer::Reply LoopbackServer::ReplyFor(const std::string& target) {
  const std::lock_guard lock(mutex_);
  auto it = script_.find(target);
  // An unscripted target, or an empty list, gets an empty 200 answer with the default Then::Close.
  if (it == script_.end() || it->second.empty()) return {HttpAnswer("200 OK", "", "")};
  Reply reply = it->second.front();
  // With On("/a", {r1, r2}), the replies come as r1, r2, r2, r2 and so on. The last reply is never
  // removed.
  if (it->second.size() > 1) it->second.erase(it->second.begin());
  return reply;
}

void LoopbackServer::Serve(int fd) {
  std::string buffer, request;
  Then then = Then::KeepOpen;
  // A connection takes another request only while the last reply said KeepOpen.
  while (then == Then::KeepOpen && ReadRequest(fd, buffer, request)) {
    {
      const std::lock_guard lock(mutex_);
      // The request is recorded before the reply is sent, so a test sees it even when sending
      // fails.
      requests_.push_back(request);
    }
    const Reply reply = ReplyFor(TargetOf(request));
    bool sending = SendAll(fd, reply.bytes);
    then = reply.then;
    // stopping_ is checked on every pass, so a drip with no delay cannot hold up the destructor. A
    // failed send ends the drip once the client has gone.
    while (then == Then::Drip && sending) {
      {
        const std::lock_guard lock(mutex_);
        if (stopping_) break;
      }
      if (reply.dripEveryMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripEveryMs));
      sending = SendAll(fd, reply.drip);
    }
  }
  if (then == Then::Reset) {
    const linger abort{1, 0};  // closing now sends RST instead of FIN
    setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
  }
  if (then == Then::FallSilent) {
    char sink[4096];
    // The server reads and discards everything until the client closes or the destructor shuts the
    // socket down, and it never answers.
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
  }
  const std::lock_guard lock(mutex_);
  // The fd is removed from open_ and closed under the lock, so the destructor never shuts down a
  // descriptor number that has already been closed.
  open_.erase(fd);
  close(fd);
}

}  // namespace tv::test
