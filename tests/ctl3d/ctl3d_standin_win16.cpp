/*
 * Writes the record through 16-bit file calls, holding no handle open between lines.
 */
#include <string.h>

#include "ctl3d_platform.h"

extern "C" bool w16_library_start(HINSTANCE) { return true; }

void AppendRecord(const char *line) {
  HFILE file = _lopen("ctl3d-calls.txt", OF_WRITE);
  if (file == HFILE_ERROR) file = _lcreat("ctl3d-calls.txt", 0);
  if (file == HFILE_ERROR) return;
  // A file just opened is positioned at its start, so without this seek a line would overwrite
  // earlier ones.
  _llseek(file, 0, FILE_END);
  _lwrite(file, line, (UINT)strlen(line));
  _lclose(file);
}

bool ModulePath(HINSTANCE module, char *path, size_t width) {
  return module && GetModuleFileNameA(module, path, (int)width) != 0;
}

void WindowClassName(HWND window, char *name, size_t width) {
  GetClassNameA(window, name, (int)width);
}
