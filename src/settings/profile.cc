#include "settings/profile.h"

#include <utility>

namespace tv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Names compare character by character: ASCII letters without regard to
// case, double-byte characters byte for byte (their trail byte may fall in
// the ASCII letter range and must not be folded).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// The name of a "[section]" line, or nothing for any other line. A missing
// "]" lets the name run to the end of the line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

// The key of a key=value line, or nothing for a blank line, a comment or a
// line without "=".
std::optional<std::string_view> KeyName(std::string_view line) {
  const std::string_view t = TrimBlanks(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return TrimBlanks(t.substr(0, eq));
}

std::string_view KeyValue(std::string_view line) {
  std::string_view v = TrimBlanks(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

Text KeyLine(std::string_view key, std::string_view value) {
  Text line(key);
  line.append("=").append(value);
  return line;
}

}  // namespace

ProfileText::ProfileText(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
}

std::optional<ProfileText::Span> ProfileText::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> ProfileText::FindKey(const Span& s, std::string_view key) const {
  for (std::size_t i = s.header + 1; i < s.end; ++i) {
    const auto name = KeyName(lines_[i]);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

std::optional<Text> ProfileText::Get(std::string_view section, std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto at = FindKey(*span, key);
  if (!at) return std::nullopt;
  return Text(KeyValue(lines_[*at]));
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
  const auto span = FindSection(section);
  if (!span) {
    Text header = "[";
    header.append(section).append("]");
    lines_.push_back(std::move(header));
    lines_.push_back(KeyLine(key, value));
    return;
  }
  if (const auto at = FindKey(*span, key)) {
    lines_[*at] = KeyLine(*KeyName(lines_[*at]), value);
    return;
  }
  std::size_t after = span->end;
  while (after > span->header + 1 && TrimBlanks(lines_[after - 1]).empty()) --after;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after), KeyLine(key, value));
}

Bytes ProfileText::ToBytes() const {
  Bytes out;
  for (const Text& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace tv
