// The exports that serve both kinds of visit: the load-time set-up and the end of
// a session (the door's name is the 32-bit door's own, in info_export.cpp).
// POWERBBS_MAIN is text mode's (door/text), POWERBBS_DLLGUI and POWERBBS_FRAME
// are GUI mode's (door/gui).
#include "shell/exports.h"

#include <string.h>

#include "common/host_commands.h"
#include "ftp/ftp_engine.h"
#include "shell/session.h"
#include "shell/visit.h"

namespace {

void RegisterSocketWindowClass(HINSTANCE module) {
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = ControlProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = "ZENKOControl";
  RegisterClassA(&windowClass);
}

}  // namespace

extern "C" {

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    doorModule = module;
    for (int i = 0; i < SESSION_SLOTS; i++) sessionTable[i].nodeWindow = 0;
    RegisterSocketWindowClass(module);
  }
  return TRUE;
}

int WINAPI POWERBBS_END(HWND node, UINT unused) {
  int slot = FindOrClaimSession(node);
  if (slot >= 0) {
    Session &session = sessionTable[slot];
    if (session.socketWindow != 0) {
      session.aborted = 1;
      DestroyWindow(session.socketWindow);
    }
    StopSessionWinSock(session);
    session.nodeWindow = 0;
  }
  LogLine(node, VISIT_STOP_LINE);
  return 0;
}

}  // extern "C"
