/*
 * Loads ctl3d.dll at run time and calls its functions through one neutral pointer type. Each call
 * casts the pointer back to the signature its caller picked, so the entry must be non-null and of
 * that shape.
 */
#include "ctl3d_entry.h"

namespace {

typedef BOOL(WINAPI *InstanceCall)(HINSTANCE);
typedef BOOL(WINAPI *WindowCall)(HWND, WORD);
typedef BOOL(WINAPI *PlainCall)();

}  // namespace

HINSTANCE LoadCtl3d() { return LoadLibraryA("ctl3d.dll"); }

void ReleaseCtl3d(HINSTANCE library) { FreeLibrary(library); }

Ctl3dEntry Ctl3dEntryPoint(HINSTANCE library, const char *name) {
  return (Ctl3dEntry)(uintptr_t)GetProcAddress(library, name);
}

void CallWithInstance(Ctl3dEntry entry, HINSTANCE instance) {
  ((InstanceCall)(uintptr_t)entry)(instance);
}

void CallWithWindow(Ctl3dEntry entry, HWND window, WORD value) {
  ((WindowCall)(uintptr_t)entry)(window, value);
}

void CallWithNothing(Ctl3dEntry entry) { ((PlainCall)(uintptr_t)entry)(); }
