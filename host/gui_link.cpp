#include "gui_link.h"

#include <stdlib.h>
#include <string.h>

#include "commands.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "door_library.h"
#include "host_log.h"
#include "listener.h"
#include "telnet.h"

namespace {

enum {
  WM_LINK_LISTENER_EVENT = WM_APP + 3,
  // While a link ends, a timer keeps the loop turning so the end cannot stall.
  LINK_END_TIMER = 1,
  LINK_END_TICK_MS = 100,
  // How long an ending link may take to deliver its last bytes and hear the
  // terminal close its side.
  LINK_END_WAIT_MS = 5000,
  // The host argument handed to the door: the node number above this, so that a
  // wrong one coming back is seen.
  HOST_ARGUMENT_BASE = 0x10000,
  FILE_CHUNK = 65536,
};

// What a terminal may leave unread before it counts as gone: two of the largest
// files and their frames.
const size_t LINK_OUTPUT_LIMIT = 2 * (size_t)LINK_TO_TERMINAL_MAX + 65536;

const char LISTENER_CLASS[] = "ZenkoHostLinks";
const char BUSY_REASON[] = "All nodes are busy, please try again later.";

SOCKET listener = INVALID_SOCKET;
HWND listenerWindow;

void Log(Node &node, const char *text) { HostLog(node.number, text); }

// The link is of no more use: nothing more is sent, and its session is ended at
// the loop's next turn (as when the caller closes the browser).
void DropLink(Node &node, const char *reason) {
  if (node.gone) return;
  node.gone = true;
  node.link.endWanted = true;
  node.link.outputStart = node.link.outputEnd = 0;
  Log(node, reason);
}

void FlushLink(Node &node) {
  NodeLink &link = node.link;
  while (link.outputEnd > link.outputStart && !node.gone) {
    int sent = send(node.socket, (const char *)link.output + link.outputStart,
                    (int)(link.outputEnd - link.outputStart), 0);
    if (sent == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        char reason[64];
        FormatText(reason, sizeof reason, "link lost: send failed, WinSock error %d", error);
        DropLink(node, reason);
      }
      return;
    }
    link.outputStart += (size_t)sent;
  }
  if (link.outputStart == link.outputEnd) link.outputStart = link.outputEnd = 0;
}

// Room for more bytes at the end of the output; false (and the link dropped)
// when the terminal has left more unread than it may.
bool ReserveOutput(Node &node, size_t more) {
  NodeLink &link = node.link;
  if (node.gone) return false;
  size_t waiting = link.outputEnd - link.outputStart;
  if (waiting + more > LINK_OUTPUT_LIMIT) {
    DropLink(node, "link closed: the terminal does not read what is sent to it");
    return false;
  }
  if (link.outputCapacity - link.outputEnd >= more) return true;
  if (link.outputStart > 0) {
    memmove(link.output, link.output + link.outputStart, waiting);
    link.outputStart = 0;
    link.outputEnd = waiting;
    if (link.outputCapacity - link.outputEnd >= more) return true;
  }
  size_t capacity = link.outputCapacity ? link.outputCapacity : 4096;
  while (capacity - link.outputEnd < more) capacity *= 2;
  unsigned char *grown = (unsigned char *)realloc(link.output, capacity);
  if (grown == NULL) {
    DropLink(node, "link closed: no memory for its output");
    return false;
  }
  link.output = grown;
  link.outputCapacity = capacity;
  return true;
}

void QueueOutput(Node &node, const void *bytes, size_t length) {
  if (!ReserveOutput(node, length)) return;
  memcpy(node.link.output + node.link.outputEnd, bytes, length);
  node.link.outputEnd += length;
}

void QueueHeader(Node &node, LinkKind kind, size_t bodyLength) {
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, kind, (uint32_t)bodyLength);
  QueueOutput(node, header, sizeof header);
}

