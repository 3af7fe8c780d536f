// How ShowFile lays a file out on the caller's screen: line ends folded as a
// terminal shows them, and pages of one screenful each. Portable: no Windows
// header.
#pragma once
#include <stddef.h>

// CR CR LF is one line end: servers that turn every LF into CR LF in ASCII
// mode make that of a file's CR LF, and a terminal shows it as one. The fold
// takes a CR that comes just before CR LF out; every other byte, a lone CR
// included, passes. A CR at the end of one piece waits for the next.
struct LineEndFold {
  unsigned heldCrs;  // 0 to 2 CRs not yet passed on
};

enum { LINE_END_FOLD_EXTRA = 2 };  // what a piece's output can have beyond its input

// Writes the folded bytes of text to out, which must hold length +
// LINE_END_FOLD_EXTRA bytes; returns how many. With end (text may be empty),
// the CRs still held go out too.
size_t FoldLineEnds(LineEndFold &fold, const char *text, size_t length, char *out, bool end);

enum {
  PAGE_DEFAULT_ROWS = 24,  // a caller whose telnet does not say its window size
  PAGE_DEFAULT_COLUMNS = 80,
};

// Counts the screen rows that a file's text fills, as a terminal does: a line
// end (CR, LF or CR LF) or a line wider than the screen begins a new row; ANSI
// sequences take no room. A page is the screen less its last row, which the
// prompt takes.
struct PageCount {
  unsigned rows, columns;  // the caller's screen; rows 0: no pages
  unsigned filled;         // rows of this page that are done
  unsigned column;
  bool afterCr;  // an LF now completes the CR LF that already ended the row
  bool rowOpen;  // a byte is on the current row: it must fit the page
  int escape;    // where in an ANSI sequence the last byte left off
};

void StartPages(PageCount &count, unsigned rows, unsigned columns);

// The first page begins where the cursor stands: rowsUsed rows of the screen
// are taken (what is above the file stays on the screen), when that leaves the
// page a row at least; the cursor is at column of its row.
void PlaceFirstPage(PageCount &count, unsigned rowsUsed, unsigned column);

// How many bytes of text fit on the page; when fewer than length, the page is
// full and the rest begins the next one (after the caller's answer, NextPage).
size_t FitPage(PageCount &count, const char *text, size_t length);

// The next page, on the screen as the caller's window now is (rows 0 or
// columns 0 as in StartPages).
void NextPage(PageCount &count, unsigned rows, unsigned columns);
