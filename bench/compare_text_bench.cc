// The saved list's text comparison and the code page 936 conversion, side by
// side with references:
// - CompareText on code page 936 keys (conversion, the word sort's form and
//   the tailored collator) against ICU alone (its code page 936 converter
//   and plain Chinese collator, opened once): the goal is to stay within 2x,
//   that is, a comparison in a sort opens nothing and allocates nothing;
// - SortKey (what the list's sort makes once per row) against ICU alone
//   converting and making its plain Chinese collator's sort key: within 2x;
// - AnsiToWide on a 1 MB page against glibc's iconv with a converter opened
//   once: the goal is to be no slower.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace tv {
namespace {

// Keys as a saved list holds them: remarks, courier names, numbers.
std::vector<Text> Keys() {
  const char* words[] = {"上海市浦东新区", "张三", "重庆", "长沙", "中通", "联邦国际", "韵达",
                         "已签收", "co-op", "EMS", "1234567890", "李四的包裹", "北京", "单位"};
  std::vector<Text> keys;
  for (std::size_t i = 0; i < 1000; ++i) {
    Text k = words[i % std::size(words)];
    k += words[(i * 7 + 3) % std::size(words)];
    k += std::to_string(i % 97);
    keys.push_back(k);
  }
  return keys;
}

void BM_CompareText(benchmark::State& state) {
  const std::vector<Text> keys = Keys();
  NativePlatform p;
  p.CompareText(keys[0], keys[1]);  // builds the collator
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.CompareText(keys[i], keys[i + 1]));
    if (++i + 1 == keys.size()) i = 0;
  }
}

// The same keys through ICU alone: its converter and its Chinese collator,
// both opened once.
void BM_IcuReference(benchmark::State& state) {
  const std::vector<Text> keys = Keys();
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open("zh", &status);
  UConverter* cnv = ucnv_open("windows-936-2000", &status);
  UChar a[256], b[256];
  std::size_t i = 0;
  for (auto _ : state) {
    const int32_t na = ucnv_toUChars(cnv, a, 256, keys[i].data(), static_cast<int32_t>(keys[i].size()), &status);
    const int32_t nb =
        ucnv_toUChars(cnv, b, 256, keys[i + 1].data(), static_cast<int32_t>(keys[i + 1].size()), &status);
    benchmark::DoNotOptimize(ucol_strcoll(c, a, na, b, nb));
    if (++i + 1 == keys.size()) i = 0;
  }
  ucnv_close(cnv);
  ucol_close(c);
}

void BM_SortKey(benchmark::State& state) {
  const std::vector<Text> keys = Keys();
  NativePlatform p;
  p.SortKey(keys[0]);  // builds the collator
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.SortKey(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

void BM_IcuSortKeyReference(benchmark::State& state) {
  const std::vector<Text> keys = Keys();
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open("zh", &status);
  UConverter* cnv = ucnv_open("windows-936-2000", &status);
  UChar a[256];
  uint8_t key[1024];
  std::size_t i = 0;
  for (auto _ : state) {
    const int32_t n = ucnv_toUChars(cnv, a, 256, keys[i].data(), static_cast<int32_t>(keys[i].size()), &status);
    benchmark::DoNotOptimize(ucol_getSortKey(c, a, n, key, sizeof key));
    if (++i == keys.size()) i = 0;
  }
  ucnv_close(cnv);
  ucol_close(c);
}

Text Page() {
  Text page;
  while (page.size() < (1 << 20)) page += "<td>2010-05-01 上海市浦东新区 已收件，扫描员：张三</td>\r\n";
  return page;
}

void BM_AnsiToWide(benchmark::State& state) {
  const Text page = Page();
  std::u16string out;
  for (auto _ : state) {
    AnsiToWide(page, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_IconvReference(benchmark::State& state) {
  const Text page = Page();
  std::u16string out(page.size(), u'\0');
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  for (auto _ : state) {
    char* in = const_cast<char*>(page.data());
    std::size_t inLeft = page.size();
    char* o = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * 2;
    iconv(cd, &in, &inLeft, &o, &outLeft);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_CompareText);
BENCHMARK(BM_SortKey);
BENCHMARK(BM_IcuSortKeyReference);
BENCHMARK(BM_IcuReference);
BENCHMARK(BM_AnsiToWide);
BENCHMARK(BM_IconvReference);

}  // namespace
}  // namespace tv
