// Writing the cut markers of couriers' pages: they hold long runs of
// spaces, so they are written as pieces and counted runs.
#pragma once

#include <initializer_list>
#include <string_view>

#include "text/text.h"

namespace tv {

inline Text Cat(std::initializer_list<std::string_view> pieces) {
  Text out;
  for (const std::string_view piece : pieces) out += piece;
  return out;
}

// A run of `count` spaces (at most 64).
inline std::string_view Sp(std::size_t count) {
  static const Text spaces(64, ' ');
  return std::string_view(spaces).substr(0, count);
}

}  // namespace tv
