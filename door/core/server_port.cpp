#include "core/server_port.h"

#include <string.h>

#include "common/read_decimal.h"

namespace {

// Whether the digits at text (after spaces, as ReadDecimal skips them) stay at or
// below HIGHEST_PORT; ReadDecimal itself wraps a long run of digits.
bool FitsPort(const char *text) {
  while (*text == ' ') text++;
  long value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    value = value * 10 + (*text - '0');
    if (value > HIGHEST_PORT) return false;
  }
  return true;
}

}  // namespace

bool SplitServerPort(char *name, long *port) {
  char *colon = strchr(name, ':');
  *port = DEFAULT_FTP_PORT;
  if (!colon) return true;
  *colon = '\0';
  if (!FitsPort(colon + 1)) return false;
  *port = ReadDecimal(colon + 1);
  return true;
}
