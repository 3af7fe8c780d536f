// The 16-bit WinSock 1.1 interface (WINSOCK.DLL) of the project's 16-bit builds,
// written from what our code calls. SOCKET and the int arguments of the calls are
// 16 bits; structures that WinSock fills (WSADATA, hostent) hold far pointers as
// 32-bit values, so code reads them through the run time's far copies.
#pragma once
#include <windows.h>

typedef unsigned char u_char;
typedef unsigned short u_short;
typedef UINT u_int;
typedef uint32_t u_long;
typedef u_int SOCKET;

#define INVALID_SOCKET ((SOCKET)~0)
#define SOCKET_ERROR (-1)
#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6
#define SOL_SOCKET 0xffff
#define SO_OOBINLINE 0x0100
#define SO_RCVBUF 0x1002
#define INADDR_NONE 0xffffffffUL

#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSABASEERR 10000
#define WSAEINTR (WSABASEERR + 4)
#define WSAEBADF (WSABASEERR + 9)
#define WSAEACCES (WSABASEERR + 13)
#define WSAEFAULT (WSABASEERR + 14)
#define WSAEINVAL (WSABASEERR + 22)
#define WSAEMFILE (WSABASEERR + 24)
#define WSAEWOULDBLOCK (WSABASEERR + 35)
#define WSAEINPROGRESS (WSABASEERR + 36)
#define WSAEALREADY (WSABASEERR + 37)
#define WSAENOTSOCK (WSABASEERR + 38)
#define WSAEADDRINUSE (WSABASEERR + 48)
#define WSAENETDOWN (WSABASEERR + 50)
#define WSAENETUNREACH (WSABASEERR + 51)
#define WSAECONNABORTED (WSABASEERR + 53)
#define WSAECONNRESET (WSABASEERR + 54)
#define WSAENOBUFS (WSABASEERR + 55)
#define WSAENOTCONN (WSABASEERR + 57)
#define WSAETIMEDOUT (WSABASEERR + 60)
#define WSAECONNREFUSED (WSABASEERR + 61)
#define WSAEHOSTUNREACH (WSABASEERR + 65)
#define WSASYSNOTREADY (WSABASEERR + 91)
#define WSAVERNOTSUPPORTED (WSABASEERR + 92)
#define WSANOTINITIALISED (WSABASEERR + 93)
#define WSAHOST_NOT_FOUND (WSABASEERR + 1001)
#define WSATRY_AGAIN (WSABASEERR + 1002)
#define WSANO_RECOVERY (WSABASEERR + 1003)
#define WSANO_DATA (WSABASEERR + 1004)

// The long parameter of a WinSock message: the event (or buffer length) and the
// error.
#define WSAMAKESELECTREPLY(event, error) ((LONG)MAKELONG(event, error))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)

struct in_addr {
  u_long s_addr;
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};

// What WSAAsyncGetHostByName writes into the caller's buffer: far pointers.
struct __attribute__((packed)) hostent {
  farptr h_name;
  farptr h_aliases;
  short h_addrtype;
  short h_length;
  farptr h_addr_list;
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct __attribute__((packed)) WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  u_short iMaxSockets;
  u_short iMaxUdpDg;
  farptr lpVendorInfo;
};
typedef WSADATA *LPWSADATA;

inline u_short htons(u_short value) { return (u_short)((value << 8) | (value >> 8)); }
inline u_short ntohs(u_short value) { return htons(value); }
// The byte swaps are done here, not by WINSOCK.DLL's htonl and ntohl: one call
// fewer out of the library for a job of four bytes.
inline u_long htonl(u_long value) {
  return value << 24 | (value & 0xff00) << 8 | (value >> 8 & 0xff00) | value >> 24;
}
inline u_long ntohl(u_long value) { return htonl(value); }

extern "C" {
int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup(void);
BOOL WSAIsBlocking(void);
int WSACancelBlockingCall(void);
int WSAGetLastError(void);
SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int option, const char *value, int length);
int connect(SOCKET s, const struct sockaddr *address, int length);
int send(SOCKET s, const char *bytes, int length, int flags);
int recv(SOCKET s, char *bytes, int length, int flags);
int WSAAsyncSelect(SOCKET s, HWND window, u_int message, long events);
HANDLE WSAAsyncGetHostByName(HWND window, u_int message, const char *name, char *buffer,
                             int length);
int WSACancelAsyncRequest(HANDLE request);
unsigned long inet_addr(const char *text);
}
