// Where the caller's cursor stands on the screen, as the bytes the host sends
// to the telnet move it: the rows filled since the screen was cleared or the
// caller last answered, so that the first page of a file leaves what is above
// it (a listing's header) on the screen. Portable: no Windows header.
#pragma once
#include <stddef.h>

struct ScreenCursor {
  unsigned row;     // rows below the first one counted, at most SCREEN_ROWS_COUNTED
  unsigned column;
  int state;        // where in an ANSI sequence or a telnet command the last byte left off
  unsigned number;  // the ANSI sequence's first number so far
  bool pastFirst;   // the sequence is past its first number
};

enum { SCREEN_ROWS_COUNTED = 1000 };

// Follows bytes as they go out on the telnet connection (line ends as CR and
// LF, telnet commands, ANSI sequences), on a screen of columns (0: 80). Clear
// screen and cursor home go back to the first row.
void TrackScreen(ScreenCursor &cursor, const unsigned char *bytes, size_t length,
                 unsigned columns);

// The caller has answered: what is on the screen has been read, and the row
// the cursor is on counts as the first.
void ScreenRead(ScreenCursor &cursor);
