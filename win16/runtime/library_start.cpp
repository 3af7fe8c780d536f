// The start-up of a 16-bit library: Windows calls its entry point (w16gen.py's
// libentry) once, when the module loads. The static constructors run first, then
// the library's own set-up.
#include <windows.h>

extern "C" {
typedef void (*Constructor)();
extern Constructor __init_array_start[], __init_array_end[];

// The library's load-time set-up: true when it may be used.
bool w16_library_start(HINSTANCE module);

int w16_library_entry() {
  for (Constructor *at = __init_array_start; at < __init_array_end; at++) (*at)();
  return w16_library_start(__w16_hinstance) ? 1 : 0;
}
}
