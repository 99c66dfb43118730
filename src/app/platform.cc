// The parts of NativePlatform that are the same on every system.
#include "app/platform.h"

// <chrono> itself cannot be compiled to code page 936 (it holds a "µs"
// literal); <thread> brings the clocks and durations without it.
#include <thread>

namespace tv {

void NativePlatform::SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }

void NativePlatform::PumpEvents() {
  if (pump_) pump_();
}

std::uint64_t NativePlatform::TickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void NativePlatform::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tv
