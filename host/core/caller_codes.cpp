/*
 * Splits a caller's typed name, puts its parts into the door's texts and makes a folder name from
 * it. SplitCallerName fills the CallerNames that ExpandCallerCodes reads; MakeCallerFolderName
 * works alone.
 */
#include "caller_codes.h"

#include <string.h>

#include "common/device_names.h"
#include "common/fixed_text.h"

const char DISPLAY_CODE_7[] = "\x1b[0;37m";

void SplitCallerName(const char *typed, CallerNames &names) {
  while (*typed == ' ') typed++;
  CopyText(names.name, typed);
  // Trimming follows the cut to 30 characters, so a space left at the cut goes too. "Ann  Lee
  // Smith " gives first "Ann" and last "Lee Smith".
  size_t length = strlen(names.name);
  while (length > 0 && names.name[length - 1] == ' ') names.name[--length] = '\0';

  const char *space = strchr(names.name, ' ');
  if (space == NULL) {
    CopyText(names.first, names.name);
    names.last[0] = '\0';
    return;
  }
  CopyTextPart(names.first, sizeof names.first, names.name, (size_t)(space - names.name));
  while (*space == ' ') space++;
  CopyText(names.last, space);
}

void ExpandCallerCodes(char *text, size_t width, int nodeNumber, const CallerNames &names) {
  if (width == 0) return;
  char number[12];
  FormatText(number, sizeof number, "%d", nodeNumber);
  const struct {
    const char *code;
    const char *value;
  } codes[] = {
      {"|NODE#|", number},     {"|NAME|", names.name}, {"|FIRST|", names.first},
      {"|LAST|", names.last},  {"@7@", DISPLAY_CODE_7},
  };

  // The result is built apart from text and never scanned again, so a caller named "|LAST|" is
  // shown just so.
  char result[1024];
  result[0] = '\0';
  size_t length = strnlen(text, width - 1);
  size_t i = 0;
  while (i < length) {
    bool replaced = false;
    for (const auto &c : codes) {
      size_t codeLength = strlen(c.code);
      if (length - i >= codeLength && memcmp(text + i, c.code, codeLength) == 0) {
        AppendText(result, c.value);
        i += codeLength;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      char one[2] = {text[i], '\0'};
      AppendText(result, one);
      i++;
    }
  }
  CopyText(text, width, result);
}

void MakeCallerFolderName(const char *name, int nodeNumber, char *folder, size_t width) {
  char safe[CALLER_NAME_WIDTH + 1];
  size_t n = 0;
  for (; name[n] != '\0' && n < CALLER_NAME_LENGTH; n++) {
    char c = name[n];
    // Dots and slashes become "_" as well: "../Ann" turns into "___Ann".
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    safe[n] = keep ? c : '_';
  }
  safe[n] = '\0';
  if (n == 0)
    FormatText(folder, width, "node%d", nodeNumber);
  else if (IsDeviceName(safe, n))
    FormatText(folder, width, "_%s", safe);
  else
    CopyText(folder, width, safe);
}
