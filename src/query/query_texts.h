// The query engine's fixed texts: messages and the EMS form's markers.
#pragma once

#include "ports/views.h"
#include "text/text.h"

namespace tv::texts {

extern const Message kNoNumbers;
extern const Message kNoCourier;
extern const Message kNoCode;
extern const Message kOneNumberOnly;
extern const Message kEmsOneNumberOnly;
extern const Message kNoAnswer;
extern const Message kPageNotWritten;
extern const Message kNoCodeCourier;
extern const char* const kLimitTitle;  // the title of a courier's line-limit message
extern const char* const kQuerying;    // status-bar part 1 before the courier's name

// Where the EMS query form's token (the hidden field myEmsbarCode) and the
// name of its code field stand in the form page.
struct EmsFormMarkers {
  Text tokenStart, tokenEnd, fieldStart, fieldEnd;
};
const EmsFormMarkers& EmsForm();

}  // namespace tv::texts
