// The caller's names as the host keeps them, and the placeholders the door asks
// the host to expand. Portable: no Windows header.
#pragma once
#include <stddef.h>

enum CallerNameWidth {
  // A caller's name is kept to 30 characters, so that every placeholder fits the
  // smallest buffer the door expands names in (|LAST| in 32 bytes) and a download
  // record line with |NAME| stays well inside its buffer.
  CALLER_NAME_LENGTH = 30,
  CALLER_NAME_WIDTH = CALLER_NAME_LENGTH + 1,
};

struct CallerNames {
  char name[CALLER_NAME_WIDTH];   // as typed, spaces at both ends taken off
  char first[CALLER_NAME_WIDTH];  // up to the first space
  char last[CALLER_NAME_WIDTH];   // after the first space, may be empty
};

// Trims the typed name and splits it at its first space into first and last name.
void SplitCallerName(const char *typed, CallerNames &names);

// The display code "@7@": the host's colour for the banner, normal white on black.
extern const char DISPLAY_CODE_7[];

// Replaces "|NODE#|", "|NAME|", "|FIRST|", "|LAST|" and "@7@" in the text in
// place; everything else stays. The door does not say how big its buffer is, so
// the result is cut at width; the expansions are short enough that the door's own
// buffers always hold them.
void ExpandCallerCodes(char *text, size_t width, int nodeNumber, const CallerNames &names);

// The caller's folder under the outbox, made from the name: letters, digits and
// "-" are kept, everything else becomes "_", so no name can leave the outbox or
// name a device ("CON", "LPT1" and the like get a leading "_"). An empty name
// gives "node" and the node number.
void MakeCallerFolderName(const char *name, int nodeNumber, char *folder, size_t width);
