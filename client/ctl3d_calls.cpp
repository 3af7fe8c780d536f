/*
 * Loads the optional control library and calls it through addresses looked up by name. The module
 * handle in client is the only state kept: Ctl3dStart sets it, every lookup depends on it, and
 * Ctl3dStop clears it.
 */
#include "ctl3d_calls.h"

#include "client_state.h"

namespace {

typedef BOOL(WINAPI *ModuleCall)(HINSTANCE);
typedef BOOL(WINAPI *DialogCall)(HWND, WORD);
typedef BOOL(WINAPI *PlainCall)();

// Every kind of control of the dialog.
const WORD ALL_CONTROL_KINDS = 0xFFFF;

void *EntryPoint(const char *name) {
  // Without the library every lookup gives NULL, so callers need to test only the entry point.
  return client.ctl3dModule ? (void *)GetProcAddress(client.ctl3dModule, name) : NULL;
}

}  // namespace

void Ctl3dStart() {
  client.ctl3dModule = LoadLibraryA("ctl3d.dll");
  ModuleCall registerCall = (ModuleCall)EntryPoint("Ctl3dRegister");
  if (!registerCall) return;
  registerCall(client.module);
  if (ModuleCall autoSubclass = (ModuleCall)EntryPoint("Ctl3dAutoSubclass"))
    autoSubclass(client.module);
}

void Ctl3dSubclassBrowser(HWND browser) {
  if (DialogCall call = (DialogCall)EntryPoint("Ctl3dSubclassDlg")) call(browser, ALL_CONTROL_KINDS);
}

void Ctl3dColorChange() {
  if (PlainCall call = (PlainCall)EntryPoint("Ctl3dColorChange")) call();
}

void Ctl3dStop() {
  if (!client.ctl3dModule) return;
  if (ModuleCall unregister = (ModuleCall)EntryPoint("Ctl3dUnregister")) unregister(client.module);
  FreeLibrary(client.ctl3dModule);
  // Cleared so that a later call, such as one for WM_SYSCOLORCHANGE, finds no entry point instead
  // of using a released module.
  client.ctl3dModule = NULL;
}
