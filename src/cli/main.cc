// tarvolin-cli: the command-line front end.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  tv::cli::CliIo io{std::cout, std::cerr, [](const std::filesystem::path& image) {
                      std::cerr << reinterpret_cast<const char*>(u8"验证码图片已保存到 ") << image.string()
                                << reinterpret_cast<const char*>(u8"\n请输入验证码：") << std::flush;
                      std::string code;
                      if (!std::getline(std::cin, code)) return std::optional<std::string>();
                      return std::optional<std::string>(code);
                    }};
  return tv::cli::CliMain(std::vector<std::string>(argv + 1, argv + argc), io);
}
