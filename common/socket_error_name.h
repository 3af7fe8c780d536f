// SocketErrorName: the short name of a WinSock error code, the constant's name
// without its "WSAE" prefix, for the door's "Error %s ..." messages and the
// WinSock errors that the host and the terminal report. Portable.
#pragma once

enum { SOCKET_ERROR_NAME_WIDTH = 20 };  // the longest entry has 19 characters

// Never fails: an unnamed code of 10001 to 10112 is the decimal of code - 10000,
// any other code outside the table its own decimal, written into the next of a
// few buffers in turn, so that the names in one message keep their own text.
const char *SocketErrorName(int code);
