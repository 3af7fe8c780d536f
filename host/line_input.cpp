#include "line_input.h"

#include <string.h>

#include "common/fixed_text.h"
#include "connection.h"
#include "door_files.h"
#include "fibers.h"
#include "host_log.h"
#include "common/listing_file.h"
#include "core/caller_codes.h"
#include "core/line_editor.h"
#include "telnet_output.h"

namespace {

DWORD idleLimitMs = HOST_DEFAULT_IDLE_LIMIT * 1000;
enum { IDLE_GOODBYE_DRAIN_MS = 2000 };

// A word to a caller who is idle, only when it fits without waiting: a caller
// who reads nothing must not hold the idle limit up.
void TellIdleCaller(Node &node, const char *text) {
  if (OutputLength(node) < OUTPUT_LOW_WATER) SendText(node, text);
}

// Waits for a key, warning and then ending a visit that waits too long.
void WaitForKey(Node &node) {
  if (!OnVisitOf(node)) return;
  DWORD ahead = IDLE_WARNING_SECONDS * 1000;
  if (ahead > idleLimitMs / 2) ahead = idleLimitMs / 2;
  DWORD warnAt = idleLimitMs - ahead;
  DWORD start = GetTickCount();
  bool warned = false;
  char line[HOST_LOG_LINE_WIDTH];
  while (node.inputCount == 0 && !node.gone) {
    DWORD idle = GetTickCount() - start;
    if (idle >= idleLimitMs) {
      FormatText(line, sizeof line, "\r\nNo key for %lu seconds: the call ends. Goodbye.\r\n",
                 idleLimitMs / 1000);
      TellIdleCaller(node, line);
      WaitForDrain(node, 0, IDLE_GOODBYE_DRAIN_MS);
      FormatText(line, sizeof line, "idle for %lu seconds: the call ends", idleLimitMs / 1000);
      DropPeer(node, line);  // the door sees the caller gone
      break;
    }
    if (!warned && idle >= warnAt) {
      warned = true;
      FormatText(line, sizeof line,
                 "\r\nNo key for a while: the call ends in %lu seconds unless you press one.\r\n",
                 ahead / 1000);
      TellIdleCaller(node, line);
      FormatText(line, sizeof line, "idle for %lu seconds: warned", warnAt / 1000);
      Log(node, line);
    }
    WaitForInput(node, (warned ? idleLimitMs : warnAt) - idle);
  }
}

void EditLine(Node &node, char *line, size_t width, size_t maxLength, const LineHistory *history,
              const ListingNames *names) {
  LineEditor editor;
  StartLine(editor, maxLength < width ? maxLength : width - 1, history, names);
  char echo[LINE_ECHO_WIDTH];
  for (;;) {
    int key = ReadKey(node);
    if (key < 0) {
      line[0] = '\0';
      return;
    }
    size_t echoLength;
    bool done = TakeLineKey(editor, (unsigned char)key, echo, sizeof echo, &echoLength);
    if (echoLength > 0) SendRaw(node, echo, echoLength);
    if (done) {
      CopyText(line, width, editor.line);
      return;
    }
  }
}

bool IsListingFileOf(const Node &node, const char *path) {
  char own[32] = LISTING_FILE_PATTERN;
  ExpandCallerCodes(own, sizeof own, node.number, node.names);
  const char *base = BaseName(path);
  return lstrcmpiA(base, own) == 0;
}

}  // namespace

void SetIdleLimit(int seconds) { idleLimitMs = (DWORD)seconds * 1000; }

int ReadKey(Node &node) {
  WaitForKey(node);
  if (node.gone) return -1;
  return TakeInput(node);
}

int ReadYesNo(Node &node) {
  for (;;) {
    int key = ReadKey(node);
    if (key < 0) return -1;
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') {
      bool yes = key == 'y' || key == 'Y';
      SendRaw(node, yes ? "Yes\r\n" : "No\r\n");
      return yes ? 1 : 0;
    }
  }
}

void ReadLine(Node &node, char *line, size_t width, size_t maxLength) {
  EditLine(node, line, width, maxLength, NULL, NULL);
}

void ReadAnswer(Node &node, char *line, size_t width, size_t maxLength) {
  EditLine(node, line, width, maxLength, &node.answers, &node.listing);
  if (!node.gone) KeepAnswer(node.answers, line);
}

void KeepListingNames(Node &node, const char *path, HANDLE file) {
  if (!IsListingFileOf(node, path)) return;
  ClearListingNames(node.listing);
  char buffer[4096];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
    AddListingText(node.listing, buffer, got);
  EndListingNames(node.listing);
  SetFilePointer(file, 0, NULL, FILE_BEGIN);
}
