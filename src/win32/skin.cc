#include "win32/skin.h"

#include <windows.h>

#include <array>
#include <string>

namespace tv::win32 {
namespace {

// The skin the library is handed: a block of 26,370 bytes held in the
// program, and its one-character password.
constexpr std::size_t kSkinSize = 26370;
const std::array<unsigned char, kSkinSize> kSkin = [] {
  std::array<unsigned char, kSkinSize> a{};
  a[0] = 'T', a[1] = 'V', a[2] = 'S', a[3] = 'K';
  return a;
}();
constexpr char kSkinPassword[] = "t";
constexpr wchar_t kSkinLibrary[] = L"tarvolin-skin.dll";

using AttachRes = int(WINAPI*)(const unsigned char* data, int size, const char* password, int hue,
                               int saturation, int brightness);

}  // namespace

void ApplySkin() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return;
  path.resize(n);
  path = path.substr(0, path.find_last_of(L'\\') + 1) + kSkinLibrary;
  // A full path, and the library's own directory for what it loads.
  HMODULE lib = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (lib == nullptr) return;
  const auto attach = reinterpret_cast<AttachRes>(reinterpret_cast<void*>(GetProcAddress(lib, "SkinH_AttachRes")));
  if (attach == nullptr) {
    FreeLibrary(lib);
    return;
  }
  attach(kSkin.data(), static_cast<int>(kSkin.size()), kSkinPassword, 0, 0, 0);
}

}  // namespace tv::win32
