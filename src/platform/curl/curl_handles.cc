/*
 * Builds libcurl header lists held by HeaderList. Every append goes through Append, which takes
 * the head curl_slist_append returns.
 */
#include "platform/curl/curl_handles.h"

#include <string>

#include "text/text.h"

namespace tv {
namespace {

void Append(HeaderList& list, const std::string& line) {
  // curl_slist_append returns the head of the list, or null (leaving the
  // list as it was) when it cannot allocate.
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (head == nullptr) return;
  (void)list.release();
  list.reset(head);
}

}  // namespace

void AddHeaderLine(HeaderList& list, std::string_view line) {
  std::string entry(line);
  const std::size_t colon = entry.find(':');
  // Only the first colon counts, so "Referer:  " becomes "Referer;" while "Host: x" is kept
  // unchanged.
  if (colon != std::string::npos &&
      entry.find_first_not_of(" \t", colon + 1) == std::string::npos) {
    entry.resize(colon);
    entry += ';';
  }
  Append(list, entry);
}

void AddHeaderBlock(HeaderList& list, std::string_view block, std::string_view leaveOut) {
  for (const Text& line : SplitCrLf(block)) {
    // With leaveOut "Content-Length", "content-length: 12" is skipped but "Content-Lengthy: 1" is
    // kept, since the character right after the name must be ':'.
    const bool left = !leaveOut.empty() && line.size() > leaveOut.size() &&
                      line[leaveOut.size()] == ':' &&
                      EqualsIgnoreCase(std::string_view(line).substr(0, leaveOut.size()), leaveOut);
    if (!line.empty() && !left) AddHeaderLine(list, line);
  }
}

void SuppressHeader(HeaderList& list, const char* nameWithColon) {
  // The line goes in as given, bypassing AddHeaderLine's ';' rewrite, so libcurl drops that
  // header.
  Append(list, nameWithColon);
}

}  // namespace tv
