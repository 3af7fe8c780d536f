// Ctl3d, the platform's optional library of 3D controls, loaded by file name.
// Each entry point is looked up right before its use; a missing library or
// entry point skips the step and the client runs without it.
#pragma once
#include <windows.h>

void Ctl3dStart();                 // load, Ctl3dRegister, Ctl3dAutoSubclass
void Ctl3dSubclassBrowser(HWND browser);
void Ctl3dColorChange();
void Ctl3dStop();                  // Ctl3dUnregister, release
