// Expected values here are written as explicit bytes on purpose: a test that
// shares the compiler's literal conversion with the code cannot see a
// mistake in it.
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>

namespace tv {
namespace {

TEST(Trim, RemovesAsciiAndFullWidthSpacesOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  ab  ", "ab"},
      {"\xA1\xA1 ab\xA1\xA1", "ab"},
      {"\tab\r\n", "\tab\r\n"},  // CR, LF and TAB stay
      {"   ", ""},
      {"", ""},
      // 0xB0 0xA1 is one character; its trail byte followed by 0xA1 is not a
      // full-width space and must survive.
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.in), c.out) << c.in;
}

TEST(FindText, NeverStartsOnATrailByte) {
  // 0xB0 0x41 is one double-byte character whose trail byte is "A".
  const std::string hay = "x\xB0" "A" "A";
  EXPECT_EQ(FindText(hay, "A"), 3u);
  EXPECT_EQ(FindText("\xB0\x41", "A"), kNotFound);
  // After a run of three high bytes the next byte is a trail byte.
  EXPECT_EQ(FindText("\xB0\xB1\xB2\x41\x41", "A"), 4u);
  EXPECT_EQ(FindText("\xB0\xB1\x41", "A"), 2u);
}

// In code page 936 only 0x81 to 0xFE lead a double-byte character: 0x80
// (the euro sign) and 0xFF stand alone, so the byte after them starts one.
TEST(Characters, TheEuroSignAndFFStandAlone) {
  EXPECT_EQ(FindText("\x80" "A", "A"), 1u);
  EXPECT_EQ(FindText("\xFF" "A", "A"), 1u);
  EXPECT_EQ(FindText("\xB0\x80" "A", "A"), 2u);  // 0x80 as a trail byte
  EXPECT_TRUE(EqualsIgnoreCase("\x80" "a", "\x80" "A"));
  EXPECT_EQ(ClipToWidth("a\x80" "b", 2), "a\x80");
  EXPECT_EQ(Trim("\x80\xA1\xA1"), "\x80");
}

TEST(FindText, FoldsAsciiCaseOnlyWhenAsked) {
  EXPECT_EQ(FindText("xxSTARTabc", "start", true), 2u);
  EXPECT_EQ(FindText("xxSTARTabc", "start", false), kNotFound);
  // 0xC1 and 0xE1 differ by 0x20 but are not letters.
  EXPECT_EQ(FindText("\xC1\xA1", "\xE1\xA1", true), kNotFound);
  // Trail bytes that look like "A" and "a" belong to different characters.
  EXPECT_EQ(FindText("x\xB0\x61", "\xB0\x41", true), kNotFound);
  EXPECT_EQ(FindText("x\xB0\x41Y", "\xB0\x41y", true), 1u);
  EXPECT_EQ(FindText("abc", "", true), 0u);
  EXPECT_EQ(FindText("ab", "abc"), kNotFound);
  EXPECT_EQ(FindText("abcabc", "abc", false, 1), 3u);
}

TEST(FindText, FindsEveryPlacementInALongText) {
  std::string hay(5000, 'x');
  for (std::size_t i = 0; i < hay.size(); i += 7) hay[i] = '\xB5';  // lead bytes
  const std::string needle = "<td Class=\"tdc\">";
  for (std::size_t at : {0u, 1u, 998u, 4984u}) {
    std::string h = hay;
    h.replace(at, needle.size(), needle);
    const std::size_t want = FindText(h, needle);
    // The first boundary-aligned occurrence, computed by a plain walk.
    std::size_t expect = kNotFound;
    for (std::size_t p = 0; p + needle.size() <= h.size();) {
      if (h.compare(p, needle.size(), needle) == 0) {
        expect = p;
        break;
      }
      p += (static_cast<unsigned char>(h[p]) >= 0x80) ? 2 : 1;
    }
    EXPECT_EQ(want, expect) << at;
    EXPECT_EQ(FindText(h, "<TD CLASS=\"TDC\">", true), expect) << at;
  }
}

