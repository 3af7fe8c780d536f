#include "common/device_names.h"

#include <string.h>

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

bool IsDeviceDigit(char c) {
  unsigned char u = (unsigned char)c;
  return (c >= '1' && c <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;
}

}  // namespace

// CreateFile also opens the console for CONIN$ and CONOUT$, at least as the
// whole path, which a local name is with an empty Folder setting.
bool IsDeviceName(const char *base, size_t length) {
  static const char *const DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  char upper[8];
  if (length < 3 || length >= sizeof upper) return false;
  for (size_t i = 0; i < length; i++) upper[i] = Upper(base[i]);
  upper[length] = '\0';
  for (const char *device : DEVICES)
    if (strcmp(upper, device) == 0) return true;
  return length == 4 && (strncmp(upper, "COM", 3) == 0 || strncmp(upper, "LPT", 3) == 0) &&
         IsDeviceDigit(upper[3]);
}
