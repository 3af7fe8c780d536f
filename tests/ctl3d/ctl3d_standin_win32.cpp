/*
 * Writes the record through Win32 file calls, reopening it for each line.
 */
#include <string.h>

#include "ctl3d_platform.h"

void AppendRecord(const char *line) {
  // Append access without FILE_WRITE_DATA puts each write at the file's end, so no seek is needed.
  HANDLE file = CreateFileA("ctl3d-calls.txt", FILE_APPEND_DATA, FILE_SHARE_READ, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
  CloseHandle(file);
}

bool ModulePath(HINSTANCE module, char *path, size_t width) {
  // GetModuleFileNameA would answer a null module with the running program's path.
  return module && GetModuleFileNameA(module, path, (DWORD)width) != 0;
}

void WindowClassName(HWND window, char *name, size_t width) {
  GetClassNameA(window, name, (int)width);
}
