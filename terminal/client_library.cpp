/*
 * Fills the one global record from a DLL's three exports and passes the client's start, its frames
 * and its end through them. The running flag gates the rest: frames and the end do nothing before
 * StartClient or after EndClient, and LoadClientLibrary must have returned true before
 * StartClient.
 */
#include "client_library.h"

#include <stdio.h>

#include "common/fixed_text.h"
#include "common/frame_text.h"

ClientLibrary clientLibrary;

bool LoadClientLibrary(const char *path, char *why, size_t width) {
  clientLibrary.module = LoadLibraryA(path);
  if (!clientLibrary.module) {
    FormatText(why, width, "cannot load %s (error %lu)", path, GetLastError());
    return false;
  }
  clientLibrary.start = (GuiStartExport)(void *)GetProcAddress(clientLibrary.module, EXPORT_GUI_START);
  clientLibrary.frame = (FrameExport)(void *)GetProcAddress(clientLibrary.module, EXPORT_FRAME);
  clientLibrary.end = (EndExport)(void *)GetProcAddress(clientLibrary.module, EXPORT_END);
  if (!clientLibrary.start || !clientLibrary.frame || !clientLibrary.end) {
    FormatText(why, width, "%s lacks %s, %s or %s", path, EXPORT_GUI_START, EXPORT_FRAME,
               EXPORT_END);
    return false;
  }
  return true;
}

void StartClient(HWND terminalWindow) {
  int32_t first = 0, last = 0;
  // Set before the call, so that a frame arriving while start still runs gets through.
  clientLibrary.running = true;
  clientLibrary.start(terminalWindow, &first, &last, 0);
  printf("zenko-term: client started, frame types %ld to %ld\n", (long)first, (long)last);
  fflush(stdout);
}

void FrameToClient(const char *frameText) {
  int32_t type;
  const char *payload;
  if (!clientLibrary.running || !ParseFrame(frameText, &type, &payload)) return;
  clientLibrary.frame(NULL, type, payload, 0);
}

void EndClient() {
  if (!clientLibrary.running) return;
  // Cleared first, so a call made from inside end returns at once.
  clientLibrary.running = false;
  clientLibrary.end(NULL, 0);
}
