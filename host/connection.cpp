/*
 * Carries bytes between the peers' sockets and their nodes, driven by WinSock's window messages.
 * One message-only window accepts connections for a table of listeners indexed by kind; an
 * accepted socket is then moved to its node's own window, whose events come back through
 * ConnectionEvent. Input goes straight to the kind's received function, while output gathers in
 * the node's queue between start and end until the socket takes it. StartConnections must run
 * before ListenFor, since listeners report to the window it creates. A lost peer is first marked
 * gone; CloseConnection later frees the socket, the window and the node.
 */
#include "connection.h"

#include <stdlib.h>
#include <string.h>

#include "host_log.h"
#include "common/fixed_text.h"
#include "common/socket_error_name.h"

namespace {

enum {
  WM_LISTENER_EVENT = WM_APP + 1,
  FIRST_OUTPUT_CAPACITY = 4096,
  BUSY_MESSAGE_WIDTH = 128,
};

const char LISTENER_WINDOW_CLASS[] = "ZenkoHostSockets";
const char BUSY_TEXT[] = "All nodes are busy, please try again later.";

struct Listener {
  SOCKET socket;
  const PeerKind *kind;
};

HWND listenerWindow;
Listener listeners[NODE_KIND_COUNT];  // by kind; a kind of NULL listens nowhere

HWND CreateMessageWindow(const char *className, WNDPROC procedure) {
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  // HWND_MESSAGE makes a window that is never shown and exists only to receive messages.
  return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, windowClass.hInstance,
                       NULL);
}

// A socket listening on address:port whose FD_ACCEPT comes to the listeners'
// window; INVALID_SOCKET on failure, with WSAGetLastError telling why.
SOCKET OpenListener(const unsigned char (&address)[4], unsigned short port) {
  sockaddr_in where;
  memset(&where, 0, sizeof where);
  where.sin_family = AF_INET;
  memcpy(&where.sin_addr, address, 4);
  where.sin_port = htons(port);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return INVALID_SOCKET;
  if (bind(listener, (sockaddr *)&where, sizeof where) == SOCKET_ERROR ||
      listen(listener, SOMAXCONN) == SOCKET_ERROR ||
      WSAAsyncSelect(listener, listenerWindow, WM_LISTENER_EVENT, FD_ACCEPT) == SOCKET_ERROR) {
    // closesocket may overwrite the last error, so the cause is kept and put back for ListenFor to
    // report.
    int error = WSAGetLastError();
    closesocket(listener);
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return listener;
}

void FormatPeer(const sockaddr_in &address, char *peer, size_t width) {
  const unsigned char *a = (const unsigned char *)&address.sin_addr;
  FormatText(peer, width, "%u.%u.%u.%u:%u", a[0], a[1], a[2], a[3], ntohs(address.sin_port));
}

void TurnAway(const PeerKind &kind, SOCKET socket, const char *peer) {
  WSAAsyncSelect(socket, listenerWindow, 0, 0);  // the accepted socket took the listener's
  unsigned char busy[BUSY_MESSAGE_WIDTH];
  size_t length = kind.composeBusy(BUSY_TEXT, busy, sizeof busy);
  send(socket, (const char *)busy, (int)length, 0);
  // Closing only the sending side lets the busy text go out ahead of the end of the stream.
  shutdown(socket, SD_SEND);
  closesocket(socket);
  char line[128];
  FormatText(line, sizeof line, "all %d nodes busy: %s from %s turned away", nodeLimit, kind.name,
             peer);
  HostLog(0, line);
}

void Accept(const Listener &listener) {
  const PeerKind &kind = *listener.kind;
  sockaddr_in address;
  int addressLength = sizeof address;
  SOCKET socket = accept(listener.socket, (sockaddr *)&address, &addressLength);
  if (socket == INVALID_SOCKET) return;
  char peer[PEER_WIDTH];
  FormatPeer(address, peer, sizeof peer);
  Node *node = ClaimNode();
  if (node == NULL) return TurnAway(kind, socket, peer);
  // The kind is set before anything calls PeerKindOf on this node, which looks it up in the
  // listener table.
  node->kind = kind.kind;
  node->socket = socket;
  CopyText(node->peer, peer);
  // Echoes, single keys and frames go out at once rather than waiting for more.
  BOOL noDelay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, (const char *)&noDelay, sizeof noDelay);
  char line[96];
  node->window = CreateNodeWindow();
  // This selection replaces the one inherited from the listener: from here on the socket's events
  // go to the node's window.
  bool watched = node->window != NULL &&
                 WSAAsyncSelect(socket, node->window, WM_CALLER_EVENT,
                                FD_READ | FD_WRITE | FD_CLOSE) != SOCKET_ERROR;
  if (!watched) {
    FormatText(line, sizeof line, "%s from %s dropped: no NodeWindow (error %lu)", kind.name, peer,
               GetLastError());
    Log(*node, line);
  }
  // open is tried only on a watched socket. Whichever step failed, everything taken so far is
  // undone here, and the node is released last because its window is still needed.
  if (!watched || (kind.open != NULL && !kind.open(*node))) {
    if (node->window) DestroyWindow(node->window);
    closesocket(socket);
    ReleaseNode(*node);
    return;
  }
  FormatText(line, sizeof line, "%s connected from %s", kind.name, peer);
  Log(*node, line);
}

