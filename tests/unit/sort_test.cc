// The list sort's comparison against the order of a Chinese Windows system
// (fixtures/sort/zh_cn.txt, written by zh_cn_sort.cc with CompareStringW):
// polyphonic characters, repeat marks, hyphens and apostrophes, case,
// digits, Latin before Chinese. The same test runs on every platform.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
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
  // The list's sort compares the texts' sort keys: they must order alike.
  std::vector<Bytes> keys;
  for (const Ranked& t : texts) keys.push_back(p.SortKey(t.text));
  int wrong = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < texts.size(); ++j) {
      const Ranked& a = texts[i];
      const Ranked& b = texts[j];
      const int want = (a.rank > b.rank) - (a.rank < b.rank);
      const int r = p.CompareText(a.text, b.text);
      const int k = keys[i].compare(keys[j]);
      if (((r > 0) - (r < 0) != want || (k > 0) - (k < 0) != want) && ++wrong <= 20) {
        ADD_FAILURE() << AnsiToUtf8(a.text) << " vs " << AnsiToUtf8(b.text) << ": Windows " << want
                      << ", here " << r << ", by sort keys " << k;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

#ifdef _WIN32
const LCID kChinesePrc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);

int SystemCompare(std::u16string_view a, std::u16string_view b) {
  return CompareStringW(kChinesePrc, 0, reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                        reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()));
}

// The order that the other platforms' collator is tailored with is the
// system's own: each character of the rules sorts after the one before it
// (or equal to it after "="), and where the rules say at which level two
// neighbours differ, the system agrees ("<": "ab" before "ba"; "<<": "aá"
// before "ba"; "<<<": neither).
TEST(ChineseSortRules, HoldTheSystemsOrder) {
  const std::u16string_view rules = ChineseSortRules();
  const std::size_t han = rules.find(u"&[last regular]");
  ASSERT_NE(han, std::u16string_view::npos);
  int checked = 0;
  auto check = [&](char16_t a, char16_t b, std::u16string_view relation) {
    ++checked;
    const auto ua = static_cast<unsigned>(a), ub = static_cast<unsigned>(b);
    if (relation == u"=") {
      EXPECT_EQ(SystemCompare({&a, 1}, {&b, 1}), CSTR_EQUAL) << std::hex << ua << " = " << ub;
      return;
    }
    EXPECT_EQ(SystemCompare({&a, 1}, {&b, 1}), CSTR_LESS_THAN) << std::hex << ua << " < " << ub;
    const char16_t ab[] = {a, u'b'}, ba[] = {b, u'a'}, aacute[] = {a, u'\u00E1'};
    const bool primary = SystemCompare({ab, 2}, {ba, 2}) == CSTR_LESS_THAN;
    const bool secondary = !primary && SystemCompare({aacute, 2}, {ba, 2}) == CSTR_LESS_THAN;
    const std::u16string_view level = primary ? u"<" : secondary ? u"<<" : u"<<<";
    EXPECT_TRUE(level == relation) << std::hex << ua << " " << ub;
  };

  // The characters before the Han ones: "&", then relations, each
  // character quoted with a backslash.
  char16_t previous = 0;
  std::u16string relation;
  for (std::size_t i = 0; i < han; ++i) {
    const char16_t u = rules[i];
    if (u == u'\\') {
      const char16_t c = rules[++i];
      if (!relation.empty()) check(previous, c, relation);
      previous = c;
      relation.clear();
    } else if (u != u'&') {
      relation += u;
    }
  }
  // The Han characters after the private-use range: "<*" lists and "=".
  const std::size_t list = rules.find(u"<*", rules.find(u'\uF8FF', han));
  ASSERT_NE(list, std::u16string_view::npos);
  previous = 0;
  relation.assign(1, u'<');
  for (std::size_t i = list; i < rules.size(); ++i) {
    const char16_t u = rules[i];
    if (u == u'<' || u == u'*') continue;
    if (u == u'=') {
      relation.assign(1, u'=');
      continue;
    }
    if (previous != 0) check(previous, u, relation);
    previous = u;
    relation.assign(1, u'<');
  }
  EXPECT_GT(checked, 21000);
}
#endif

}  // namespace
}  // namespace tv
