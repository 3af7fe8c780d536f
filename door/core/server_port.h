// The port part of the server name a caller types: "host" or "host:port". Portable.
#pragma once

enum { DEFAULT_FTP_PORT = 21, HIGHEST_PORT = 65535 };

// Cuts name at its first colon and gives the port after it as ReadDecimal reads
// it (nothing or letters: 0); without a colon the port is 21. False, with name
// cut all the same, when the digits after the colon name a port above 65535:
// there is no such port to dial.
bool SplitServerPort(char *name, long *port);
