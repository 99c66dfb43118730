// The pictures of verification codes: the code's characters drawn with a
// small bitmap font, encoded as a PNG that any image decoder shows.
#pragma once

#include <string_view>

#include "text/text.h"

namespace tv::sandbox {

// A grey-scale PNG showing `code` (digits; anything else is left blank).
Bytes CodeImagePng(std::string_view code);

}  // namespace tv::sandbox
