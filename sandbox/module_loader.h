// The courier sandbox, loaded from its module beside this program when
// --sandbox asks for it and stopped again when this object goes.
#pragma once

#include <string>

namespace tv::sandbox {

class SandboxModule {
 public:
  SandboxModule();  // loads the module and starts a sandbox on loopback
  ~SandboxModule();
  SandboxModule(const SandboxModule&) = delete;
  SandboxModule& operator=(const SandboxModule&) = delete;

  // "127.0.0.1:PORT", or "" when the sandbox could not be started.
  const std::string& HostPort() const { return hostPort_; }
  // Why it could not be started.
  const std::string& Error() const { return error_; }

 private:
  void* library_ = nullptr;
  void* sandbox_ = nullptr;
  void (*stop_)(void*) = nullptr;
  std::string hostPort_;
  std::string error_;
};

}  // namespace tv::sandbox
