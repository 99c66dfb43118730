/*
 * Implements the recording fakes. Each call is first appended to a public log, and any test hook
 * then runs with that entry so a test can act mid-call. Message boxes answer from a queue,
 * transports answer from canned replies chosen by URL prefix, and file writes obey a failure
 * switch.
 */
#include "support/fakes.h"

#include <fstream>


namespace tv::test {

MsgAnswer FakeWindow::MessageBox(const Text& text, const Text& title, int style) {
  messages.push_back({text, title, style});
  if (onMessage) onMessage(messages.back());
  // With no queued answer left, every box returns Ok.
  if (answers.empty()) return MsgAnswer::Ok;
  const MsgAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void FakeWindow::OpenModal(Win w) {
  opened.push_back(w);
  MemoryWindow::OpenModal(w);
}

HttpResult FakeHttp::Answer(const SentRequest& r, bool cutAtNul) {
  sent.push_back(r);
  if (duringTransfer) duringTransfer(sent.back());
  const HttpResult* best = nullptr;
  std::size_t bestLen = 0;
  for (const auto& [prefix, reply] : replies) {
    if (r.url.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLen) {
      best = &reply;
      bestLen = prefix.size();
    }
  }
  if (best == nullptr) return HttpResult{{}, NetError::CouldNotConnect};
  HttpResult out = *best;
  // Only DownloadUrl passes false and keeps the body whole; the other three transports get it cut
  // by CutAtNul.
  if (cutAtNul) out.body = CutAtNul(out.body);
  return out;
}

HttpResult FakeHttp::WebRequest(const Text& url, const Text& method, const std::optional<Text>&,
                                const Text&, const Text& body, Text*) {
  return Answer({"WebRequest", url, method, "", body}, true);
}

HttpResult FakeHttp::ScriptHttpRequest(const Text& method, const Text& url, bool, const Text&,
                                       const Text&) {
  return Answer({"ScriptHttpRequest", url, method, "", ""}, true);
}

HttpResult FakeHttp::ScriptHttpPost(const Text& url, const Text& referer, const Text& body) {
  return Answer({"ScriptHttpPost", url, "", referer, body}, true);
}

HttpResult FakeHttp::DownloadUrl(const Text& url) {
  return Answer({"DownloadUrl", url, "", "", ""}, false);
}

bool FakePlatform::WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) {
  if (failWrites) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

void FakePlatform::DeleteFileAt(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload stops a missing file from throwing, and any failure is ignored.
  std::filesystem::remove(file, ec);
}

}  // namespace tv::test
