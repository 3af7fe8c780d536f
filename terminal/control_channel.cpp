/*
 * Answers text requests from one TCP connection with JSON, driven by window messages on the
 * terminal's thread. ControlListenerEvent takes the connection; ControlEvent leads to
 * ReadRequests, which collects bytes in a shared buffer and hands each complete line to Answer.
 * Answer either lists the thread's windows or runs the matching action, whose result is NULL for
 * success or a text for the error field. The handles and control ids in the listing are what the
 * actions take as arguments. StartControlChannel comes first, and needs WinSock started and
 * terminalWindow created.
 */
#include "control_channel.h"

#include <winsock2.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "client_library.h"
#include "common/fixed_text.h"
#include "common/read_decimal.h"
#include "common/socket_error_name.h"
#include "core/json_text.h"
#include "terminal_window.h"

namespace {

SOCKET listener = INVALID_SOCKET;
SOCKET connection = INVALID_SOCKET;
enum { REQUEST_WIDTH = 1024, ANSWER_WIDTH = 1 << 20, TEXT_WIDTH = 1024 };
char request[REQUEST_WIDTH];
size_t requestLength;
char answer[ANSWER_WIDTH];

// --- Reading windows ---------------------------------------------------------

void WindowText(HWND window, char (&text)[TEXT_WIDTH]) {
  text[0] = '\0';
  GetWindowTextA(window, text, sizeof text);
}

void AddItems(JsonText &json, HWND control, UINT countMessage, UINT lengthMessage,
              UINT textMessage, UINT selectionMessage) {
  JsonKey(json, "items");
  JsonRaw(json, "[");
  int count = (int)SendMessageA(control, countMessage, 0, 0);
  for (int index = 0; index < count; index++) {
    char text[TEXT_WIDTH] = "";
    // An entry of 1024 bytes or more would overrun text, so it is listed as an empty string and
    // keeps its place in the index order.
    if (SendMessageA(control, lengthMessage, index, 0) < (LRESULT)sizeof text)
      SendMessageA(control, textMessage, index, (LPARAM)text);
    if (index > 0) JsonRaw(json, ",");
    JsonString(json, text);
  }
  JsonRaw(json, "]");
  JsonKey(json, "selected");
  JsonNumber(json, (long)SendMessageA(control, selectionMessage, 0, 0));
}

// Where the window lies on the screen, [left, top, right, bottom]: a picture
// of the screen can then be read window by window.
void AddRect(JsonText &json, HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  JsonKey(json, "rect");
  JsonRaw(json, "[");
  JsonNumber(json, rect.left);
  JsonRaw(json, ",");
  JsonNumber(json, rect.top);
  JsonRaw(json, ",");
  JsonNumber(json, rect.right);
  JsonRaw(json, ",");
  JsonNumber(json, rect.bottom);
  JsonRaw(json, "]");
}

void AddWindowFields(JsonText &json, HWND window) {
  char className[64] = "", text[TEXT_WIDTH];
  GetClassNameA(window, className, sizeof className);
  WindowText(window, text);
  JsonKey(json, "handle", true);
  // Window handles carry 32 significant bits, so a long holds one in full and OwnWindow can turn
  // it back.
  JsonNumber(json, (long)(INT_PTR)window);
  JsonKey(json, "class");
  JsonString(json, className);
  JsonKey(json, "text");
  JsonString(json, text);
  JsonKey(json, "visible");
  JsonBool(json, IsWindowVisible(window));
  JsonKey(json, "enabled");
  JsonBool(json, IsWindowEnabled(window));
  AddRect(json, window);
  if (_stricmp(className, "ListBox") == 0)
    AddItems(json, window, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL);
  else if (_stricmp(className, "ComboBox") == 0)
    AddItems(json, window, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL);
}

// The window's own children only: a combo box's edit field belongs to the box.
void AddControls(JsonText &json, HWND window) {
  JsonKey(json, "controls");
  JsonRaw(json, "[");
  bool first = true;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    JsonRaw(json, first ? "{" : ",{");
    first = false;
    AddWindowFields(json, child);
    JsonKey(json, "id");
    JsonNumber(json, (long)GetDlgCtrlID(child));
    JsonRaw(json, "}");
  }
  JsonRaw(json, "]");
}

struct WindowList {
  JsonText *json;
  bool first;
};

BOOL CALLBACK AddTopWindow(HWND window, LPARAM context) {
  WindowList *list = (WindowList *)context;
  JsonRaw(*list->json, list->first ? "{" : ",{");
  list->first = false;
  AddWindowFields(*list->json, window);
  JsonKey(*list->json, "owner");
  JsonNumber(*list->json, (long)(INT_PTR)GetWindow(window, GW_OWNER));
  AddControls(*list->json, window);
  JsonRaw(*list->json, "}");
  return TRUE;
}

void ListWindows(JsonText &json) {
  JsonKey(json, "windows");
  JsonRaw(json, "[");
  WindowList list = {&json, true};
  EnumThreadWindows(GetCurrentThreadId(), AddTopWindow, (LPARAM)&list);
  JsonRaw(json, "]");
  JsonKey(json, "client_running");
  JsonBool(json, clientLibrary.running);
}

