// TextBetween on a 1 MB GBK page whose markers lie near its end, side by
// side with a plain memmem of the same two markers (case-sensitive, byte by
// byte) as the reference. TextBetween walks double-byte characters and
// folds ASCII case; the goal is to stay within 3x of the reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "query/catalogue.h"
#include "query/text_between.h"

namespace tv {
namespace {

constexpr std::size_t kPageSize = 1 << 20;

// A courier's result page: rows of mixed Chinese and ASCII HTML, then the
// markers around the tracking table, then a short tail.
std::string MakePage(const std::string& start, const std::string& end) {
  const std::string row =
      "<tr><td class=\"tdc\" width=\"120\">2010-05-01 09:12</td>"
      "<td class=\"tdc\">上海市浦东新区 已收件，扫描员：张三</td>"
      "<td><a href=\"detail.asp?id=680000000001\">详细</a></td></tr>\r\n";
  std::string page = "<html>\r\n<head><title>运单跟踪</title></head>\r\n<body>\r\n";
  while (page.size() + row.size() < kPageSize - 4096) page += row;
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
  const Markers m = MarkersOf(static_cast<int>(state.range(0)));
  const std::string page = MakePage(m.start, m.end);
  for (auto _ : state) {
    Text piece = TextBetween(page, m.start, m.end);
    benchmark::DoNotOptimize(piece);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_MemmemReference(benchmark::State& state) {
  const Markers m = MarkersOf(static_cast<int>(state.range(0)));
  const std::string page = MakePage(m.start, m.end);
  for (auto _ : state) {
    const void* s = memmem(page.data(), page.size(), m.start.data(), m.start.size());
    const void* e = memmem(page.data(), page.size(), m.end.data(), m.end.size());
    const char* from = static_cast<const char*>(s) + m.start.size();
    std::string piece(from, static_cast<const char*>(e));
    benchmark::DoNotOptimize(piece);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_TextBetween)->Arg(0)->Arg(1);
BENCHMARK(BM_MemmemReference)->Arg(0)->Arg(1);

}  // namespace
}  // namespace tv
