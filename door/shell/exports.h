// The door's exports, called by the host on its one thread (the window procedure,
// also exported, is the engine's: ftp/ftp_engine.h). The 32-bit door
// exports them all (zenko32.def); the 16-bit door exports the window procedure as
// CONTROLPROC, has no POWERBBS_INFO, and runs LibMain from its library start-up
// (zenko.exports, shell/entries_win16.cpp).
#pragma once
#include <stdint.h>
#include <windows.h>

extern "C" {
BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);
int WINAPI POWERBBS_MAIN(HWND node);
int WINAPI POWERBBS_DLLGUI(HWND node, int32_t *firstType, int32_t *lastType, UINT hostArgument);
int WINAPI POWERBBS_FRAME(HWND node, int32_t type, const char *payload, UINT hostArgument);
int WINAPI POWERBBS_END(HWND node, UINT unused);
int WINAPI POWERBBS_INFO(char *version, char *name);
}
