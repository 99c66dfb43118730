// Fetches one URL through WebRequest several times and prints the
// throughput of each run in MB/s, one line per run. webrequest_bench.sh
// runs it beside the curl tool.
//
//   webrequest_bench_driver URL RUNS

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/curl/curl_http.h"

namespace {

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL RUNS\n", argv[0]);
    return 2;
  }
  // The pump of a front end with no events waiting: it runs before every
  // 512-byte piece, as a real one does, and finds nothing to do.
  volatile long pumps = 0;
  tv::CurlHttp http([&pumps] { pumps = pumps + 1; });
  const int runs = std::atoi(argv[2]);
  for (int i = 0; i < runs; ++i) {
    const double start = NowSeconds();
    const tv::HttpResult r = http.Fetch(argv[1]);
    const double seconds = NowSeconds() - start;
    if (r.error != tv::NetError::None) {
      std::fprintf(stderr, "transfer failed (error %d)\n", static_cast<int>(r.error));
      return 1;
    }
    std::printf("%.1f\n", static_cast<double>(r.body.size()) / 1e6 / seconds);
  }
  return 0;
}
