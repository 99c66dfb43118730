#include "sandbox/wire_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "text/text.h"

namespace tv::sandbox {
namespace {

// A head larger than this is not a request any client of ours sends.
constexpr std::size_t kMaxHead = 64 * 1024;
// The largest body taken, as a courier's site would take it: a form of
// several hundred numbers is far below it. (httplib's own limit for a form
// body is 8 KB, fixed when the library was built; form bodies are read
// past it by hiding their type from httplib, see HideFormType.)
constexpr std::size_t kMaxBody = 1024 * 1024;
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// The request being answered on this thread. httplib runs the handler on
// the thread that processes the connection, inside process_request.
thread_local const LoggedRequest* tCurrent = nullptr;

std::string_view TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The request line and header lines of `head` (which ends before the blank
// line), or nothing when the request line has no method, target and version.
std::optional<LoggedRequest> ParseHead(std::string_view head) {
  const std::vector<Text> lines = SplitCrLf(head);
  if (lines.empty()) return std::nullopt;
  const std::string_view line = lines.front();
  const auto firstSpace = line.find(' ');
  const auto lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return std::nullopt;

  LoggedRequest request;
  request.method = line.substr(0, firstSpace);
  const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const auto mark = target.find('?');
  request.path = target.substr(0, mark);
  if (mark != std::string_view::npos) request.query = target.substr(mark + 1);
  request.version = line.substr(lastSpace + 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view header = lines[i];
    const auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(header.substr(0, colon), TrimBlanks(header.substr(colon + 1)));
  }
  return request;
}

// HTTP/1.1 gives a request without Content-Length or Transfer-Encoding an
// empty body; httplib would read a POST's body until the connection closes.
bool BodyFollows(const LoggedRequest& request) {
  return !request.Header("Content-Length").empty() || !request.Header("Transfer-Encoding").empty();
}

bool IsForm(const LoggedRequest& request) {
  return request.Header("Content-Type").starts_with(kFormType);
}

// The head as httplib is to read it: the Content-Type line of a form body
// renamed, so httplib takes the body as it is; the serving handler reads the
// form's fields itself.
std::string HideFormType(std::string head) {
  for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
    constexpr std::string_view kName = "Content-Type:";
    if (EqualsIgnoreCase(std::string_view(head).substr(at + 2, kName.size()), kName)) {
      head.insert(at + 2, "X-Form-");
      break;
    }
  }
  return head;
}

// The address on one end of a connected socket, as numbers.
void SocketAddress(int (*getName)(int, sockaddr*, socklen_t*), int sock, std::string& ip,
                   int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getName(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

// The connection as httplib reads it: first the bytes put back by Replay,
// then the socket, unless the request ends with them.
class WireStream final : public httplib::Stream {
 public:
  WireStream(socket_t sock, int timeoutMs) : sock_(sock), timeoutMs_(timeoutMs) {}

  // Reads up to the blank line that ends the head and returns the head
  // without it; what came after it waits for httplib. Nothing when the
  // client sent no whole head.
  std::optional<std::string> ReadHead() {
    std::string data;
    char buffer[4096];
    for (;;) {
      if (const auto end = data.find("\r\n\r\n"); end != std::string::npos) {
        pending_ = data.substr(end + 4);
        return data.substr(0, end);
      }
      if (data.size() > kMaxHead || !Wait(POLLIN)) return std::nullopt;
      const ssize_t n = ::recv(sock_, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Puts `head` (with its blank line) back in front of the unread bytes.
  // Without `bodyFollows` the request ends after the bytes already read.
  void Replay(const std::string& head, bool bodyFollows) {
    pending_.insert(0, head + "\r\n\r\n");
    ended_ = !bodyFollows;
  }

  bool is_readable() const override {
    return next_ < pending_.size() || (!ended_ && Wait(POLLIN));
  }
  bool is_writable() const override { return Wait(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    if (next_ < pending_.size()) {
      const std::size_t n = std::min(size, pending_.size() - next_);
      std::memcpy(ptr, pending_.data() + next_, n);
      next_ += n;
      return static_cast<ssize_t>(n);
    }
    if (ended_) return 0;
    if (!Wait(POLLIN)) return -1;
    return ::recv(sock_, ptr, size, 0);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!Wait(POLLOUT)) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    SocketAddress(::getpeername, sock_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    SocketAddress(::getsockname, sock_, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  bool Wait(short events) const {
    pollfd p{sock_, events, 0};
    return ::poll(&p, 1, timeoutMs_) > 0;
  }

  socket_t sock_;
  int timeoutMs_;
  std::string pending_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace

WireServer::WireServer(Handler handler) : handler_(std::move(handler)) {
  // httplib's default also sets SO_REUSEPORT, with which a second sandbox
  // could bind a port already in use and take half of its connections.
  set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  set_payload_max_length(kMaxBody);
  // Every path of every method reaches the one handler, which routes by itself.
  const std::string anyPath = "[\\s\\S]*";
  const Server::Handler serve = [this](const httplib::Request& parsed, httplib::Response& answer) {
    if (tCurrent == nullptr) {
      answer.status = 400;
      return;
    }
    LoggedRequest request = *tCurrent;
    request.body = parsed.body;
    if (!IsForm(request)) return handler_(request, parsed, answer);
    httplib::Request withFields = parsed;
    httplib::detail::parse_query_text(withFields.body, withFields.params);
    handler_(request, withFields, answer);
  };
  Get(anyPath, serve);
  Post(anyPath, serve);
  Put(anyPath, serve);
  Patch(anyPath, serve);
  Delete(anyPath, serve);
  Options(anyPath, serve);
}

bool WireServer::process_and_close_socket(socket_t sock) {
  WireStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000));
  bool answered = false;
  if (std::optional<std::string> head = stream.ReadHead()) {
    std::optional<LoggedRequest> request = ParseHead(*head);
    if (request) {
      std::string replayed = UpperAscii(request->method) + head->substr(request->method.size());
      if (IsForm(*request)) replayed = HideFormType(std::move(replayed));
      stream.Replay(replayed, BodyFollows(*request));
    } else {
      stream.Replay(*head, false);  // httplib answers it with 400
    }
    tCurrent = request ? &*request : nullptr;
    bool closed = false;
    answered = process_request(stream, /*close_connection=*/true, closed, nullptr);
    tCurrent = nullptr;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return answered;
}

}  // namespace tv::sandbox
