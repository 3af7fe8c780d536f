#include "core/screen_cursor.h"

#include "core/telnet_codec.h"

namespace {

enum { ESC = 27, TAB_STOP = 8, DEFAULT_COLUMNS = 80 };
enum CursorState {
  TEXT,
  AFTER_ESC,
  IN_CSI,
  AFTER_IAC,
  AFTER_VERB,  // WILL, WONT, DO or DONT: the option byte comes next
  IN_SUB,      // a subnegotiation, up to IAC SE
  IN_SUB_IAC,
};

void Down(ScreenCursor &c, unsigned rows) {
  c.row = c.row + rows < SCREEN_ROWS_COUNTED ? c.row + rows : (unsigned)SCREEN_ROWS_COUNTED;
}

void Printable(ScreenCursor &c, unsigned columns) {
  if (c.column >= columns) {  // the terminal wraps the line here
    Down(c, 1);
    c.column = 0;
  }
  c.column++;
}

void Sequence(ScreenCursor &c, unsigned char final, unsigned columns) {
  unsigned count = c.number > 0 ? c.number : 1;
  switch (final) {
    case 'H':  // cursor home, or to a row
    case 'f':
      c.row = count - 1 < SCREEN_ROWS_COUNTED ? count - 1 : (unsigned)SCREEN_ROWS_COUNTED;
      c.column = 0;
      break;
    case 'J':  // erase the screen: nothing above the cursor is left to keep
      if (c.number == 2) c.row = 0;
      break;
    case 'A': c.row = c.row > count ? c.row - count : 0; break;
    case 'B': Down(c, count); break;
    case 'C': c.column = c.column + count < columns ? c.column + count : columns; break;
    case 'D': c.column = c.column > count ? c.column - count : 0; break;
    default: break;
  }
}

void Control(ScreenCursor &c, unsigned char byte) {
  if (byte == '\r') {
    c.column = 0;
  } else if (byte == '\n') {
    Down(c, 1);
  } else if (byte == '\b') {
    if (c.column > 0) c.column--;
  } else if (byte == '\t') {
    c.column = (c.column / TAB_STOP + 1) * TAB_STOP;
  } else if (byte == ESC) {
    c.state = AFTER_ESC;
  }
}

}  // namespace

void TrackScreen(ScreenCursor &c, const unsigned char *bytes, size_t length, unsigned columns) {
  if (columns == 0) columns = DEFAULT_COLUMNS;
  for (size_t i = 0; i < length; i++) {
    unsigned char byte = bytes[i];
    switch (c.state) {
      case AFTER_IAC:
        c.state = TEXT;
        if (byte == TELNET_IAC) Printable(c, columns);  // a data byte 255
        if (byte >= TELNET_WILL && byte <= TELNET_DONT) c.state = AFTER_VERB;
        if (byte == TELNET_SB) c.state = IN_SUB;
        continue;
      case AFTER_VERB: c.state = TEXT; continue;
      case IN_SUB:
        if (byte == TELNET_IAC) c.state = IN_SUB_IAC;
        continue;
      case IN_SUB_IAC: c.state = byte == TELNET_SE ? TEXT : IN_SUB; continue;
      default: break;
    }
    if (byte == TELNET_IAC) {
      c.state = AFTER_IAC;
      continue;
    }
    if (byte < ' ') {  // a control byte ends a sequence and acts as itself
      c.state = TEXT;
      Control(c, byte);
      continue;
    }
    if (c.state == AFTER_ESC) {
      c.state = byte == '[' ? IN_CSI : TEXT;
      c.number = 0;
      c.pastFirst = false;
      continue;
    }
    if (c.state == IN_CSI) {
      if (byte >= '0' && byte <= '9') {
        if (!c.pastFirst && c.number < 10000) c.number = c.number * 10 + (unsigned)(byte - '0');
      } else if (byte == ';') {
        c.pastFirst = true;  // the first number is the one that counts
      } else if (byte >= 0x40 && byte <= 0x7e) {
        c.state = TEXT;
        Sequence(c, byte, columns);
      }
      continue;
    }
    if (byte != 127) Printable(c, columns);
  }
}

void ScreenRead(ScreenCursor &c) { c.row = 0; }
