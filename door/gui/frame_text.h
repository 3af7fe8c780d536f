// The text form of a Frame: the seven-digit type, ";", and the payload, at most
// 255 characters in all; a longer payload is cut. Portable.
#pragma once
#include <stddef.h>

enum FrameType {
  FRAME_FIRST = 1200201,
  FRAME_STATUS = 1200202,        // door -> client: a status line
  FRAME_CLOSED = 1200203,        // door -> client: SocketWindow destroyed
  FRAME_DIRECTORY = 1200204,     // door -> client: the current directory
  FRAME_LISTING = 1200205,       // door -> client: the listing file was sent
  FRAME_PROGRESS = 1200207,      // door -> client: transfer start, count, end
  FRAME_SERVER_LIST = 1200208,   // door -> client: the server list was sent
  FRAME_LAST = 1200208,
};

enum { FRAME_TEXT_WIDTH = 256 };

// Returns true when the whole payload fit.
bool ComposeFrame(char (&frame)[FRAME_TEXT_WIDTH], const char *type, const char *payload);
