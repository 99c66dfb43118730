// Owning wrappers for the libcurl objects the transports use, and the one
// translation of a CR LF header block into libcurl's header list.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace tv {

struct EasyCleanup {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiCleanup {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ShareCleanup {
  void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
struct ListCleanup {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using ShareHandle = std::unique_ptr<CURLSH, ShareCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

// Appends one header line. libcurl reads "Name:" with nothing after the colon
// as "drop this header" and would send nothing; such a line goes in as
// "Name;", which libcurl sends as the empty header "Name:" the caller wrote.
void AddHeaderLine(HeaderList& list, std::string_view line);

// Every line of a CR LF header block, in order (empty lines skipped), except
// the lines of the header named `leaveOut` (any letter case).
void AddHeaderBlock(HeaderList& list, std::string_view block, std::string_view leaveOut = {});

// Lines that switch off a header libcurl would add of its own accord: the
// transports send only the headers they were told to send.
void SuppressHeader(HeaderList& list, const char* nameWithColon);

}  // namespace tv
