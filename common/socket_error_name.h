// SocketErrorName: the short name of a WinSock error code, the constant's name
// without its "WSAE" prefix, for the door's "Error %s ..." messages and the
// WinSock errors that the host and the terminal report. Portable.
#pragma once

enum { SOCKET_ERROR_NAME_WIDTH = 20 };  // the longest entry has 19 characters

// Never fails: a code outside the table gives the empty text.
const char *SocketErrorName(int code);