// --- Driving controls ----------------------------------------------------------

// The next word of the request (a number or a verb); rest points past it.
const char *Word(char *&rest) {
  while (*rest == ' ') rest++;
  // Cuts the word out in place: from "press 1234 7" it returns "press" and leaves rest at "1234
  // 7". At the end of the line it returns an empty string.
  char *word = rest;
  while (*rest != '\0' && *rest != ' ') rest++;
  if (*rest == ' ') *rest++ = '\0';
  return word;
}

long Number(char *&rest) {
  const char *word = Word(rest);
  return word[0] == '-' ? -ReadDecimal(word + 1) : ReadDecimal(word);
}

// A window of this thread, by its handle as the window list gives it.
HWND OwnWindow(long handle) {
  HWND window = (HWND)(INT_PTR)handle;
  if (!IsWindow(window) || GetWindowThreadProcessId(window, NULL) != GetCurrentThreadId())
    return NULL;
  return window;
}

// A control as a caller meets it: it must be there, visible and enabled.
const char *UsableControl(char *&rest, HWND &window, HWND &control) {
  window = OwnWindow(Number(rest));
  if (!window) return "no such window";
  control = GetDlgItem(window, (int)Number(rest));
  if (!control) return "no such control";
  if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return "the control is disabled";
  return NULL;
}

// The text is all that follows the control id, inner spaces included; no text just empties the
// field.
const char *Type(char *rest) {
  HWND window, control;
  if (const char *why = UsableControl(rest, window, control)) return why;
  while (*rest == ' ') rest++;
  // Into the edit field as keystrokes, so the box reports its edits as typing does.
  HWND edit = FindWindowExA(control, NULL, "Edit", NULL);
  if (!edit) edit = control;
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_CLEAR, 0, 0);
  for (const char *at = rest; *at != '\0'; at++)
    SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*at, 0);
  return NULL;
}

const char *Press(char *rest) {
  HWND window, control;
  if (const char *why = UsableControl(rest, window, control)) return why;
  // Sent, not posted: the answer waits until the click's handler has returned, and a dialog opened
  // by it may run its own message loop meanwhile.
  SendMessageA(control, BM_CLICK, 0, 0);
  return NULL;
}

// Selects the entry (-1: none), then the double click the list reports.
const char *DoubleClick(char *rest) {
  HWND window, control;
  if (const char *why = UsableControl(rest, window, control)) return why;
  long index = Number(rest);
  // LB_SETCURSEL returns LB_ERR for -1 even though it clears the selection, so that case is no
  // error.
  if (SendMessageA(control, LB_SETCURSEL, (WPARAM)index, 0) == LB_ERR && index != -1)
    return "no such entry";
  // Setting the selection from code notifies nobody, so the parent gets the message the list box
  // would send: the id in the low word, LBN_DBLCLK in the high word.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), LBN_DBLCLK), (LPARAM)control);
  return NULL;
}

// A key pressed in the control, through the message loop as a real one comes.
const char *Key(char *rest) {
  HWND window, control;
  if (const char *why = UsableControl(rest, window, control)) return why;
  WPARAM key = (WPARAM)Number(rest);
  HWND edit = FindWindowExA(control, NULL, "Edit", NULL);
  HWND target = edit ? edit : control;
  SetFocus(target);
  // Posted, so the answer can go out before the key is handled. The 1 is the repeat count;
  // 0xC0000001 adds the bits for a key that was down and is now released.
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 0xC0000001);
  return NULL;
}

// The caller closes the window from its system menu.
const char *Close(char *rest) {
  HWND window = OwnWindow(Number(rest));
  if (!window) return "no such window";
  // Posted, so ok means the request was queued; the window may still be in the next listing.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return NULL;
}

const char *ColourChange(char *rest) {
  HWND window = OwnWindow(Number(rest));
  if (!window) return "no such window";
  SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0);
  return NULL;
}

// A frame handed to the client as if the door had sent it. "%XX" stands for the
// byte XX, so that a payload can hold line ends and spaces of its own.
const char *Frame(char *rest) {
  while (*rest == ' ') rest++;
  if (!clientLibrary.running) return "the client is not running";
  char frame[REQUEST_WIDTH];
  size_t length = 0;
  // at moves by the source, length by the decoded bytes: "A%20B" gives three bytes, A, space and
  // B. A percent sign without two hex digits after it is copied as it stands.
  for (const char *at = rest; *at != '\0' && length + 1 < sizeof frame; length++) {
    // at[2] is read only when at[1] is not the terminator, so a line ending in "%" or "%4" is not
    // read past its end.
    char hex[3] = {at[0] == '%' ? at[1] : '\0', at[0] == '%' && at[1] ? at[2] : '\0', '\0'};
    if (at[0] == '%' && isxdigit((unsigned char)hex[0]) && isxdigit((unsigned char)hex[1])) {
      frame[length] = (char)strtol(hex, NULL, 16);
      at += 3;
    } else {
      frame[length] = *at++;
    }
  }
  frame[length] = '\0';
  FrameToClient(frame);
  return NULL;
}

