// Cutting a piece out of a page between two fixed markers.
#pragma once

#include <string_view>

#include "text/text.h"

namespace tv {

// The text between the first occurrence of `startMarker` and the first
// occurrence of `endMarker`, both searched from the beginning of `text`,
// ASCII letters compared without regard to case, never matching from the
// second byte of a double-byte character. Empty when either marker is
// missing or the end marker first occurs before the start marker ends.
Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

}  // namespace tv
