// The link between zenko-host.exe and a graphical terminal: one TCP connection
// per caller, carrying a stream of messages. Each message is a kind byte, the
// length of its body as four bytes (most significant first), and the body:
//
//   'H' hello  terminal -> host   the caller's name: 1 to 30 bytes, none below 32
//                                 and no DEL; the first message, and only once
//   'F' frame  both ways          a frame text "TYPE;PAYLOAD": 3 to 255 bytes,
//                                 one to nine digits before the first ";", no NUL
//   'S' file   host -> terminal   a file the door sends to the caller: one byte
//                                 with the name's length (1 to 255), the name as
//                                 the door gave it (no NUL), then the file's bytes
//   'D' download host -> terminal a file for the caller, from the door's SendFile:
//                                 the body as a file's, with the file's bare name
//   'E' end    both ways          the session is over, with a reason (0 to 255
//                                 bytes, no NUL): from the host when the door ended
//                                 it, from the terminal when the caller leaves
//
// Anything else, or a body longer than the receiver takes, is not a message of
// this link: the receiver closes the connection. Portable.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum LinkKind : unsigned char {
  LINK_HELLO = 'H',
  LINK_FRAME = 'F',
  LINK_FILE = 'S',
  LINK_DOWNLOAD = 'D',
  LINK_END = 'E',
};

enum LinkLimit : uint32_t {
  LINK_HEADER_LENGTH = 5,
  LINK_NAME_MAX = 30,
  LINK_TEXT_MAX = 255,          // a frame text, an end's reason, a file's name
  LINK_FILE_MAX = 16u << 20,    // the most bytes of one file
  // The longest body of each direction: what the host takes from a terminal,
  // and what a terminal takes from the host.
  LINK_TO_HOST_MAX = LINK_TEXT_MAX,
  LINK_TO_TERMINAL_MAX = 1 + LINK_TEXT_MAX + LINK_FILE_MAX,
};

struct LinkMessage {
  LinkKind kind;
  const unsigned char *body;  // points into the bytes parsed
  uint32_t length;
  // A file's or a download's name and bytes, within body; for the other kinds the whole body is
  // the text and these are empty.
  const unsigned char *name;
  size_t nameLength;
  const unsigned char *data;
  size_t dataLength;
};

enum LinkParse { LINK_INCOMPLETE, LINK_MESSAGE, LINK_BAD };

// Looks at the message at the start of bytes. LINK_MESSAGE: *message describes
// it and *used is its whole length. LINK_INCOMPLETE: more bytes are needed, and
// what is there can still begin a message. LINK_BAD: it cannot be a message (an
// unknown kind, a body longer than maxBody or than its kind allows, a body its
// kind does not accept); *why says what, in a few words.
LinkParse ParseLinkMessage(const unsigned char *bytes, size_t length, uint32_t maxBody,
                           LinkMessage *message, size_t *used, const char **why);

// The five header bytes of a message with a body of bodyLength bytes.
void ComposeLinkHeader(unsigned char (&header)[LINK_HEADER_LENGTH], LinkKind kind,
                       uint32_t bodyLength);

// The body of a hello, frame or end message as a text: copied and terminated,
// cut at the width like every fixed-width text. True when it all fit.
bool LinkBodyText(const LinkMessage &message, char *text, size_t width);
