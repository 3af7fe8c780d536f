// What the host makes of a ZMODEM send by lrzsz's sz: the command line that runs
// it, the caller's cancel, and the outcome from what sz reported. Portable: no
// Windows header.
#pragma once
#include <stddef.h>

enum ZmodemOutcome {
  ZMODEM_SENT,
  ZMODEM_REFUSED,    // the caller's terminal skipped the file
  ZMODEM_CANCELLED,  // the caller aborted the transfer
  ZMODEM_NO_RECEIVER,  // nothing on the caller's side answered as a ZMODEM receiver
  ZMODEM_FAILED,
};

extern const char *const ZMODEM_OUTCOME_NAMES[];

// The last line of sz's report: the shell that runs sz adds it with sz's exit status.
extern const char ZMODEM_EXIT_LINE[];

// The command line that runs sz (szPath) on file (both Unix paths) under
// /bin/sh, which adds ZMODEM_EXIT_LINE and the status to sz's own messages, all
// on the standard output. sz connects to the host on 127.0.0.1:port and speaks
// ZMODEM there; with resume, sz asks the receiver to go on from the part of
// the file it has (ZMODEM's crash recovery, sz -r). False when it does not fit, or a path holds a character that
// cannot be quoted for the command line (a quote or a backslash).
bool FormatSzCommand(char *command, size_t width, const char *szPath, const char *file,
                     unsigned port, bool resume);

// What the caller's side sends during a send: whether a ZMODEM receiver has
// answered at all (a header begins with ZPAD and ZDLE, "*" and CAN), and
// ZMODEM's abort, five CAN bytes in a row.
struct ZmodemCancelWatch {
  int canRun;
  bool cancelled;
  bool afterPad;
  bool answered;
};
void WatchForCancel(ZmodemCancelWatch &watch, const unsigned char *bytes, size_t length);

// Keeps the end of sz's report: the lines that matter come last.
struct ZmodemReport {
  enum { KEPT = 1024 };
  char text[KEPT + 1];
  size_t length;
};
void AddToReport(ZmodemReport &report, const char *bytes, size_t length);

// The outcome from the report and what the caller's side sent; *exitStatus is
// sz's exit status, or -1 when the report has none.
ZmodemOutcome JudgeZmodemSend(const ZmodemReport &report, const ZmodemCancelWatch &caller,
                              int *exitStatus);
