#include "gui_link.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "door_files.h"
#include "door_library.h"
#include "host_log.h"

namespace {

enum {
  // While a link ends, a timer keeps the loop turning so the end cannot stall.
  LINK_END_TIMER = 1,
  LINK_END_TICK_MS = 100,
  // How long an ending link may take to deliver its last bytes and hear the
  // terminal close its side.
  LINK_END_WAIT_MS = 5000,
  // While output waits for a terminal, a timer times how long it takes none.
  LINK_STALL_TIMER = 2,
  LINK_STALL_TICK_MS = 250,
  FILE_CHUNK = 65536,
};

// What a terminal may leave unread before it counts as gone: two of the largest
// files and their frames.
const size_t LINK_OUTPUT_LIMIT = 2 * (size_t)LINK_TO_TERMINAL_MAX + 65536;

DWORD linkWaitMs = HOST_DEFAULT_LINK_WAIT * 1000;

void QueueHeader(Node &node, LinkKind kind, size_t bodyLength) {
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, kind, (uint32_t)bodyLength);
  QueueOutput(node, header, sizeof header);
}

void SendToTerminal(Node &node, LinkKind kind, const char *text) {
  size_t length = strnlen(text, LINK_TEXT_MAX);
  QueueHeader(node, kind, length);
  QueueOutput(node, text, length);
  FlushOutput(node);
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
    unsigned char *space = OutputSpace(node, chunk);
    if (space == NULL) break;
    DWORD got = 0;
    if (!ReadFile(file, space, chunk, &got, NULL) || got == 0) {
      complete = false;
      break;
    }
    OutputWritten(node, got);
    left -= got;
  }
  CloseHandle(file);
  if (!complete) {
    // The message announced more bytes than the file gave: the stream can no
    // longer be read by the terminal.
    FormatText(line, sizeof line, "link closed: %s could not read the whole file", command);
    DropPeer(node, line);
    return;
  }
  FormatText(line, sizeof line, "%s %s (%lu bytes)", command, path, size);
  Log(node, line);
  FlushOutput(node);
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
    DropPeer(node, "bad message from the terminal (caller name of spaces only): link closed");
    return;
  }
  if (!door.hasGui) {
    FormatText(line, sizeof line, "%s turned away: %s has no GUI mode", node.names.name, door.name);
    Log(node, line);
    node.link.endWanted = true;
    return;
  }
  FormatText(line, sizeof line, "%s enters %s (graphical terminal)", node.names.name, door.name);
  Log(node, line);
  node.link.stage = LINK_IN_DOOR;
  // The node number above the kind's base, so that a wrong one coming back is seen.
  node.link.hostArgument = door.kind->hostArgumentBase + (UINT)node.number;
  int32_t first = 0, last = 0;
  int result = door.kind->guiStart(node.window, &first, &last, node.link.hostArgument);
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
  door.kind->frame(node.window, type, payload, node.link.hostArgument);
}

