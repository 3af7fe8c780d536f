// A door for testing the host. Its visit is a loop: the prompt "testdoor> ", one
// key by GetMenuKey, the host command that key stands for, and the result as a
// line "<<name:value>>" and a log line "testdoor: name value". Commands that need
// a text ask for it first with GetLine. The loop ends on Q, or when the caller
// is gone. It sends with the door's own senders; where a test needs the host's
// raw answer, or a text that a sender would not pass, it sends HostCommand itself.
// The same source builds the Win32 DLL and the 16-bit library; what differs is in
// testdoor_win32.cpp and testdoor_win16.cpp.
#include <string.h>

#include "common/export_types.h"
#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "testdoor_platform.h"

namespace {

const char MENU_KEYS[] = "ABCDEFGIKLMNPQRSTUWXY";

// Shows and logs one result.
void Report(HWND node, const char *name, const char *value) {
  char line[HOST_ANSWER_WIDTH + 64];
  FormatText(line, sizeof line, "<<%s:%s>>", name, value);
  PutLine(node, line);
  FormatText(line, sizeof line, "testdoor: %s %s gone=%c", name, value,
             CallerGone(node) ? 'Y' : 'N');
  LogLine(node, line);
}

// A prompt and GetLine with the given maximum, into a 256-character buffer. The
// maximum is the width of the answer's field, its terminator included.
void Ask(HWND node, const char *prompt, const char *maximum, char (&answer)[HOST_ANSWER_WIDTH]) {
  PutText(node, prompt);
  CopyText(answer, maximum);
  HostCommand(node, HC_GET_LINE, answer);
  answer[sizeof answer - 1] = '\0';
}

void ShowKey(HWND node, const char *name, char key) {
  char value[16];
  FormatText(value, sizeof value, "%d", (unsigned char)key);
  Report(node, name, key ? value : "empty");
}

// ExpandCodes in a buffer of a given width with guard bytes after it: a host
// that writes past what the door gave it shows as "overrun".
void Expand(HWND node) {
  char widthText[HOST_ANSWER_WIDTH];
  char text[HOST_ANSWER_WIDTH];
  Ask(node, "width? ", "4", widthText);
  Ask(node, "text? ", "256", text);
  size_t width = 0;
  for (const char *p = widthText; *p >= '0' && *p <= '9'; p++) width = width * 10 + (size_t)(*p - '0');
  if (width < 1 || width > HOST_ANSWER_WIDTH) width = HOST_ANSWER_WIDTH;
  const size_t GUARD = 64;
  char area[HOST_ANSWER_WIDTH + 64];
  memset(area, 0xA5, sizeof area);
  CopyText(area, width, text);
  HostCommand(node, HC_EXPAND_CODES, area);
  bool overrun = false;
  for (size_t i = width; i < width + GUARD; i++)
    if ((unsigned char)area[i] != 0xA5) overrun = true;
  if (overrun || strnlen(area, width) == width) {
    Report(node, "expanded", "overrun");
    return;
  }
  Report(node, "expanded", area);
}

// Yields until a key is waiting or the caller is gone, the way a door waits for
// the network; the number of yields goes to the log only.
void YieldUntilKey(HWND node) {
  long yields = 0;
  for (;;) {
    HostYield(node);
    yields++;
    if (CallerGone(node)) {
      Report(node, "yielded", "gone");
      return;
    }
    if (KeyWaiting(node)) break;
  }
  char key = GetKey(node);
  char value[48];
  FormatText(value, sizeof value, "%d after %ld yields", (unsigned char)key, yields);
  Report(node, "yielded", value);
}

// One command; false when the visit is to end.
bool RunCommand(HWND node, char key) {
  char answer[HOST_ANSWER_WIDTH];
  char text[HOST_ANSWER_WIDTH];
  switch (key) {
    case 'A':
      Ask(node, "activity? ", "61", text);
      SetActivity(node, text);
      Report(node, "activity", text);
      break;
    case 'B':
      Ask(node, "columns? ", "6", text);
      HostCommand(node, HC_CURSOR_BACK, text);
      Report(node, "back", text);
      break;
    case 'C':
      ClearScreen(node);
      Report(node, "cleared", "");
      break;
    case 'D':
      Ask(node, "command? ", "201", text);
      RunDialUp(node, text);
      Report(node, "dialed", text);
      break;
    case 'E':
      Expand(node);
      break;
    case 'F': {
      // A leading "!" deletes the file once ShowFile has returned.
      Ask(node, "file? ", "201", text);
      bool remove = text[0] == '!';
      CopyText(answer, text + (remove ? 1 : 0));
      ShowFile(node, answer);
      Report(node, "shown", remove ? (RemoveFile(answer) ? "deleted" : "not deleted") : answer);
      break;
    }
    case 'G':
      Ask(node, "log? ", "201", text);
      LogLine(node, text);
      Report(node, "logged", text);
      break;
    case 'I':
      // A line end inside a log line must not start a second line in the log.
      LogLine(node, "testdoor: first half\r\nsecond half");
      Report(node, "injected", "");
      break;
    case 'K':
      ShowKey(node, "key", GetKey(node));
      break;
    case 'L': {
      Ask(node, "max? ", "4", text);
      char line[HOST_ANSWER_WIDTH];
      Ask(node, "line? ", text, line);
      char value[HOST_ANSWER_WIDTH + 16];
      FormatText(value, sizeof value, "%s|%u", line, (unsigned)strlen(line));
      Report(node, "line", value);
      break;
    }
    case 'M':
      Ask(node, "keys? ", "21", text);
      CopyText(answer, text);
      HostCommand(node, HC_GET_MENU_KEY, answer);
      Report(node, "menukey", answer[0] ? answer : "empty");
      break;
    case 'N':
      Report(node, "waiting", KeyWaiting(node) ? "Y" : "N");
      break;
    case 'P':
      Pause(node);
      Report(node, "paused", "");
      break;
    case 'Q':
      return false;
    case 'R':
      // Line ends as the door writes them: a lone CR, CR LF, a lone LF, and a CR at
      // the end of one PutText whose LF starts the next.
      PutText(node, "one\rtwo\r\nthree\nfour\r");
      PutText(node, "\nfive");
      Report(node, "lines", "");
      break;
    case 'S':
      Ask(node, "send? ", "201", text);
      HostCommand(node, HC_SEND_FILE, text);
      Report(node, "sent", text);
      break;
    case 'T': {
      // 600 characters: three pieces of 250, 250 and 100.
      char big[601];
      for (int i = 0; i < 600; i++) big[i] = (char)('0' + i % 10);
      big[600] = '\0';
      PutLine(node, big);
      Report(node, "long", "600");
      break;
    }
    case 'U':
      HostCommand(node, 12345, 0);
      Report(node, "unknown", "12345");
      break;
    case 'W':
      YieldUntilKey(node);
      break;
    case 'X':
      Report(node, "gone", CallerGone(node) ? "Y" : "N");
      break;
    case 'Y': {
      char flag[HOST_FLAG_WIDTH] = "";
      HostCommand(node, HC_ASK_YES_NO, flag);
      Report(node, "yesno", flag[0] ? flag : "empty");
      break;
    }
  }
  return true;
}

}  // namespace

extern "C" {

int WINAPI POWERBBS_MAIN(HWND node) {
  LogLine(node, "testdoor - start");
  char names[HOST_ANSWER_WIDTH];
  CopyText(names, "node |NODE#| for |FIRST| / |LAST|");
  ExpandCodes(node, names, sizeof names);
  PutLine(node, names);
  for (;;) {
    PutText(node, "testdoor> ");
    char key = GetMenuKey(node, MENU_KEYS);
    if (key == '\0') {
      Report(node, "menu", "empty");
      if (CallerGone(node)) break;
      continue;
    }
    if (!RunCommand(node, key)) break;
  }
  LogLine(node, "testdoor - stop");
  return 0;
}

int WINAPI POWERBBS_END(HWND node, UINT unused) { return 0; }

int WINAPI POWERBBS_DLLGUI(HWND node, int32_t *firstType, int32_t *lastType, UINT hostArgument) {
  return 0;
}

int WINAPI POWERBBS_FRAME(HWND node, int32_t type, const char *payload, UINT hostArgument) {
  return 0;
}

}  // extern "C"
