#include "text/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tv {
namespace {

constexpr char kFullWidthSpace1 = '\xA1';
constexpr char kFullWidthSpace2 = '\xA1';

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + 32 : i);
  }
  return t;
}
constexpr auto kFold = MakeFoldTable();

constexpr std::array<unsigned char, 256> MakeSameTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  return t;
}
constexpr auto kSame = MakeSameTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// Sixteen bytes, as the compiler's vector extension gives them: one SSE2
// register on x86, plain integer work on a machine without one. (Only
// local variables have this type: passing it between functions would
// depend on the processor's registers.)
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// Whether the 16 * blocks bytes at `p` are all lead bytes. Less 0x81, a byte
// below 0x81 wraps round, so only a lead byte (0x81 to 0xFE) gives 0 to
// 0x7D: the bytes are lead bytes when the largest of them, less 0x81, is.
template <int blocks>
bool AllLeadBytes(const char* p) {
  Bytes16 most{};
  for (int b = 0; b < blocks; ++b) {
    Bytes16 v;
    std::memcpy(&v, p + 16 * b, sizeof v);
    v -= static_cast<unsigned char>(0x81);
    most = most > v ? most : v;
  }
  const Bytes16 nonLead = reinterpret_cast<Bytes16>(most > static_cast<unsigned char>(0x7D));
  std::uint64_t halves[2];
  std::memcpy(halves, &nonLead, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// The start of the run of lead bytes that ends at `pos`, looking back no
// further than `known`. Runs are long in Chinese text, where every byte is
// 0x81 or more: they are passed 64 bytes at a time.
std::size_t LeadRunStart(std::string_view s, std::size_t known, std::size_t pos) {
  const char* d = s.data();
  std::size_t i = pos;
  while (i - known >= 64 && AllLeadBytes<4>(d + i - 64)) i -= 64;
  while (i - known >= 16 && AllLeadBytes<1>(d + i - 16)) i -= 16;
  while (i > known && IsLeadByte(d[i - 1])) --i;
  return i;
}

// A byte that is not a lead byte always ends a character (it is either a
// character of its own or a trail byte), so the position after it is a
// boundary. Inside a run of lead bytes that follows a boundary, every other
// position is one. So whether `pos` starts a character depends only on the
// length of the run of lead bytes just before it, counted back to `known`, a
// position known to be a boundary.
bool IsBoundary(std::string_view s, std::size_t pos, std::size_t known) {
  return (pos - LeadRunStart(s, known, pos)) % 2 == 0;
}

}  // namespace

Text Trim(std::string_view s) {
  auto isSpaceAt = [&](std::size_t i) { return s[i] == ' '; };
  std::size_t b = 0, e = s.size();
  for (;;) {
    if (b < e && isSpaceAt(b)) {
      ++b;
    } else if (b + 1 < e && s[b] == kFullWidthSpace1 && s[b + 1] == kFullWidthSpace2) {
      b += 2;
    } else {
      break;
    }
  }
  for (;;) {
    if (e > b && s[e - 1] == ' ') {
      --e;
    } else if (e >= b + 2 && s[e - 2] == kFullWidthSpace1 && s[e - 1] == kFullWidthSpace2 &&
               IsBoundary(s, e - 2, b)) {
      e -= 2;
    } else {
      break;
    }
  }
  return Text(s.substr(b, e - b));
}

Text CutAtNul(std::string_view s) {
  const auto z = s.find('\0');
  return Text(z == std::string_view::npos ? s : s.substr(0, z));
}

Text UpperAscii(std::string_view s) {
  Text out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

Text LowerAscii(std::string_view s) {
  Text out(s);
  for (char& c : out) c = static_cast<char>(Fold(c));
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i])) {
      // A double-byte character compares exactly: its trail byte may look
      // like an ASCII letter but is not one.
      if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
      ++i;
    } else if (Fold(a[i]) != Fold(b[i])) {
      return false;
    }
  }
  return true;
}

