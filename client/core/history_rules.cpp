/*
 * Folds only A to Z, whatever the locale, and picks the history entry that must make room for a
 * new one.
 */
#include "history_rules.h"

namespace {

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

}  // namespace

void LowerCaseLetters(char *text) {
  for (; *text != '\0'; text++) *text = LowerLetter(*text);
}

bool SameIgnoringCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (LowerLetter(*a) != LowerLetter(*b)) return false;
  // True only if both ended together: "ftp" against "ftp.a" compares the terminator with '.' and
  // fails.
  return *a == *b;
}

int HistoryEntryToDelete(const char *text, int count, HistoryEntryReader read, void *context) {
  for (int index = 0; index < count; index++) {
    char entry[HISTORY_TEXT_WIDTH];
    read(index, entry, context);
    if (SameIgnoringCase(entry, text)) return index;
  }
  // Ten entries without a match give 9, the oldest; nine give -1.
  return count >= HISTORY_MAX ? HISTORY_MAX - 1 : -1;
}
