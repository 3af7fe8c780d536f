// The 16-bit door's PlainErrors: its data segment (DGROUP, 64 KiB with the
// seven sessions and the read buffer) has no room for the texts, so the key
// changes nothing there.
#include "core/plain_errors.h"

bool ExplainSocketError(char *text, size_t, int, const CalledPlace &) {
  text[0] = '\0';
  return false;
}

bool ExplainSilentServer(char *text, size_t, int) {
  text[0] = '\0';
  return false;
}
