// One transfer: a prepared easy handle driven through a multi handle on the
// calling thread, its answer handed out piece by piece. Driving it ourselves
// (rather than curl_easy_perform) lets WebRequest run the event pump between
// pieces, outside every libcurl callback, so a handler run by the pump may
// start transfers of its own.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string_view>

#include "ports/http.h"

namespace tv {

// What a libcurl result means to the program.
NetError NetErrorOf(CURLcode code);

class Transfer {
 public:
  struct Limits {
    // No byte moves (connecting, sending or receiving) for this long: the
    // transfer gives up with TimedOut, like a socket timeout per read.
    int stallMs;
    // The transfer has not ended this long after it started: TimedOut, even
    // while bytes keep trickling in.
    int totalMs;
    // The answer's body would grow past this: the transfer stops at the cap
    // with TooLarge (also when memory for the body runs out).
    std::size_t maxBytes;
  };

  // Starts `easy` on `multi`; both stay the caller's and must outlive this.
  Transfer(CURLM* multi, CURL* easy, Limits limits);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // The next `size` bytes of the answer, waiting for them as a blocking read
  // would; shorter only at the end, empty once all is handed out. The view
  // is valid until the next call.
  std::string_view Read(std::size_t size);
  // The whole answer (the pieces handed out included), once the transfer
  // has ended.
  Bytes TakeBody();

  // Meaningful once Read has returned empty (or after TakeBody).
  NetError error() const { return error_; }
  // Bytes of body received so far.
  std::size_t received() const { return received_; }
  // The header block of the last answer received (redirects followed), as
  // it came: status line and header lines, each ending in CR LF, then an
  // empty line.
  const Text& headers() const { return headers_; }

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);

  // One round: let libcurl work, then wait for the sockets when nothing
  // moved. `lastMoveMs` is when bytes last moved within the current read.
  void Step(std::int64_t& lastMoveMs);
  void Finish(NetError error);
  // The body length the answer announces once its head is in; 0 if none.
  std::size_t AnnouncedLength() const;

  CURLM* multi_;
  CURL* easy_;
  Limits limits_;
  bool attached_ = false;
  bool done_ = false;
  NetError error_ = NetError::None;
  bool moved_ = false;
  bool tooLarge_ = false;  // the body was refused at the cap
  curl_off_t progress_ = 0;
  Bytes body_;  // received; from taken_ on not yet handed out
  std::size_t taken_ = 0;
  std::size_t received_ = 0;  // body bytes received, TakeBody's included
  Text headers_;
};

}  // namespace tv
