/*
 * Builds the shell command for an sz run and turns two byte streams into one outcome. The caller's
 * bytes go through WatchForCancel and the command's output through AddToReport, in pieces of any
 * size; JudgeZmodemSend then reads both states. Both structs must be zeroed before the first
 * piece, as nothing here does it.
 */
#include "zmodem_report.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/read_decimal.h"

// Indexed by ZmodemOutcome, so the order must follow the enum; the assertion below checks only the
// count.
const char *const ZMODEM_OUTCOME_NAMES[] = {"sent", "refused by the caller",
                                            "cancelled by the caller",
                                            "no ZMODEM receiver answered", "failed"};
static_assert(sizeof ZMODEM_OUTCOME_NAMES / sizeof ZMODEM_OUTCOME_NAMES[0] == ZMODEM_FAILED + 1,
              "one name for each ZmodemOutcome, ZMODEM_FAILED the last");

const char ZMODEM_EXIT_LINE[] = "zmodem-exit ";

namespace {

enum { ZPAD = '*', CAN = 0x18, ABORT_RUN = 5 };  // CAN is also ZMODEM's ZDLE

bool Quotable(const char *path) { return strpbrk(path, "\"\\") == NULL; }

}  // namespace

bool FormatSzCommand(char *command, size_t width, const char *szPath, const char *file,
                     unsigned port, bool resume) {
  // The paths reach the script as $0 and $1, so the shell does not expand a space or $ in them,
  // and -- keeps a file name that starts with a dash from being read as an option.
  if (!Quotable(szPath) || !Quotable(file)) return false;
  // Wine splits the command line into the program's arguments by the Windows
  // rules, so \" stands for a quote inside the script. sz's -q keeps its
  // progress lines out of the report; what it skipped is still said.
  return FormatText(command, width,
                    "/bin/sh -c \"\\\"$0\\\" -q%s --tcp-client 127.0.0.1:%u -- \\\"$1\\\" 2>&1; "
                    "echo %s$?\" \"%s\" \"%s\"",
                    resume ? " -r" : "", port, ZMODEM_EXIT_LINE, szPath, file);
}

void WatchForCancel(ZmodemCancelWatch &watch, const unsigned char *bytes, size_t length) {
  for (size_t i = 0; i < length; i++) {
    watch.canRun = bytes[i] == CAN ? watch.canRun + 1 : 0;
    if (watch.canRun >= ABORT_RUN) watch.cancelled = true;
    // Tested before afterPad is updated, as it needs the previous byte. The state outlives the
    // call, so a "*" ending one piece and a CAN starting the next still count.
    if (watch.afterPad && bytes[i] == CAN) watch.answered = true;
    watch.afterPad = bytes[i] == ZPAD;
  }
}

void AddToReport(ZmodemReport &report, const char *bytes, size_t length) {
  if (length >= ZmodemReport::KEPT) {
    bytes += length - ZmodemReport::KEPT;
    length = ZmodemReport::KEPT;
  }
  // With 1000 bytes held and 100 new ones, keep is 924: the oldest 76 go and the length becomes
  // 1024.
  size_t keep = report.length + length > ZmodemReport::KEPT ? ZmodemReport::KEPT - length
                                                            : report.length;
  memmove(report.text, report.text + report.length - keep, keep);
  memcpy(report.text + keep, bytes, length);
  report.length = keep + length;
  report.text[report.length] = '\0';
}

ZmodemOutcome JudgeZmodemSend(const ZmodemReport &report, const ZmodemCancelWatch &caller,
                              int *exitStatus) {
  *exitStatus = -1;
  const char *exitLine = NULL;
  // The last match counts, since sz's own messages may contain the same text earlier.
  for (const char *p = strstr(report.text, ZMODEM_EXIT_LINE); p;
       p = strstr(p + 1, ZMODEM_EXIT_LINE))
    exitLine = p;
  if (exitLine) {
    const char *digits = exitLine + strlen(ZMODEM_EXIT_LINE);
    if (*digits >= '0' && *digits <= '9') *exitStatus = (int)ReadDecimal(digits);
  }
  // Success is judged first: a cancel seen during a send that ended with status 0 does not change
  // the outcome. A missing status, -1, goes on to the tests below.
  if (*exitStatus == 0) return strstr(report.text, "sz: skipped: ") ? ZMODEM_REFUSED : ZMODEM_SENT;
  if (caller.cancelled) return ZMODEM_CANCELLED;
  return caller.answered ? ZMODEM_FAILED : ZMODEM_NO_RECEIVER;
}
