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
    if (position <= length && keys[position - 1] == key && key != '\0') return position;
  }
  return 0;
}

// Accumulation stops past the largest value, so a long run of digits cannot
// overflow.
bool ParseReadBlock(const char *text, int &block) {
  if (text[0] == '\0') return false;
  long value = 0;
  for (const char *c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return false;
    if (value <= READ_BLOCK_LARGEST) value = value * 10 + (*c - '0');
  }
  if (value < READ_BLOCK_SMALLEST || value > READ_BLOCK_LARGEST) return false;
  block = (int)value;
  return true;
}
