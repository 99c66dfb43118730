/*
 * Turns templates into request text: FillTemplate joins fixed pieces with field values, escaping
 * the values only for URLs, and AddressUrl puts the site's root or bare host in front.
 */
#include "query/courier_entry.h"

#include "net/url.h"

namespace tv {
namespace {

// A value outside the four Fields falls back to the numbers.
const Text& ValueOf(Field f, const FieldValues& v) {
  switch (f) {
    case Field::Numbers: return v.numbers;
    case Field::Code: return v.code;
    case Field::EmsFormToken: return v.emsFormToken;
    case Field::EmsCodeField: return v.emsCodeField;
  }
  return v.numbers;
}

}  // namespace

Text FillTemplate(const Template& t, const FieldValues& values, bool inUrl) {
  Text out;
  for (const auto& piece : t) {
    if (const Text* fixed = std::get_if<Text>(&piece)) {
      out += *fixed;
    } else {
      const Text& value = ValueOf(std::get<Field>(piece), values);
      out += inUrl ? EscapeUrlText(value) : value;
    }
  }
  return out;
}

Text AddressUrl(const Address& a, const FieldValues& values) {
  // withScheme false (顺丰) gives the bare host with no scheme in front.
  const Text host = a.withScheme ? SiteRoot(a.site) : SiteHost(a.site);
  return host + FillTemplate(a.pathAndQuery, values, true);
}

}  // namespace tv
