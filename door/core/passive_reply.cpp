/*
 * Reads the data address out of a PASV reply and the directory out of a PWD reply.
 * ParsePassiveReply fills result only once all six numbers are found, so a failure leaves it
 * unchanged.
 */
#include "core/passive_reply.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/read_decimal.h"

bool ParsePassiveReply(const char *line, PassiveAddress *result) {
  const char *number = strchr(line, '(');
  if (!number) return false;
  number++;
  unsigned long values[6];
  for (int i = 0; i < 6; i++) {
    if (i > 0) {
      const char *comma = strchr(number, ',');
      if (!comma) return false;
      number = comma + 1;
    }
    values[i] = (unsigned long)ReadDecimal(number);
  }
  for (int i = 0; i < 4; i++) result->address[i] = (unsigned char)(values[i] % 256);
  // For example, 19 and 137 give 19 * 256 + 137 = 5001.
  result->port = (unsigned short)((values[4] * 256 + values[5]) & 0xFFFF);
  return true;
}

void ParseQuotedDirectory(char *line, char *directory, int width) {
  char *open = strchr(line, '"');
  if (!open) {
    CopyText(directory, (size_t)width, "unknown");
    return;
  }
  char *close = strchr(open + 1, '"');
  if (!close) return;
  *close = '\0';
  CopyText(directory, (size_t)width, open + 1);
}
