// TextBetween on two 1 MB GBK pages whose markers lie near their end, side
// by side with a plain memmem of the same two markers (case-sensitive, byte
// by byte) as the reference:
//   - a courier's result page: rows of mostly ASCII HTML with some Chinese;
//   - a page of double-byte characters only up to the markers, as a page of
//     Chinese text is, where every byte before the markers is 0x81 or more.
// TextBetween walks double-byte characters and folds ASCII case; the goal is
// to stay within 3x of the reference on both pages (better: 1.5x). After the
// usual table the program prints the ratio for each page and marker pair;
// on a busy machine run it with --benchmark_repetitions=9 for the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "query/catalogue.h"
#include "query/text_between.h"

namespace tv {
namespace {

constexpr std::size_t kPageSize = 1 << 20;

enum Page { kMostlyAscii, kDoubleByteOnly };
constexpr const char* kPageNames[] = {"mostly ASCII", "double-byte only"};

// The page's body up to the markers.
std::string Rows(Page kind) {
  const std::string row =
      kind == kMostlyAscii
          ? "<tr><td class=\"tdc\" width=\"120\">2010-05-01 09:12</td>"
            "<td class=\"tdc\">上海市浦东新区 已收件，扫描员：张三</td>"
            "<td><a href=\"detail.asp?id=680000000001\">详细</a></td></tr>\r\n"
          // Full-width digits and punctuation included: not one ASCII byte.
          : "２０１０年５月１日　上海市浦东新区已收件，扫描员：张三；"
            "快件已到达北京转运中心，正在派送途中，请耐心等候。";
  std::string page;
  while (page.size() + row.size() < kPageSize - 4096) page += row;
  return page;
}

std::string MakePage(Page kind, const std::string& start, const std::string& end) {
  std::string page = Rows(kind);
  page += start;
  page += "\r\n<tr><td>2010-05-02 16:40 北京 已签收</td></tr>\r\n";
  page += end;
  page += "\r\n</body>\r\n</html>\r\n";
  return page;
}

struct Markers {
  std::string start, end;
};

// Long markers full of spaces (中通's) and short ones (天天's).
Markers MarkersOf(int courier) {
  const CourierEntry& e = CourierEntryAt(courier);
  return {*e.startMarker, *e.endMarker};
}

void BM_TextBetween(benchmark::State& state) {
  const Markers m = MarkersOf(static_cast<int>(state.range(1)));
  const std::string page = MakePage(static_cast<Page>(state.range(0)), m.start, m.end);
  for (auto _ : state) {
    Text piece = TextBetween(page, m.start, m.end);
    benchmark::DoNotOptimize(piece);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_MemmemReference(benchmark::State& state) {
  const Markers m = MarkersOf(static_cast<int>(state.range(1)));
  const std::string page = MakePage(static_cast<Page>(state.range(0)), m.start, m.end);
  for (auto _ : state) {
    const void* s = memmem(page.data(), page.size(), m.start.data(), m.start.size());
    const void* e = memmem(page.data(), page.size(), m.end.data(), m.end.size());
    const char* from = static_cast<const char*>(s) + m.start.size();
    std::string piece(from, static_cast<const char*>(e));
    benchmark::DoNotOptimize(piece);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Page, then courier. Run one after the other for each case, so that the
// two runs of a case see the machine alike.
void Cases(benchmark::internal::Benchmark* b) {
  for (const int page : {kMostlyAscii, kDoubleByteOnly}) {
    for (const int courier : {0, 1}) b->Args({page, courier});
  }
}
BENCHMARK(BM_TextBetween)->Apply(Cases);
BENCHMARK(BM_MemmemReference)->Apply(Cases);

// The usual console table, keeping each benchmark's processor time per
// iteration by name (the machine may be busy with other work: wall time
// would count that too); with --benchmark_repetitions, the median's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.repetitions <= 1) {
        times[r.benchmark_name()] = r.GetAdjustedCPUTime();
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[r.run_name.str()] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace tv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nTextBetween / memmem (goal: at most 3x, better 1.5x)\n");
  for (const int page : {tv::kMostlyAscii, tv::kDoubleByteOnly}) {
    for (const int courier : {0, 1}) {
      std::string args = "/";
      args += std::to_string(page);
      args += '/';
      args += std::to_string(courier);
      const auto ours = reporter.times.find("BM_TextBetween" + args);
      const auto ref = reporter.times.find("BM_MemmemReference" + args);
      if (ours == reporter.times.end() || ref == reporter.times.end()) continue;
      std::printf("  %-17s %s: %.2fx\n", tv::kPageNames[page],
                  courier == 0 ? "long markers (courier 0)" : "short markers (courier 1)",
                  ours->second / ref->second);
    }
  }
  return 0;
}
