// The Win32 test door's own part: POWERBBS_INFO, which only the Win32 build has,
// and its file calls.
#include <string.h>
#include <windows.h>

#include "testdoor_platform.h"

bool RemoveFile(const char *path) { return DeleteFileA(path) != FALSE; }

extern "C" int WINAPI POWERBBS_INFO(char *version, char *name) {
  memcpy(version, "1.0", 4);
  memcpy(name, "TESTDOOR", 9);
  return 0;
}
