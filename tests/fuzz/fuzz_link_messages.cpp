// The host-terminal link parser on any bytes, as a receiver uses it: messages
// taken from the front of a stream one after another. A message it accepts must
// lie within the bytes, keep to its kind's rules and to the receiver's limit, and
// compose back to the same header; the stream must end incomplete or bad.
//
// Input: byte 0 chooses the receiver's limit (host or terminal), the rest is the
// stream.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/frame_text.h"
#include "common/link_messages.h"
#include "fuzz_check.h"

namespace {

void CheckMessage(const unsigned char *start, size_t length, uint32_t maxBody,
                  const LinkMessage &m, size_t used) {
  FUZZ_CHECK(used == LINK_HEADER_LENGTH + m.length && used <= length);
  FUZZ_CHECK(m.length <= maxBody);
  FUZZ_CHECK(m.body == start + LINK_HEADER_LENGTH);
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, m.kind, m.length);
  FUZZ_CHECK(memcmp(header, start, LINK_HEADER_LENGTH) == 0);
  char text[LINK_TEXT_MAX + 1];
  switch (m.kind) {
    case LINK_HELLO:
      FUZZ_CHECK(m.length >= 1 && m.length <= LINK_NAME_MAX);
      for (uint32_t i = 0; i < m.length; i++) FUZZ_CHECK(m.body[i] >= 32 && m.body[i] != 127);
      break;
    case LINK_FRAME: {
      FUZZ_CHECK(m.length <= LINK_TEXT_MAX);
      FUZZ_CHECK(LinkBodyText(m, text, sizeof text));
      int32_t type;
      const char *payload;
      FUZZ_CHECK(ParseFrame(text, &type, &payload));
      FUZZ_CHECK(type >= 0 && payload > text && payload <= text + m.length);
      break;
    }
    case LINK_END:
      FUZZ_CHECK(LinkBodyText(m, text, sizeof text));
      break;
    case LINK_FILE:
    case LINK_DOWNLOAD:
      FUZZ_CHECK(m.nameLength >= 1 && m.name == m.body + 1);
      FUZZ_CHECK(memchr(m.name, 0, m.nameLength) == NULL);
      FUZZ_CHECK(m.data == m.name + m.nameLength);
      FUZZ_CHECK(1 + m.nameLength + m.dataLength == m.length);
      break;
    default: FUZZ_CHECK(!"a kind the link does not have");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint32_t maxBody = (data[0] & 1) ? (uint32_t)LINK_TO_TERMINAL_MAX : (uint32_t)LINK_TO_HOST_MAX;
  const unsigned char *p = data + 1;
  size_t left = size - 1;
  for (;;) {
    LinkMessage m;
    size_t used = 0;
    const char *why = 0;
    LinkParse result = ParseLinkMessage(p, left, maxBody, &m, &used, &why);
    if (result == LINK_BAD) {
      FUZZ_CHECK(why != NULL && why[0] != '\0');
      return 0;
    }
    if (result == LINK_INCOMPLETE) return 0;
    CheckMessage(p, left, maxBody, m, used);
    p += used;
    left -= used;
  }
}
