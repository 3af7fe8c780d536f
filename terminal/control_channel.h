// The control channel: a TCP port on 127.0.0.1, off unless --control PORT asks
// for it, through which a test or a script reads every window of the terminal
// and the client and drives the client's controls as a caller would. One
// connection at a time; one request line, one answer line of JSON. The
// requests are listed in terminal/README.md.
#pragma once
#include <windows.h>

bool StartControlChannel(unsigned short port, char *why, size_t width);
void ControlListenerEvent(WPARAM socket, LPARAM event);
void ControlEvent(WPARAM socket, LPARAM event);
