/*
 * Builds each frame in a local buffer for the host; a listing's file goes first, so its frame
 * announces something already sent.
 */
#include "gui/frames.h"

#include "common/frame_text.h"
#include "common/host_commands.h"

void SendFrame(HWND node, int32_t type, const char *payload) {
  char frame[FRAME_TEXT_WIDTH];
  ComposeFrame(frame, type, payload);
  HostCommand(node, HC_SEND_FRAME, frame);
}

void SendListing(HWND node, const char *path) {
  SendClientFile(node, path);
  SendFrame(node, FRAME_LISTING, path);
}
