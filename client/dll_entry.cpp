// The library's initialisation keeps the module instance and nothing else.
#include <windows.h>

#include "client_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) client.module = module;
  return TRUE;
}
