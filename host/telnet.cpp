#include "telnet.h"

#include <string.h>

#include "fibers.h"
#include "host_log.h"
#include "listener.h"
#include "common/fixed_text.h"
#include "common/socket_error_name.h"
#include "visit.h"
#include "zmodem_send.h"

namespace {

enum { WM_LISTENER_EVENT = WM_APP + 1 };

const char SOCKET_WINDOW_CLASS[] = "ZenkoHostSockets";
const char BUSY_TEXT[] = "All nodes are busy, please try again later.\r\n";

SOCKET listener = INVALID_SOCKET;
HWND socketWindow;

// Writes what the socket takes now; the rest waits for FD_WRITE.
void Flush(Node &node) {
  while (OutputLength(node) > 0 && !node.gone) {
    int sent = send(node.socket, (const char *)node.output + node.outputStart,
                    (int)OutputLength(node), 0);
    if (sent == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        char reason[64];
        FormatText(reason, sizeof reason, "send failed, WinSock error %s", SocketErrorName(error));
        DropCaller(node, reason);
      }
      break;
    }
    node.outputStart += (size_t)sent;
  }
  if (node.outputStart == node.outputEnd) node.outputStart = node.outputEnd = 0;
}

// Room for length more bytes: first what the socket takes, then the queue moved
// to its start; a visit may wait for the caller to read. False when the caller
// reads too slowly for output that cannot wait (or is gone).
bool MakeRoom(Node &node, size_t length) {
  for (;;) {
    if (node.gone) return false;
    if (OUTPUT_QUEUE_SIZE - node.outputEnd >= length) return true;
    Flush(node);
    if (node.outputStart > 0) {
      memmove(node.output, node.output + node.outputStart, OutputLength(node));
      node.outputEnd -= node.outputStart;
      node.outputStart = 0;
    }
    if (OUTPUT_QUEUE_SIZE - node.outputEnd >= length) return true;
    if (!WaitForDrain(node, OUTPUT_LOW_WATER, INFINITE)) {
      DropCaller(node, "output queue full");
      return false;
    }
  }
}

void Queue(Node &node, const unsigned char *bytes, size_t length) {
  if (node.relay && !OnVisitOf(node)) {  // a ZMODEM send holds the connection
    HoldCallerOutput(node, bytes, length);
    return;
  }
  if (!MakeRoom(node, length)) return;
  memcpy(node.output + node.outputEnd, bytes, length);
  node.outputEnd += length;
}

void FormatPeer(const sockaddr_in &address, char *peer, size_t width) {
  const unsigned char *a = (const unsigned char *)&address.sin_addr;
  FormatText(peer, width, "%u.%u.%u.%u:%u", a[0], a[1], a[2], a[3], ntohs(address.sin_port));
}

void TurnAway(SOCKET socket, const char *peer) {
  WSAAsyncSelect(socket, socketWindow, 0, 0);
  send(socket, BUSY_TEXT, (int)strlen(BUSY_TEXT), 0);
  shutdown(socket, SD_SEND);
  closesocket(socket);
  char line[96];
  FormatText(line, sizeof line, "all %d nodes busy: caller from %s turned away", nodeLimit, peer);
  HostLog(0, line);
}

void AcceptCaller() {
  sockaddr_in address;
  int addressLength = sizeof address;
  SOCKET socket = accept(listener, (sockaddr *)&address, &addressLength);
  if (socket == INVALID_SOCKET) return;
  char peer[PEER_WIDTH];
  FormatPeer(address, peer, sizeof peer);

  Node *node = ClaimNode();
  if (node == NULL) {
    TurnAway(socket, peer);
    return;
  }
  node->socket = socket;
  CopyText(node->peer, peer);
  // Echoes and single keys go out at once rather than waiting for more.
  BOOL noDelay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, (const char *)&noDelay, sizeof noDelay);
  if (!OpenNode(*node)) {
    closesocket(socket);
    ReleaseNode(*node);
  }
}

