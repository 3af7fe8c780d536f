// The host's telnet side: the listener, each caller's connection, and the output
// queue through which everything reaches a caller. Output is queued per node and
// written as the socket accepts it, so a slow caller never holds up the thread.
#pragma once
#include <string.h>

#include "core/arguments.h"
#include "node_table.h"

// Each caller's socket reports to its own NodeWindow with this message, so that a
// notification still queued for a closed connection dies with that node's window
// and never reaches the next caller, whose socket may get the same handle.
enum { WM_CALLER_EVENT = WM_APP + 2 };

// Opens the listener on options' address. False with a message in error.
bool StartTelnet(const HostOptions &options, char *error, size_t errorWidth);
// Has the caller's socket report to the node's window.
bool WatchCallerSocket(Node &node);
// A notification of the caller's socket (WM_CALLER_EVENT).
void CallerSocketEvent(Node &node, SOCKET socket, WORD event, WORD error);

// The door's text: each line end goes out as CR LF.
void SendText(Node &node, const char *text, size_t length);
inline void SendText(Node &node, const char *text) { SendText(node, text, strlen(text)); }
// The host's own control sequences (ANSI, telnet), sent as they are.
void SendRaw(Node &node, const void *bytes, size_t length);
inline void SendRaw(Node &node, const char *text) { SendRaw(node, text, strlen(text)); }

// Marks the caller gone: its output is dropped and every wait ends.
void DropCaller(Node &node, const char *reason);
// Closes the connection at the end of a visit.
void CloseCallerSocket(Node &node);
