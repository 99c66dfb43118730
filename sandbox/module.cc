/*
 * Two C entry points own a heap Sandbox: start serves it on any free loopback port and copies out
 * its address, and stop deletes it.
 */
#include "sandbox/module.h"

#include <cstring>

#include "sandbox/sandbox.h"

#define TV_EXPORT __attribute__((visibility("default")))

extern "C" TV_EXPORT void* tarvolin_sandbox_start(char* hostPort, std::size_t size) {
  auto* sandbox = new tv::sandbox::Sandbox();
  const std::string address = sandbox->Start() < 0 ? std::string() : sandbox->HostPort();
  // The copy needs room for the terminating zero, so size must exceed the address length.
  if (address.empty() || address.size() >= size) {
    delete sandbox;
    return nullptr;
  }
  std::memcpy(hostPort, address.c_str(), address.size() + 1);
  return sandbox;
}

extern "C" TV_EXPORT void tarvolin_sandbox_stop(void* sandbox) {
  delete static_cast<tv::sandbox::Sandbox*>(sandbox);
}