void ReadCaller(Node &node) {
  unsigned char bytes[512];
  for (;;) {
    int received = recv(node.socket, (char *)bytes, sizeof bytes, 0);
    if (received == 0) {
      DropCaller(node, "caller hung up");
      return;
    }
    if (received == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        char reason[64];
        FormatText(reason, sizeof reason, "connection lost, WinSock error %s",
                   SocketErrorName(error));
        DropCaller(node, reason);
      }
      return;
    }
    unsigned char data[sizeof bytes];
    unsigned char reply[sizeof bytes + TELNET_REPLY_EXTRA];
    size_t dataLength, replyLength;
    FilterTelnetInput(node.telnetIn, bytes, (size_t)received, data, sizeof data, &dataLength,
                      reply, sizeof reply, &replyLength);
    if (replyLength > 0) SendRaw(node, reply, replyLength);
    if (node.gone) return;
    if (node.relay)
      RelayCallerBytes(node, data, dataLength);
    else
      PutInput(node, data, dataLength);
    if (received < (int)sizeof bytes) return;  // one read per event, unless there is more
  }
}

LRESULT CALLBACK SocketWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LISTENER_EVENT:
      if (WSAGETSELECTEVENT(lParam) == FD_ACCEPT) AcceptCaller();
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool StartTelnet(const HostOptions &options, char *error, size_t errorWidth) {
  WSADATA data;
  int status = WSAStartup(MAKEWORD(2, 2), &data);
  if (status != 0) {
    FormatText(error, errorWidth, "WinSock could not be started (error %s)",
               SocketErrorName(status));
    return false;
  }
  socketWindow = CreateMessageWindow(SOCKET_WINDOW_CLASS, SocketWindowProc);
  if (socketWindow == NULL) {
    FormatText(error, errorWidth, "the socket window could not be created (error %lu)",
               GetLastError());
    return false;
  }
  listener = OpenListener(options.address, options.port, socketWindow, WM_LISTENER_EVENT);
  if (listener == INVALID_SOCKET) {
    const unsigned char *a = options.address;
    FormatText(error, errorWidth, "cannot listen on %u.%u.%u.%u:%u (WinSock error %s)", a[0], a[1],
               a[2], a[3], options.port, SocketErrorName(WSAGetLastError()));
    return false;
  }
  return true;
}

bool WatchCallerSocket(Node &node) {
  return WSAAsyncSelect(node.socket, node.window, WM_CALLER_EVENT, FD_READ | FD_WRITE | FD_CLOSE) !=
         SOCKET_ERROR;
}

void CallerSocketEvent(Node &node, SOCKET socket, WORD event, WORD error) {
  if (socket != node.socket || node.gone) return;
  switch (event) {
    case FD_READ:
      ReadCaller(node);
      break;
    case FD_WRITE:
      Flush(node);
      break;
    case FD_CLOSE:
      // Wine may report the close while data is still unread: read it all first.
      if (error == 0) ReadCaller(node);
      if (!node.gone) DropCaller(node, error ? "connection reset" : "caller hung up");
      break;
  }
}

void SendText(Node &node, const char *text, size_t length) {
  unsigned char encoded[1024];
  while (length > 0 && !node.gone) {
    size_t consumed;
    size_t used = EncodeTelnetOutput(node.telnetOut, text, length, encoded, sizeof encoded, &consumed);
    Queue(node, encoded, used);
    text += consumed;
    length -= consumed;
  }
  Flush(node);
}

void SendRaw(Node &node, const void *bytes, size_t length) {
  if (node.gone) return;
  Queue(node, (const unsigned char *)bytes, length);
  node.telnetOut.afterCr = false;
  Flush(node);
}

void DropCaller(Node &node, const char *reason) {
  if (node.gone) return;
  node.gone = true;
  node.outputStart = node.outputEnd = 0;
  node.inputCount = 0;
  HostLog(node.number, reason);
  if (node.socket != INVALID_SOCKET) shutdown(node.socket, SD_BOTH);
}

void CloseCallerSocket(Node &node) {
  if (node.socket == INVALID_SOCKET) return;
  WSAAsyncSelect(node.socket, node.window, 0, 0);
  shutdown(node.socket, SD_SEND);
  closesocket(node.socket);
  node.socket = INVALID_SOCKET;
}
