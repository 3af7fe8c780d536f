#include "telnet.h"

#include <string.h>

#include "fibers.h"
#include "common/fixed_text.h"
#include "visit.h"
#include "zmodem_send.h"

namespace {

enum {
  // What may wait for a caller's socket; more makes the caller gone.
  TELNET_OUTPUT_LIMIT = 65536,
};

// A line of its own.
size_t ComposeBusy(const char *text, unsigned char *bytes, size_t width) {
  FormatText((char *)bytes, width, "%s\r\n", text);
  return strlen((const char *)bytes);
}

void Queue(Node &node, const unsigned char *bytes, size_t length) {
  if (node.relay && !OnVisitOf(node)) {  // a ZMODEM send holds the connection
    HoldCallerOutput(node, bytes, length);
    return;
  }
  if (!node.relay) TrackScreen(node.screen, bytes, length, node.telnetIn.windowColumns);
  QueueOutput(node, bytes, length);
}

void ReceiveFromCaller(Node &node, const unsigned char *bytes, size_t length) {
  unsigned char data[RECEIVE_CHUNK];
  unsigned char reply[RECEIVE_CHUNK + TELNET_REPLY_EXTRA];
  size_t dataLength, replyLength;
  FilterTelnetInput(node.telnetIn, bytes, length, data, sizeof data, &dataLength, reply,
                    sizeof reply, &replyLength);
  if (replyLength > 0) SendRaw(node, reply, replyLength);
  if (node.gone) return;
  if (node.relay)
    RelayCallerBytes(node, data, dataLength);
  else
    PutInput(node, data, dataLength);
}

}  // namespace

const PeerKind TELNET_CALLERS = {
    NODE_TELNET,
    "caller",                             // name
    "",                                   // listening
    TELNET_OUTPUT_LIMIT,                  // outputLimit
    "caller hung up",                     // hungUp
    "connection reset",                   // reset
    "output queue full",                  // outputFull
    "no memory for its output",           // noMemory
    "connection closed, node free",       // closed
    "connection lost, WinSock error %s",  // lostFormat
    "send failed, WinSock error %s",      // sendFailedFormat
    ComposeBusy,
    StartVisit,
    ReceiveFromCaller,
};

void SendText(Node &node, const char *text, size_t length) {
  unsigned char encoded[1024];
  while (length > 0 && !node.gone) {
    size_t consumed;
    size_t used = EncodeTelnetOutput(node.telnetOut, text, length, encoded, sizeof encoded, &consumed);
    Queue(node, encoded, used);
    text += consumed;
    length -= consumed;
  }
  FlushOutput(node);
}

void SendRaw(Node &node, const void *bytes, size_t length) {
  if (node.gone) return;
  Queue(node, (const unsigned char *)bytes, length);
  node.telnetOut.afterCr = false;
  FlushOutput(node);
}