void SendToTerminal(Node &node, LinkKind kind, const char *text) {
  size_t length = strnlen(text, LINK_TEXT_MAX);
  QueueHeader(node, kind, length);
  QueueOutput(node, text, length);
  FlushLink(node);
}

// A file for the terminal, under linkName, with all its bytes read now, so
// that the door may change or delete the file as soon as it gets control back.
// A bare name is found where the door's text files are.
void SendFileOverLink(Node &node, const char *command, const char *name, LinkKind kind,
                      const char *linkName) {
  char line[HOST_LOG_LINE_WIDTH];
  size_t nameLength = strnlen(linkName, LINK_TEXT_MAX + 1);
  if (nameLength == 0 || nameLength > LINK_TEXT_MAX) {
    FormatText(line, sizeof line, "%s without a name that fits the link: nothing sent", command);
    Log(node, line);
    return;
  }
  char path[HOST_PATH_WIDTH];
  HANDLE file = OpenDoorFile(node, command, name, path, sizeof path);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (high != 0 || size > LINK_FILE_MAX) {
    FormatText(line, sizeof line, "%s: %s is larger than %u bytes: not sent", command, path,
               (unsigned)LINK_FILE_MAX);
    Log(node, line);
    CloseHandle(file);
    return;
  }
  QueueHeader(node, kind, 1 + nameLength + size);
  unsigned char nameByte = (unsigned char)nameLength;
  QueueOutput(node, &nameByte, 1);
  QueueOutput(node, linkName, nameLength);
  DWORD left = size;
  bool complete = true;
  while (left > 0 && !node.gone) {
    DWORD chunk = left < (DWORD)FILE_CHUNK ? left : (DWORD)FILE_CHUNK;
    if (!ReserveOutput(node, chunk)) break;
    DWORD got = 0;
    if (!ReadFile(file, node.link.output + node.link.outputEnd, chunk, &got, NULL) || got == 0) {
      complete = false;
      break;
    }
    node.link.outputEnd += got;
    left -= got;
  }
  CloseHandle(file);
  if (!complete) {
    // The message announced more bytes than the file gave: the stream can no
    // longer be read by the terminal.
    FormatText(line, sizeof line, "link closed: %s could not read the whole file", command);
    DropLink(node, line);
    return;
  }
  FormatText(line, sizeof line, "%s %s (%lu bytes)", command, path, size);
  Log(node, line);
  FlushLink(node);
}

// HostCommand 10081: a file for the client library, under the name the door gave.
void SendClientFile(Node &node, const char *name) {
  if (!name) name = "";
  SendFileOverLink(node, "SendClientFile", name, LINK_FILE, name);
}

// HostCommand 10026: a file for the caller, which the terminal stores among its
// downloads; the link carries only the file's own name.
void SendDownload(Node &node, const char *request) {
  const char *name = SendFileName(node, request);
  if (name) SendFileOverLink(node, "SendFile", name, LINK_DOWNLOAD, BaseName(name));
}

// HostCommand 10080: the frame as the door composed it.
void SendFrameToTerminal(Node &node, const char *frame) {
  int32_t type;
  const char *payload;
  if (frame == NULL || !ParseFrame(frame, &type, &payload)) {
    Log(node, "SendFrame without a frame type: not relayed");
    return;
  }
  SendToTerminal(node, LINK_FRAME, frame);
}

