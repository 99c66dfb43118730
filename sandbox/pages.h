// The sandbox's own page templates (the files under sandbox/pages, compiled
// in: the compiler stores their text in GBK like every narrow literal) and
// the filling of their placeholders.
//
// A template is a whole page. "{{name}}" stands for a value, HTML-escaped
// when filled. The lines between a line "{{#rows}}" and a line "{{/rows}}"
// are repeated once per row, where a row's values come before the page's.
// Line ends become CR LF, as on the sites the sandbox plays.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace tv::sandbox {

struct PageSource {
  const char* name;  // file name under sandbox/pages
  const char* text;  // as in the file, LF line ends
};
extern const PageSource kPageSources[];
extern const std::size_t kPageSourceCount;

using PageValues = std::map<std::string, Text, std::less<>>;

// The template `name` filled in; a placeholder without a value becomes "".
// Throws std::out_of_range for a name that has no template.
Text FillPage(std::string_view name, const PageValues& values,
              const std::vector<PageValues>& rows = {});

}  // namespace tv::sandbox
