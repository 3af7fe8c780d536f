// zenko2.dll as the terminal uses it: loaded by path, its exports called on the
// terminal's one thread.
#pragma once
#include <windows.h>

#include "common/export_types.h"

struct ClientLibrary {
  HMODULE module;
  GuiStartExport start;
  FrameExport frame;
  EndExport end;
  bool running;  // between POWERBBS_DLLGUI and POWERBBS_END
};

extern ClientLibrary clientLibrary;

// False, with the reason in why, when the library or one of its exports is missing.
bool LoadClientLibrary(const char *path, char *why, size_t width);
// POWERBBS_DLLGUI with the TerminalWindow.
void StartClient(HWND terminalWindow);
// A frame from the door, for the client's POWERBBS_FRAME.
void FrameToClient(const char *frameText);
// POWERBBS_END, once.
void EndClient();
