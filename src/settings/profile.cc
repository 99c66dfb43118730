#include "settings/profile.h"

#include <utility>

namespace tv {
namespace {

// The file's lines are code page 936 bytes (char) or, in a Unicode file,
// UTF-16 units (char16_t); the rules are the same for both.
template <typename Char>
using View = std::basic_string_view<Char>;
template <typename Char>
using Line = std::basic_string<Char>;

template <typename Char>
bool IsBlank(Char c) {
  return c == ' ' || c == '\t';
}

template <typename Char>
View<Char> TrimBlanks(View<Char> s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <typename Char>
Char FoldAscii(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

// Names compare character by character: ASCII letters without regard to
// case, double-byte characters exactly.
bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoreCase(a, b); }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The name of a "[section]" line, or nothing for any other line. A missing
// "]" lets the name run to the end of the line.
template <typename Char>
std::optional<View<Char>> SectionName(View<Char> line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(Char(']'))));
}

// The key of a key=value line, or nothing for a blank line, a comment or a
// line without "=".
template <typename Char>
std::optional<View<Char>> KeyName(View<Char> line) {
  const View<Char> t = TrimBlanks(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const auto eq = t.find(Char('='));
  if (eq == View<Char>::npos) return std::nullopt;
  return TrimBlanks(t.substr(0, eq));
}

// The value ends at its first zero, as it would in a string of the system's.
template <typename Char>
View<Char> KeyValue(View<Char> line) {
  View<Char> v = line.substr(line.find(Char('=')) + 1);
  v = TrimBlanks(v.substr(0, v.find(Char('\0'))));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

template <typename Char>
Line<Char> KeyLine(View<Char> key, View<Char> value) {
  Line<Char> line(key);
  line.push_back('=');
  line.append(value);
  return line;
}

template <typename Char>
std::vector<Line<Char>> SplitLines(View<Char> text) {
  std::vector<Line<Char>> lines;
  while (!text.empty()) {
    const auto lf = text.find(Char('\n'));
    View<Char> line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(lf == View<Char>::npos ? text.size() : lf + 1);
  }
  return lines;
}

struct Span {
  std::size_t header;  // index of the "[section]" line
  std::size_t end;     // one past the section's last line
};

template <typename Char>
std::optional<Span> FindSection(const std::vector<Line<Char>>& lines, View<Char> section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName<Char>(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName<Char>(lines[end])) ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

template <typename Char>
std::optional<std::size_t> FindKey(const std::vector<Line<Char>>& lines, const Span& s, View<Char> key) {
  for (std::size_t i = s.header + 1; i < s.end; ++i) {
    const auto name = KeyName<Char>(lines[i]);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

template <typename Char>
std::optional<Line<Char>> GetValue(const std::vector<Line<Char>>& lines, View<Char> section, View<Char> key) {
  const auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  const auto at = FindKey(lines, *span, key);
  if (!at) return std::nullopt;
  return Line<Char>(KeyValue<Char>(lines[*at]));
}

template <typename Char>
void SetValue(std::vector<Line<Char>>& lines, View<Char> section, View<Char> key, View<Char> value) {
  const auto span = FindSection(lines, section);
  if (!span) {
    Line<Char> header(1, Char('['));
    header.append(section);
    header.push_back(']');
    lines.push_back(std::move(header));
    lines.push_back(KeyLine(key, value));
    return;
  }
  if (const auto at = FindKey(lines, *span, key)) {
    lines[*at] = KeyLine(*KeyName<Char>(lines[*at]), value);
    return;
  }
  std::size_t after = span->end;
  while (after > span->header + 1 && TrimBlanks<Char>(lines[after - 1]).empty()) --after;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), KeyLine(key, value));
}

constexpr std::string_view kUtf16Mark("\xFF\xFE", 2);

}  // namespace

ProfileText::ProfileText(std::string_view bytes) {
  if (bytes.substr(0, 2) != kUtf16Mark) {
    lines_ = SplitLines(bytes);
    return;
  }
  unicode_ = true;
  bytes.remove_prefix(2);
  std::u16string text(bytes.size() / 2, u'\0');  // an odd last byte is no unit
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  wideLines_ = SplitLines<char16_t>(text);
}

std::optional<Text> ProfileText::Get(std::string_view section, std::string_view key) const {
  if (!unicode_) return GetValue<char>(lines_, section, key);
  const auto value = GetValue<char16_t>(wideLines_, AnsiToWide(section), AnsiToWide(key));
  if (!value) return std::nullopt;
  return WideToAnsi(*value);
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!unicode_) return SetValue<char>(lines_, section, key, value);
  SetValue<char16_t>(wideLines_, AnsiToWide(section), AnsiToWide(key), AnsiToWide(value));
}

Bytes ProfileText::ToBytes() const {
  Bytes out;
  if (!unicode_) {
    for (const Text& line : lines_) {
      out += line;
      out += "\r\n";
    }
    return out;
  }
  out = kUtf16Mark;
  auto put = [&out](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (const std::u16string& line : wideLines_) {
    for (const char16_t u : line) put(u);
    put(u'\r');
    put(u'\n');
  }
  return out;
}

}  // namespace tv