// --- Requests and answers --------------------------------------------------------

void SendAnswer(const char *text, size_t length) {
  // WSAAsyncSelect made the socket non-blocking, so send may take part of the text or none. On a
  // full buffer this waits up to five seconds for room, then gives up; the thread handles no
  // messages during the wait.
  while (length > 0 && connection != INVALID_SOCKET) {
    int sent = send(connection, text, (int)length, 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) return;
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(connection, &writable);
      timeval wait = {5, 0};
      if (select(0, NULL, &writable, NULL, &wait) <= 0) return;
      continue;
    }
    text += sent;
    length -= (size_t)sent;
  }
}

void Answer(char *line) {
  JsonText json;
  JsonStart(json, answer, sizeof answer - 1);
  JsonRaw(json, "{");
  char *rest = line;
  const char *verb = Word(rest);
  const char *why = NULL;
  if (strcmp(verb, "windows") == 0) {
    JsonKey(json, "ok", true);
    JsonBool(json, true);
    ListWindows(json);
  } else {
    static const struct {
      const char *verb;
      const char *(*act)(char *rest);
    } ACTIONS[] = {{"type", Type},   {"press", Press},          {"dblclick", DoubleClick},
                   {"key", Key},     {"close", Close},          {"syscolor", ColourChange},
                   {"frame", Frame}};
    why = "unknown request";
    for (const auto &action : ACTIONS)
      if (strcmp(verb, action.verb) == 0) why = action.act(rest);
    JsonKey(json, "ok", true);
    JsonBool(json, why == NULL);
    if (why) {
      JsonKey(json, "error");
      JsonString(json, why);
    }
  }
  JsonRaw(json, "}");
  // An overlong answer is replaced whole, so the reader still gets one complete JSON line.
  if (!json.fits) CopyText(answer, sizeof answer, "{\"ok\":false,\"error\":\"answer too long\"}");
  AppendText(answer, sizeof answer, "\n");
  SendAnswer(answer, strlen(answer));
}

void ReadRequests() {
  for (;;) {
    // One byte stays free for the terminator that strchr needs, so at most 1023 bytes are held.
    int got = recv(connection, request + requestLength, (int)(sizeof request - 1 - requestLength), 0);
    if (got == 0 || (got == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)) {
      closesocket(connection);
      connection = INVALID_SOCKET;
      return;
    }
    // Nothing left for now; the next FD_READ resumes with the bytes kept.
    if (got == SOCKET_ERROR) return;
    requestLength += (size_t)got;
    request[requestLength] = '\0';
    char *end;
    while ((end = strchr(request, '\n')) != NULL) {
      *end = '\0';
      if (end > request && end[-1] == '\r') end[-1] = '\0';
      size_t used = (size_t)(end + 1 - request);
      char line[REQUEST_WIDTH];
      CopyText(line, request);
      // The line leaves the buffer before Answer runs, because an action can dispatch messages and
      // re-enter ReadRequests. With "windows", a line feed and "key 5", 13 bytes are held and 8
      // used: 6 move down, the terminator among them, and 5 stay counted.
      memmove(request, request + used, requestLength - used + 1);
      requestLength -= used;
      Answer(line);
      // A nested call may have closed the connection during Answer.
      if (connection == INVALID_SOCKET) return;
    }
    if (requestLength == sizeof request - 1) {  // a line longer than any request
      closesocket(connection);
      connection = INVALID_SOCKET;
      return;
    }
  }
}

}  // namespace

bool StartControlChannel(unsigned short port, char *why, size_t width) {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (listener == INVALID_SOCKET || bind(listener, (sockaddr *)&address, sizeof address) != 0 ||
      listen(listener, 1) != 0) {
    FormatText(why, width, "cannot listen on 127.0.0.1:%u (WinSock error %s)", port,
               SocketErrorName(WSAGetLastError()));
    return false;
  }
  WSAAsyncSelect(listener, terminalWindow, WM_CONTROL_LISTENER_EVENT, FD_ACCEPT);
  return true;
}

void ControlListenerEvent(WPARAM socket, LPARAM event) {
  // Accepted even when a connection is open: this takes the newcomer off the queue, so that
  // closing it tells the other side, and accept re-arms FD_ACCEPT.
  SOCKET accepted = accept(listener, NULL, NULL);
  if (accepted == INVALID_SOCKET) return;
  if (connection != INVALID_SOCKET) {  // one at a time
    closesocket(accepted);
    return;
  }
  connection = accepted;
  // Drops a partial line left by the previous connection.
  requestLength = 0;
  // An accepted socket inherits the listener's message and events; this gives it its own.
  WSAAsyncSelect(connection, terminalWindow, WM_CONTROL_EVENT, FD_READ | FD_CLOSE);
}

void ControlEvent(WPARAM socket, LPARAM event) {
  // Messages for a socket already closed can still be queued, hence the comparison. FD_CLOSE needs
  // no branch of its own, as recv then reports the end.
  if ((SOCKET)socket == connection) ReadRequests();
}
