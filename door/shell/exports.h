// The door's exports, called by the host on its one thread.
#pragma once
#include <stdint.h>
#include <windows.h>

extern "C" {
BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI POWERBBS_MAIN(HWND node);
int WINAPI POWERBBS_DLLGUI(HWND node, int32_t *firstType, int32_t *lastType, UINT hostArgument);
int WINAPI POWERBBS_FRAME(HWND node, int32_t type, const char *payload, UINT hostArgument);
int WINAPI POWERBBS_END(HWND node, UINT unused);
int WINAPI POWERBBS_INFO(char *version, char *name);
}