// The first match at or after `from` that starts a character, found by a
// plain walk over the characters: the reference for FindText.
std::size_t PlainFind(const std::string& hay, const std::string& needle, bool ignoreCase,
                      std::size_t from = 0) {
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  auto lead = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
  };
  // The needle's double-byte characters compare exactly, trail byte included.
  std::vector<bool> inPair(needle.size(), false);
  for (std::size_t j = 0; j < needle.size(); ++j) {
    if (lead(needle[j])) {
      inPair[j] = true;
      if (j + 1 < needle.size()) inPair[++j] = true;
    }
  }
  for (std::size_t p = from; needle.size() <= hay.size() && p <= hay.size() - needle.size();) {
    bool same = true;
    for (std::size_t i = 0; i < needle.size() && same; ++i) {
      same = ignoreCase && !inPair[i] ? fold(hay[p + i]) == fold(needle[i]) : hay[p + i] == needle[i];
    }
    if (same) return p;
    p += lead(hay[p]) ? 2 : 1;
  }
  return kNotFound;
}

// Texts drawn from a small alphabet (ASCII letters of both cases, "<",
// lead bytes) make near-misses, repeats and trail-byte matches frequent;
// every search must agree with a plain walk over the characters.
TEST(FindText, AgreesWithAPlainWalkOnManyTexts) {
  const std::string alphabet = "aAbB<>\xB0\xC1 ";
  std::mt19937 rng(12345);
  auto pick = [&](std::size_t len) {
    std::string s;
    for (std::size_t i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string hay = pick(rng() % 300);
    const std::string needle = round % 2 ? pick(1 + rng() % 8) : hay.substr(rng() % (hay.size() + 1), 1 + rng() % 12);
    for (const bool ignoreCase : {false, true}) {
      ASSERT_EQ(FindText(hay, needle, ignoreCase), PlainFind(hay, needle, ignoreCase))
          << hay << " / " << needle;
    }
  }
}

// Chinese text is long runs of bytes of 0x81 or more, whose characters are
// counted from the last byte that ends one (any byte but 0x81 to 0xFE).
// Runs of every length up to past several blocks of 64, of the lowest, the
// highest and common lead bytes, after each kind of byte that ends a
// character: a match right after a run is taken only when the run is even.
TEST(FindText, CountsTheCharactersOfLongRunsExactly) {
  const std::string ends[] = {"", "x", "\x80", "\xFF", "\x7F", std::string(1, '\0'), "\xB0\xA1"};
  for (std::size_t run = 0; run <= 200; ++run) {
    for (const char lead : {'\x81', '\xFE', '\xB0'}) {
      for (const std::string& end : ends) {
        const std::string head = "yy" + end + std::string(run, lead);
        const std::string hay = head + "AB" + "AB";
        const std::size_t expect = head.size() + (run % 2 == 0 ? 0 : 2);
        ASSERT_EQ(FindText(hay, "AB"), expect) << run << " / " << end;
        ASSERT_EQ(FindText(hay, "ab", true), expect) << run << " / " << end;
        // Counted from a later character start, the run is counted from there.
        ASSERT_EQ(FindText(hay, "AB", false, 2), expect) << run << " / " << end;
        if (run >= 2) {
          ASSERT_EQ(FindText(hay, "AB", false, head.size() - run + 2), expect) << run << " / " << end;
        }
      }
    }
  }
}

// Long runs of lead bytes broken by single bytes that end a character, with
// markers and their near-misses between them, against the plain walk.
TEST(FindText, AgreesWithAPlainWalkOnChineseTexts) {
  const std::string leads = "\x81\xFE\xB0\xC1\xD5";
  const std::string singles = "aAbB< \x80\xFF";
  std::mt19937 rng(54321);
  for (int round = 0; round < 1500; ++round) {
    std::string hay;
    while (hay.size() < 600) {
      const std::size_t run = rng() % 3 == 0 ? rng() % 4 : rng() % 160;
      for (std::size_t i = 0; i < run; ++i) hay += leads[rng() % leads.size()];
      hay += singles[rng() % singles.size()];
      if (rng() % 4 == 0) hay += "<tD>";
    }
    const std::string needles[] = {"<td>", "\xB0<tD", "b<", hay.substr(rng() % 500, 1 + rng() % 20)};
    for (const std::string& needle : needles) {
      for (const bool ignoreCase : {false, true}) {
        ASSERT_EQ(FindText(hay, needle, ignoreCase), PlainFind(hay, needle, ignoreCase)) << round;
      }
    }
  }
}

TEST(SplitCrLf, KeepsEmptyPiecesButNoEmptyTail) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCrLf("A\r\nB\r\n"), (V{"A", "B"}));
  EXPECT_EQ(SplitCrLf("A\r\n\r\nB"), (V{"A", "", "B"}));
  EXPECT_EQ(SplitCrLf("\r\n"), (V{""}));
  EXPECT_EQ(SplitCrLf(""), V{});
  EXPECT_EQ(SplitCrLf("A\nB"), (V{"A\nB"}));
}