void StartGuiSession(Node &node, const LinkMessage &hello) {
  char typed[CALLER_NAME_WIDTH];
  LinkBodyText(hello, typed, sizeof typed);
  SplitCallerName(typed, node.names);
  char line[HOST_LOG_LINE_WIDTH];
  if (node.names.name[0] == '\0') {
    DropLink(node, "bad message from the terminal (caller name of spaces only): link closed");
    return;
  }
  if (door.guiStart == NULL) {
    FormatText(line, sizeof line, "%s turned away: %s has no GUI mode", node.names.name, door.name);
    Log(node, line);
    node.link.endWanted = true;
    return;
  }
  FormatText(line, sizeof line, "%s enters %s (graphical terminal)", node.names.name, door.name);
  Log(node, line);
  node.link.stage = LINK_IN_DOOR;
  node.link.hostArgument = HOST_ARGUMENT_BASE + (UINT)node.number;
  int32_t first = 0, last = 0;
  int result = door.guiStart(node.window, &first, &last, node.link.hostArgument);
  FormatText(line, sizeof line, "POWERBBS_DLLGUI gave %d, frame types %ld to %ld", result,
             (long)first, (long)last);
  Log(node, line);
}

void RelayFrame(Node &node, const LinkMessage &message) {
  char text[LINK_TEXT_MAX + 1];
  LinkBodyText(message, text, sizeof text);
  int32_t type;
  const char *payload;
  ParseFrame(text, &type, &payload);  // the parser has checked it
  door.frame(node.window, type, payload, node.link.hostArgument);
}

void BadMessage(Node &node, const char *why) {
  char line[HOST_LOG_LINE_WIDTH];
  FormatText(line, sizeof line, "bad message from the terminal (%s): link closed", why);
  DropLink(node, line);
}

void TakeMessage(Node &node, const LinkMessage &message) {
  NodeLink &link = node.link;
  switch (message.kind) {
    case LINK_HELLO:
      if (link.stage != LINK_AWAITING_HELLO) return BadMessage(node, "a second hello");
      return StartGuiSession(node, message);
    case LINK_FRAME:
      if (link.stage != LINK_IN_DOOR) return BadMessage(node, "a frame before the hello");
      return RelayFrame(node, message);
    case LINK_END: return DropLink(node, "the terminal ended the session");
    case LINK_FILE:
    case LINK_DOWNLOAD: return BadMessage(node, "a file from the terminal");
  }
}

// Takes every whole message from the input; what is left of an incomplete one
// moves to the start.
void TakeMessages(Node &node) {
  NodeLink &link = node.link;
  size_t start = 0;
  while (!node.gone && !link.endWanted && link.stage != LINK_ENDING) {
    LinkMessage message;
    size_t used = 0;
    const char *why = "";
    LinkParse result = ParseLinkMessage(link.input + start, link.inputLength - start,
                                        LINK_TO_HOST_MAX, &message, &used, &why);
    if (result == LINK_INCOMPLETE) break;
    if (result == LINK_BAD) return BadMessage(node, why);
    start += used;
    TakeMessage(node, message);
  }
  if (node.gone || link.stage == LINK_ENDING || link.endWanted) {
    link.inputLength = 0;  // nothing more is taken from this link
    return;
  }
  memmove(link.input, link.input + start, link.inputLength - start);
  link.inputLength -= start;
}

void ReadLink(Node &node) {
  NodeLink &link = node.link;
  for (;;) {
    size_t room = sizeof link.input - link.inputLength;
    int received = recv(node.socket, (char *)link.input + link.inputLength, (int)room, 0);
    if (received == 0) {
      if (link.stage == LINK_ENDING) {
        node.gone = true;  // the terminal has closed its side: the close can go on
        return;
      }
      return DropLink(node, "link dropped: the terminal closed the connection");
    }
    if (received == SOCKET_ERROR) {
      int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;
      char reason[64];
      FormatText(reason, sizeof reason, "link dropped: WinSock error %d", error);
      return DropLink(node, reason);
    }
    if (link.stage == LINK_ENDING) continue;  // read and let go, so the close is clean
    link.inputLength += (size_t)received;
    TakeMessages(node);
    if (node.gone || (size_t)received < room) return;
  }
}

void CloseLinkNode(Node &node) {
  KillTimer(node.window, LINK_END_TIMER);
  if (node.socket != INVALID_SOCKET) {
    WSAAsyncSelect(node.socket, node.window, 0, 0);
    closesocket(node.socket);
    node.socket = INVALID_SOCKET;
  }
  DestroyWindow(node.window);
  free(node.link.output);
  node.link.output = NULL;
  Log(node, "link closed, node free");
  ReleaseNode(node);
}

