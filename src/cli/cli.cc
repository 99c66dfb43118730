/*
 * Runs one command line of the terminal front end. Options before the command are read first, then
 * the command name, help requests and the options the command itself allows. Then a Session is
 * built, on Linux possibly after starting a courier sandbox and with a cookie file for network
 * commands, and the command runs. A UsageError anywhere ends with 2, a Failure from a command with
 * 1.
 */
#include "cli/cli.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "about/about.h"
#include "cli/commands.h"
#include "cli/guess.h"
#include "cli/usage.h"
#include "couriers/couriers.h"
#include "net/sites.h"
#ifndef _WIN32
#include "sandbox/module_loader.h"
#endif

namespace tv::cli {
namespace {

// Takes the options every command accepts out of `args` (up to a "--").
void TakeCommonOptions(std::vector<std::string>& args, Common& common, bool json) {
  // The index moves on only past an argument that stays, because erasing shifts the next argument
  // into position i.
  for (std::size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--") break;
    // "--json" counts only where the command allows JSON; otherwise it is left in the arguments
    // like any other word.
    bool* flag = a == "--quiet" ? &common.quiet
                 : a == "--new-session" ? &common.newSession
                 : a == "--json" && json ? &common.json
                                         : nullptr;
    if (flag == nullptr) {
      ++i;
      continue;
    }
    *flag = true;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The only arguments accepted are one "--guess NUMBER"; a second --guess, a --guess with no value,
// or any other word is a usage error.
int CouriersCommand(CliIo& io, const Common& common, const std::vector<std::string>& args) {
  std::vector<int> listed;
  std::optional<std::string> guess;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--guess" && i + 1 < args.size() && !guess) guess = args[++i];
    else throw UsageError{"usage: couriers [--json] [--guess NUMBER]"};
  }
  if (guess) {
    // The typed number is turned from the terminal's code set before the guess.
    listed = GuessCouriers(Typed(*guess, io.codeset));
  } else {
    for (int c = 0; c < kCourierCount; ++c) listed.push_back(c);
  }
  if (common.json) {
    // Names and labels leave as UTF-8 so the JSON text holds valid strings.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const int c : listed) {
      list.push_back({{"index", c},
                      {"name", AnsiToUtf8(CourierName(c))},
                      {"label", AnsiToUtf8(CheckListLabel(c))},
                      {"severalNumbers", TakesSeveralNumbers(c)},
                      {"needsCode", NeedsCode(c)}});
    }
    io.out << list.dump(2) << "\n";
  } else {
    for (const int c : listed) io.out << c << "\t" << Shown(CheckListLabel(c), io.codeset) << "\n";
  }
  // A guess that fits no courier still prints its empty list (or "[]" in JSON) before the message,
  // and exits with 1.
  if (guess && listed.empty()) {
    io.err << Said("no courier's number format fits ", io.codeset) << Shown(Typed(*guess, io.codeset), io.codeset)
           << "\n";
    return 1;
  }
  return 0;
}

// Without --json nothing is printed here; with it, the version, the outcome and the other messages
// the console collected go out as one JSON document. Only a failed check gives exit code 1.
int UpdateCommand(Session& s, CliIo& io) {
  const UpdateOutcome outcome = CheckForUpdate(s.program().about);
  if (s.console().json) {
    const char* name = outcome == UpdateOutcome::Newer ? "newer" : outcome == UpdateOutcome::UpToDate ? "up-to-date" : "failed";
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const ShownMessage& m : s.console().OtherMessages()) {
      messages.push_back({{"title", AnsiToUtf8(m.title)}, {"text", AnsiToUtf8(m.text)}, {"style", m.style}});
    }
    const nlohmann::ordered_json doc = {{"version", AnsiToUtf8(AppVersion())}, {"outcome", name}, {"messages", messages}};
    // Invalid UTF-8 in any text is replaced rather than making dump throw.
    io.out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
  return outcome == UpdateOutcome::Failed ? 1 : 0;
}

// A "-h" or "--help" after "--" is an ordinary argument, not a help request.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

}  // namespace


int CliMain(const std::vector<std::string>& argsIn, CliIo& io) {
  std::vector<std::string> args = argsIn;
  Common common;
  // The sites override from the environment is read before any option.
  LoadSitesOverrideFromEnvironment();
  try {
    std::size_t i = 0;
    // Leading options end at the first argument not starting with "-"; a lone "-" is an argument.
    // For "--quiet query 123" the loop stops with i at 1.
    for (; i < args.size() && args[i].rfind("-", 0) == 0 && args[i] != "-"; ++i) {
      const std::string& a = args[i];
      if (a == "--sandbox") common.sandbox = true;
      else if (a == "--yes") common.yes = true;
      else if (a == "--json") common.json = true;
      else if (a == "--quiet") common.quiet = true;
      else if (a == "--new-session") common.newSession = true;
      else if (a == "--sites") {
        if (i + 1 >= args.size()) throw UsageError{"--sites needs a value"};
        SetSitesOverride(args[++i]);
      } else if (a == "--help" || a == "-h") {
        io.out << Said(Usage(), io.codeset);
        return 0;
      } else if (a == "--version") {
        io.out << "tarvolin-cli " << AnsiToUtf8(AppVersion()) << "\n";
        return 0;
      } else {
        throw UsageError{"unknown option: " + a};
      }
    }
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    // A line of options only, with no command, prints the usage on standard error and exits with
    // 2.
    if (args.empty()) {
      io.err << Said(Usage(), io.codeset);
      return 2;
    }

    const std::string cmd = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (cmd == "help") {
      if (rest.size() > 1) throw UsageError{"usage: help [COMMAND]"};
      if (rest.empty()) {
        io.out << Said(Usage(), io.codeset);
        return 0;
      }
      // An empty usage text marks a command name as unknown.
      if (CommandUsage(rest[0]).empty()) throw UsageError{"unknown command: " + rest[0]};
      io.out << Said(CommandUsage(rest[0]), io.codeset);
      return 0;
    }
    if (CommandUsage(cmd).empty()) throw UsageError{"unknown command: " + cmd};
    // Help is answered before any option of the command is checked, so "query --bogus --help"
    // still shows the usage.
    if (WantsHelp(rest)) {
      io.out << "Usage:\n" << Said(CommandUsage(cmd), io.codeset);
      return 0;
    }
    // Of the saved subcommands only "saved list" accepts --json.
    const bool takesJson = cmd == "query" || cmd == "couriers" || cmd == "update" ||
                           (cmd == "saved" && !rest.empty() && rest[0] == "list");
    // Other saved subcommands get no common options taken out: their words all reach Saved
    // unchanged.
    if (cmd != "saved") TakeCommonOptions(rest, common, takesJson);
    else if (takesJson) TakeCommonOptions(rest, common, true);
    // This also catches a --json given before a command that has no JSON output.
    if (common.json && !takesJson) throw UsageError{"--json is not for '" + cmd + "'"};
    if (cmd == "update" && !rest.empty()) throw UsageError{"'" + cmd + "' takes no arguments"};
    // The couriers list needs no session, so it runs before any sandbox or cookie file is set up.
    if (cmd == "couriers") return CouriersCommand(io, common, rest);

    std::optional<QueryOptions> query;
    // Query arguments are parsed before any sandbox starts, so a usage error in them starts
    // nothing.
    if (cmd == "query") query = ParseQuery(rest, io);

#ifdef _WIN32
    // The sandbox runs on Linux only; a Windows program reaches one there.
    if (common.sandbox) {
      throw UsageError{"--sandbox is not available on Windows: run the courier sandbox elsewhere "
                       "(tarvolin-sandbox --port PORT) and use --sites HOST:PORT"};
    }
    // WinINet keeps the sites' cookies for this run only.
    Session s(io, common, std::string());
#else
    // Declared before the session, so the sandbox is destroyed only after the session that uses
    // it.
    std::unique_ptr<sandbox::SandboxModule> server;
    if (common.sandbox) {
      server = std::make_unique<sandbox::SandboxModule>();
      // An empty host and port means the sandbox did not start; its error is shown and the run
      // ends with 1.
      if (server->HostPort().empty()) {
        io.err << server->Error() << "\n";
        return 1;
      }
      SetSitesOverride(server->HostPort());
      if (!common.quiet) io.err << "courier sandbox on " << server->HostPort() << "\n";
    }

    // The sites' session lasts between runs, except a sandbox's, which is
    // started afresh each time.
    const bool network = cmd == "query" || cmd == "refresh-codes";
    // Only query and refresh-codes against the real sites get a cookie file, which --new-session
    // empties first; every other case passes an empty path.
    Session s(io, common, network && !common.sandbox ? CookieFile(common.newSession) : std::string());
#endif
    // Any command that reaches here and is none of query, refresh-codes or saved runs as update.
    try {
      if (query) return Query(s, io, *query);
      if (cmd == "refresh-codes") return RefreshCodesCommand(s, io, rest);
      if (cmd == "saved") return Saved(s, io, rest);
      return UpdateCommand(s, io);
    } catch (const Failure& f) {
      if (!f.what.empty()) io.err << "tarvolin-cli: " << f.what << "\n";
      // A failed query in JSON mode still prints the console's JSON, so a script sees what was
      // gathered before the failure.
      if (s.console().json && query) io.out << s.console().Json();
      return 1;
    }
  } catch (const UsageError& e) {
    io.err << "tarvolin-cli: " << e.what << "\n(see tarvolin-cli --help)\n";
    return 2;
  }
}

}  // namespace tv::cli