void BadMessage(Node &node, const char *why) {
  char line[HOST_LOG_LINE_WIDTH];
  FormatText(line, sizeof line, "bad message from the terminal (%s): link closed", why);
  DropPeer(node, line);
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
    case LINK_END: return DropPeer(node, "the terminal ended the session");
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

// What the terminal sent, in the pieces that fit the input. While the link
// ends it is read and let go, so that the close is clean.
void ReceiveFromTerminal(Node &node, const unsigned char *bytes, size_t length) {
  NodeLink &link = node.link;
  while (length > 0 && !node.gone && link.stage != LINK_ENDING) {
    // What is left of an incomplete message is shorter than the input.
    size_t room = sizeof link.input - link.inputLength;
    size_t piece = length < room ? length : room;
    memcpy(link.input + link.inputLength, bytes, piece);
    link.inputLength += piece;
    bytes += piece;
    length -= piece;
    TakeMessages(node);
  }
}

// The end message, with the text as its reason.
size_t ComposeBusy(const char *text, unsigned char *bytes, size_t width) {
  unsigned char header[LINK_HEADER_LENGTH];
  size_t length = strnlen(text, width - sizeof header);
  ComposeLinkHeader(header, LINK_END, (uint32_t)length);
  memcpy(bytes, header, sizeof header);
  memcpy(bytes + sizeof header, text, length);
  return sizeof header + length;
}

// The door's part ends: POWERBBS_END (after 1200201 when the link dropped and the
// door never heard the caller leave), then the end message and the close.
void EndGuiSession(Node &node) {
  NodeLink &link = node.link;
  link.endWanted = false;
  if (link.stage == LINK_IN_DOOR && !link.doorEnded) {
    if (node.gone) door.kind->frame(node.window, FRAME_CLOSE_BROWSER, NO_PAYLOAD, link.hostArgument);
    if (door.hasEnd) door.kind->end(node.window, 0);
    link.doorEnded = true;
    char line[HOST_LOG_LINE_WIDTH];
    FormatText(line, sizeof line, "%s left the door", node.names.name);
    Log(node, line);
  }
  link.stage = LINK_ENDING;
  node.closeExpected = true;
  link.endingSince = GetTickCount();
  if (!node.gone) SendToTerminal(node, LINK_END, "The BBS has ended the session.");
  SetTimer(node.window, LINK_END_TIMER, LINK_END_TICK_MS, NULL);
}

// An ending link closes once its last bytes are out and the terminal has closed
// its side (closing with unread bytes would reset the connection and could lose
// what was sent), or when that takes too long.
void FinishEnding(Node &node) {
  SendRest(node);
  bool late = GetTickCount() - node.link.endingSince >= LINK_END_WAIT_MS;
  if (node.gone || late) {
    KillTimer(node.window, LINK_END_TIMER);
    CloseConnection(node);
  }
}

// A terminal that takes none of what waits for it, for longer than --link-wait,
// would hold its output (up to LINK_OUTPUT_LIMIT) for ever: its link is dropped.
void WatchForStall(Node &node) {
  NodeLink &link = node.link;
  if (OutputLength(node) == 0 || node.gone) {
    if (link.stallWatched) KillTimer(node.window, LINK_STALL_TIMER);
    link.stallWatched = false;
    return;
  }
  DWORD now = GetTickCount();
  if (!link.stallWatched || link.takenSeen != node.output.taken) {
    if (!link.stallWatched) SetTimer(node.window, LINK_STALL_TIMER, LINK_STALL_TICK_MS, NULL);
    link.stallWatched = true;
    link.takenSeen = node.output.taken;
    link.stalledSince = now;
    return;
  }
  if (now - link.stalledSince < linkWaitMs) return;
  KillTimer(node.window, LINK_STALL_TIMER);
  link.stallWatched = false;
  char line[HOST_LOG_LINE_WIDTH];
  FormatText(line, sizeof line,
             "link dropped: the terminal took none of its %lu waiting bytes for %lu seconds",
             (unsigned long)OutputLength(node), linkWaitMs / 1000);
  DropPeer(node, line);
}

// The host commands of a text screen: a graphical terminal has none, so they are
// answered at once, as by a caller who pressed nothing.
bool IsTextScreenCommand(unsigned code) {
  switch (code) {
    case HC_PUT_TEXT: case HC_PAUSE: case HC_GET_LINE: case HC_CLEAR_SCREEN:
    case HC_ASK_YES_NO: case HC_GET_MENU_KEY: case HC_SHOW_FILE: case HC_GET_KEY:
    case HC_RUN_DIAL_UP: case HC_KEY_WAITING: case HC_CURSOR_BACK:
      return true;
  }
  return false;
}

// The door's host commands that a graphical terminal serves in its own way:
// frames, files, the end of the session, and the text-screen commands, which it
// cannot serve.
bool CarryOutForTerminal(Node &node, const DoorCommand &command) {
  unsigned code = command.code;
  char *data = command.text;
  char line[96];
  switch (code) {
    case HC_SEND_FRAME: SendFrameToTerminal(node, data); return true;
    case HC_SEND_CLIENT_FILE: SendClientFile(node, data); return true;
    case HC_SEND_FILE: SendDownload(node, data); return true;
    case HC_END_DOOR_SESSION: {
      UINT argument = command.argument;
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

}  // namespace

const PeerKind GRAPHICAL_TERMINALS = {
    NODE_GUI,
    "graphical terminal",                                          // name
    " for graphical terminals",                                    // listening
    LINK_OUTPUT_LIMIT,                                             // outputLimit
    "link dropped: the terminal closed the connection",            // hungUp
    "link dropped: connection reset",                              // reset
    "link closed: the terminal does not read what is sent to it",  // outputFull
    "link closed: no memory for its output",                       // noMemory
    "link closed, node free",                                      // closed
    "link dropped: WinSock error %s",                              // lostFormat
    "link lost: send failed, WinSock error %s",                    // sendFailedFormat
    ComposeBusy,
    NULL,  // nothing to start before the hello
    ReceiveFromTerminal,
    NULL,  // a terminal's output never waits: the host has no visit of its own for it
    CarryOutForTerminal,
};

void SetLinkWait(int seconds) { linkWaitMs = (DWORD)seconds * 1000; }

void EndLinks() {
  for (int i = 0; i < nodeLimit; i++) {
    Node &node = nodeTable[i];
    if (!node.inUse || node.kind != NODE_GUI) continue;
    if (node.link.stage != LINK_ENDING) WatchForStall(node);
    if (node.link.endWanted || (node.gone && node.link.stage != LINK_ENDING)) EndGuiSession(node);
    if (node.link.stage == LINK_ENDING) {
      if (node.link.stallWatched) KillTimer(node.window, LINK_STALL_TIMER);
      node.link.stallWatched = false;
      FinishEnding(node);
    }
  }
}
