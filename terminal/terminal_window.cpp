/*
 * Runs the terminal's main window, where the client and the network meet. The client's host
 * commands arrive as WM_COMMAND and are answered here, while socket events are passed on to the
 * link or the control channel. Closing the window tells the host before it ends the client;
 * SessionOver ends the client after the link is gone and shows the reason. Destroying the window
 * posts the quit message that stops the program's message loop.
 */
#include "terminal_window.h"

#include <stdio.h>

#include "client_library.h"
#include "common/fixed_text.h"
#include "common/host_command_codes.h"
#include "control_channel.h"
#include "host_link.h"

HWND terminalWindow;
bool exitAtEnd;

namespace {

const char WINDOW_CLASS[] = "ZenkoTerminal";
const int STATE_LABEL = 100;
enum { STATE_WIDTH = 300 };

LRESULT Command(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case HC_SEND_FRAME: {
      const char *frame = ClientCommandText(wParam, lParam, 1);
      if (frame) SendFrameToHost(frame);
      return 0;
    }
    case HC_TERMINAL_FOLDER: {
      char folder[TERMINAL_FOLDER_WIDTH];
      DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
      if (length == 0 || length >= sizeof folder) folder[0] = '\0';
      if (folder[0] != '\0' && folder[length - 1] != '\\') AppendText(folder, "\\");
      char *answer = ClientCommandText(wParam, lParam, TERMINAL_FOLDER_WIDTH);
      if (answer) CopyText(answer, TERMINAL_FOLDER_WIDTH, folder);
      return 0;
    }
  }
  return 0;
}

LRESULT CALLBACK TerminalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: return Command(wParam, lParam);
    case WM_LINK_EVENT: return LinkEvent(wParam, lParam), 0;
    case WM_CONTROL_LISTENER_EVENT: return ControlListenerEvent(wParam, lParam), 0;
    case WM_CONTROL_EVENT: return ControlEvent(wParam, lParam), 0;
    case WM_CLOSE:
      // The caller leaves: the host hears of it, and the client ends.
      LeaveHost("the caller closed the terminal");
      EndClient();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool CreateTerminalWindow(HINSTANCE instance, const char *callerName) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = TerminalProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
  // A class background given as a system colour must be the colour's index plus one.
  windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = WINDOW_CLASS;
  if (!RegisterClassA(&windowClass)) return false;
  char title[80];
  FormatText(title, sizeof title, "ZENKO terminal - %s", callerName);
  terminalWindow = CreateWindowA(WINDOW_CLASS, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                 WS_MINIMIZEBOX, 0, 500, 460, 90, NULL, NULL, instance, NULL);
  if (!terminalWindow) return false;
  CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 430, 40, terminalWindow,
                (HMENU)(INT_PTR)STATE_LABEL, instance, NULL);
  // Shown without taking the keyboard focus from the window the caller is using.
  ShowWindow(terminalWindow, SW_SHOWNOACTIVATE);
  return true;
}

void ShowTerminalState(const char *text) {
  SetDlgItemTextA(terminalWindow, STATE_LABEL, text);
  printf("zenko-term: %s\n", text);
  fflush(stdout);
}

void SessionOver(const char *why) {
  EndClient();
  char text[STATE_WIDTH];
  FormatText(text, sizeof text, "Session over: %s", why);
  ShowTerminalState(text);
  // DestroyWindow brings WM_DESTROY but not WM_CLOSE, so LeaveHost is not run for a link that has
  // already ended. Without exitAtEnd the window stays open with the reason until the caller closes
  // it.
  if (exitAtEnd) DestroyWindow(terminalWindow);
}
