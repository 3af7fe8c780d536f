// The server a caller types: "host", "host:port", or "ftp://host[:port][/path]".
// Portable.
#pragma once
#include <stddef.h>

enum { DEFAULT_FTP_PORT = 21, HIGHEST_PORT = 65535 };

enum ServerPortResult {
  PORT_GIVEN,         // the port to dial is known
  PORT_ABOVE_HIGHEST, // digits that name a port above 65535: no such port to dial
  PORT_NOT_A_NUMBER,  // nothing, or not only digits, after the colon
};

// Cuts name at its first colon and gives the port after it (spaces before its
// digits are skipped, as ReadDecimal skips them); without a colon the port is 21.
// name is cut whatever the result; port is set only for PORT_GIVEN. "host:abc"
// must never be dialled as port 0.
ServerPortResult SplitServerPort(char *name, long *port);

// Takes "ftp://" (in any case) off the front of name and cuts name at the first
// "/" after the host, which begins the folder to change to after the login:
// folder gets it from that slash on, cut to folderWidth. A name without the
// scheme is left as it is, and folder is empty, as it is for a bare "ftp://host/".
void SplitServerUrl(char *name, char *folder, size_t folderWidth);
