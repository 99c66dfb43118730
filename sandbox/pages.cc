/*
 * Fills the compiled-in page templates. Template converts each source's LF line ends to CR LF
 * once, on first use, and caches the results by name. FillPage splits a page at its rows block and
 * hands each piece to Substitute, which replaces placeholders with HTML-escaped values. The row
 * markers are matched only after that conversion, so they must stand on lines of their own.
 */
#include "sandbox/pages.h"

#include <initializer_list>
#include <stdexcept>

namespace tv::sandbox {
namespace {

constexpr std::string_view kRowsBegin = "{{#rows}}\r\n";
constexpr std::string_view kRowsEnd = "{{/rows}}\r\n";

Text WithCrLf(std::string_view text) {
  Text out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const Text& Template(std::string_view name) {
  static const std::map<std::string, Text, std::less<>> templates = [] {
    std::map<std::string, Text, std::less<>> all;
    for (std::size_t i = 0; i < kPageSourceCount; ++i)
      all.emplace(kPageSources[i].name, WithCrLf(kPageSources[i].text));
    return all;
  }();
  const auto found = templates.find(name);
  if (found == templates.end()) throw std::out_of_range("no page template " + std::string(name));
  return found->second;
}

Text EscapeHtml(std::string_view text) {
  Text out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// `text` with each "{{name}}" replaced by the first of `sources` that has it.
Text Substitute(std::string_view text, std::initializer_list<const PageValues*> sources) {
  Text out;
  std::size_t at = 0;
  for (;;) {
    const auto open = text.find("{{", at);
    // An unclosed "{{" ends the scan, so it and everything after it are copied unchanged.
    const auto close = open == std::string_view::npos ? open : text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out += text.substr(at, open - at);
    // The key is taken exactly as it stands between the braces, spaces included: "{{ a }}" looks
    // up " a ".
    const std::string_view key = text.substr(open + 2, close - open - 2);
    for (const PageValues* source : sources) {
      if (const auto value = source->find(key); value != source->end()) {
        out += EscapeHtml(value->second);
        break;
      }
    }
    at = close + 2;
  }
  return out + Text(text.substr(at));
}

}  // namespace

Text FillPage(std::string_view name, const PageValues& values,
              const std::vector<PageValues>& rows) {
  const std::string_view page = Template(name);
  const auto begin = page.find(kRowsBegin);
  // The end marker is searched for only after the begin marker. Without both, the page is filled
  // as one piece and rows are ignored.
  const auto end = begin == std::string_view::npos ? begin : page.find(kRowsEnd, begin);
  if (end == std::string_view::npos) return Substitute(page, {&values});

  // The row template starts after the begin marker's CR LF and stops where the end marker's line
  // begins, so each repetition keeps its own line endings.
  const std::string_view row = page.substr(begin + kRowsBegin.size(), end - begin - kRowsBegin.size());
  Text out = Substitute(page.substr(0, begin), {&values});
  for (const PageValues& rowValues : rows) out += Substitute(row, {&rowValues, &values});
  return out + Substitute(page.substr(end + kRowsEnd.size()), {&values});
}

}  // namespace tv::sandbox
