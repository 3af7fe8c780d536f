/*
 * Drives the optional control library through addresses looked up by name. Ctl3dStart puts the
 * module in the shared client state. The calls in between find their entries through it, and
 * Ctl3dStop clears it.
 */
#include "ctl3d_calls.h"

#include "client_state.h"
#include "ctl3d_entry.h"

namespace {

// Every kind of control of the dialog.
const WORD ALL_CONTROL_KINDS = 0xFFFF;

Ctl3dEntry EntryPoint(const char *name) {
  return client.ctl3dModule ? Ctl3dEntryPoint(client.ctl3dModule, name) : 0;
}

}  // namespace

void Ctl3dStart() {
  client.ctl3dModule = LoadCtl3d();
  Ctl3dEntry registerCall = EntryPoint("Ctl3dRegister");
  // The module stays loaded on this return, so Ctl3dStop still has it to release.
  if (!registerCall) return;
  CallWithInstance(registerCall, client.module);
  if (Ctl3dEntry autoSubclass = EntryPoint("Ctl3dAutoSubclass"))
    CallWithInstance(autoSubclass, client.module);
}

void Ctl3dSubclassBrowser(HWND browser) {
  if (Ctl3dEntry call = EntryPoint("Ctl3dSubclassDlg")) CallWithWindow(call, browser, ALL_CONTROL_KINDS);
}

void Ctl3dColorChange() {
  if (Ctl3dEntry call = EntryPoint("Ctl3dColorChange")) CallWithNothing(call);
}

void Ctl3dStop() {
  if (!client.ctl3dModule) return;
  // Unregistering comes before the release, which can unload the code being called.
  if (Ctl3dEntry unregister = EntryPoint("Ctl3dUnregister")) CallWithInstance(unregister, client.module);
  ReleaseCtl3d(client.ctl3dModule);
  client.ctl3dModule = 0;
}
