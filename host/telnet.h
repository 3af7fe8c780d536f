// The host's telnet callers: what their bytes mean (telnet coding, the caller's
// keys, the ZMODEM relay) and the door's text on its way out. Their connections
// are those of connection.h.
#pragma once
#include <string.h>

#include "connection.h"
#include "node_table.h"

extern const PeerKind TELNET_CALLERS;

// The door's text: each line end goes out as CR LF.
void SendText(Node &node, const char *text, size_t length);
inline void SendText(Node &node, const char *text) { SendText(node, text, strlen(text)); }
// The host's own control sequences (ANSI, telnet), sent as they are.
void SendRaw(Node &node, const void *bytes, size_t length);
inline void SendRaw(Node &node, const char *text) { SendRaw(node, text, strlen(text)); }
