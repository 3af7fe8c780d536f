// The 32-bit build of the client: a PE library whose exports take the terminal's
// own pointers.
#include "client_library.h"
#include "common/export_types.h"
#include "common/fixed_text.h"

namespace {

// Filled by LoadClient32. The functions below call through these pointers unchecked, so they may
// run only after it has returned WIN32_CLIENT.
struct Client32 {
  HMODULE module;
  GuiStartExport start;
  FrameExport frame;
  EndExport end;
} client32;

void Start(HWND terminalWindow, int32_t *firstType, int32_t *lastType) {
  client32.start(terminalWindow, firstType, lastType, 0);
}

void Frame(int32_t type, const char *payload) { client32.frame(NULL, type, payload, 0); }

void End() { client32.end(NULL, 0); }

// The client shares the terminal's address space, so lParam already is the text's pointer; the
// other parameters only match the signature that the 16-bit build needs.
char *CommandText(WPARAM, LPARAM lParam, size_t) { return (char *)lParam; }

const ClientKind WIN32_CLIENT = {"32-bit", Start, Frame, End, CommandText};

}  // namespace

const ClientKind *LoadClient32(const char *path, char *why, size_t width) {
  client32.module = LoadLibraryA(path);
  if (!client32.module) {
    FormatText(why, width, "a 32-bit library that does not load (error %lu)", GetLastError());
    return NULL;
  }
  // GetProcAddress gives NULL for a name the library does not export; the test after these lookups
  // wants all three, so a partial client is refused before anything calls it.
  client32.start = (GuiStartExport)(void *)GetProcAddress(client32.module, EXPORT_GUI_START);
  client32.frame = (FrameExport)(void *)GetProcAddress(client32.module, EXPORT_FRAME);
  client32.end = (EndExport)(void *)GetProcAddress(client32.module, EXPORT_END);
  if (!client32.start || !client32.frame || !client32.end) {
    FormatText(why, width, "it lacks %s, %s or %s", EXPORT_GUI_START, EXPORT_FRAME, EXPORT_END);
    return NULL;
  }
  return &WIN32_CLIENT;
}
