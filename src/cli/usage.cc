/*
 * Assembles the help text from three parts: a head with the global options, one block per command
 * taken from a table, and a tail on exit status and file locations. Platform-dependent lines are
 * picked at compile time by joining adjacent literals across the preprocessor branches. Usage
 * joins all the blocks once in table order. CommandUsage hands back a single block by name, so the
 * full help and the per-command help always show the same wording.
 */
#include "cli/usage.h"

#include <string>

namespace tv::cli {
namespace {

// In C++20 a u8 literal is char8_t and no longer converts to const char*; the cast views the same
// UTF-8 bytes without copying them.
const char* U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct CommandHelp {
  const char* name;
  const char8_t* text;
};

// Entries appear in the full text in this order. Each block starts with a two-space indent and
// ends with a newline, so the blocks join with nothing between them. The name must equal the
// command word CommandUsage is given.
const CommandHelp kCommands[] = {
    {"query", u8R"(  query [--courier NAME|INDEX]... [--all] [--guess] [--code CODE]
        [--file FILE] [--saved ROW|all] [--show] [--json] [--quiet]
        [--new-session] [NUMBER... | -]
      Runs the query of the 查询 button for the ticked couriers, in the
      program's fixed order. Numbers come from the arguments, from FILE or
      from standard input ("-"), one per line, in the terminal's code set
      (UTF-8 when the file starts with a UTF-8 byte-order mark). Every line
      of output names its courier; message boxes go to standard error in the
      order they appear. Each courier's result page is kept as
      INDEX-NAME.htm beside the program's result page and its path printed;
      couriers that show their own page print the address.
      --show      print each courier's tracking table as it arrives
      --guess     query the courier whose number format fits best
                  (see couriers --guess)
      --saved ROW|all
                  query saved numbers (see saved list) with their couriers
      --code CODE use CODE for every courier that asks for a code; without
                  it, each such courier's code image is fetched, saved,
                  drawn on the terminal and its code asked for
      --json      print the results as one JSON document (see the README)
      --quiet     no progress lines
      --new-session  forget the sites' session cookies kept from earlier runs
)"},
    {"refresh-codes", u8R"(  refresh-codes [--courier NAME|INDEX]... [--new-session]
      Fetches fresh code images (as the 刷新验证码 button) for the ticked
      couriers that ask for a code and saves each; the session is kept, so a
      later "query --code" answers them.
)"},
    {"couriers", u8R"(  couriers [--json] [--guess NUMBER]
      Lists the 24 couriers with their index ("*": several numbers at once).
      --guess lists the couriers whose number format NUMBER fits, most
      likely first (a hint: nothing is ticked).
)"},
    {"saved", u8R"(  saved list [--json]
  saved add NUMBER COURIER [REMARK]
  saved edit ROW NUMBER COURIER [REMARK]
  saved delete ROW
  saved clear
  saved sort COLUMN [--desc]
  saved export FILE
  saved import FILE
      The saved numbers (rows and columns count from 0; COLUMN is an index
      or number, courier, remark). export and import use CSV in UTF-8 with
      the header "number,courier,remark"; import adds the lines not saved
      yet and reports what it added, skipped and refused.
)"},
    {"update", u8R"(  update [--json]
      Compares the program's version with the maker's version file.
)"},
    {"help", u8R"(  help [COMMAND]
      This text, or one command's.
)"},
};

// It ends with "Commands:" and a newline so the first command block follows directly; the
// --sandbox line between the branches differs per platform.
const char8_t* const kHead =
    u8R"(Usage: tarvolin-cli [OPTIONS] COMMAND [ARGS...]

Looks up parcels at 24 couriers, keeps saved numbers and checks for updates,
as the desktop program does. Text on the terminal is in the locale's code set
(UTF-8 or GBK); couriers are named as "couriers" prints them, by index, or
with ASCII letters in any case.

Options:
)"
#ifdef _WIN32
    u8R"(  --sandbox           Linux only: run tarvolin-sandbox there and use --sites
)"
#else
    u8R"(  --sandbox           start the built-in courier sandbox on loopback and point
                      every site at it (no internet needed)
)"
#endif
    u8R"(  --sites HOST:PORT   point every site at HOST:PORT (also: TARVOLIN_SITES)
  --yes               answer OK to every question (default: Cancel)
  --json, --quiet, --new-session
                      as for the commands below
  -h, --help          this text ("COMMAND --help": one command's)
  --version           the program's version

Commands:
)";

// The leading newline leaves a blank line after the last command block; the Files paragraph is
// chosen per platform.
const char8_t* const kTail = u8R"(
Exit status: 0 when every ticked courier answered and every change or check
succeeded; 1 when a courier got no answer, was refused or its page could not
be written, or a saved-list change, an import or the update check failed;
2 for a usage error.

)"
#ifdef _WIN32
    u8R"(Files: the saved numbers in Danhao.edb beside the program; result pages and
code images in %TEMP%. The sites' session lasts one run only (sessions kept
between runs, and so refresh-codes followed by "query --code", are Linux's):
let query fetch each code image and type the code when asked.
)";
#else
    u8R"(Files: the saved numbers in $XDG_DATA_HOME/tarvolin/Danhao.edb; result pages
and code images in $XDG_RUNTIME_DIR/tarvolin (else $XDG_CACHE_HOME/tarvolin);
the sites' session cookies in $XDG_STATE_HOME/tarvolin/cookies.txt (mode 0600).
)";
#endif

}  // namespace

std::string_view Usage() {
  // The static local is built once, on the first call, and its initialisation is thread-safe. The
  // returned view points into it and stays valid for the rest of the run.
  static const std::string text = [] {
    std::string t = U8(kHead);
    for (const CommandHelp& c : kCommands) t += U8(c.text);
    return t + U8(kTail);
  }();
  return text;
}

// The match is exact and case-sensitive. An unknown command gives an empty view, which callers
// must test for. A found block is returned as a view of its static literal.
std::string_view CommandUsage(std::string_view command) {
  for (const CommandHelp& c : kCommands) {
    if (command == c.name) return U8(c.text);
  }
  return {};
}

}  // namespace tv::cli
