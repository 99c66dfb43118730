#include "cli/console.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace tv::cli {

MsgAnswer ConsoleWindow::MessageBox(const Text& text, const Text& title, int style) {
  const bool question = style == kMbOkCancelInfo || style == kMbOkCancelWarn;
  io_.err << "[" << AnsiToUtf8(title) << "] " << AnsiToUtf8(text);
  if (question) io_.err << (yes ? " -> OK" : " -> Cancel");
  io_.err << "\n";
  return question && !yes ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

void ConsoleBrowser::Navigate(const Text& url) {
  if (report_) io_.out << "navigate: " << AnsiToUtf8(url) << "\n";
  lastWasFile_ = false;
}

void ConsoleBrowser::NavigateFile(const std::filesystem::path& file) {
  if (report_) io_.out << "result page: " << file.string() << "\n";
  lastFile_ = file;
  lastWasFile_ = true;
}

void ConsoleBrowser::ShowLastPage() {
  if (!lastWasFile_) return;
  std::ifstream in(lastFile_, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  io_.out << "----\n" << AnsiToUtf8(HtmlToText(ss.str())) << "----\n";
}

std::string ImageExtension(const Bytes& image) {
  if (image.rfind("\x89PNG", 0) == 0) return ".png";
  if (image.rfind("GIF8", 0) == 0) return ".gif";
  if (image.rfind("\xFF\xD8", 0) == 0) return ".jpg";
  return ".img";
}

Text HtmlToText(std::string_view html) {
  Text out;
  bool blank = true;  // the output ends in a blank or a line break
  auto newline = [&] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '\n') out += '\n';
    blank = true;
  };
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      const std::string_view tag = html.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
      const Text name = LowerAscii(tag.substr(0, tag.find_first_of(" \t\r\n/>", 1)));
      if (name == "tr" || name == "/tr" || name == "br" || name == "p" || name == "/p" ||
          name == "div" || name == "/div" || name == "/table" || name == "/title") {
        newline();
      } else if ((name == "td" || name == "th") && !blank) {
        out += ' ';
        blank = true;
      }
      // Script and style bodies are not text.
      if (name == "script" || name == "style") {
        const std::size_t close = FindText(html, "</" + name, true, i + 1);
        if (close == kNotFound) break;
        i = close - 1;  // the closing tag comes next
        continue;
      }
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!blank) {
        out += ' ';
        blank = true;
      }
    } else if (c == '&' && html.compare(i, 6, "&nbsp;") == 0) {
      if (!blank) out += ' ';
      blank = true;
      i += 5;
    } else {
      out += c;
      blank = false;
    }
  }
  newline();
  return out;
}

}  // namespace tv::cli
