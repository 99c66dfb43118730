#include "cli/commands.h"

#include <charconv>
#include <limits>

#include "couriers/couriers.h"

namespace tv::cli {

namespace fs = std::filesystem;

namespace {

// The value of a text of decimal digits, held at INT_MAX when it is larger
// (no row, column or courier is that far); nothing for any other text.
std::optional<int> Digits(const std::string& arg) {
  if (arg.empty() || arg.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int n = 0;
  if (std::from_chars(arg.data(), arg.data() + arg.size(), n).ec != std::errc()) {
    return std::numeric_limits<int>::max();
  }
  return n;
}

}  // namespace

int ParseCourier(const std::string& arg, Codeset codeset) {
  if (const std::optional<int> i = Digits(arg); i && *i < kCourierCount) return *i;
  Text name = Typed(arg, codeset);
  if (!name.empty() && name.back() == '*') name.pop_back();
  for (int c = 0; c < kCourierCount; ++c) {
    if (EqualsIgnoreCase(name, CourierName(c))) return c;
  }
  throw UsageError{"unknown courier: " + arg + " (see 'couriers')"};
}

int ParseIndex(const std::string& arg, const char* what, int count) {
  const std::optional<int> i = Digits(arg);
  if (!i) throw UsageError{std::string("not a ") + what + ": " + arg};
  if (*i >= count) throw UsageError{std::string("no ") + what + " " + arg};
  return *i;
}

std::string CookieFile(bool newSession) {
  const std::string dir = StateDirectory();
  if (dir.empty()) return {};
  const fs::path file = fs::path(dir) / "cookies.txt";
  std::error_code ec;
  if (newSession) fs::remove(file, ec);
  return file.string();
}

}  // namespace tv::cli
