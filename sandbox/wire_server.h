// An httplib server that also hands its handler each request as it came
// off the wire. httplib alone cannot give the sandbox what it must record
// and accept: it sorts the headers, refuses a method spelled in lower case
// (the program's EMS form request says "post") and waits for a body that a
// POST without Content-Length never sends. So each connection's head is read
// here first, kept as received, and passed on to httplib with the method in
// upper case; httplib does the rest (body, fields, the answer on the wire).
// One request per connection: every answer closes it. A request httplib
// refuses as malformed (400) never reaches the handler.
#pragma once

#include <httplib.h>

#include <functional>

#include "sandbox/sandbox.h"

namespace tv::sandbox {

class WireServer final : public httplib::Server {
 public:
  // Answers one request: `request` as received, `parsed` httplib's reading
  // of it (decoded query and form fields).
  using Handler = std::function<void(const LoggedRequest& request,
                                     const httplib::Request& parsed, httplib::Response& answer)>;
  explicit WireServer(Handler handler);

 private:
  bool process_and_close_socket(socket_t sock) override;

  Handler handler_;
};

}  // namespace tv::sandbox
