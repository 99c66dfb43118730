// The information box that ends each change of the saved-number table,
// one text and title for success and one for failure.
#pragma once

#include "app/ports.h"

namespace tv {

struct Outcome {
  const char* okText;
  const char* okTitle;
  const char* failText;
  const char* failTitle;
};

inline void ReportOutcome(WindowPort& w, bool ok, const Outcome& o) {
  if (ok) {
    w.MessageBox(o.okText, o.okTitle, kMbInfo);
  } else {
    w.MessageBox(o.failText, o.failTitle, kMbInfo);
  }
}

}  // namespace tv
