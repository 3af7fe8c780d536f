// Frames: the short typed texts that the door and the client library exchange
// through the host. The text form is the type as decimal digits, ";", and the
// payload; a frame without a payload carries a single space. Portable.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The closed range of types; a receiver ignores any other. The same number means
// one thing from the door and another from the client.
enum FrameRange : int32_t {
  FRAME_FIRST = 1200201,
  FRAME_LAST = 1200208,
};

// From the door to the client library.
enum DoorFrame : int32_t {
  FRAME_STATUS = 1200202,       // one status line
  FRAME_CLOSED = 1200203,       // the connection is closed
  FRAME_DIRECTORY = 1200204,    // the current directory
  FRAME_LISTING = 1200205,      // the listing file, sent just before, by its path
  FRAME_PROGRESS = 1200207,     // "0" at a download's start, the count, " " at its end
  FRAME_SERVER_LIST = 1200208,  // the server list file was sent just before
};

// From the client library to the door.
enum ClientFrame : int32_t {
  FRAME_CLOSE_BROWSER = 1200201,     // the caller closed the browser
  FRAME_CONNECT = 1200202,           // connect to the server in the payload
  FRAME_CANCEL = 1200203,            // cancel the transfer
  FRAME_CHANGE_DIRECTORY = 1200204,  // CWD to the payload
  FRAME_UP_DIRECTORY = 1200205,      // CDUP
  FRAME_DOWNLOAD = 1200206,          // download the file in the payload
  FRAME_POLL = 1200207,              // how many bytes so far?
  FRAME_ASK_SERVER_LIST = 1200208,   // send the server list file
};

inline bool IsFrameType(int32_t type) { return type >= FRAME_FIRST && type <= FRAME_LAST; }

// The whole text is at most 255 characters: with the seven-digit types a payload
// keeps at most 247.
enum { FRAME_TEXT_WIDTH = 256, FRAME_PAYLOAD_MAX = 247 };

// The payload of a frame that has none.
extern const char NO_PAYLOAD[];

// "TYPE;PAYLOAD", the payload cut to fit; true when the whole payload fit.
bool ComposeFrame(char (&frame)[FRAME_TEXT_WIDTH], int32_t type, const char *payload);

// Splits a frame text at its first ";": the type is one to nine decimal digits
// before it, the payload everything after it (a pointer into text). False, with
// nothing stored, when the text has no ";" or the type is not such a number.
bool ParseFrame(const char *text, int32_t *type, const char **payload);
