#include "platform/curl/curl_transfer.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace tv {
namespace {

// libcurl results with a meaning of their own; every other one is Other.
constexpr std::pair<CURLcode, NetError> kErrors[] = {
    {CURLE_OK, NetError::None},
    {CURLE_UNSUPPORTED_PROTOCOL, NetError::BadUrl},
    {CURLE_URL_MALFORMAT, NetError::BadUrl},
    {CURLE_COULDNT_RESOLVE_PROXY, NetError::CouldNotConnect},
    {CURLE_COULDNT_RESOLVE_HOST, NetError::CouldNotConnect},
    {CURLE_COULDNT_CONNECT, NetError::CouldNotConnect},
    {CURLE_OPERATION_TIMEDOUT, NetError::TimedOut},
    {CURLE_PARTIAL_FILE, NetError::BrokenOff},  // closed before the announced length
    {CURLE_GOT_NOTHING, NetError::BrokenOff},   // closed before any answer
    {CURLE_SEND_ERROR, NetError::BrokenOff},
    {CURLE_RECV_ERROR, NetError::BrokenOff},  // reset midway
    {CURLE_FILESIZE_EXCEEDED, NetError::TooLarge},  // announced a length past the cap
};

// Milliseconds on a clock that never jumps.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

NetError NetErrorOf(CURLcode code) {
  for (const auto& [c, e] : kErrors) {
    if (c == code) return e;
  }
  return NetError::Other;
}

Transfer::Transfer(CURLM* multi, CURL* easy, Limits limits)
    : multi_(multi), easy_(easy), limits_(limits) {
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  // libcurl keeps the whole-transfer clock (redirects included) and refuses
  // an announced length past the cap before any of the body comes; OnBody
  // stops an answer that does not announce its length.
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalMs));
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  attached_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
  if (!attached_) Finish(NetError::Other);
}

Transfer::~Transfer() {
  if (attached_) curl_multi_remove_handle(multi_, easy_);
}

// Both callbacks run inside libcurl, which no exception may cross: a body
// or header that cannot be stored ends the transfer (a short count makes
// libcurl stop with a write error).
size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  t->moved_ = true;
  if (n > t->limits_.maxBytes - t->received_) {
    t->tooLarge_ = true;
    return 0;
  }
  try {
    // An announced length is a hint from the server: room for it (up to
    // the cap) is set aside up front, the rest grows as it arrives.
    if (t->body_.empty()) t->body_.reserve(std::min(t->AnnouncedLength(), t->limits_.maxBytes));
    t->body_.append(data, n);
  } catch (const std::bad_alloc&) {
    t->tooLarge_ = true;
    return 0;
  }
  t->received_ += n;
  return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::string_view line(data, size * count);
  t->moved_ = true;
  try {
    // Each answer of a redirect chain (and any interim 100 answer) starts
    // with its status line; only the last block is the answer's.
    if (line.starts_with("HTTP/")) t->headers_.clear();
    t->headers_ += line;
  } catch (const std::bad_alloc&) {
    t->tooLarge_ = true;
    return 0;
  }
  return line.size();
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(self);
  if (dlNow + ulNow != t->progress_) {
    t->progress_ = dlNow + ulNow;
    t->moved_ = true;
  }
  return 0;
}

void Transfer::Finish(NetError error) {
  error_ = tooLarge_ ? NetError::TooLarge : error;
  done_ = true;
  if (attached_) curl_multi_remove_handle(multi_, easy_);
  attached_ = false;
}

void Transfer::Step(std::int64_t& lastMoveMs) {
  moved_ = false;
  int running = 0;
  if (curl_multi_perform(multi_, &running) != CURLM_OK) return Finish(NetError::Other);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
      return Finish(NetErrorOf(msg->data.result));
    }
  }
  const std::int64_t now = NowMs();
  if (moved_) {
    lastMoveMs = now;
    return;
  }
  const std::int64_t idle = now - lastMoveMs;
  if (idle >= limits_.stallMs) return Finish(NetError::TimedOut);
  // libcurl shortens the wait to its own next deadline (the whole-transfer
  // limit among them) when it has one.
  curl_multi_poll(multi_, nullptr, 0, static_cast<int>(limits_.stallMs - idle), nullptr);
}

std::string_view Transfer::Read(std::size_t size) {
  if (body_.size() - taken_ < size && !done_) {
    // Time spent between reads (in the caller's event pump) is not a stall.
    std::int64_t lastMoveMs = NowMs();
    while (body_.size() - taken_ < size && !done_) Step(lastMoveMs);
  }
  const std::size_t n = std::min(size, body_.size() - taken_);
  const std::string_view piece(body_.data() + taken_, n);
  taken_ += n;
  return piece;
}

Bytes Transfer::TakeBody() {
  std::int64_t lastMoveMs = NowMs();
  while (!done_) Step(lastMoveMs);
  taken_ = 0;
  return std::move(body_);
}

std::size_t Transfer::AnnouncedLength() const {
  curl_off_t length = -1;
  curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

}  // namespace tv
