// The host's one transport, for every kind of peer (telnet callers, graphical
// terminals): the listeners, each peer's connection, the turning-away when every
// node is in use, and the output queue through which everything reaches a peer.
// Output is queued per node and written as the socket accepts it, so a slow peer
// never holds up the thread. What a kind of peer does with its bytes, and what
// the host log calls it, is that kind's PeerKind.
#pragma once
#include <stddef.h>
#include <winsock2.h>
#include <windows.h>

#include "node_table.h"

struct DoorCommand;

// Each peer's socket reports to its own NodeWindow with this message, so that a
// notification still queued for a closed connection dies with that node's window
// and never reaches the next peer, whose socket may get the same handle.
enum { WM_CALLER_EVENT = WM_APP + 2 };

// The most bytes handed to a PeerKind's received at once.
enum { RECEIVE_CHUNK = 512 };

struct PeerKind {
  NodeKind kind;
  const char *name;       // in the host log: "NAME connected from ...", "... NAME from ... turned away"
  const char *listening;  // in the error of a listener that cannot open: "cannot listen[LISTENING] on"
  size_t outputLimit;     // what may wait for the socket; more makes the peer gone
  // The host log's reasons when the connection drops, and its last line.
  const char *hungUp, *reset, *outputFull, *noMemory, *closed;
  const char *lostFormat, *sendFailedFormat;  // with the WinSock error's name, %s
  // The text that turns away a peer who finds every node in use, as this kind of
  // peer reads it; its length.
  size_t (*composeBusy)(const char *text, unsigned char *bytes, size_t width);
  // After the accept, with the NodeWindow made and the socket watched: false when
  // the node cannot start (it then logs why). May be NULL.
  bool (*open)(Node &node);
  // The peer's bytes, at most RECEIVE_CHUNK at once.
  void (*received)(Node &node, const unsigned char *bytes, size_t length);
  // Until at most level bytes of output wait for the socket, or the peer is gone;
  // false when this output cannot wait (it then makes the peer gone). NULL: it never can.
  bool (*waitForDrain)(Node &node, size_t level);
  // The door's host commands that this kind of peer carries out in its own way;
  // false for those that every node carries out alike. May be NULL.
  bool (*carryOut)(Node &node, const DoorCommand &command);
};

// The kind of the node's peer.
const PeerKind &PeerKindOf(const Node &node);

// WinSock and the listeners' window. False with a message in error.
bool StartConnections(char *error, size_t errorWidth);
// Takes peers of this kind on address:port. False with a message in error.
bool ListenFor(const PeerKind &kind, const unsigned char (&address)[4], unsigned short port,
               char *error, size_t errorWidth);
// A notification of a peer's socket (WM_CALLER_EVENT).
void ConnectionEvent(Node &node, SOCKET socket, WORD event, WORD error);

// Queues bytes for the peer. When the queue is full a visit waits for its peer
// to read; output from elsewhere, which cannot wait, makes the peer gone.
void QueueOutput(Node &node, const void *bytes, size_t length);
// Room for length bytes at the end of the queue, to be filled and then counted
// with OutputWritten; NULL when there is none (the peer is gone).
unsigned char *OutputSpace(Node &node, size_t length);
void OutputWritten(Node &node, size_t length);
// Writes what the socket takes now; the rest waits for FD_WRITE.
void FlushOutput(Node &node);
// Flushes, and once nothing waits, ends the sending side, so that the peer reads
// all that was sent and then the end. True when all is out.
bool SendRest(Node &node);

// Marks the peer gone: its output is dropped, every wait ends, and the reason is
// logged. A close by the peer after node.closeExpected is no drop: it only makes
// the peer gone.
void DropPeer(Node &node, const char *reason);
// Closes the connection and the NodeWindow, logs the kind's last line and frees
// the node.
void CloseConnection(Node &node);
