/*
 * Clears the node's screen, then sends the display code, expanded in place, ahead of the banner
 * line.
 */
#include "text/banner.h"

#include "common/fixed_text.h"
#include "common/host_commands.h"

void ShowBanner(HWND node) {
  ClearScreen(node);
  char displayCode[12];
  CopyText(displayCode, "@7@");
  ExpandCodes(node, displayCode, sizeof displayCode);
  PutText(node, displayCode);
  PutLine(node, DOOR_NAME " " DOOR_VERSION " - anonymous FTP for callers of the BBS");
  PutLine(node, "");
}
