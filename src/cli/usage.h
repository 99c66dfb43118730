// The command line's help texts (UTF-8): the whole usage and each command's.
#pragma once

#include <string_view>

namespace tv::cli {

// The whole usage, for --help, -h and "help".
std::string_view Usage();
// One command's usage ("query", "saved", ...); empty for an unknown command.
std::string_view CommandUsage(std::string_view command);

}  // namespace tv::cli
