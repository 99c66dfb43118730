// The parts of NativePlatform that are the same on every system.
#include "platform/platform.h"

#include <utility>

namespace tv {

void NativePlatform::PumpEvents() {
  if (pump_) pump_();
}

}  // namespace tv
