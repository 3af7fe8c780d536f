/*
 * Both senders pass their bytes to Queue, which appends them to the connection's output or, during
 * a send, to the held buffer. SendText first encodes its text piece by piece; SendRaw does not.
 */
#include "telnet_output.h"

#include <string.h>

#include "connection.h"
#include "fibers.h"

namespace {

void Hold(HeldOutput &held, const unsigned char *bytes, size_t length) {
  // A piece that does not fit is dropped whole: with 8000 of 8192 bytes held, 300 more only set
  // lost.
  if (length > sizeof held.bytes - held.length) {
    held.lost = true;
    return;
  }
  memcpy(held.bytes + held.length, bytes, length);
  held.length += length;
}

void Queue(Node &node, const unsigned char *bytes, size_t length) {
  if (node.held && !OnVisitOf(node)) {  // a ZMODEM send holds the connection
    Hold(*node.held, bytes, length);
    return;
  }
  // During a send the visit's own bytes are the ZMODEM stream, not screen text.
  if (!node.held) TrackScreen(node.screen, bytes, length, node.telnetIn.windowColumns);
  QueueOutput(node, bytes, length);
}

}  // namespace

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
