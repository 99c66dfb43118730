#include "support/fakes.h"

#include <fstream>

#include "app/main_window.h"

namespace tv::test {

Text FakeWindow::GetText(Ctl c) {
  auto it = texts.find(c);
  return it == texts.end() ? Text() : it->second;
}

void FakeWindow::SetText(Ctl c, const Text& text) {
  texts[c] = text;
  if (program == nullptr) return;
  if (c == Ctl::单号) OnNumbersChanged(*program);
  if (c == Ctl::验证码输入) OnCodeChanged(*program);
}

void FakeWindow::SetFocus(Ctl c) {
  focusMoves.push_back(c);
  if (program == nullptr) return;
  if (c == Ctl::单号) OnNumbersFocus(*program);
  if (c == Ctl::验证码输入) OnCodeFocus(*program);
}

MsgAnswer FakeWindow::MessageBox(const Text& text, const Text& title, int style) {
  messages.push_back({text, title, style});
  if (onMessage) onMessage(messages.back());
  if (answers.empty()) return MsgAnswer::Ok;
  const MsgAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void FakeWindow::OpenModal(Win w) {
  opened.push_back(w);
  if (onOpenModal) onOpenModal(w);
}

void FakeWindow::ListClear() {
  columns.clear();
  columnWidths.clear();
  rows.clear();
  selectedRow = -1;
  arrows.clear();
}

void FakeWindow::ListAddColumn(const Text& header, int width) {
  columns.push_back(header);
  columnWidths.push_back(width);
}

void FakeWindow::ListAddRow(const std::vector<Text>& cells) { rows.push_back(cells); }

Text FakeWindow::ListCell(int row, int column) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  const auto& r = rows[static_cast<std::size_t>(row)];
  return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)]
                                                            : Text();
}

int FakeWindow::ListSortArrow(int column) {
  auto it = arrows.find(column);
  return it == arrows.end() ? -1 : it->second;
}

std::vector<int> FakeWindow::Ticked() const {
  std::vector<int> out;
  for (int i = 0; i < 24; ++i) {
    if (ticks[i]) out.push_back(i);
  }
  return out;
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
  return static_cast<bool>(out);
}

void FakePlatform::DeleteFileAt(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace tv::test
