// RegisterClassA for the 16-bit builds: USER takes the class with far pointers,
// and calls the window procedure through the library's far pascal entry.
#include <windows.h>

namespace {

struct __attribute__((packed)) WindowClass16 {
  WORD style;
  farptr windowProcedure;
  int16_t classExtra;
  int16_t windowExtra;
  HINSTANCE instance;
  HICON icon;
  HCURSOR cursor;
  HBRUSH background;
  farptr menuName;
  farptr className;
};

}  // namespace

extern "C" WORD w16_RegisterClass(const WindowClass16 *windowClass);

// A window procedure that is not one of the library's exports has no entry USER
// could call: no class is registered for it.
extern "C" WORD RegisterClassA(const WNDCLASSA *windowClass) {
  farptr procedure = w16_export_entry((const void *)windowClass->lpfnWndProc);
  if (procedure == 0) return 0;
  WindowClass16 record = {
      windowClass->style,
      procedure,
      (int16_t)windowClass->cbClsExtra,
      (int16_t)windowClass->cbWndExtra,
      windowClass->hInstance,
      windowClass->hIcon,
      windowClass->hCursor,
      windowClass->hbrBackground,
      w16_near_to_far(windowClass->lpszMenuName),
      w16_near_to_far(windowClass->lpszClassName),
  };
  return w16_RegisterClass(&record);
}
