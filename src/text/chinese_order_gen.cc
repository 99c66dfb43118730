// Writes chinese_order.cc: the order in which a Chinese Windows system sorts
// the characters of code page 936, as an ICU tailoring: every character but
// the Han ones in the system's order with the level at which each differs
// from the one before it, then the private-use characters in code order,
// then the Han characters in the system's order. Hyphens, apostrophes and
// repeat marks are left out: the program weighs them before the collator.
// Build it for Windows and run it there (or under Wine):
//   i686-w64-mingw32-g++ -O2 -static -o chinese_order_gen.exe chinese_order_gen.cc -lnormaliz
//   chinese_order_gen.exe chinese_order.cc
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const LCID kChinesePrc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);

int Compare(wchar_t a, wchar_t b) { return CompareStringW(kChinesePrc, 0, &a, 1, &b, 1); }

std::string Utf8(wchar_t u) {
  char b[8];
  const int n = WideCharToMultiByte(CP_UTF8, 0, &u, 1, b, sizeof b, nullptr, nullptr);
  return std::string(b, n > 0 ? n : 0);
}

// The relation of two neighbours a < b in the rule syntax: "<" when they
// differ in their letters ("ab" sorts before "ba"), "<<" in their accents
// ("aá" still sorts before "ba"), "<<<" only in case, width or kana type;
// "=" when the system finds them equal.
std::string Relation(wchar_t a, wchar_t b) {
  auto less = [](std::initializer_list<wchar_t> x, std::initializer_list<wchar_t> y) {
    return CompareStringW(kChinesePrc, 0, std::data(x), static_cast<int>(x.size()), std::data(y),
                          static_cast<int>(y.size())) == CSTR_LESS_THAN;
  };
  if (Compare(a, b) == CSTR_EQUAL) return "=";
  if (less({a, L'b'}, {b, L'a'})) return "<";
  if (less({a, 0x00E1}, {b, L'a'})) return "<<";
  return "<<<";
}

// A character quoted for the rule syntax (a backslash before it), written
// for a C++ literal.
std::string Escape(wchar_t u) {
  std::string out = "\\\\";
  if (u == L'"' || u == L'\\') out += "\\";
  return out + Utf8(u);
}

// The characters the program weighs before the collator sees a text (the
// hyphens, apostrophes and dashes that only break ties, the repeat marks).
bool IsTieOrRepeatMark(wchar_t u) {
  switch (u) {
    case 0x007F: case 0x0027: case 0xFF07: case 0x002D: case 0xFF0D: case 0xFE63: case 0x2010:
    case 0x2013: case 0x2014: case 0xFE31: case 0x2015: case 0x309B: case 0x309C:
    case 0x3005: case 0x30FC: case 0x30FD: case 0x30FE: case 0x309D: case 0x309E:
      return true;
    default:
      return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chinese_order_gen OUTPUT\n");
    return 2;
  }
  // Every character that code page 936 has, but controls and the characters
  // the program weighs itself.
  std::vector<wchar_t> all;
  std::vector<bool> seen(0x10000);
  auto add = [&](wchar_t u) {
    if (seen[u] || u < 0x20 || u == 0x7F || u == 0x27 || u == 0x2D || IsTieOrRepeatMark(u)) return;
    if (u >= 0xE000 && u <= 0xF8FF) return;  // private use: in code order
    seen[u] = true;
    all.push_back(u);
  };
  for (int b = 0x20; b < 0x100; ++b) {
    const char c = static_cast<char>(b);
    wchar_t w[2];
    if (MultiByteToWideChar(936, 0, &c, 1, w, 2) == 1) add(w[0]);
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t w[2];
      if (MultiByteToWideChar(936, 0, pair, 2, w, 2) == 1) add(w[0]);
    }
  }
  std::stable_sort(all.begin(), all.end(), [](wchar_t a, wchar_t b) { return Compare(a, b) == CSTR_LESS_THAN; });
  // The system sorts the private-use characters between the other scripts
  // and the Han characters (among which it counts 〇 and the parenthesised
  // ideographs ㈠..㊣). Those after them go into a plain list; one with a
  // canonical decomposition there sorts as what it decomposes to.
  std::vector<wchar_t> other, han;
  for (wchar_t u : all) {
    if (Compare(u, 0xE000) == CSTR_LESS_THAN) {
      other.push_back(u);
    } else if (IsNormalizedString(NormalizationD, &u, 1)) {
      han.push_back(u);
    }
  }

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  std::fprintf(f,
               "// The order in which a Chinese Windows system (zh-CN, its default sort)\n"
               "// sorts the characters of code page 936, as an ICU tailoring of the root\n"
               "// order: the characters but the Han ones, each at the level at which it\n"
               "// differs from the one before it; after all other scripts the private-use\n"
               "// characters in code order, then the Han characters. Written by\n"
               "// chinese_order_gen.cc; do not edit.\n"
               "#include \"text/word_sort.h\"\n\n"
               "namespace tv {\n\n"
               "std::u16string_view ChineseSortRules() {\n"
               "  static constexpr char16_t kRules[] =\n");
  // The other characters, escaped for the rule syntax, eight to a line.
  std::string line = "&" + Escape(other[0]);
  for (std::size_t i = 1; i < other.size(); ++i) {
    line += Relation(other[i - 1], other[i]) + Escape(other[i]);
    if (i % 8 == 0 || i + 1 == other.size()) {
      std::fprintf(f, "      u\"%s\"\n", line.c_str());
      line.clear();
    }
  }
  std::fprintf(f, "      u\"&[last regular]<\\uE000<*\\uE001-\\uF8FF\"\n");
  line = "<*";
  int inLine = 0;
  for (std::size_t i = 0; i < han.size(); ++i) {
    if (i > 0 && Compare(han[i - 1], han[i]) == CSTR_EQUAL) {
      line += "=" + Utf8(han[i]);
      if (i + 1 < han.size()) line += "<*";
    } else {
      line += Utf8(han[i]);
    }
    if (++inLine == 40 || i + 1 == han.size()) {
      std::fprintf(f, "      u\"%s\"\n", line.c_str());
      line.clear();
      inLine = 0;
    }
  }
  std::fprintf(f, "      ;\n  return {kRules, sizeof kRules / sizeof kRules[0] - 1};\n}\n\n}  // namespace tv\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
