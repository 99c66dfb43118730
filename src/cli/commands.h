// What the command line's commands share: their errors, the options every
// command takes, how arguments name couriers and rows, and the session that
// wires the program to the terminal.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/wininet/wininet_http.h"
#else
#include "platform/curl/curl_http.h"
#endif
#include "text/text.h"

namespace tv::cli {

// The texts of both are ASCII and the user's own arguments, as typed: in
// the terminal's code set.
struct UsageError {
  std::string what;
};

// A failure that ends the command with status 1.
struct Failure {
  std::string what;
};

// What every command may be given besides its own arguments.
struct Common {
  bool sandbox = false, yes = false, json = false, quiet = false, newSession = false;
};

// A courier by index, or by name as "couriers" prints it (the "*" may be
// given or not, ASCII letters in either case).
int ParseCourier(const std::string& arg, Codeset codeset);
// A row or column, counted from 0, below `count`.
int ParseIndex(const std::string& arg, const char* what, int count);

#ifdef _WIN32
// WinINet keeps the sites' cookies for the process only: on Windows each run
// is a session of its own, and `cookieFile` is always "".
using ProgramHttp = WinInetHttp;
inline ProgramHttp::Options HttpOptions(int limitMs, const std::string&) {
  return ProgramHttp::Options{.testOnlyLimitMs = limitMs};
}
#else
using ProgramHttp = CurlHttp;
inline ProgramHttp::Options HttpOptions(int limitMs, const std::string& cookieFile) {
  return ProgramHttp::Options{.testOnlyLimitMs = limitMs, .cookieFile = cookieFile};
}
#endif

// The program wired to the terminal.
class Session {
 public:
  // `cookieFile`: where the sites' session lives between runs ("" for none).
  Session(CliIo& io, const Common& common, const std::string& cookieFile)
      : console_(io, platform_),
        window_(console_, common.yes),
        browser_(console_),
        // A terminal has no events to pump while a transfer runs.
        http_(std::make_unique<ProgramHttp>(
            [] {}, HttpOptions(io.testOnlyLimitMs > 0 ? io.testOnlyLimitMs : kTimeoutMs, cookieFile))),
        program_(window_, window_, window_, browser_, *http_, platform_),
        cookieFile_(cookieFile) {
    window_.program = &program_;
    console_.json = common.json;
    console_.quiet = common.quiet;
    program_.query.onCourierStart = [this](int courier) {
      window_.runningCourier = courier;
      console_.CourierStarts(courier);
    };
  }
  // Every exit cleans up as the desktop's does (the result page goes; each
  // courier's copy stays), then the session is written back, for this user only.
  ~Session() {
    ExitCleanup(program_);
    http_.reset();
    if (!cookieFile_.empty()) MakePrivate(cookieFile_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Program& program() { return program_; }
  ConsoleWindow& window() { return window_; }
  Console& console() { return console_; }

 private:
  Console console_;
  ConsoleWindow window_;
  ConsoleBrowser browser_;
  NativePlatform platform_;
  std::unique_ptr<ProgramHttp> http_;
  Program program_;
  std::string cookieFile_;
};

// The cookie file of the sites' sessions, dropped first when a new session
// is asked for; "" when there is no place for it.
std::string CookieFile(bool newSession);

// query: its options are read before anything starts.
struct QueryOptions {
  std::vector<int> couriers;
  std::optional<std::string> code;
  std::optional<Text> numbers;
  std::optional<std::string> saved;
  bool show = false, guess = false;
};
QueryOptions ParseQuery(const std::vector<std::string>& args, CliIo& io);
int Query(Session& s, CliIo& io, const QueryOptions& o);
int RefreshCodesCommand(Session& s, CliIo& io, const std::vector<std::string>& args);
// saved list|add|edit|delete|clear|sort|export|import.
int Saved(Session& s, CliIo& io, const std::vector<std::string>& args);

}  // namespace tv::cli
