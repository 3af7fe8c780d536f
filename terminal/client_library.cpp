/*
 * Lets the terminal use either build of the client in the same way. LoadClientLibrary picks a
 * loader by module kind and keeps the table it returns; the other functions call through that
 * table, so loading must have succeeded first.
 */
#include "client_library.h"

#include <stdio.h>

#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/win16_module.h"

ClientLibrary clientLibrary;

bool LoadClientLibrary(const char *path, char *why, size_t width) {
  char reason[160];
  switch (ReadModuleKind(path, reason, sizeof reason)) {
    case MODULE_PE: clientLibrary.kind = LoadClient32(path, reason, sizeof reason); break;
    case MODULE_NE: clientLibrary.kind = LoadClient16(path, reason, sizeof reason); break;
    default: clientLibrary.kind = NULL; break;
  }
  if (clientLibrary.kind == NULL) FormatText(why, width, "cannot load the client %s: %s", path, reason);
  return clientLibrary.kind != NULL;
}

void StartClient(HWND terminalWindow) {
  int32_t first = 0, last = 0;
  // Set before the call, so that a frame arriving while the client is still starting gets through.
  clientLibrary.running = true;
  clientLibrary.kind->start(terminalWindow, &first, &last);
  printf("zenko-term: %s client started, frame types %ld to %ld\n", clientLibrary.kind->name,
         (long)first, (long)last);
  fflush(stdout);
}

void FrameToClient(const char *frameText) {
  int32_t type;
  const char *payload;
  if (!clientLibrary.running || !ParseFrame(frameText, &type, &payload)) return;
  clientLibrary.kind->frame(type, payload);
}

void EndClient() {
  if (!clientLibrary.running) return;
  // Cleared before the call, so that a frame or a second EndClient arriving while the client ends
  // does nothing.
  clientLibrary.running = false;
  clientLibrary.kind->end();
}

char *ClientCommandText(WPARAM wParam, LPARAM lParam, size_t size) {
  return clientLibrary.kind->commandText(wParam, lParam, size);
}
