// The sites the sandbox plays, told apart by path: one routing table from
// path to handler, and what the handlers remember between requests.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <string>

#include "sandbox/sandbox.h"
#include "text/text.h"

namespace tv::sandbox {

// What the sites remember about one client, found by its session cookie.
struct Session {
  std::map<std::string, std::string, std::less<>> codes;  // image path -> code it showed last
  std::string emsToken;  // the token of the EMS form served last
};

// Everything the sites remember; the sandbox guards it with one lock.
struct SiteState {
  Options options;
  std::map<std::string, Session> sessions;  // by cookie value
  int sessionsOpened = 0;
  int imagesServed = 0;
  int formsServed = 0;
  std::string latestCode;
};

// One request as a site sees it.
struct Call {
  const LoggedRequest& request;
  const httplib::Params& fields;  // query and form fields, decoded
  Session& session;
  SiteState& state;
};

struct Answer {
  int status = 200;
  std::string contentType;
  Bytes body;
};

// The answer of the site that serves `call.request.path`; 404 when none does.
Answer Route(const Call& call);

}  // namespace tv::sandbox
