// The host's telnet callers: what their bytes mean (telnet coding, the caller's
// keys, the ZMODEM relay) and the door's text on its way out. Their connections
// are those of connection.h.
#pragma once
#include "connection.h"
#include "node_table.h"

extern const PeerKind TELNET_CALLERS;
