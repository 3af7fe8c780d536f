#include "telnet.h"

#include <string.h>

#include "common/fixed_text.h"
#include "fibers.h"
#include "telnet_output.h"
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

// A caller's visit waits for its caller to read; output from elsewhere cannot.
bool WaitForCaller(Node &node, size_t level) { return WaitForDrain(node, level, INFINITE); }

void ReceiveFromCaller(Node &node, const unsigned char *bytes, size_t length) {
  unsigned char data[RECEIVE_CHUNK];
  unsigned char reply[RECEIVE_CHUNK + TELNET_REPLY_EXTRA];
  size_t dataLength, replyLength;
  FilterTelnetInput(node.telnetIn, bytes, length, data, sizeof data, &dataLength, reply,
                    sizeof reply, &replyLength);
  if (replyLength > 0) SendRaw(node, reply, replyLength);
  // Sending the reply can itself mark the caller gone; the data is then dropped.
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
    WaitForCaller,
    NULL,  // every host command as the NodeWindow carries it out
};
