// The TerminalWindow: the window the client library sends its two host
// commands to (10080 a frame for the door, 10083 the terminal's folder), and
// the caller's plain view of the link: who is connected, and how it ended.
#pragma once
#include <windows.h>

// Private messages of the TerminalWindow: socket events of the link and of the
// control channel.
enum TerminalMessage {
  WM_LINK_EVENT = WM_APP + 1,
  WM_CONTROL_LISTENER_EVENT = WM_APP + 2,
  WM_CONTROL_EVENT = WM_APP + 3,
};

extern HWND terminalWindow;

bool CreateTerminalWindow(HINSTANCE instance, const char *callerName);
// Shows a line in the window and on the console.
void ShowTerminalState(const char *text);
// The session is over: the client is ended and the caller told why. With
// exitAtEnd the terminal then quits.
void SessionOver(const char *why);
extern bool exitAtEnd;
