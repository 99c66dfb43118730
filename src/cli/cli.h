// The command-line front end: the same core driven from a terminal.
// Terminal text is in the locale's code set (UTF-8 or GBK); it becomes the
// program's GBK at this edge and back.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal.h"

namespace tv::cli {

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  // Asks the user for the code of the courier named `courier` (in the
  // terminal's code set), whose image is saved at `image` and was drawn on
  // standard error just before when that is a terminal; nullopt when none
  // could be read. The site's session cookie carries over from the image to
  // the query.
  std::function<std::optional<std::string>(const std::string& courier, const std::filesystem::path& image)>
      readCode;
  // The transports' connect, send and receive limit; 0 keeps the program's
  // own. Only the tests shorten it, to see a slow answer end without
  // waiting for the real limit.
  int testOnlyLimitMs = 0;
  // The terminal's code set: arguments arrive in it, output leaves in it.
  Codeset codeset = Codeset::Utf8;
  // Standard error is a terminal: progress is shown and code images drawn.
  bool terminal = false;
  // Where "-" reads numbers from; none refuses "-".
  std::istream* in = nullptr;
};

// Runs one command line (without the program name); returns the exit code:
// 0 done, 1 a courier got no answer or a change or check failed, 2 a usage
// error.
int CliMain(const std::vector<std::string>& args, CliIo& io);

}  // namespace tv::cli
