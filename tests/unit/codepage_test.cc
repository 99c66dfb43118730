// The code page 936 conversions against the Windows API's own table
// (fixtures/codepage/cp936.txt, written by cp936_table.cc under Windows),
// cell by cell in both directions. The same test runs on every platform.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/text.h"

namespace tv {
namespace {

// The table as the fixture's header describes it.
struct WindowsTable {
  std::vector<std::string> cells;       // single bytes, then lead/trail pairs
  std::vector<std::u16string> toWide;   // per cell
  std::vector<std::string> fromWide;    // per UTF-16 unit
};

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string HexOf(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string HexOf(std::u16string_view units) {
  std::string out;
  char b[8];
  for (char16_t u : units) {
    std::snprintf(b, sizeof b, "%s%04X", out.empty() ? "" : ",", static_cast<unsigned>(u));
    out += b;
  }
  return out;
}

WindowsTable LoadWindowsTable() {
  WindowsTable t;
  for (int b = 0; b < 256; ++b) t.cells.push_back(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) t.cells.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  t.toWide.resize(t.cells.size());
  std::map<unsigned, std::string> listed;

  std::istringstream in(test::ReadFixture("codepage/cp936.txt"));
  std::string line;
  std::size_t cell = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, from, to;
    std::size_t count = 1;
    fields >> kind >> from >> to;
    if (!(fields >> count)) count = 1;
    if (kind == "m") {
      EXPECT_EQ(cell < t.cells.size() ? HexOf(t.cells[cell]) : "end", from) << "cells out of order";
      std::u16string units;
      std::istringstream list(to == "-" ? "" : to);
      for (std::string u; std::getline(list, u, ',');) units.push_back(static_cast<char16_t>(std::stoul(u, nullptr, 16)));
      for (std::size_t k = 0; k < count && cell < t.cells.size(); ++k, ++cell) {
        t.toWide[cell] = units;
        if (k > 0) t.toWide[cell][0] = static_cast<char16_t>(units[0] + k);
      }
    } else if (kind == "w") {
      const std::string first = to == "-" ? "" : Unhex(to);
      std::uint32_t value = 0;
      for (unsigned char c : first) value = value << 8 | c;
      for (std::size_t k = 0; k < count; ++k) {
        std::string bytes = first;
        for (std::size_t j = 0; j < bytes.size(); ++j) {
          bytes[bytes.size() - 1 - j] = static_cast<char>((value + k) >> (8 * j));
        }
        listed[static_cast<unsigned>(std::stoul(from, nullptr, 16) + k)] = bytes;
      }
    }
  }
  EXPECT_EQ(cell, t.cells.size()) << "the fixture lists too few cells";

  // Units without a w line: the one cell that alone converts to them, else "?".
  std::vector<int> owner(0x10000, -1);
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    if (t.toWide[i].size() != 1) continue;
    int& o = owner[t.toWide[i][0]];
    o = o == -1 ? static_cast<int>(i) : -2;
  }
  t.fromWide.resize(0x10000);
  for (unsigned u = 0; u < 0x10000; ++u) {
    if (const auto it = listed.find(u); it != listed.end()) {
      t.fromWide[u] = it->second;
    } else {
      t.fromWide[u] = owner[u] >= 0 ? t.cells[static_cast<std::size_t>(owner[u])] : "?";
    }
  }
  return t;
}

TEST(CodePage936, EveryCellConvertsAsOnWindows) {
  const WindowsTable t = LoadWindowsTable();
  ASSERT_EQ(t.cells.size(), 256u + 23940u);
  int wrong = 0;
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    const std::u16string got = AnsiToWide(t.cells[i]);
    if (got != t.toWide[i] && ++wrong <= 20) {
      ADD_FAILURE() << HexOf(t.cells[i]) << ": Windows " << HexOf(t.toWide[i]) << ", here " << HexOf(got);
    }
  }
  EXPECT_EQ(wrong, 0) << "cells converted otherwise than on Windows";
}

TEST(CodePage936, EveryUtf16UnitConvertsAsOnWindows) {
  const WindowsTable t = LoadWindowsTable();
  int wrong = 0;
  // Unit 0 ends the text (WideToAnsi stops at the first zero unit).
  for (unsigned u = 1; u < 0x10000; ++u) {
    const Text got = WideToAnsi(std::u16string(1, static_cast<char16_t>(u)));
    if (got != t.fromWide[u] && ++wrong <= 20) {
      ADD_FAILURE() << std::hex << "U+" << u << ": Windows " << HexOf(t.fromWide[u]) << ", here " << HexOf(got);
    }
  }
  EXPECT_EQ(wrong, 0) << "units converted otherwise than on Windows";
}

TEST(CodePage936, TextRoundTripsAndAPairTakesAnyByteAfterItsLead) {
  // A user-defined character, 0xFF alone, the euro sign and a hanzi survive
  // a round trip through UTF-16 and UTF-8, as an edited record must.
  const std::string stored = "\xAA\xA1" "\xFE\xFE" "\xA1\x40" "\xFF" "\x80" "\xD6\xD0";
  EXPECT_EQ(AnsiToWide(stored), std::u16string(u"\uE000\uE4C5\uE4C6\uF8F5\u20AC\u4E2D"));
  EXPECT_EQ(WideToAnsi(AnsiToWide(stored)), stored);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(stored)), stored);
  // A lead byte takes the byte after it whatever it is; a pair that is no
  // character, like a lead byte at the end, is one "?".
  EXPECT_EQ(AnsiToWide("\x81\x30" "A" "\x81"), u"?A?");
  EXPECT_EQ(AnsiToWide("\xFF" "A"), u"\uF8F5A");
  // Best fit, and a text mixing it with characters that have no form.
  EXPECT_EQ(Utf8ToAnsi("x\xC2\xB2\xC3\x89\xE2\x80\x8B"), "x2\xA8\xA6?");
}

}  // namespace
}  // namespace tv
