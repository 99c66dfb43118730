// tarvolin-cli: the command-line front end.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  const tv::cli::Codeset codeset = tv::cli::LocaleCodeset();
  tv::cli::CliIo io{std::cout, std::cerr, nullptr};
  io.codeset = codeset;
  io.terminal = tv::cli::StderrIsTerminal();
  io.in = &std::cin;
  io.readCode = [codeset](const std::string& courier, const std::filesystem::path&) {
    std::cerr << courier << tv::cli::Said(reinterpret_cast<const char*>(u8": 请输入验证码："), codeset)
              << std::flush;
    std::string code;
    if (!std::getline(std::cin, code)) return std::optional<std::string>();
    if (!code.empty() && code.back() == '\r') code.pop_back();
    return std::optional<std::string>(code);
  };
  return tv::cli::CliMain(std::vector<std::string>(argv + 1, argv + argc), io);
}
