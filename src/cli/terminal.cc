/*
 * Handles the terminal edge of the command line: which code set the terminal speaks, and
 * conversion between it and the program's Text in both directions. Shown cleans outside text
 * before it is printed, Said converts the program's own UTF-8 messages, and Typed converts what
 * the user types. DisplayWidth counts the columns a text takes. StateDirectory finds or creates a
 * per-user directory that only its owner can enter, and MakePrivate narrows a file inside it to
 * its owner.
 */
#include "cli/terminal.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#endif

namespace tv::cli {

namespace {

bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

#ifndef _WIN32
// Compared ignoring case; any other name, UTF-8 or unknown, falls to Utf8 in LocaleCodeset.
bool IsGbkName(std::string_view name) {
  for (const char* gbk : {"GBK", "GB2312", "GB18030", "EUC-CN", "CP936"}) {
    if (EqualsIgnoreCase(name, gbk)) return true;
  }
  return false;
}
#endif

}  // namespace

#ifdef _WIN32
// Only console code page 936 counts as GBK; any other page is written as UTF-8.
Codeset LocaleCodeset() { return GetConsoleOutputCP() == 936 ? Codeset::Gbk : Codeset::Utf8; }
bool StdinIsTerminal() { return _isatty(0) != 0; }
bool StderrIsTerminal() { return _isatty(2) != 0; }
#else
Codeset LocaleCodeset() {
  // setlocale with "" adopts the environment's LC_CTYPE, which nl_langinfo needs before it reports
  // a real name; if adopting fails, UTF-8 is assumed.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return Codeset::Utf8;
  return IsGbkName(nl_langinfo(CODESET)) ? Codeset::Gbk : Codeset::Utf8;
}
bool StdinIsTerminal() { return ::isatty(0) != 0; }
bool StderrIsTerminal() { return ::isatty(2) != 0; }
#endif

// Control bytes are blanked before conversion, so "a\r\nb" shows as "a  b" on one line.
std::string Shown(const Text& text, Codeset codeset) {
  Text clean = text;
  for (char& c : clean) {
    if (IsControl(c)) c = ' ';
  }
  // Through UTF-16 and back, so that a lone lead byte or a byte no
  // character begins with comes out as "?" in either code set.
  const std::u16string wide = AnsiToWide(clean);
  return codeset == Codeset::Gbk ? WideToAnsi(wide) : WideToUtf8(wide);
}

std::string Said(std::string_view utf8, Codeset codeset) {
  return codeset == Codeset::Gbk ? Utf8ToAnsi(utf8) : std::string(utf8);
}

// A GBK terminal already types the program's encoding, so its bytes are kept unchanged.
Text Typed(std::string_view text, Codeset codeset) {
  return codeset == Codeset::Gbk ? Text(text) : Utf8ToAnsi(text);
}

// A lead byte with a byte after it counts two columns and skips its trail byte; a lead byte at the
// very end counts one. One double-byte character followed by "A" is 3 bytes and 3 columns.
int DisplayWidth(const Text& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      width += 2;
      ++i;
    } else {
      width += 1;
    }
  }
  return width;
}

#ifdef _WIN32
std::string StateDirectory() {
  const char* base = std::getenv("LOCALAPPDATA");
  // An unset or empty LOCALAPPDATA gives no directory at all.
  if (base == nullptr || *base == '\0') return {};
  const std::filesystem::path dir = std::filesystem::path(base) / "tarvolin";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}
// On Windows nothing is narrowed.
void MakePrivate(const std::string&) {}
#else
std::string StateDirectory() {
  std::filesystem::path base;
  // Only absolute paths are used; a relative XDG_STATE_HOME falls back to HOME.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  const std::filesystem::path dir = base / "tarvolin";
  std::filesystem::path partial;
  // Each component is made in turn and failures are ignored, since parts that already exist fail
  // too; the check below decides the result.
  for (const auto& part : dir) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
  // Only a directory of ours that no one else can enter holds the session.
  struct stat st;
  // lstat does not follow a symlink, so a link in place of the directory fails S_ISDIR; the
  // directory must also be owned by the effective user with no group or other bits set.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 0077) != 0) {
    return {};
  }
  return dir.string();
}
// The result of chmod is not checked.
void MakePrivate(const std::string& file) { ::chmod(file.c_str(), 0600); }
#endif

}  // namespace tv::cli
