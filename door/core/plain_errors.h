// PlainErrors: one line in plain words after an error line that names a WinSock
// error, for a caller who does not read WinSock names. Portable.
#pragma once
#include <stddef.h>

// The words for a WinSock error code (10001 to 10112, and the lookup codes 11001
// to 11004): every code that SocketErrorName can name has some. The texts that
// speak of the place called name it as "127.0.0.1 port 9", or as the server's
// data port. False, with text empty, for any other code,
// and in the 16-bit door, whose data segment has no room for the texts.
struct CalledPlace {
  const char *server;
  unsigned port;
  bool dataConnection;
};
bool ExplainSocketError(char *text, size_t width, int code, const CalledPlace &called);

// The words for a server that owes an answer and sent nothing for seconds.
bool ExplainSilentServer(char *text, size_t width, int seconds);