// The door's part ends: POWERBBS_END (after 1200201 when the link dropped and the
// door never heard the caller leave), then the end message and the close.
void EndGuiSession(Node &node) {
  NodeLink &link = node.link;
  link.endWanted = false;
  if (link.stage == LINK_IN_DOOR && !link.doorEnded) {
    if (node.gone) door.frame(node.window, FRAME_CLOSE_BROWSER, NO_PAYLOAD, link.hostArgument);
    if (door.end) door.end(node.window, 0);
    link.doorEnded = true;
    char line[HOST_LOG_LINE_WIDTH];
    FormatText(line, sizeof line, "%s left the door", node.names.name);
    Log(node, line);
  }
  link.stage = LINK_ENDING;
  link.endingSince = GetTickCount();
  if (!node.gone) SendToTerminal(node, LINK_END, "The BBS has ended the session.");
  SetTimer(node.window, LINK_END_TIMER, LINK_END_TICK_MS, NULL);
}

// An ending link closes once its last bytes are out and the terminal has closed
// its side (closing with unread bytes would reset the connection and could lose
// what was sent), or when that takes too long.
void FinishEnding(Node &node) {
  NodeLink &link = node.link;
  FlushLink(node);
  bool drained = link.outputEnd == link.outputStart;
  if (drained && !node.gone && node.socket != INVALID_SOCKET) shutdown(node.socket, SD_SEND);
  bool late = GetTickCount() - link.endingSince >= LINK_END_WAIT_MS;
  if (node.gone || late) CloseLinkNode(node);
}

void TurnAway(SOCKET socket, const char *peer, const char *reason) {
  WSAAsyncSelect(socket, listenerWindow, 0, 0);
  unsigned char header[LINK_HEADER_LENGTH];
  size_t length = strlen(reason);
  ComposeLinkHeader(header, LINK_END, (uint32_t)length);
  send(socket, (const char *)header, sizeof header, 0);
  send(socket, reason, (int)length, 0);
  shutdown(socket, SD_SEND);
  closesocket(socket);
  char line[128];
  FormatText(line, sizeof line, "all %d nodes busy: graphical terminal from %s turned away",
             nodeLimit, peer);
  HostLog(0, line);
}

void AcceptTerminal() {
  sockaddr_in address;
  int addressLength = sizeof address;
  SOCKET socket = accept(listener, (sockaddr *)&address, &addressLength);
  if (socket == INVALID_SOCKET) return;
  char peer[PEER_WIDTH];
  const unsigned char *a = (const unsigned char *)&address.sin_addr;
  FormatText(peer, sizeof peer, "%u.%u.%u.%u:%u", a[0], a[1], a[2], a[3], ntohs(address.sin_port));
  Node *node = ClaimNode();
  if (node == NULL) return TurnAway(socket, peer, BUSY_REASON);
  node->kind = NODE_GUI;
  node->socket = socket;
  CopyText(node->peer, peer);
  node->window = CreateNodeWindow();
  char line[96];
  if (node->window == NULL ||
      WSAAsyncSelect(socket, node->window, WM_CALLER_EVENT, FD_READ | FD_WRITE | FD_CLOSE) ==
          SOCKET_ERROR) {
    FormatText(line, sizeof line, "graphical terminal from %s dropped: no NodeWindow (error %lu)",
               peer, GetLastError());
    HostLog(node->number, line);
    if (node->window) DestroyWindow(node->window);
    closesocket(socket);
    ReleaseNode(*node);
    return;
  }
  BOOL noDelay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, (const char *)&noDelay, sizeof noDelay);
  FormatText(line, sizeof line, "graphical terminal connected from %s", peer);
  HostLog(node->number, line);
}

