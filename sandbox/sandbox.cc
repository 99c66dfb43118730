/*
 * Runs a WireServer on a background thread and answers every request through Impl::Serve. Under
 * one mutex, Serve logs the request, finds or opens the client's session from its cookie, and
 * passes a Call to Route. The public methods start and stop that thread, and they read the log and
 * the remembered codes under the same lock. Stop does nothing until Start has stored the server,
 * and the destructor calls Stop.
 */
#include "sandbox/sandbox.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "sandbox/routes.h"
#include "sandbox/wire_server.h"
#include "text/text.h"

namespace tv::sandbox {

std::string LoggedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (EqualsIgnoreCase(key, name)) return value;
  return {};
}

struct Sandbox::Impl {
  explicit Impl(Options options) { state.options = std::move(options); }

  // The session cookie's value in the request's Cookie headers, "" when none.
  static std::string SessionId(const LoggedRequest& request) {
    // Only the first matching cookie across all Cookie headers counts, and leading spaces after
    // ';' are skipped: "a=1; SBSESSION=7" gives "7".
    const std::string name = std::string(kSessionCookie) + "=";
    for (const auto& [header, value] : request.headers) {
      if (!EqualsIgnoreCase(header, "Cookie")) continue;
      std::string_view rest = value;
      while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view cookie = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (cookie.starts_with(' ')) cookie.remove_prefix(1);
        if (cookie.starts_with(name)) return std::string(cookie.substr(name.size()));
      }
    }
    return {};
  }

  void Serve(const LoggedRequest& request, const httplib::Request& parsed,
             httplib::Response& response) {
    // Routing changes sessions and counters, so the whole request holds the lock and requests are
    // answered one at a time.
    std::lock_guard lock(mutex);
    log.push_back(request);
    std::string id = SessionId(request);
    if (id.empty()) {
      // A client without the cookie gets the next counter value as its id; the third such client
      // gets "3".
      id = std::to_string(++state.sessionsOpened);
      response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + id + "; Path=/");
    }
    // operator[] creates an empty session for any id not seen before, including a cookie value the
    // sandbox never issued.
    const Answer answer = Route(Call{request, parsed.params, state.sessions[id], state});
    response.status = answer.status;
    // Every answer is made afresh; a cached code picture would no longer match.
    response.set_header("Cache-Control", "no-cache");
    response.set_content(answer.body, answer.contentType);
  }

  mutable std::mutex mutex;  // guards state and log
  SiteState state;
  std::vector<LoggedRequest> log;

  std::unique_ptr<WireServer> server;
  std::thread listener;
  std::atomic<bool> listenerEnded = false;
  int port = -1;
};

Sandbox::Sandbox(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Sandbox::~Sandbox() { Stop(); }

int Sandbox::Start(int port) {
  // Starting twice keeps the first server and returns its port.
  if (impl_->server) return impl_->port;
  if (port < 0 || port > 65535) return -1;
  Impl* impl = impl_.get();
  auto server = std::make_unique<WireServer>(
      [impl](const LoggedRequest& request, const httplib::Request& parsed, httplib::Response& response) {
        impl->Serve(request, parsed, response);
      });
  // bind_to_port reports only success or failure, so on success the requested port itself is
  // returned; 0 or less means no bind.
  const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                              : (server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return -1;

  WireServer* listening = server.get();
  impl->listenerEnded = false;
  impl->listener = std::thread([impl, listening] {
    listening->listen_after_bind();
    impl->listenerEnded = true;
  });
  // A stop() that comes before the server runs is lost, so Stop could wait
  // forever; wait until it runs (or has already given up).
  while (!listening->is_running() && !impl->listenerEnded) std::this_thread::yield();
  impl->server = std::move(server);
  impl->port = bound;
  return bound;
}

// stop ends listen_after_bind and join waits for the thread; only then is the server freed, since
// the thread uses it until it returns.
void Sandbox::Stop() {
  if (!impl_->server) return;
  impl_->server->stop();
  impl_->listener.join();
  impl_->server.reset();
  impl_->port = -1;
}

std::string Sandbox::HostPort() const {
  return impl_->port < 0 ? std::string() : "127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<LoggedRequest> Sandbox::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

void Sandbox::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

// Takes the same lock as Serve, so it never sees a code being written.
std::string Sandbox::CodeFor(const std::string& sessionId, const std::string& imagePath) const {
  std::lock_guard lock(impl_->mutex);
  const auto session = impl_->state.sessions.find(sessionId);
  if (session == impl_->state.sessions.end()) return {};
  const auto code = session->second.codes.find(imagePath);
  return code == session->second.codes.end() ? std::string() : code->second;
}

std::string Sandbox::LatestCode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.latestCode;
}

}  // namespace tv::sandbox
