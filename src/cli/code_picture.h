// A verification-code image drawn on the terminal as text cells, so the user
// can read the code without opening the file it is also saved to.
#pragma once

#include <string>

#include "cli/terminal.h"
#include "text/text.h"

namespace tv::cli {

// The image as lines of coloured cells (terminal escape sequences of the
// drawing's own, nothing of the image's bytes), ending in a line break; ""
// when it cannot be decoded or this build draws no images. A GBK terminal
// gets coloured spaces only, as it has no block characters.
std::string DrawCodePicture(const Bytes& image, Codeset codeset);

}  // namespace tv::cli
