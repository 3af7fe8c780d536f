// The 16-bit test door's own part: its start-up and its file calls (DOS).
#include <w16.h>
#include <windows.h>

#include "testdoor_platform.h"

namespace {
enum { DOS_DELETE_FILE = 0x4100 };  // DS:DX the path
}

bool RemoveFile(const char *path) {
  W16Regs registers = {};
  registers.ax = DOS_DELETE_FILE;
  registers.dx = (uint16_t)(uintptr_t)path;
  return w16_int21(&registers) == 0;
}

extern "C" bool w16_library_start(HINSTANCE module) { return true; }
