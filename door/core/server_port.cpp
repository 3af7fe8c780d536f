#include "core/server_port.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

const char SCHEME[] = "ftp://";

bool HasScheme(const char *name) {
  for (size_t i = 0; SCHEME[i] != '\0'; i++) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    // A name shorter than the scheme differs at its NUL, so nothing past its end is read.
    if (c != SCHEME[i]) return false;
  }
  return true;
}

}  // namespace

ServerPortResult SplitServerPort(char *name, long *port) {
  char *colon = strchr(name, ':');
  if (!colon) {
    *port = DEFAULT_FTP_PORT;
    return PORT_GIVEN;
  }
  *colon = '\0';
  const char *text = colon + 1;
  while (*text == ' ') text++;
  size_t digits = strspn(text, "0123456789");
  if (digits == 0 || text[digits] != '\0') return PORT_NOT_A_NUMBER;
  // Counted here, not by ReadDecimal, which wraps a long run of digits.
  long value = 0;
  for (size_t i = 0; i < digits; i++) {
    value = value * 10 + (text[i] - '0');
    // Tested per digit, so value peaks at 655359 (65535 * 10 + 9) and cannot overflow.
    if (value > HIGHEST_PORT) return PORT_ABOVE_HIGHEST;
  }
  *port = value;
  return PORT_GIVEN;
}

void SplitServerUrl(char *name, char *folder, size_t folderWidth) {
  folder[0] = '\0';
  if (!HasScheme(name)) return;
  size_t schemeLength = sizeof SCHEME - 1;
  memmove(name, name + schemeLength, strlen(name + schemeLength) + 1);
  char *slash = strchr(name, '/');
  if (!slash) return;
  // Copied before the cut below, which would empty it.
  if (slash[1] != '\0') CopyText(folder, folderWidth, slash);
  *slash = '\0';
}