LRESULT CALLBACK ListenerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_LISTENER_EVENT) return DefWindowProcA(window, message, wParam, lParam);
  if (WSAGETSELECTEVENT(lParam) != FD_ACCEPT) return 0;
  // wParam is the listening socket, which tells the kind of peer. One accept per message is
  // enough, as accept enables the next FD_ACCEPT.
  for (const Listener &listener : listeners)
    if (listener.kind != NULL && listener.socket == (SOCKET)wParam) Accept(listener);
  return 0;
}

// The peer closed the connection, or reset it.
void PeerClosed(Node &node, const char *reason) {
  // An expected close only marks the node; any other goes through DropPeer, which logs the reason
  // and discards what is queued.
  if (node.closeExpected)
    node.gone = true;
  else
    DropPeer(node, reason);
}

void Receive(Node &node) {
  const PeerKind &kind = PeerKindOf(node);
  unsigned char bytes[RECEIVE_CHUNK];
  for (;;) {
    int received = recv(node.socket, (char *)bytes, sizeof bytes, 0);
    if (received == 0) return PeerClosed(node, kind.hungUp);
    if (received == SOCKET_ERROR) {
      int error = WSAGetLastError();
      // WSAEWOULDBLOCK only means that everything has been read; any other error loses the peer.
      if (error != WSAEWOULDBLOCK) {
        char reason[64];
        FormatText(reason, sizeof reason, kind.lostFormat, SocketErrorName(error));
        DropPeer(node, reason);
      }
      return;
    }
    kind.received(node, bytes, (size_t)received);
    // Handling the bytes may itself have dropped the peer, and then nothing more is read for it.
    if (node.gone) return;
    if (received < (int)sizeof bytes) return;  // one read per event, unless there is more
  }
}

// The queue holds at least `needed` bytes from its start: it doubles, up to the
// kind's limit.
bool GrowOutput(Node &node, size_t needed) {
  OutputQueue &queue = node.output;
  size_t limit = PeerKindOf(node).outputLimit;
  size_t capacity = queue.capacity ? queue.capacity : (size_t)FIRST_OUTPUT_CAPACITY;
  while (capacity < needed) capacity *= 2;
  // With a limit of 10000, a need of 9000 doubles 4096 to 16384 and is cut to 10000. The cut still
  // covers the need because MakeRoom asks for no more than the limit.
  if (capacity > limit) capacity = limit;
  // The result is held apart because a failed realloc leaves the old block allocated, and
  // queue.bytes must go on owning it.
  unsigned char *grown = (unsigned char *)realloc(queue.bytes, capacity);
  if (grown == NULL) {
    DropPeer(node, PeerKindOf(node).noMemory);
    return false;
  }
  queue.bytes = grown;
  queue.capacity = capacity;
  return true;
}

// Room for length more bytes at the queue's end: first what the socket takes,
// then the queue moved to its start, then a larger queue up to the kind's limit;
// past it, a visit waits for its peer to read. False when the peer is gone or
// reads too slowly for output that cannot wait.
bool MakeRoom(Node &node, size_t length) {
  OutputQueue &queue = node.output;
  const PeerKind &kind = PeerKindOf(node);
  // A further pass happens only after a successful wait. Other code may have run meanwhile, so the
  // queue and node.gone are examined afresh.
  for (;;) {
    if (node.gone) return false;
    if (queue.capacity - queue.end >= length) return true;
    FlushOutput(node);
    if (node.gone) return false;
    if (queue.start > 0) {
      // The unsent bytes may overlap their new place, hence memmove. With start 3000 and end 4000,
      // 1000 bytes move to the front and end becomes 1000.
      memmove(queue.bytes, queue.bytes + queue.start, OutputLength(node));
      queue.end -= queue.start;
      queue.start = 0;
    }
    if (queue.capacity - queue.end >= length) return true;
    // With start now 0, end is the count of unsent bytes, so this compares the real total with the
    // limit.
    if (queue.end + length <= kind.outputLimit) return GrowOutput(node, queue.end + length);
    // Down to where these bytes fit (or further, to the low water mark).
    size_t level = length > kind.outputLimit ? 0 : kind.outputLimit - length;
    if (level > OUTPUT_LOW_WATER) level = OUTPUT_LOW_WATER;
    // A piece larger than the whole limit would not fit even in an empty queue, so waiting is not
    // tried for it.
    if (length > kind.outputLimit || kind.waitForDrain == NULL || !kind.waitForDrain(node, level)) {
      DropPeer(node, kind.outputFull);
      return false;
    }
  }
}

}  // namespace

// Valid only for a kind that ListenFor has set up; for others the table holds NULL.
const PeerKind &PeerKindOf(const Node &node) { return *listeners[node.kind].kind; }

