// The terminal's side of the command line: which code set it speaks, whether
// a stream is a terminal, and the conversions at that edge. Everything that
// reaches the terminal from outside (pages, saved records, message texts)
// goes through Shown(), so no control byte of theirs ever gets there.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace tv::cli {

// What the terminal reads and writes: UTF-8 or GBK (GB2312, GB18030 and
// EUC-CN terminals take GBK too). Anything else is written as UTF-8.
enum class Codeset { Utf8, Gbk };

// The code set of the user's locale (LC_CTYPE from the environment); on
// Windows, of the console.
Codeset LocaleCodeset();

// Whether standard input / standard error is a terminal.
bool StdinIsTerminal();
bool StderrIsTerminal();

// The program's text as the terminal shows it. Control bytes (below 0x20
// and 0x7F) become a space, and a byte that begins no character becomes "?".
std::string Shown(const Text& text, Codeset codeset);
// The program's own UTF-8 text (paths, its messages) in the terminal's set.
std::string Said(std::string_view utf8, Codeset codeset);
// Text typed on the terminal (an argument, a line read) as the program's text.
Text Typed(std::string_view text, Codeset codeset);

// Columns a text of the program's takes on a terminal: one for an ASCII
// byte, two for a double-byte character.
int DisplayWidth(const Text& text);

// Where the command line keeps what lasts between runs (the cookie file):
// $XDG_STATE_HOME/tarvolin (~/.local/state/tarvolin), made with mode 0700;
// %LOCALAPPDATA%\tarvolin on Windows. Empty when it cannot be had.
std::string StateDirectory();
// Makes a file readable and writable by its owner only (0600).
void MakePrivate(const std::string& file);

}  // namespace tv::cli
