// A stand-in for the platform's optional ctl3d.dll that draws nothing and
// records every call, one line each, in "ctl3d-calls.txt" of the current folder,
// so that the tests see which entry points the client called, in which order and
// with what. Built in variants that lack entry points (see CMakeLists.txt).
#include <string.h>

#include "common/fixed_text.h"
#include "ctl3d_platform.h"

namespace {

void Record(const char *call, const char *argument) {
  char line[128];
  FormatText(line, sizeof line, "%s %s\r\n", call, argument);
  AppendRecord(line);
}

// What the tests can check of an argument without knowing its value: the
// module's file name, in lower case (16-bit Windows keeps paths in upper case).
const char *ModuleKind(HINSTANCE module) {
  static char path[260];
  if (!ModulePath(module, path, sizeof path)) return "none";
  for (char *at = path; *at; at++)
    if (*at >= 'A' && *at <= 'Z') *at = (char)(*at - 'A' + 'a');
  const char *name = strrchr(path, '\\');
  return name ? name + 1 : path;
}

}  // namespace

extern "C" {

#ifndef WITHOUT_REGISTER
BOOL WINAPI Ctl3dRegister(HINSTANCE module) { return Record("Ctl3dRegister", ModuleKind(module)), TRUE; }
#endif

BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE module) {
  return Record("Ctl3dAutoSubclass", ModuleKind(module)), TRUE;
}

#ifndef WITHOUT_DIALOG_CALLS
BOOL WINAPI Ctl3dSubclassDlg(HWND dialog, WORD kinds) {
  char className[32] = "", argument[64];
  WindowClassName(dialog, className, sizeof className);
  FormatText(argument, sizeof argument, "%s 0x%04X", className, kinds);
  return Record("Ctl3dSubclassDlg", argument), TRUE;
}

BOOL WINAPI Ctl3dColorChange() { return Record("Ctl3dColorChange", "-"), TRUE; }
#endif

BOOL WINAPI Ctl3dUnregister(HINSTANCE module) {
  return Record("Ctl3dUnregister", ModuleKind(module)), TRUE;
}

}  // extern "C"
