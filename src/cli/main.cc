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

namespace {

// The arguments as the user typed them, from the UTF-16 command line (the
// narrow ones would have passed through the system's ANSI code page), in the
// terminal's code set; terminal text is written and read as bytes, with no
// line-end translation.
std::vector<std::string> Arguments(int, char**, tv::cli::Codeset codeset) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const std::u16string wide(reinterpret_cast<const char16_t*>(argv[i]));
    args.push_back(codeset == tv::cli::Codeset::Gbk ? tv::WideToAnsi(wide) : tv::WideToUtf8(wide));
  }
  LocalFree(argv);
  return args;
}

// A console that is not on code page 936 shows the UTF-8 the program writes,
// and reads UTF-8, while the program runs.
struct ConsoleCodePage {
  UINT in = GetConsoleCP(), out = GetConsoleOutputCP();
  explicit ConsoleCodePage(tv::cli::Codeset codeset) {
    if (codeset != tv::cli::Codeset::Utf8) return;
    if (out != 0) SetConsoleOutputCP(CP_UTF8);
    if (in != 0) SetConsoleCP(CP_UTF8);
  }
  ~ConsoleCodePage() {
    if (out != 0) SetConsoleOutputCP(out);
    if (in != 0) SetConsoleCP(in);
  }
};

}  // namespace
#else
namespace {

std::vector<std::string> Arguments(int argc, char** argv, tv::cli::Codeset) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  const tv::cli::Codeset codeset = tv::cli::LocaleCodeset();
#ifdef _WIN32
  const ConsoleCodePage consoleCodePage(codeset);
#endif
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
  return tv::cli::CliMain(Arguments(argc, argv, codeset), io);
}
