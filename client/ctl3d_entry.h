// Ctl3d's library and entry points as each build reaches them: a module and
// function pointers in 32-bit Windows, a 16-bit module and far calls to its far
// pascal entries in 16-bit Windows (ctl3d_entry_win32.cpp, ctl3d_entry_win16.cpp).
#pragma once
#include <stdint.h>
#include <windows.h>

// The library loaded by file name; 0 when it could not be loaded.
HINSTANCE LoadCtl3d();
void ReleaseCtl3d(HINSTANCE library);

// An entry point's address; 0 when the library has no such entry.
typedef uint32_t Ctl3dEntry;
Ctl3dEntry Ctl3dEntryPoint(HINSTANCE library, const char *name);

// The calls by their arguments: a module instance, a window and a word, none.
void CallWithInstance(Ctl3dEntry entry, HINSTANCE instance);
void CallWithWindow(Ctl3dEntry entry, HWND window, WORD value);
void CallWithNothing(Ctl3dEntry entry);
