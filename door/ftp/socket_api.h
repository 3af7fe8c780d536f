// Every WinSock call of the door goes through this one table, so that a test can
// put its own function in a slot (make the Nth send fail, deliver one byte per
// recv, report WSAECONNRESET) and restore the real one afterwards.
#pragma once
#include <winsock.h>

struct SocketApi {
  int(WINAPI *WSAStartup)(WORD, LPWSADATA);
  int(WINAPI *WSACleanup)(void);
  BOOL(WINAPI *WSAIsBlocking)(void);
  int(WINAPI *WSACancelBlockingCall)(void);
  int(WINAPI *WSAGetLastError)(void);
  SOCKET(WINAPI *socket)(int, int, int);
  int(WINAPI *closesocket)(SOCKET);
  int(WINAPI *setsockopt)(SOCKET, int, int, const char *, int);
  int(WINAPI *connect)(SOCKET, const struct sockaddr *, int);
  int(WINAPI *send)(SOCKET, const char *, int, int);
  int(WINAPI *recv)(SOCKET, char *, int, int);
  int(WINAPI *WSAAsyncSelect)(SOCKET, HWND, u_int, long);
  HANDLE(WINAPI *WSAAsyncGetHostByName)(HWND, u_int, const char *, char *, int);
  int(WINAPI *WSACancelAsyncRequest)(HANDLE);
  unsigned long(WINAPI *inet_addr)(const char *);
};

extern SocketApi socketApi;
// The real WinSock functions, for a test to restore.
extern const SocketApi realSocketApi;

// The first address in what WSAAsyncGetHostByName wrote into buffer: a hostent
// of the platform's own form (near pointers in the 32-bit door, far ones in the
// 16-bit door).
void CopyFirstHostAddress(const char *buffer, struct in_addr *address);
