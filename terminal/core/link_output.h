// What the terminal has written for the host and the socket has not taken yet,
// whole messages in order. The queue grows as the socket falls behind, up to
// LINK_OUTPUT_LIMIT; a message that would pass it is refused whole, so that the
// terminal can end the link with a word instead of losing the message. Portable.
#pragma once
#include <stddef.h>

#include "common/link_messages.h"

enum {
  LINK_OUTPUT_FIRST_CAPACITY = 4096,
  // Thousands of frames: a host that lets this much wait does not read.
  LINK_OUTPUT_LIMIT = 1 << 20,
};

struct LinkOutput {
  unsigned char *bytes;  // NULL until the first message
  size_t length;         // bytes waiting, from bytes[0]
  size_t capacity;
};

// Appends one message (header and body). False, with nothing appended, when it
// would take the queue past LINK_OUTPUT_LIMIT or memory runs out.
bool QueueLinkMessage(LinkOutput &output, LinkKind kind, const char *body, size_t length);
// The socket took the first count bytes.
void LinkOutputTaken(LinkOutput &output, size_t count);
void FreeLinkOutput(LinkOutput &output);
