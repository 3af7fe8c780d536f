// The rules of a typed line at the host's prompts: the keys a caller presses go
// in, the line, its cursor and the bytes that redraw it on an ANSI terminal come
// out. Arrow keys and every other escape sequence are taken whole and never land
// in the line; left and right move in it, up and down walk the node's earlier
// answers, Tab completes a name from the last listing. Portable: no Windows
// header.
#pragma once
#include <stddef.h>

#include "core/listing_names.h"

enum LineEditorSize {
  LINE_WIDTH = 256,         // the longest line, terminator included
  LINE_HISTORY_LENGTH = 20, // answers a node keeps for up and down
  // What one key can make the terminal do: a whole line redrawn, with the
  // sequences that move the cursor to its start and back.
  LINE_ECHO_WIDTH = 2 * LINE_WIDTH + 32,
};

// A node's last answers, newest last; empty answers and an answer that repeats
// the newest are not kept.
struct LineHistory {
  char answers[LINE_HISTORY_LENGTH][LINE_WIDTH];
  unsigned count;   // kept, at most LINE_HISTORY_LENGTH
  unsigned newest;  // where the newest is, when count > 0
};

void KeepAnswer(LineHistory &history, const char *answer);
// The answer `back` steps before the newest (0: the newest), or NULL.
const char *EarlierAnswer(const LineHistory &history, unsigned back);

// Where an escape sequence has got to.
enum LineEscape { LINE_NO_ESCAPE, LINE_AFTER_ESC, LINE_IN_CSI, LINE_IN_SS3 };

struct LineEditor {
  char line[LINE_WIDTH];
  size_t length, cursor, maxLength;
  LineEscape escape;
  char parameters[8];  // a CSI's parameter bytes, as far as they fit
  size_t parameterLength;
  const LineHistory *history;  // NULL: up and down do nothing
  int back;                    // -1: the line being typed; else the answer shown
  char typed[LINE_WIDTH];      // the line being typed, while an earlier answer is shown
  const ListingNames *names;   // NULL: Tab completes nothing
};

// Begins an empty line of at most maxLength characters (LINE_WIDTH - 1 at most).
void StartLine(LineEditor &editor, size_t maxLength, const LineHistory *history,
               const ListingNames *names);

// Takes one typed byte. Writes what the terminal is to show for it to echo
// (LINE_ECHO_WIDTH bytes always suffice) and sets *echoLength; returns true when
// the key was Enter, and the line is done (its echo ends the line with CR LF).
bool TakeLineKey(LineEditor &editor, unsigned char key, char *echo, size_t echoWidth,
                 size_t *echoLength);
