// The tracking table of a result page, read with libxml2's HTML parser.
#pragma once

#include <vector>

#include "text/text.h"

namespace tv::cli {

using TableRows = std::vector<std::vector<Text>>;

// The rows of a result page (GBK, as written) as cells of text: every table
// row that holds no table of its own, its cells' text with blanks folded and
// script, style and comments left out; rows without any text are dropped.
// A page without table rows gives its body's text, one row per line.
TableRows PageRows(const Bytes& page);

// Whether this build reads tables at all (the Windows build has no libxml2:
// its PageRows gives no rows).
bool ReadsTables();

}  // namespace tv::cli
