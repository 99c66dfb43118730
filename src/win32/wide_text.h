// The program's text (GBK) as the Windows API's UTF-16 and back, converted
// with code page 936 whatever the system's own code page is. Only the
// window code crosses this boundary.
#pragma once

#include <string>

#include "text/text.h"

namespace tv::win32 {

inline std::wstring Wide(const Text& t) {
  const std::u16string w = AnsiToWide(t);
  return std::wstring(w.begin(), w.end());
}

inline Text Ansi(const std::wstring& w) { return WideToAnsi(std::u16string(w.begin(), w.end())); }

}  // namespace tv::win32
