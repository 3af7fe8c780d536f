#include "core/reply_lines.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/read_decimal.h"

bool IsContinuationLine(const char *line) { return strnlen(line, 4) == 4 && line[3] == '-'; }

int ReplyCode(const char *line) {
  char code[4];
  CopyTextPart(code, sizeof code, line, 3);
  return (int)ReadDecimal(code);
}

namespace {

const char SIZE_END[] = " bytes)";
const long LARGEST_SIZE = 2147483647L;

// The size in a "(N bytes)" group that starts at text, or -1.
long SizeGroup(const char *text) {
  if (*text != '(') return -1;
  long size = 0;
  const char *at = text + 1;
  if (*at < '0' || *at > '9') return -1;
  for (; *at >= '0' && *at <= '9'; at++) {
    int digit = *at - '0';
    if (size > (LARGEST_SIZE - digit) / 10) return -1;
    size = size * 10 + digit;
  }
  return strncmp(at, SIZE_END, sizeof SIZE_END - 1) == 0 ? size : -1;
}

}  // namespace

long SizeReplyValue(const char *line) {
  if (strncmp(line, "213 ", 4) != 0) return -1;
  const char *at = line + 4;
  if (*at < '0' || *at > '9') return -1;
  long size = 0;
  for (; *at >= '0' && *at <= '9'; at++) {
    int digit = *at - '0';
    if (size > (LARGEST_SIZE - digit) / 10) return -1;
    size = size * 10 + digit;
  }
  while (*at == ' ') at++;
  return *at == '\0' ? size : -1;
}

long AnnouncedSize(const char *line) {
  long found = -1;
  for (const char *at = strchr(line, '('); at != NULL; at = strchr(at + 1, '(')) {
    long size = SizeGroup(at);
    if (size >= 0) found = size;
  }
  return found;
}

void AssembleReplyLines(char *buffer, int width, int *length, const char *bytes, int count,
                        ReplyLineHandler onLine, void *context) {
  for (int i = 0; i < count; i++) {
    char byte = bytes[i];
    if (byte == '\r' || byte == '\n') {
      int used = *length < width - 1 ? *length : width - 1;
      buffer[used] = '\0';
      bool hasText = *length > 0;
      *length = 0;
      if (hasText) onLine(context);
    } else {
      // Past the buffer's room the line is cut: its length still counts on, so
      // the cut line is handed over once, at its real end.
      if (*length < width - 1) buffer[*length] = byte;
      if (*length < width) (*length)++;
    }
  }
}
