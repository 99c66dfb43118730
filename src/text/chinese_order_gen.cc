// Writes chinese_order.cc: the order in which a Chinese Windows system sorts
// the Han and private-use characters of code page 936, as an ICU tailoring.
// Build it for Windows and run it there (or under Wine):
//   i686-w64-mingw32-g++ -O2 -static -o chinese_order_gen.exe chinese_order_gen.cc -lnormaliz
//   chinese_order_gen.exe chinese_order.cc
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const LCID kChinesePrc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);

bool IsHan(unsigned u) {
  return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

int Compare(wchar_t a, wchar_t b) { return CompareStringW(kChinesePrc, 0, &a, 1, &b, 1); }

std::string Utf8(wchar_t u) {
  char b[8];
  const int n = WideCharToMultiByte(CP_UTF8, 0, &u, 1, b, sizeof b, nullptr, nullptr);
  return std::string(b, n > 0 ? n : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chinese_order_gen OUTPUT\n");
    return 2;
  }
  // Every Han character that code page 936 has.
  std::vector<wchar_t> han;
  std::vector<bool> seen(0x10000);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t w[2];
      if (MultiByteToWideChar(936, 0, pair, 2, w, 2) != 1 || !IsHan(w[0]) || seen[w[0]]) continue;
      seen[w[0]] = true;
      // One with a canonical decomposition sorts as what it decomposes to.
      if (IsNormalizedString(NormalizationD, w, 1)) han.push_back(w[0]);
    }
  }
  std::stable_sort(han.begin(), han.end(), [](wchar_t a, wchar_t b) { return Compare(a, b) == CSTR_LESS_THAN; });

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  std::fprintf(f,
               "// The order in which a Chinese Windows system (zh-CN, its default sort)\n"
               "// sorts the Han characters of code page 936, after all other scripts and\n"
               "// after the private-use characters, which it sorts in code order: an ICU\n"
               "// tailoring of the root order. Written by chinese_order_gen.cc; do not edit.\n"
               "#include \"text/word_sort.h\"\n\n"
               "namespace tv {\n\n"
               "std::u16string_view ChineseSortRules() {\n"
               "  static constexpr char16_t kRules[] =\n"
               "      u\"&[last regular]<\\uE000<*\\uE001-\\uF8FF\"\n");
  std::string line = "<*";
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
