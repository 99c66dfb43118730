// The help menu's and About window's fixed texts.
#pragma once

#include "ports/views.h"

namespace tv::texts {

extern const Message kHelp;
extern const Message kUpdateFailed;
extern const Message kUpdateFound;
extern const Message kNoUpdate;
// The credits' lines, with kCreditsHomeLine's text followed by the maker's host.
extern const char* const kCreditsLines[11];
inline constexpr int kCreditsHomeLine = 3;

}  // namespace tv::texts
