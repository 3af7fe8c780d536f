/*
 * Writes a type and payload as one frame text, and splits such a text without copying the payload.
 */
#include "common/frame_text.h"

#include "common/fixed_text.h"

const char NO_PAYLOAD[] = " ";

bool ComposeFrame(char (&frame)[FRAME_TEXT_WIDTH], int32_t type, const char *payload) {
  FormatText(frame, sizeof frame, "%ld;", (long)type);
  return AppendText(frame, payload);
}

bool ParseFrame(const char *text, int32_t *type, const char **payload) {
  int32_t value = 0;
  int digits = 0;
  const char *p = text;
  for (; *p >= '0' && *p <= '9'; p++) {
    // Nine digits reach at most 999999999, which fits int32_t.
    if (++digits > 9) return false;
    value = value * 10 + (*p - '0');
  }
  if (digits == 0 || *p != ';') return false;
  *type = value;
  *payload = p + 1;
  return true;
}
