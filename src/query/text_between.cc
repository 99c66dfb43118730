#include "query/text_between.h"

namespace tv {

Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  const std::size_t s = FindText(text, startMarker, true);
  if (s == kNotFound) return {};
  const std::size_t from = s + startMarker.size();
  // The end marker is searched from the beginning as well: one that first
  // occurs inside or before the start marker gives no piece.
  const std::size_t e = FindText(text, endMarker, true);
  if (e == kNotFound || e <= from) return {};
  return Text(text.substr(from, e - from));
}

}  // namespace tv