bool StartConnections(char *error, size_t errorWidth) {
  WSADATA data;
  // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before it has
  // succeeded.
  int status = WSAStartup(MAKEWORD(2, 2), &data);
  if (status != 0) {
    FormatText(error, errorWidth, "WinSock could not be started (error %s)",
               SocketErrorName(status));
    return false;
  }
  listenerWindow = CreateMessageWindow(LISTENER_WINDOW_CLASS, ListenerWindowProc);
  if (listenerWindow == NULL) {
    FormatText(error, errorWidth, "the socket window could not be created (error %lu)",
               GetLastError());
    return false;
  }
  return true;
}

bool ListenFor(const PeerKind &kind, const unsigned char (&address)[4], unsigned short port,
               char *error, size_t errorWidth) {
  SOCKET socket = OpenListener(address, port);
  if (socket == INVALID_SOCKET) {
    const unsigned char *a = address;
    FormatText(error, errorWidth, "cannot listen%s on %u.%u.%u.%u:%u (WinSock error %s)",
               kind.listening, a[0], a[1], a[2], a[3], port, SocketErrorName(WSAGetLastError()));
    return false;
  }
  listeners[kind.kind].socket = socket;
  // The table keeps the address, not a copy, so the PeerKind must live as long as its listener and
  // nodes.
  listeners[kind.kind].kind = &kind;
  return true;
}

void ConnectionEvent(Node &node, SOCKET socket, WORD event, WORD error) {
  // A message posted earlier may arrive after its socket was replaced or its peer dropped; it is
  // ignored.
  if (socket != node.socket || node.gone) return;
  switch (event) {
    case FD_READ:
      Receive(node);
      break;
    case FD_WRITE:
      // WinSock posts FD_WRITE when a socket that had refused data can take more, which resumes a
      // queue left unfinished.
      FlushOutput(node);
      break;
    case FD_CLOSE:
      // Wine may report the close while data is still unread: read it all first.
      if (error == 0) Receive(node);
      // Receive may already have met the end of the stream and handled the close; this covers a
      // reset and a close it did not see.
      if (!node.gone) PeerClosed(node, error ? PeerKindOf(node).reset : PeerKindOf(node).hungUp);
      break;
  }
}

void QueueOutput(Node &node, const void *bytes, size_t length) {
  unsigned char *space = OutputSpace(node, length);
  if (space == NULL) return;
  memcpy(space, bytes, length);
  OutputWritten(node, length);
}

// The pointer holds only until the queue is next used, since making room may move or reallocate
// the bytes. The caller fills at most length bytes, then reports them with OutputWritten.
unsigned char *OutputSpace(Node &node, size_t length) {
  if (!MakeRoom(node, length)) return NULL;
  return node.output.bytes + node.output.end;
}

// Nothing is sent here: the bytes wait for the next FlushOutput.
void OutputWritten(Node &node, size_t length) { node.output.end += length; }

void FlushOutput(Node &node) {
  OutputQueue &queue = node.output;
  while (OutputLength(node) > 0 && !node.gone) {
    int sent = send(node.socket, (const char *)queue.bytes + queue.start, (int)OutputLength(node), 0);
    if (sent == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        char reason[64];
        FormatText(reason, sizeof reason, PeerKindOf(node).sendFailedFormat,
                   SocketErrorName(error));
        DropPeer(node, reason);
      }
      break;
    }
    // send may take only part of the bytes; start moves past those and the loop offers the rest.
    queue.start += (size_t)sent;
    queue.taken += (unsigned long long)sent;
  }
  // An empty queue goes back to its beginning, so its whole capacity is free again without moving
  // bytes.
  if (queue.start == queue.end) queue.start = queue.end = 0;
}

bool SendRest(Node &node) {
  FlushOutput(node);
  bool drained = OutputLength(node) == 0;
  // The sending side is closed only once the queue is empty, or the remaining output would be
  // lost. False means that bytes are still waiting.
  if (drained && !node.gone && node.socket != INVALID_SOCKET) shutdown(node.socket, SD_SEND);
  return drained;
}

void DropPeer(Node &node, const char *reason) {
  // Only the first reason is logged; later calls for the same peer do nothing.
  if (node.gone) return;
  node.gone = true;
  node.output.start = node.output.end = 0;
  node.inputCount = 0;
  Log(node, reason);
  // The socket is shut down but not closed, and the node stays claimed, because callers such as
  // Receive still read it after this returns.
  if (node.socket != INVALID_SOCKET) shutdown(node.socket, SD_BOTH);
}

void CloseConnection(Node &node) {
  if (node.socket != INVALID_SOCKET) {
    // Notifications are cancelled before the socket and the window they are sent to go away.
    WSAAsyncSelect(node.socket, node.window, 0, 0);
    shutdown(node.socket, SD_SEND);
    closesocket(node.socket);
    node.socket = INVALID_SOCKET;
  }
  DestroyWindow(node.window);
  // The log line needs the node and its kind, so releasing the node comes last.
  Log(node, PeerKindOf(node).closed);
  ReleaseNode(node);
}
