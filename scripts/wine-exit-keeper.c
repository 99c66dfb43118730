/* Runs a Windows program under Wine and keeps its exit status.

   When a Wine process has ended as far as the Wine server knows, the server
   gives its Unix side half a second to exit and then kills it with SIGKILL.
   On a loaded machine that half second can pass, and whoever waits for the
   process sees a kill instead of the program's exit status. This small
   parent runs the program with the same standard handles, waits for it,
   writes its exit status (as the server recorded it) to the file that
   TV_EXIT_FILE names, and exits with it; scripts/wine-run reads that file
   when the parent itself was killed after writing it.

     TV_EXIT_FILE=Z:/path/status wine wine-exit-keeper.exe PROGRAM [ARGS...] */
#include <stdio.h>
#include <windows.h>

/* The command line after its first word (this program), as Wine quoted it. */
static wchar_t* AfterFirstWord(wchar_t* line) {
  if (*line == L'"') {
    for (++line; *line != 0 && *line != L'"'; ++line) {}
    if (*line == L'"') ++line;
  } else {
    while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int main(void) {
  wchar_t* child = AfterFirstWord(GetCommandLineW());
  wchar_t file[MAX_PATH * 2];
  DWORD fileLength = GetEnvironmentVariableW(L"TV_EXIT_FILE", file, MAX_PATH * 2);
  if (*child == 0 || fileLength == 0 || fileLength >= MAX_PATH * 2) {
    fputs("usage: TV_EXIT_FILE=FILE wine-exit-keeper.exe PROGRAM [ARGS...]\n", stderr);
    return 125;
  }
  STARTUPINFOW start;
  ZeroMemory(&start, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, child, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
    fprintf(stderr, "wine-exit-keeper: cannot start the program (error %lu)\n", GetLastError());
    return 127;
  }
  CloseHandle(process.hThread);
  DWORD status = 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out != INVALID_HANDLE_VALUE) {
    char text[16];
    const int length = snprintf(text, sizeof text, "%lu\n", (unsigned long)status);
    DWORD written = 0;
    WriteFile(out, text, (DWORD)length, &written, NULL);
    CloseHandle(out);
  }
  return (int)status;
}
