// The list sort's comparison against the order of a Chinese Windows system
// (fixtures/sort/zh_cn.txt, written by zh_cn_sort.cc with CompareStringW):
// polyphonic characters, repeat marks, hyphens and apostrophes, case,
// digits, Latin before Chinese. The same test runs on every platform.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/platform.h"
#include "support/test_support.h"
#include "text/text.h"
#include "text/word_sort.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tv {
namespace {

struct Ranked {
  Text text;  // code page 936
  int rank;   // equal for texts that compare equal
};

std::vector<Ranked> LoadSortFixture() {
  std::vector<Ranked> out;
  std::istringstream in(test::ReadFixture("sort/zh_cn.txt"));
  int rank = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2 || line[0] == '#') continue;
    if (line[0] == '<') ++rank;
    out.push_back({Utf8ToAnsi(line.substr(2)), rank});
  }
  return out;
}

TEST(CompareText, SortsAsAChineseWindowsSystem) {
  const std::vector<Ranked> texts = LoadSortFixture();
  ASSERT_GT(texts.size(), 50u);
  NativePlatform p;
  int wrong = 0;
  for (const Ranked& a : texts) {
    for (const Ranked& b : texts) {
      const int r = p.CompareText(a.text, b.text);
      const int want = (a.rank > b.rank) - (a.rank < b.rank);
      if ((r > 0) - (r < 0) != want && ++wrong <= 20) {
        ADD_FAILURE() << AnsiToUtf8(a.text) << " vs " << AnsiToUtf8(b.text) << ": Windows " << want
                      << ", here " << r;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

#ifdef _WIN32
// The Han order that the other platforms' collator is tailored with is the
// system's own: each character sorts after the one before it in the rules.
TEST(ChineseSortRules, HoldTheSystemsOrder) {
  const std::u16string_view rules = ChineseSortRules();
  const std::size_t start = rules.find(u"<*", rules.find(u'\uF8FF'));
  ASSERT_NE(start, std::u16string_view::npos);
  const LCID chinesePrc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
  int checked = 0, wrong = 0;
  char16_t previous = 0;
  int relation = CSTR_LESS_THAN;
  for (std::size_t i = start; i < rules.size(); ++i) {
    const char16_t u = rules[i];
    if (u == u'<' || u == u'*' || u == u'=') {
      if (u == u'=') relation = CSTR_EQUAL;
      continue;
    }
    if (previous != 0) {
      const wchar_t a = previous, b = u;
      if (CompareStringW(chinesePrc, 0, &a, 1, &b, 1) != relation) ++wrong;
      ++checked;
    }
    previous = u;
    relation = CSTR_LESS_THAN;
  }
  EXPECT_GT(checked, 20000);
  EXPECT_EQ(wrong, 0);
}
#endif

}  // namespace
}  // namespace tv
