#include "cli/sandbox_module.h"

#ifdef _WIN32

namespace tv::cli {

// The sandbox is built for Linux only; on Windows the program is pointed at
// a sandbox running elsewhere with --sites.
SandboxModule::SandboxModule()
    : error_("--sandbox is not available on Windows; start tarvolin-sandbox elsewhere and use --sites HOST:PORT") {}

SandboxModule::~SandboxModule() = default;

}  // namespace tv::cli

#else

#include <dlfcn.h>

#include <filesystem>

#include "sandbox/module.h"

namespace tv::cli {

SandboxModule::SandboxModule() {
  // Only the module beside this program, by its full path.
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string file = (self.parent_path() / TV_SANDBOX_MODULE_FILE).string();
  library_ = ec ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char* why = ::dlerror();
    error_ = "cannot load " + file + (why ? std::string(": ") + why : std::string());
    return;
  }
  const auto start = reinterpret_cast<TarvolinSandboxStart>(::dlsym(library_, "tarvolin_sandbox_start"));
  stop_ = reinterpret_cast<TarvolinSandboxStop>(::dlsym(library_, "tarvolin_sandbox_stop"));
  char address[64] = {};
  if (start != nullptr && stop_ != nullptr) sandbox_ = start(address, sizeof address);
  if (sandbox_ == nullptr) {
    error_ = "cannot start the courier sandbox";
    return;
  }
  hostPort_ = address;
}

SandboxModule::~SandboxModule() {
  if (sandbox_ != nullptr) stop_(sandbox_);
  if (library_ != nullptr) ::dlclose(library_);
}

}  // namespace tv::cli

#endif
