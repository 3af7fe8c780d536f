/*
 * Turns setting texts into menu keys and checked numbers, and finds the caller's key among the
 * joined keys.
 */
#include "core/setting_texts.h"

#include <string.h>

void MakeMenuKey(char (&key)[KEY_WIDTH], const char *setting) {
  CopyText(key, setting);
  if (key[0] >= 'a' && key[0] <= 'z') key[0] = (char)(key[0] - 'a' + 'A');
}

int MatchKey(char key, const char *keys, const int *order, int count) {
  int length = (int)strlen(keys);
  for (int i = 0; i < count; i++) {
    int position = order[i];
    // Positions count from 1; the length test skips those beyond a string that empty keys have
    // shortened.
    if (position <= length && keys[position - 1] == key && key != '\0') return position;
  }
  return 0;
}

// Accumulation stops past the largest value, so a long run of digits cannot
// overflow.
bool ParseSettingNumber(const char *text, int smallest, int largest, int &value) {
  if (text[0] == '\0') return false;
  long number = 0;
  for (const char *c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return false;
    // With largest at most 100,000,000, number stays below 1,000,000,010, which fits a 32-bit
    // long.
    if (number <= largest) number = number * 10 + (*c - '0');
  }
  if (number < smallest || number > largest) return false;
  value = (int)number;
  return true;
}