std::size_t FindText(std::string_view hay, std::string_view needle, bool ignoreCase,
                     std::size_t from) {
  if (from > hay.size()) return kNotFound;
  const std::size_t n = needle.size();
  if (n == 0) return from;
  if (hay.size() - from < n) return kNotFound;

  const unsigned char* map = ignoreCase ? kFold.data() : kSame.data();
  const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
  const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
  const std::size_t last = hay.size() - n;  // the last place a match can start
  std::size_t known = from;                 // a position known to start a character

  // A place whose bytes match is taken when it starts a character; when it
  // starts on a trail byte, the next position is a boundary.
  auto matchesAt = [&](std::size_t pos) {
    for (std::size_t i = 0; i < n; ++i) {
      if (IsLeadByte(static_cast<char>(nd[i]))) {
        // A double-byte character matches exactly: its trail byte may look
        // like an ASCII letter but is not one.
        if (h[pos + i] != nd[i] || (i + 1 < n && h[pos + i + 1] != nd[i + 1])) return false;
        ++i;
      } else if (map[h[pos + i]] != map[nd[i]]) {
        return false;
      }
    }
    if (IsBoundary(hay, pos, known)) return true;
    known = pos + 1;
    return false;
  };

  if (n == 1) {
    for (std::size_t pos = from; pos <= last; ++pos) {
      if (matchesAt(pos)) return pos;
    }
    return kNotFound;
  }

  // Horspool on pairs of bytes: the last two bytes of the window are hashed
  // and the window moves so that the rightmost pair of the needle with that
  // hash lines up with them, or by n - 1 when the needle has none. Pairs
  // are far rarer in a page than single bytes, so the moves are long even
  // in HTML, where most bytes occur in any marker. The hash keeps 11 bits
  // of second - 8 * first: the pairs of Chinese text (both bytes 0x81 or
  // more) then seldom share an entry with the ASCII pairs of a marker, and
  // the moves stay long on Chinese pages too.
  //
  // The page's bytes are hashed as they are; the needle's pairs go into the
  // table in every form that can match them (with ignoreCase, a letter in
  // either case: a trail byte that looks like a letter matches exactly, but
  // a form too many only shortens a move).
  auto pairHash = [](unsigned char first, unsigned char second) {
    return (static_cast<unsigned>(second) - (static_cast<unsigned>(first) << 3)) & 0x7FF;
  };
  auto forms = [ignoreCase](unsigned char c, unsigned char (&out)[2]) {
    out[0] = out[1] = c;
    if (ignoreCase && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) out[1] = c ^ 0x20;
  };
  // Calls `use` with the hash of every form of the needle's pair ending at i.
  auto forEachHash = [&](std::size_t i, auto use) {
    unsigned char a[2], b[2];
    forms(nd[i - 1], a);
    forms(nd[i], b);
    for (const unsigned char x : a) {
      for (const unsigned char y : b) use(pairHash(x, y));
    }
  };
  const std::size_t m1 = n - 1;
  // For each hash, the end of the rightmost needle pair with it (1 to m1),
  // or 0 for none. (A needle is a marker: its length fits in 32 bits.)
  std::array<std::uint32_t, 2048> pairEnd{};
  for (std::size_t i = 1; i < m1; ++i) {
    forEachHash(i, [&](unsigned k) { pairEnd[k] = static_cast<std::uint32_t>(i); });
  }
  // After a candidate fails, the next place where its last pair can line up
  // with an earlier pair of the needle.
  std::size_t afterCandidate = m1;
  forEachHash(m1, [&](unsigned k) {
    afterCandidate = std::min<std::size_t>(afterCandidate, m1 - pairEnd[k]);
  });
  forEachHash(m1, [&](unsigned k) { pairEnd[k] = static_cast<std::uint32_t>(m1); });
  auto endAt = [&](std::size_t p) -> std::size_t {
    return pairEnd[pairHash(h[p + m1 - 1], h[p + m1])];
  };

  std::size_t pos = from;
  while (pos <= last) {
    std::size_t end = endAt(pos);
    // Most windows end in a pair that the needle lacks. Their move is always
    // n - 1, so the processor can load the next window before it knows
    // this one's table entry.
    while (end == 0) {
      pos += m1;
      if (pos > last) return kNotFound;
      end = endAt(pos);
    }
    if (end < m1) {
      pos += m1 - end;
      continue;
    }
    if (matchesAt(pos)) return pos;
    pos += afterCandidate;
  }
  return kNotFound;
}

std::vector<Text> SplitCrLf(std::string_view s) {
  std::vector<Text> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find("\r\n", start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(s.substr(start, at - start));
    start = at + 2;
  }
  if (start < s.size()) pieces.emplace_back(s.substr(start));
  return pieces;
}

namespace {

// Full-width forms (0xA3 0xA0 + c in code page 936) map to ASCII c; the
// full-width space is 0xA1 0xA1.
Text MapFullWidth(std::string_view s) {
  Text out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (IsLeadByte(s[i]) && i + 1 < s.size()) {
      const auto t = static_cast<unsigned char>(s[i + 1]);
      if (c == 0xA3 && t >= 0xA1 && t <= 0xFE) {
        out.push_back(static_cast<char>(t - 0x80));
      } else if (c == 0xA1 && t == 0xA1) {
        out.push_back(' ');
      } else {
        out.push_back(s[i]);
        out.push_back(s[i + 1]);
      }
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

double TextToNumber(std::string_view s) {
  const Text t = MapFullWidth(s);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  std::size_t j = i;
  if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
  std::size_t digits = 0;
  while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++digits;
  if (j < t.size() && t[j] == '.') {
    ++j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++digits;
  }
  if (digits == 0) return 0.0;
  // strtod on a copy made of nothing but sign, digits and point reads it the
  // same in every locale but one that uses another decimal mark; avoid that
  // by parsing by hand.
  double value = 0.0, scale = 1.0;
  bool negative = false, fraction = false;
  for (std::size_t k = i; k < j; ++k) {
    const char c = t[k];
    if (c == '-') negative = true;
    else if (c == '.') fraction = true;
    else if (c >= '0' && c <= '9') {
      if (fraction) {
        scale /= 10.0;
        value += (c - '0') * scale;
      } else {
        value = value * 10.0 + (c - '0');
      }
    }
  }
  return negative ? -value : value;
}

Text ClipToWidth(std::string_view s, std::size_t width) {
  if (s.size() <= width) return Text(s);
  std::size_t end = 0;
  while (end < s.size()) {
    const std::size_t len = (IsLeadByte(s[end]) && end + 1 < s.size()) ? 2 : 1;
    if (end + len > width) break;
    end += len;
  }
  return Text(s.substr(0, end));
}

// --- UTF-8 <-> UTF-16, by hand so that every platform decodes alike. ---

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      const std::uint32_t v = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      const std::uint32_t v = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                              ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

Text WideToAnsi(std::u16string_view utf16) {
  const auto z = utf16.find(u'\0');
  if (z != std::u16string_view::npos) utf16 = utf16.substr(0, z);
  // Code page 936 has no characters outside the basic plane: as on Windows,
  // each unit of a surrogate pair, like a stray surrogate, becomes one "?".
  return detail::WideToCodePage936(utf16);
}

std::u16string AnsiToWide(std::string_view ansi) { return detail::CodePage936ToWide(ansi); }

Text Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(AnsiToWide(ansi)); }

}  // namespace tv
