// The courier sandbox as a loadable module (libtarvolin-sandbox.so, beside
// the front ends' programs). A front end loads it only for its --sandbox
// mode, so the test server and its libraries cost nothing at every other
// start. Plain C entry points: nothing of C++ crosses the boundary.
#pragma once

#include <cstddef>

#define TV_SANDBOX_MODULE_FILE "libtarvolin-sandbox.so"

extern "C" {

// Starts a sandbox on a free loopback port and writes its "127.0.0.1:PORT"
// into hostPort (at most size bytes, with the terminating zero). Returns the
// running sandbox, or null when it could not start.
void* tarvolin_sandbox_start(char* hostPort, std::size_t size);
using TarvolinSandboxStart = void* (*)(char*, std::size_t);

// Stops and frees a sandbox that tarvolin_sandbox_start gave.
void tarvolin_sandbox_stop(void* sandbox);
using TarvolinSandboxStop = void (*)(void*);
}
