// The scripting HTTP objects, driven late-bound through IDispatch: members
// looked up by name, arguments converted as the object's type information
// declares them (a text to a string, a flag to VARIANT_BOOL, a whole number
// to a 4-byte integer).
#pragma once

#include <variant>
#include <vector>

#include "ports/http.h"

namespace tv {

using ScriptArg = std::variant<Text, bool, long>;

struct ScriptCall {
  const wchar_t* member;
  std::vector<ScriptArg> args;  // in the order written
};

// Creates the object `progId` for this call, makes the calls in order,
// stops at the first that fails, reads responseBody (its bytes up to the
// first zero byte) and releases the object. COM must be initialised on
// the calling thread.
HttpResult RunScriptObject(const wchar_t* progId, const std::vector<ScriptCall>& calls);

// What a failed call's HRESULT means to the program.
NetError NetErrorOfResult(long hr);
// What a WinINet error code means to the program.
NetError NetErrorOfWinInet(unsigned long code);

}  // namespace tv
