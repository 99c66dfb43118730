// The result viewer: the embedded browser that shows result pages and the
// couriers' own pages.
#pragma once

#include <filesystem>

#include "text/text.h"

namespace tv {

class BrowserPort {
 public:
  virtual ~BrowserPort() = default;
  virtual void Navigate(const Text& url) = 0;
  virtual void NavigateFile(const std::filesystem::path& file) = 0;
  virtual void Stop() = 0;
  virtual void Print() = 0;
  virtual void PrintPreview() = 0;
  virtual void PageSetup() = 0;
};

}  // namespace tv
