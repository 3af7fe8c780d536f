// What the telnet side and the link for graphical terminals both need: a hidden
// window for socket notifications, and a socket that listens and reports to it.
#pragma once
#include <winsock2.h>
#include <windows.h>

// A message-only window of a class of its own, registered here; NULL on failure.
HWND CreateMessageWindow(const char *className, WNDPROC procedure);
// A socket listening on address:port whose FD_ACCEPT comes to window as message;
// INVALID_SOCKET on failure, with WSAGetLastError telling why.
SOCKET OpenListener(const unsigned char (&address)[4], unsigned short port, HWND window,
                    UINT message);
