// The door's text and the host's own sequences on their way to a telnet caller,
// through the caller's output queue (connection.h). While a ZMODEM send holds the
// connection, output from outside the send waits in the node's held output.
#pragma once
#include <stddef.h>
#include <string.h>

#include "node_table.h"

enum { HELD_OUTPUT_SIZE = 8192 };

// Output for the caller from outside a ZMODEM send, kept until the send is over.
struct HeldOutput {
  unsigned char bytes[HELD_OUTPUT_SIZE];
  size_t length;
  bool lost;  // more came than it holds: the rest was cut
};

// The door's text: each line end goes out as CR LF.
void SendText(Node &node, const char *text, size_t length);
inline void SendText(Node &node, const char *text) { SendText(node, text, strlen(text)); }
// The host's own control sequences (ANSI, telnet), sent as they are.
void SendRaw(Node &node, const void *bytes, size_t length);
inline void SendRaw(Node &node, const char *text) { SendRaw(node, text, strlen(text)); }
