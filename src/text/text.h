// Byte strings in code page 936 (GBK) and the rules the program applies to
// them: trimming, character-aware search, splitting, number parsing, and the
// conversions to and from UTF-8 and UTF-16 that happen at the front ends' edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// All text the program handles: bytes in code page 936, no length limit.
using Text = std::string;
// Raw bytes (answers before conversion, images). Kept as std::string so that
// the two convert freely; a Text made from Bytes ends at the first zero byte.
using Bytes = std::string;

inline constexpr std::size_t kNotFound = std::string_view::npos;

// True for a byte that starts a double-byte character in code page 936:
// 0x81 to 0xFE. 0x80 (the euro sign) and 0xFF stand alone.
inline bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Removes leading and trailing ASCII spaces and full-width spaces (0xA1 0xA1).
// CR, LF and TAB stay.
Text Trim(std::string_view s);

// The bytes before the first zero byte (all of them when there is none).
Text CutAtNul(std::string_view s);

Text UpperAscii(std::string_view s);
Text LowerAscii(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Byte offset of the first occurrence of `needle` in `hay` that starts on a
// character boundary at or after `from` (which must itself be a boundary),
// or kNotFound. A lead byte and the byte after it form one character, so a
// match never begins on a trail byte. With ignoreCase only
// ASCII letters are folded. An empty needle is found at `from`.
std::size_t FindText(std::string_view hay, std::string_view needle,
                     bool ignoreCase = false, std::size_t from = 0);

inline bool ContainsText(std::string_view hay, std::string_view needle,
                         bool ignoreCase = false) {
  return FindText(hay, needle, ignoreCase) != kNotFound;
}

// Splits at CR LF: the piece before each CR LF, empty pieces included, then
// the rest after the last CR LF when it is not empty. "" gives no pieces.
std::vector<Text> SplitCrLf(std::string_view s);

// Leading blanks skipped, then the longest decimal prefix (sign, digits,
// one point) read; 0 when there is none. Full-width digits, signs, point and
// space count as their half-width forms.
double TextToNumber(std::string_view s);

// The longest prefix of `s` of at most `width` bytes that ends on a character
// boundary: stored text never ends in half a double-byte character.
Text ClipToWidth(std::string_view s, std::size_t width);

// --- Conversions. Code page 936 on every platform, exactly as the Windows
// API converts it: the user-defined and unassigned cells are private-use
// characters and come back unchanged; a character outside the code page
// takes Windows' best fit (U+00B2 -> "2") or else becomes "?". ---

// UTF-16 to code page 936, up to the first zero unit.
Text WideToAnsi(std::u16string_view utf16);
std::u16string AnsiToWide(std::string_view ansi);
// The same into `out`, reusing its storage (for comparisons in a sort).
void AnsiToWide(std::string_view ansi, std::u16string& out);

// UTF-8 to code page 936, up to the first zero character. Invalid sequences
// become U+FFFD (shown as "?"); a byte-order mark is converted like any
// other character.
Text Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view utf16);

namespace detail {
// The platform's code page 936 converters (codepage_posix.cc, codepage_win.cc).
// The input holds no zero unit.
Text WideToCodePage936(std::u16string_view utf16);
std::u16string CodePage936ToWide(std::string_view ansi);
}  // namespace detail

}  // namespace tv
