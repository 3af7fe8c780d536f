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
