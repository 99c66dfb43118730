// Code page 936 conversions as the Windows API makes them, by lookup in
// tables generated at build time from ICU's copy of the Windows table (see
// cp936_table_gen.cc): the user-defined areas and unassigned cells map to
// private-use characters and back, 0xFF alone is U+F8F5, and characters
// outside the code page take Windows' best fit (U+00B2 -> "2") or "?".
// Nothing is opened at run time, so a conversion in a hot loop costs only
// the lookups.
#include "text/cp936_table.h"
#include "text/text.h"

namespace tv {

Text detail::WideToCodePage936(std::u16string_view utf16) {
  Text out;
  out.reserve(utf16.size() * 2);
  for (const char16_t u : utf16) {
    const std::uint16_t v = kWideToCp936[u];
    if (v > 0xFF) out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
  }
  return CutAtNul(out);
}

void AnsiToWide(std::string_view ansi, std::u16string& out) {
  out.resize(ansi.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<unsigned char>(ansi[i]);
    if (IsLeadByte(ansi[i]) && i + 1 < ansi.size()) {
      // A lead byte takes the byte after it, as the Windows conversion does.
      const auto trail = static_cast<unsigned char>(ansi[++i]);
      out[n++] = detail::kCp936ToWide[256 + (b - 0x81) * 256 + trail];
    } else {
      out[n++] = detail::kCp936ToWide[b];
    }
  }
  out.resize(n);
}

std::u16string detail::CodePage936ToWide(std::string_view ansi) {
  std::u16string out;
  AnsiToWide(ansi, out);
  return out;
}

}  // namespace tv
