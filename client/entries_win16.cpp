// The 16-bit client's side of its exports: the library start-up keeps the module
// instance, and the exports whose arguments are far pointers copy them at the
// entry, so that the client behind them sees near buffers of its own as in the
// 32-bit build.
#include <string.h>
#include <windows.h>

#include "client_state.h"
#include "common/export_types.h"
#include "common/frame_text.h"

extern "C" {

bool w16_library_start(HINSTANCE module) {
  client.module = module;
  return true;
}

int ClientStartEntry(HWND terminal, farptr firstType, farptr lastType, UINT hostArgument) {
  int32_t first = 0, last = 0;
  int result = POWERBBS_DLLGUI(terminal, &first, &last, hostArgument);
  if (firstType) w16_far_write(firstType, &first, sizeof first);
  if (lastType) w16_far_write(lastType, &last, sizeof last);
  return result;
}

// A payload longer than a frame's text is cut there: no frame carries more.
int ClientFrameEntry(HWND unused, int32_t type, farptr payload, UINT unused2) {
  char text[FRAME_TEXT_WIDTH];
  w16_far_copy_text(text, payload, sizeof text);
  return POWERBBS_FRAME(unused, type, text, unused2);
}

int ClientInfoEntry(farptr version, farptr name) {
  char versionText[EXPORT_INFO_WIDTH], nameText[EXPORT_INFO_WIDTH];
  POWERBBS_INFO(versionText, nameText);
  if (version) w16_far_write(version, versionText, strlen(versionText) + 1);
  if (name) w16_far_write(name, nameText, strlen(nameText) + 1);
  return 0;
}

}  // extern "C"
