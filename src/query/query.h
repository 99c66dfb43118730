// The query driver: the handler of the query button. It checks the input,
// runs the catalogue entry of every ticked courier in the catalogue's fixed
// order, and renews the EMS code at the end of the run.
#pragma once

#include "app/program.h"
#include "query/courier_entry.h"
#include "text/text.h"

namespace tv {

// The query button 快递查询 (and Enter, which clicks it). Refused while a
// query runs; stops at its next step once the window is closing.
void RunQuery(Program& p);
// The menu command 查询(&C): 快递查询 becomes the default button, then RunQuery.
void QueryMenuCommand(Program& p);

// Trims every line of p.numberList in place and joins them with the
// separator into p.joinedNumbers; gives the line count, empty lines included.
int JoinNumbers(Program& p, const Text& separator);
// Whether the numbers box holds one line only (no CR LF); tells the user
// when it does not.
bool CheckSingleLine(Program& p);
// Whether a verification code was typed; when none was, tells the user,
// moves the focus and fetches a fresh code image as the entry asks.
bool CheckCode(Program& p, const CourierEntry& entry);

}  // namespace tv
