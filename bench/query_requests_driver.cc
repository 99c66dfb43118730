// Runs one query of all 24 couriers through the command line against an
// in-process courier sandbox and writes the requests it made as a curl
// config file, so query_all_bench.sh can replay exactly those requests with
// curl, one after another, beside the program.
//
//   query_requests_driver OUT.curlrc
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/cli.h"
#include "sandbox/sandbox.h"

namespace {

// A curl config string: backslash and double quote escaped.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') { out += "\\r"; continue; }
    if (c == '\n') { out += "\\n"; continue; }
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: query_requests_driver OUT.curlrc\n";
    return 2;
  }
  tv::sandbox::Sandbox server;
  if (server.Start() < 0) return 1;
  std::ostringstream out, err;
  tv::cli::CliIo io{out, err, nullptr};
  const int code = tv::cli::CliMain(
      {"--sites", server.HostPort(), "query", "--all", "--code", "0000", "1234567890"}, io);
  if (code != 0) {
    std::cerr << err.str();
    return code;
  }
  std::ofstream rc(argv[1]);
  bool first = true;
  for (const auto& r : server.Requests()) {
    if (!first) rc << "next\n";
    first = false;
    // The host is left as a placeholder for the bench script's own sandbox.
    rc << "url = " << Quote("http://HOSTPORT" + r.path + (r.query.empty() ? "" : "?" + r.query)) << "\n";
    rc << "request = " << Quote(r.method) << "\n";
    if (r.version == "HTTP/1.0") rc << "http1.0\n";
    for (const auto& [name, value] : r.headers) {
      if (name == "Host" || name == "Content-Length") continue;
      rc << "header = " << Quote(name + ": " + value) << "\n";
    }
    if (!r.body.empty()) rc << "data-binary = " << Quote(r.body) << "\n";
    rc << "output = \"/dev/null\"\nsilent\n";
  }
  std::cout << server.Requests().size() << " requests\n";
  return 0;
}