LRESULT CALLBACK ListenerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LINK_LISTENER_EVENT) {
    if (WSAGETSELECTEVENT(lParam) == FD_ACCEPT) AcceptTerminal();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The host commands of a text screen: a graphical terminal has none, so they are
// answered at once, as by a caller who pressed nothing.
bool IsTextScreenCommand(unsigned code) {
  switch (code) {
    case HC_PUT_TEXT: case HC_PAUSE: case HC_GET_LINE: case HC_CLEAR_SCREEN:
    case HC_ASK_YES_NO: case HC_GET_MENU_KEY: case HC_SHOW_FILE: case HC_GET_KEY:
    case HC_RUN_DIAL_UP: case HC_KEY_WAITING: case HC_CURSOR_BACK: case HC_SEND_FILE:
      return true;
  }
  return false;
}

}  // namespace

bool StartGuiLink(const HostOptions &options, char *error, size_t errorWidth) {
  listenerWindow = CreateMessageWindow(LISTENER_CLASS, ListenerWindowProc);
  if (listenerWindow == NULL) {
    FormatText(error, errorWidth, "the link window could not be created (error %lu)",
               GetLastError());
    return false;
  }
  listener = OpenListener(options.guiAddress, options.guiPort, listenerWindow,
                          WM_LINK_LISTENER_EVENT);
  if (listener == INVALID_SOCKET) {
    const unsigned char *a = options.guiAddress;
    FormatText(error, errorWidth,
               "cannot listen for graphical terminals on %u.%u.%u.%u:%u (WinSock error %d)", a[0],
               a[1], a[2], a[3], options.guiPort, WSAGetLastError());
    return false;
  }
  return true;
}

void LinkSocketEvent(Node &node, SOCKET socket, WORD event, WORD error) {
  if (socket != node.socket) return;
  switch (event) {
    case FD_READ: ReadLink(node); break;
    case FD_WRITE: FlushLink(node); break;
    case FD_CLOSE:
      // As on the telnet side: what is still unread comes first.
      if (error == 0) ReadLink(node);
      if (node.link.stage == LINK_ENDING) node.gone = true;
      else DropLink(node, error ? "link dropped: connection reset" : "link dropped: the terminal closed the connection");
      break;
  }
}

bool CarryOutForTerminal(Node &node, unsigned code, LPARAM lParam) {
  char *data = (char *)lParam;
  char line[96];
  switch (code) {
    case HC_SEND_FRAME: SendFrameToTerminal(node, data); return true;
    case HC_SEND_CLIENT_FILE: SendClientFile(node, data); return true;
    case HC_SEND_FILE: SendDownload(node, data); return true;
    case HC_END_DOOR_SESSION: {
      UINT argument = (UINT)lParam;
      if (argument == node.link.hostArgument)
        FormatText(line, sizeof line, "EndDoorSession (host argument %u)", argument);
      else
        FormatText(line, sizeof line, "EndDoorSession with host argument %u, not the %u handed to the door",
                   argument, node.link.hostArgument);
      Log(node, line);
      if (node.link.stage != LINK_ENDING) node.link.endWanted = true;
      return true;
    }
  }
  if (!IsTextScreenCommand(code)) return false;
  FormatText(line, sizeof line, "host command %u ignored: a graphical terminal has no text screen", code);
  Log(node, line);
  // An answer buffer reads as "nothing typed", "no" and "no key".
  if (data && code != HC_PUT_TEXT && code != HC_SHOW_FILE && code != HC_RUN_DIAL_UP)
    data[0] = '\0';
  return true;
}

void EndLinks() {
  for (int i = 0; i < nodeLimit; i++) {
    Node &node = nodeTable[i];
    if (!node.inUse || node.kind != NODE_GUI) continue;
    if (node.link.endWanted) EndGuiSession(node);
    if (node.link.stage == LINK_ENDING) FinishEnding(node);
  }
}
