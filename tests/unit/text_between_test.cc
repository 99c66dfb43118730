// Cutting a piece between two markers.
#include "query/text_between.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(TextBetween, Rules) {
  struct Case {
    const char* what;
    Text text, start, end, piece;
  };
  const Case cases[] = {
      {"ASCII case is ignored", "xxSTARTabcEND", "start", "end", "abc"},
      {"the first end marker lies before the start", "aENDbSTARTc", "START", "END", ""},
      {"the end marker is searched from the beginning", "<a>x</a>", "<a>", "a>", ""},
      {"no start marker", "abcdefEND", "<x>", "END", ""},
      {"no end marker", "<x>abc", "<x>", "END", ""},
      {"neither marker", "abc", "<x>", "</x>", ""},
      {"markers side by side", "..<x></x>..", "<x>", "</x>", ""},
      {"first of each marker", "<x>1</x><x>2</x>", "<x>", "</x>", "1"},
      {"empty text", "", "<x>", "</x>", ""},
      {"CR LF and tabs inside markers", "a\r\n\tS\r\npiece\t\r\nE", "\r\n\tS\r\n", "\t\r\nE", "piece"},
      // 0x81 0x41 is one double-byte character: its trail byte A starts no match.
      {"no match from a trail byte", "\x81" "AB=ABpiece</x>", "AB", "</x>", "piece"},
      // Bytes of 0x80 or more are compared exactly, never folded.
      {"double-byte characters are not folded", "\xB0\xC1<\xD6\xD0>piece</x>", "\xB0\xE1",
       "</x>", ""},
      // Chinese text before the markers: 200 or 201 bytes of 0xB0. After an
      // odd run the "<" is the trail byte of the last character.
      {"after an even run of double-byte characters", Text(200, '\xB0') + "<x>a<x>piece</x>",
       "<x>", "</x>", "a<x>piece"},
      {"after an odd run the first marker is inside a character",
       Text(201, '\xB0') + "<x>a<x>piece</x>", "<x>", "</x>", "piece"},
      {"double-byte markers", "\xB5\xA5\xBA\xC5\xA3\xBA" "123\xA1\xA1\xD7\xB4\xCC\xAC",
       "\xB5\xA5\xBA\xC5\xA3\xBA", "\xA1\xA1\xD7\xB4", "123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.piece) << c.what;
  }
}

}  // namespace
}  // namespace tv
