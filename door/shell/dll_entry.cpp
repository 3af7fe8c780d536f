// The DLL entry point hands every reason to LibMain, the door's load-time set-up.
#include "shell/exports.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return LibMain(module, reason, reserved);
}
