#include "cli/guess.h"

#include <algorithm>
#include <regex>

namespace tv::cli {
namespace {

// Courier indexes, as the check list counts them.
enum : int {
  kZhongtong = 0, kTiantian = 1, kShentong = 2, kSuer = 3, kHuitong = 4, kYuantong = 5,
  kShunfeng = 6, kKuaijie = 7, kYafeng = 8, kFeikangda = 9, kYunda = 10, kDebang = 11,
  kXinbang = 12, kZhongcheng = 13, kZhaijisong = 14, kEms = 15, kDhl = 16, kTnt = 17,
  kZhongyouWuliu = 18, kZhongtie = 19, kXingchen = 20, kFedexIntl = 21, kFedexDomestic = 22,
  kGuangdongPost = 23,
};

struct Format {
  const char* pattern;       // the whole number, upper-cased
  std::vector<int> couriers;  // most likely first
};

// The formats, most telling first: a number that fits several formats lists
// the couriers of the earlier one first.
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      // International post items (S10): two letters, eight digits and a check
      // digit, the country. Chinese items go by EMS or the postal services.
      {"[A-Z]{2}[0-9]{9}CN", {kEms, kZhongyouWuliu, kGuangdongPost}},
      {"GE[0-9]{9}WW", {kTnt}},
      {"[A-Z]{2}[0-9]{9}[A-Z]{2}", {kEms}},
      // DHL: ten-digit air waybills, JJD and JD piece numbers.
      {"JJD[0-9]{9,18}|JD[0-9]{18}", {kDhl}},
      // TNT: nine-digit consignment numbers.
      {"[0-9]{9}", {kTnt, kDebang}},
      // FedEx: 12, 15, 20 and 22 digits.
      {"[0-9]{15}|[0-9]{20}|[0-9]{22}", {kFedexIntl, kFedexDomestic}},
      {"[0-9]{10}", {kDhl, kYuantong, kZhaijisong, kDebang}},
      {"[A-Z][0-9]{9}", {kYuantong}},
      {"[0-9]{12}",
       {kZhongtong, kShentong, kTiantian, kShunfeng, kHuitong, kSuer, kKuaijie, kFedexIntl,
        kFedexDomestic, kZhongcheng, kYafeng, kFeikangda}},
      {"[0-9]{13}", {kYunda, kHuitong, kXinbang}},
      {"[0-9]{14}", {kHuitong, kTiantian}},
      {"[0-9]{8}", {kDebang, kZhongtie, kXingchen}},
  };
  return formats;
}

}  // namespace

std::vector<int> GuessCouriers(const Text& number) {
  const std::string n = UpperAscii(Trim(number));
  std::vector<int> found;
  for (const Format& f : Formats()) {
    if (!std::regex_match(n, std::regex(f.pattern))) continue;
    for (const int c : f.couriers) {
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
  }
  return found;
}

}  // namespace tv::cli
