// The browser's two histories, the server box and the directory box: at most 10
// entries, the newest first, no two equal when case is ignored. Portable.
#pragma once
#include <stddef.h>

enum { HISTORY_MAX = 10, HISTORY_TEXT_WIDTH = 200 };

// Reads entry `index` of a history into text (cut at its width).
typedef void (*HistoryEntryReader)(int index, char (&text)[HISTORY_TEXT_WIDTH], void *context);

// Which entry to delete before `text` goes in at the top: the one equal to it
// ignoring case; else, when the list is full, the tenth; else none (-1).
int HistoryEntryToDelete(const char *text, int count, HistoryEntryReader read, void *context);

// Letters A to Z in lower case; every other byte stays as it is (a server is
// compared and sent in this form, its colon and port unchanged).
void LowerCaseLetters(char *text);

// True when the two texts are equal once A to Z are taken as a to z.
bool SameIgnoringCase(const char *a, const char *b);
