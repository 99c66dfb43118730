// The query driver: the work of the query button. It checks the input, runs
// the catalogue entry of every ticked courier in the catalogue's fixed
// order, and renews the EMS code at the end of the run.
#pragma once

#include <vector>

#include "query/courier_entry.h"
#include "query/query_context.h"
#include "text/text.h"

namespace tv {

// How one ticked courier's part of a query ended.
enum class CourierOutcome {
  PageShown,       // its result page was written and shown
  OwnPageShown,    // the viewer was sent to the courier's own page
  NoRecord,        // it answered that it has no record (or the query failed there)
  NoAnswer,        // its site gave no answer
  PageNotWritten,  // the result page could not be written
  Refused,         // the input did not suit it (too many lines, no code, ...)
};

struct CourierResult {
  int courier;
  CourierOutcome outcome;
  Text location;  // the result page's path or the courier page's URL
};

// The query button 快递查询 (and Enter, which clicks it): the couriers run
// in order, each telling the user as it goes. Refused while a query runs;
// stops at its next step once the program is closing. Gives one result for
// each ticked courier that was run (none when the input was refused).
std::vector<CourierResult> RunQuery(QueryContext& q);

// Trims every line of the number list in place and joins them with the
// separator into the joined numbers; gives the line count, empty lines included.
int JoinNumbers(QueryState& s, const Text& separator);
// Whether the numbers box holds one line only (no CR LF); tells the user
// when it does not.
bool CheckSingleLine(QueryContext& q);
// Whether a verification code was typed; when none was, tells the user,
// moves the focus and fetches a fresh code image as the entry asks.
bool CheckCode(QueryContext& q, const CourierEntry& entry);

}  // namespace tv
