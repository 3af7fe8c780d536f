// Ctl3d in 16-bit Windows: the 16-bit library loaded by name (a handle below 32
// is the reason it failed), its entries found by name and called far pascal.
#include "ctl3d_entry.h"

extern "C" {
// Far pascal calls to an address found at run time (win16.api's "farcall").
WORD w16_far_call_word(Ctl3dEntry entry, WORD argument);
WORD w16_far_call_word_word(Ctl3dEntry entry, WORD first, WORD second);
WORD w16_far_call_none(Ctl3dEntry entry);
}

namespace {

// LoadLibrary's results below this are error codes, not modules.
const HINSTANCE FIRST_MODULE = 32;

}  // namespace

HINSTANCE LoadCtl3d() {
  HINSTANCE library = LoadLibraryA("ctl3d.dll");
  return library < FIRST_MODULE ? 0 : library;
}

void ReleaseCtl3d(HINSTANCE library) { FreeLibrary(library); }

Ctl3dEntry Ctl3dEntryPoint(HINSTANCE library, const char *name) {
  return GetProcAddress(library, name);
}

void CallWithInstance(Ctl3dEntry entry, HINSTANCE instance) { w16_far_call_word(entry, instance); }

void CallWithWindow(Ctl3dEntry entry, HWND window, WORD value) {
  w16_far_call_word_word(entry, window, value);
}

void CallWithNothing(Ctl3dEntry entry) { w16_far_call_none(entry); }
