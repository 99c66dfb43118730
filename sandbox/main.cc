// tarvolin-sandbox [--port N]: serves the courier sandbox on 127.0.0.1
// (any free port without --port) until SIGINT or SIGTERM.
#include <signal.h>

#include <charconv>
#include <iostream>
#include <string_view>

#include "sandbox/sandbox.h"

namespace {

// The port named by `text`, or -1.
int ParsePort(std::string_view text) {
  int port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return -1;
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--port" && i + 1 < argc && (port = ParsePort(argv[++i])) > 0)
      continue;
    std::cerr << "usage: tarvolin-sandbox [--port N]\n";
    return 2;
  }

  // The serving threads inherit this mask, so the stop signals reach sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tv::sandbox::Sandbox sandbox;
  if (sandbox.Start(port) < 0) {
    std::cerr << "tarvolin-sandbox: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << "listening on " << sandbox.HostPort() << std::endl;
  int signal = 0;
  sigwait(&stopSignals, &signal);
  sandbox.Stop();
  return 0;
}
