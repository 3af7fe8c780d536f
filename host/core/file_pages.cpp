#include "file_pages.h"

namespace {

enum { ESC = 27, TAB_STOP = 8 };
enum EscapeState { NO_ESCAPE, AFTER_ESC, IN_CSI };

// Takes the byte into the count; false when it would begin a row that the page
// has no room for, and then nothing has changed but a wrap already counted.
bool TakeByte(PageCount &c, unsigned char byte) {
  if (byte < ' ') c.escape = NO_ESCAPE;  // a control byte ends a sequence and acts as itself
  if (c.escape == AFTER_ESC) {
    c.escape = byte == '[' ? IN_CSI : NO_ESCAPE;
    return true;
  }
  if (c.escape == IN_CSI) {
    if (byte >= 0x40 && byte <= 0x7e) c.escape = NO_ESCAPE;
    return true;
  }
  if (byte == '\n' && c.afterCr) {
    c.afterCr = false;
    return true;
  }
  bool printable = byte >= ' ' && byte != 127;
  if (printable && c.column >= c.columns) {  // the terminal wraps the line here
    c.filled++;
    c.column = 0;
    c.rowOpen = false;
  }
  // A page holds at least one row, however small the screen.
  if (!c.rowOpen && c.rows > 0 && c.filled > 0 && c.filled + 1 >= c.rows) return false;
  c.afterCr = false;
  c.rowOpen = true;
  if (byte == '\r' || byte == '\n') {
    c.filled++;
    c.column = 0;
    c.rowOpen = false;
    c.afterCr = byte == '\r';
  } else if (byte == ESC) {
    c.escape = AFTER_ESC;
  } else if (byte == '\t') {
    c.column = (c.column / TAB_STOP + 1) * TAB_STOP;
    if (c.column > c.columns) c.column = c.columns;
  } else if (byte == '\b') {
    if (c.column > 0) c.column--;
  } else if (printable) {
    c.column++;
  }
  return true;
}

}  // namespace

size_t FoldLineEnds(LineEndFold &fold, const char *text, size_t length, char *out, bool end) {
  size_t used = 0;
  for (size_t i = 0; i < length; i++) {
    char byte = text[i];
    if (byte == '\r') {
      if (fold.heldCrs == 2) out[used++] = '\r';  // the first of three: a lone CR
      else fold.heldCrs++;
      continue;
    }
    if (byte == '\n' && fold.heldCrs > 0) {  // CR LF, and CR CR LF, end one line
      out[used++] = '\r';
      fold.heldCrs = 0;
    }
    for (; fold.heldCrs > 0; fold.heldCrs--) out[used++] = '\r';
    out[used++] = byte;
  }
  if (end)
    for (; fold.heldCrs > 0; fold.heldCrs--) out[used++] = '\r';
  return used;
}

void StartPages(PageCount &count, unsigned rows, unsigned columns) {
  count = PageCount();
  count.rows = rows;
  count.columns = columns > 0 ? columns : (unsigned)PAGE_DEFAULT_COLUMNS;
}

size_t FitPage(PageCount &count, const char *text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (!TakeByte(count, (unsigned char)text[i])) return i;
  return length;
}

void PlaceFirstPage(PageCount &count, unsigned rowsUsed, unsigned column) {
  count.filled = count.rows > 1 && rowsUsed + 2 <= count.rows ? rowsUsed : 0;
  count.column = column < count.columns ? column : count.columns;
  count.rowOpen = count.column > 0;
}

void NextPage(PageCount &count, unsigned rows, unsigned columns) {
  count.filled = 0;
  count.rows = rows;
  count.columns = columns > 0 ? columns : (unsigned)PAGE_DEFAULT_COLUMNS;
}
