// Code page 936 conversions through the Windows API. The code page is fixed
// to 936, not the system's ANSI code page, so the program shows and stores
// Chinese alike on every Windows locale.
#include <windows.h>

#include "text/text.h"

namespace tv {
namespace {
constexpr UINT kCodePage = 936;
}

Text detail::WideToCodePage936(std::u16string_view utf16) {
  if (utf16.empty()) return {};
  const auto* w = reinterpret_cast<const wchar_t*>(utf16.data());
  const int n = static_cast<int>(utf16.size());
  const int len = WideCharToMultiByte(kCodePage, 0, w, n, nullptr, 0, "?", nullptr);
  Text out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(kCodePage, 0, w, n, out.data(), len, "?", nullptr);
  return CutAtNul(out);
}

std::u16string detail::CodePage936ToWide(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = static_cast<int>(ansi.size());
  const int len = MultiByteToWideChar(kCodePage, 0, ansi.data(), n, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(len), u'\0');
  MultiByteToWideChar(kCodePage, 0, ansi.data(), n, reinterpret_cast<wchar_t*>(out.data()), len);
  return out;
}

void AnsiToWide(std::string_view ansi, std::u16string& out) {
  const int n = static_cast<int>(ansi.size());
  out.resize(ansi.size());
  const int len = ansi.empty() ? 0
                               : MultiByteToWideChar(kCodePage, 0, ansi.data(), n,
                                                     reinterpret_cast<wchar_t*>(out.data()), n);
  out.resize(static_cast<std::size_t>(len > 0 ? len : 0));
}

}  // namespace tv
