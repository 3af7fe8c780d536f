/*
 * Sessions live in a fixed table searched slot by slot. A slot with nodeWindow 0 is free, and
 * claiming it clears what the previous session left.
 */
#include <string.h>

#include "shell/session.h"

HINSTANCE doorModule;
Session sessionTable[SESSION_SLOTS];
char messageText[MESSAGE_TEXT_WIDTH];

int FindOrClaimSession(HWND nodeWindow) {
  for (int i = 0; i < SESSION_SLOTS; i++) {
    if (sessionTable[i].nodeWindow == nodeWindow) return i;
  }
  for (int i = 0; i < SESSION_SLOTS; i++) {
    Session &s = sessionTable[i];
    if (s.nodeWindow == 0) {
      memset(&s, 0, sizeof s);
      s.nodeWindow = nodeWindow;
      // The socket marks follow the memset, which would otherwise wipe them.
      s.controlSocket = NO_SOCKET;
      s.dataSocket = NO_SOCKET;
      return i;
    }
  }
  return -1;
}

int FindSessionBySocketWindow(HWND socketWindow) {
  for (int i = 0; i < SESSION_SLOTS; i++) {
    if (sessionTable[i].socketWindow == socketWindow) return i;
  }
  return -1;
}
