// Which couriers a tracking number's format fits: a hint for the user, never
// a choice made for them.
#pragma once

#include <vector>

#include "text/text.h"

namespace tv::cli {

// Courier indexes whose numbers look like `number` (blanks around it
// ignored, ASCII letters in either case), most likely first; empty when
// no format fits.
std::vector<int> GuessCouriers(const Text& number);

}  // namespace tv::cli
