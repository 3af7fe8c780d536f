/*
 * Turns the door's calls into numbered host commands. Where a command has an argument and an
 * answer, both share one buffer: it is filled, HostCommand sends it, and the reply is read from
 * the same bytes. Nothing is kept between calls.
 */
#include "common/host_commands.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

// Sends a text the door owns: the host may write into what it is handed, so it
// gets a copy, never the caller's constant.
void SendTextCommand(HWND node, int code, const char *text) {
  char copy[HOST_ANSWER_WIDTH];
  // The copy holds 255 characters; a longer text reaches the host cut.
  CopyText(copy, text);
  HostCommand(node, code, copy);
}

bool AskFlag(HWND node, int code) {
  // Starts empty, so a host that writes nothing counts as a no.
  char answer[HOST_FLAG_WIDTH] = "";
  HostCommand(node, code, answer);
  return answer[0] == 'Y';
}

}  // namespace

void PutText(HWND node, const char *text) {
  char piece[HOST_PIECE_LENGTH + 1];
  size_t length = strlen(text);
  // 600 characters go as 250, 250 and 100; exactly 500 go as 250, 250 and an empty piece. What
  // remains after the loop is at most 249 long and fits the buffer.
  while (length >= HOST_PIECE_LENGTH) {
    CopyTextPart(piece, sizeof piece, text, HOST_PIECE_LENGTH);
    HostCommand(node, HC_PUT_TEXT, piece);
    text += HOST_PIECE_LENGTH;
    length -= HOST_PIECE_LENGTH;
  }
  CopyText(piece, text);
  HostCommand(node, HC_PUT_TEXT, piece);
}

void PutLine(HWND node, const char *text) {
  PutText(node, text);
  PutText(node, "\r");
}

void Pause(HWND node) { HostCommand(node, HC_PAUSE, 0); }

void GetLine(HWND node, int maxLength, char *answer, size_t answerWidth) {
  char buffer[HOST_ANSWER_WIDTH];
  // The limit travels as decimal digits, 40 as "40", in the buffer that then takes the typed line.
  FormatText(buffer, sizeof buffer, "%d", maxLength);
  HostCommand(node, HC_GET_LINE, buffer);
  buffer[sizeof buffer - 1] = '\0';
  CopyText(answer, answerWidth, buffer);
}

void ClearScreen(HWND node) { HostCommand(node, HC_CLEAR_SCREEN, 0); }

bool AskYesNo(HWND node) { return AskFlag(node, HC_ASK_YES_NO); }

char GetMenuKey(HWND node, const char *keys) {
  char buffer[HOST_ANSWER_WIDTH];
  CopyText(buffer, keys);
  HostCommand(node, HC_GET_MENU_KEY, buffer);
  return buffer[0];
}

void ShowFile(HWND node, const char *name) { SendTextCommand(node, HC_SHOW_FILE, name); }

char GetKey(HWND node) {
  char buffer[HOST_ANSWER_WIDTH] = "1";
  HostCommand(node, HC_GET_KEY, buffer);
  return buffer[0];
}

bool CallerGone(HWND node) { return AskFlag(node, HC_CALLER_GONE); }

void RunDialUp(HWND node, const char *commandLine) {
  SendTextCommand(node, HC_RUN_DIAL_UP, commandLine);
}

bool KeyWaiting(HWND node) { return AskFlag(node, HC_KEY_WAITING); }

void HostYield(HWND node) { HostCommand(node, HC_YIELD, 0); }

void LogLine(HWND node, const char *text) { SendTextCommand(node, HC_LOG_LINE, text); }

void ExpandCodes(HWND node, char *text, size_t width) {
  // The host works in the caller's own buffer here, not in a copy, and width must be at least 1
  // for the terminator.
  HostCommand(node, HC_EXPAND_CODES, text);
  text[width - 1] = '\0';  // a host that overran the promise still leaves a text
}

void CursorBack(HWND node, int columns) {
  char buffer[HOST_ANSWER_WIDTH];
  FormatText(buffer, sizeof buffer, "%d", columns);
  HostCommand(node, HC_CURSOR_BACK, buffer);
}

void SendFile(HWND node, const char *path) {
  char buffer[HOST_ANSWER_WIDTH];
  // The path "a.zip" goes out as "1~a.zip"; the prefix leaves 253 characters for the path.
  FormatText(buffer, sizeof buffer, "%d~%s", 1, path);
  HostCommand(node, HC_SEND_FILE, buffer);
}

void SetActivity(HWND node, const char *activity) {
  SendTextCommand(node, HC_SET_ACTIVITY, activity);
}

void SendClientFile(HWND node, const char *path) {
  SendTextCommand(node, HC_SEND_CLIENT_FILE, path);
}

BOOL EndDoorSession(HWND node, UINT hostArgument) {
  // The long parameter is the number itself, not a buffer's address, so nothing has to outlive
  // this call until the message is handled. The result only tells whether it was queued.
  return PostMessageA(node, WM_COMMAND, (WPARAM)HC_END_DOOR_SESSION, (LPARAM)hostArgument);
}
