// The 16-bit door's side of its exports: the library start-up runs LibMain, and
// the exports whose arguments are far pointers copy them at the entry, so the
// door behind them sees its own near buffers as in the 32-bit door.
#include "common/frame_text.h"
#include "common/fixed_text.h"
#include "shell/exports.h"

extern "C" {

bool w16_library_start(HINSTANCE module) {
  return LibMain(module, DLL_PROCESS_ATTACH, 0) != FALSE;
}

int GuiStartEntry(HWND node, farptr firstType, farptr lastType, UINT hostArgument) {
  int32_t first = 0, last = 0;
  int result = POWERBBS_DLLGUI(node, firstType ? &first : NULL, lastType ? &last : NULL,
                               hostArgument);
  if (firstType) w16_far_write(firstType, &first, sizeof first);
  if (lastType) w16_far_write(lastType, &last, sizeof last);
  return result;
}

// A payload longer than a frame's text is cut there: no frame carries more.
int FrameEntry(HWND node, int32_t type, farptr payload, UINT hostArgument) {
  char text[FRAME_TEXT_WIDTH];
  w16_far_copy_text(text, payload, sizeof text);
  return POWERBBS_FRAME(node, type, payload ? text : NULL, hostArgument);
}

}  // extern "C"
