/*
 * Recognises one message at the start of received bytes and composes the header of one to send.
 * ParseLinkMessage checks the kind, then the length, then the body, so a bad kind or length is
 * refused without waiting for the body. The result points into the caller's bytes, which must stay
 * in place while it is used. After LINK_MESSAGE the next message starts *used bytes further on.
 */
#include "common/link_messages.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/frame_text.h"

namespace {

uint32_t ReadLength(const unsigned char *bytes) {
  // Widening before the shift keeps a first byte of 128 or more out of the sign bit of an int.
  // Bytes 0, 0, 1, 2 give 258.
  return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 |
         (uint32_t)bytes[3];
}

bool HasNul(const unsigned char *bytes, size_t length) {
  return memchr(bytes, 0, length) != NULL;
}

uint32_t KindLimit(LinkKind kind) {
  switch (kind) {
    case LINK_HELLO: return LINK_NAME_MAX;
    case LINK_FRAME:
    case LINK_END: return LINK_TEXT_MAX;
    case LINK_FILE:
    case LINK_DOWNLOAD: return 1 + LINK_TEXT_MAX + LINK_FILE_MAX;
  }
  return 0;
}

bool IsKind(unsigned char byte) {
  return byte == LINK_HELLO || byte == LINK_FRAME || byte == LINK_FILE || byte == LINK_DOWNLOAD ||
         byte == LINK_END;
}

// Checks the body against what its kind accepts; 0 when it is fine.
const char *CheckBody(LinkMessage &m) {
  switch (m.kind) {
    case LINK_HELLO:
      if (m.length == 0) return "empty caller name";
      // The bytes are unsigned, so those from 128 up pass as part of a name.
      for (uint32_t i = 0; i < m.length; i++)
        if (m.body[i] < 32 || m.body[i] == 127) return "control byte in caller name";
      return 0;
    case LINK_FRAME: {
      if (HasNul(m.body, m.length)) return "NUL in frame";
      // The body has no terminator but ParseFrame needs one. The copy fits because
      // ParseLinkMessage has already held the length to KindLimit.
      char text[LINK_TEXT_MAX + 1];
      memcpy(text, m.body, m.length);
      text[m.length] = '\0';
      int32_t type;
      const char *payload;
      if (!ParseFrame(text, &type, &payload)) return "frame without a type";
      return 0;
    }
    case LINK_END:
      return HasNul(m.body, m.length) ? "NUL in end reason" : 0;
    case LINK_FILE:
    case LINK_DOWNLOAD:
      if (m.length < 1 || m.body[0] == 0) return "file without a name";
      m.nameLength = m.body[0];
      // Must precede the subtraction below, which would wrap for a name running past the body. A
      // body of 10 bytes with a name of 4 leaves 5 bytes of data.
      if (m.length < 1 + m.nameLength) return "file name longer than the message";
      m.name = m.body + 1;
      if (HasNul(m.name, m.nameLength)) return "NUL in file name";
      m.data = m.name + m.nameLength;
      m.dataLength = m.length - 1 - m.nameLength;
      return 0;
  }
  return "unknown kind";
}

}  // namespace

LinkParse ParseLinkMessage(const unsigned char *bytes, size_t length, uint32_t maxBody,
                           LinkMessage *message, size_t *used, const char **why) {
  *why = "";
  if (length == 0) return LINK_INCOMPLETE;
  if (!IsKind(bytes[0])) {
    *why = "unknown kind";
    return LINK_BAD;
  }
  if (length < LINK_HEADER_LENGTH) return LINK_INCOMPLETE;
  LinkMessage m;
  // Leaves the name and data fields empty for the kinds that have none.
  memset(&m, 0, sizeof m);
  m.kind = (LinkKind)bytes[0];
  m.length = ReadLength(bytes + 1);
  if (m.length > KindLimit(m.kind) || m.length > maxBody) {
    *why = "message too long";
    return LINK_BAD;
  }
  // length is at least 5 here, so the subtraction cannot wrap.
  if (length - LINK_HEADER_LENGTH < m.length) return LINK_INCOMPLETE;
  m.body = bytes + LINK_HEADER_LENGTH;
  if (const char *fault = CheckBody(m)) {
    *why = fault;
    return LINK_BAD;
  }
  *message = m;
  *used = LINK_HEADER_LENGTH + m.length;
  return LINK_MESSAGE;
}

void ComposeLinkHeader(unsigned char (&header)[LINK_HEADER_LENGTH], LinkKind kind,
                       uint32_t bodyLength) {
  header[0] = kind;
  header[1] = (unsigned char)(bodyLength >> 24);
  header[2] = (unsigned char)(bodyLength >> 16);
  header[3] = (unsigned char)(bodyLength >> 8);
  header[4] = (unsigned char)bodyLength;
}

bool LinkBodyText(const LinkMessage &message, char *text, size_t width) {
  return CopyTextPart(text, width, (const char *)message.body, message.length);
}
