/*
 * Supplies two Win32 building blocks for network code: a window that exists only to receive
 * messages, and a listening TCP socket that announces incoming connections to such a window.
 */
#include "listener.h"

#include <string.h>

HWND CreateMessageWindow(const char *className, WNDPROC procedure) {
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = className;
  // The result is not checked here: without a class CreateWindowA fails too, and its NULL tells
  // the caller.
  RegisterClassA(&windowClass);
  return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, windowClass.hInstance,
                       NULL);
}

SOCKET OpenListener(const unsigned char (&address)[4], unsigned short port, HWND window,
                    UINT message) {
  sockaddr_in where;
  memset(&where, 0, sizeof where);
  where.sin_family = AF_INET;
  memcpy(&where.sin_addr, address, 4);
  where.sin_port = htons(port);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return INVALID_SOCKET;
  if (bind(listener, (sockaddr *)&where, sizeof where) == SOCKET_ERROR ||
      listen(listener, SOMAXCONN) == SOCKET_ERROR ||
      WSAAsyncSelect(listener, window, message, FD_ACCEPT) == SOCKET_ERROR) {
    // closesocket may replace the last error, so the one that explains the failure is kept across
    // it.
    int error = WSAGetLastError();
    closesocket(listener);
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return listener;
}
