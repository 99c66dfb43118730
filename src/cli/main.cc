// tarvolin-cli: the command-line front end.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include "text/text.h"

// The arguments as the user typed them, in UTF-8 (the narrow ones would have
// passed through the system's ANSI code page); terminal text is UTF-8 bytes
// as they are, with no line-end translation.
std::vector<std::string> Arguments(int, char**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    args.push_back(tv::WideToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  LocalFree(argv);
  return args;
}
#else
std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

int main(int argc, char** argv) {
  tv::cli::CliIo io{std::cout, std::cerr, [](const std::filesystem::path& image) {
                      std::cerr << reinterpret_cast<const char*>(u8"验证码图片已保存到 ") << image.string()
                                << reinterpret_cast<const char*>(u8"\n请输入验证码：") << std::flush;
                      std::string code;
                      if (!std::getline(std::cin, code)) return std::optional<std::string>();
                      if (!code.empty() && code.back() == '\r') code.pop_back();
                      return std::optional<std::string>(code);
                    }};
  return tv::cli::CliMain(Arguments(argc, argv), io);
}
