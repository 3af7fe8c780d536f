// What the Ctl3d stand-in does differently in 32-bit and 16-bit Windows
// (ctl3d_standin_win32.cpp, ctl3d_standin_win16.cpp).
#pragma once
#include <stddef.h>
#include <windows.h>

// Appends a line to ctl3d-calls.txt of the current folder.
void AppendRecord(const char *line);
// The file name of a module's path; false when there is none.
bool ModulePath(HINSTANCE module, char *path, size_t width);
void WindowClassName(HWND window, char *name, size_t width);
