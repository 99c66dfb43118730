// The command-line front end: the same core driven from a terminal.
// Terminal text is UTF-8; it becomes GBK at this edge and back.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tv::cli {

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  // Asks the user for the code shown in the image saved at `image`; nullopt
  // when none could be read. The query goes on in the same process, so the
  // site's session cookie carries over from the image to the query.
  std::function<std::optional<std::string>(const std::filesystem::path& image)> readCode;
  // The transports' connect, send and receive limit; 0 keeps the program's
  // own. Only the tests shorten it, to see a slow answer end without
  // waiting for the real limit.
  int testOnlyLimitMs = 0;
};

// Runs one command line (without the program name); returns the exit code.
int CliMain(const std::vector<std::string>& args, CliIo& io);

}  // namespace tv::cli
