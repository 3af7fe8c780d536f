/*
 * Keeps the bytes waiting for the socket in one heap block that starts empty and grows by
 * doubling. New messages go behind the waiting bytes, and what the socket took is cut from the
 * front, so the next send starts again at bytes[0].
 */
#include "core/link_output.h"

#include <stdlib.h>
#include <string.h>

bool QueueLinkMessage(LinkOutput &output, LinkKind kind, const char *body, size_t length) {
  size_t needed = output.length + LINK_HEADER_LENGTH + length;
  if (needed > LINK_OUTPUT_LIMIT) return false;
  if (needed > output.capacity) {
    size_t capacity = output.capacity ? output.capacity : (size_t)LINK_OUTPUT_FIRST_CAPACITY;
    while (capacity < needed) capacity *= 2;
    if (capacity > LINK_OUTPUT_LIMIT) capacity = LINK_OUTPUT_LIMIT;
    // A failed realloc leaves the old block in place, so the messages already waiting stay valid
    // and output is unchanged.
    unsigned char *grown = (unsigned char *)realloc(output.bytes, capacity);
    if (grown == NULL) return false;
    output.bytes = grown;
    output.capacity = capacity;
  }
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, kind, (uint32_t)length);
  memcpy(output.bytes + output.length, header, sizeof header);
  memcpy(output.bytes + output.length + sizeof header, body, length);
  output.length = needed;
  return true;
}

// count must not exceed output.length, or the subtraction wraps around.
void LinkOutputTaken(LinkOutput &output, size_t count) {
  memmove(output.bytes, output.bytes + count, output.length - count);
  output.length -= count;
}

void FreeLinkOutput(LinkOutput &output) {
  free(output.bytes);
  output = LinkOutput();
}