TEST(TextToNumber, ReadsTheLongestDecimalPrefix) {
  struct Case {
    std::string in;
    double out;
  } cases[] = {
      {"0.96\r\n", 0.96},
      {"  1.0 beta", 1.0},
      {"0.100", 0.1},
      {"\xA3\xB0\xA3\xAE\xA3\xB9\xA3\xB6", 0.96},  // full-width 0.96
      {"\xA1\xA1" "12", 12},                         // full-width space skipped
      {"abc", 0},
      {"", 0},
      {"-3x", -3},
      {"8080", 8080},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.in), c.out) << c.in;
}

TEST(ClipToWidth, NeverCutsADoubleByteCharacter) {
  EXPECT_EQ(ClipToWidth("ab\xB5\xA5", 3), "ab");
  EXPECT_EQ(ClipToWidth("ab\xB5\xA5", 4), "ab\xB5\xA5");
  EXPECT_EQ(ClipToWidth("abcdef", 4), "abcd");
  EXPECT_EQ(ClipToWidth("\xB5\xA5\xB5\xA5", 3), "\xB5\xA5");
}

TEST(CaseHelpers, FoldAsciiOnly) {
  EXPECT_EQ(UpperAscii("ab\xE1z"), "AB\xE1Z");
  EXPECT_EQ(LowerAscii("AB\xC1Z"), "ab\xC1z");
  EXPECT_TRUE(EqualsIgnoreCase("Post", "pOST"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC1", "\xE1"));
  // Two characters whose trail bytes differ only as "A" and "a" differ.
  EXPECT_FALSE(EqualsIgnoreCase("\xB0\x41", "\xB0\x61"));
  EXPECT_EQ(CutAtNul(std::string("ab\0cd", 5)), "ab");
}

TEST(Conversions, Utf8ToAnsi) {
  // 单号 in UTF-8 and in code page 936.
  const std::string utf8 = "\xE5\x8D\x95\xE5\x8F\xB7";
  const std::string gbk = "\xB5\xA5\xBA\xC5";
  EXPECT_EQ(Utf8ToAnsi(utf8), gbk);
  EXPECT_EQ(Utf8ToAnsi(utf8 + "x"), gbk + "x");
  EXPECT_EQ(Utf8ToAnsi(""), "");
  EXPECT_EQ(AnsiToUtf8(gbk), utf8);
  // Stops at the first zero character.
  EXPECT_EQ(Utf8ToAnsi(std::string("a\0b", 3)), "a");
  // A byte-order mark is converted like any other character; U+FEFF has no
  // form in code page 936, so it becomes "?".
  EXPECT_EQ(Utf8ToAnsi("\xEF\xBB\xBFok"), "?ok");
  // Invalid UTF-8 and characters outside the code page become "?"; one
  // outside the basic plane is two UTF-16 units, so two "?", as on Windows.
  EXPECT_EQ(Utf8ToAnsi("a\xFF" "b"), "a?b");
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "??");
}

TEST(Conversions, WideToAnsi) {
  const std::u16string w = u"\u5355\u53F7";
  EXPECT_EQ(WideToAnsi(w), "\xB5\xA5\xBA\xC5");
  EXPECT_EQ(WideToAnsi(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(AnsiToWide("\xB5\xA5\xBA\xC5" "A"), std::u16string(u"\u5355\u53F7A"));
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tv
