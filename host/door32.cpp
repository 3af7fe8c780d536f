// The Win32 build of the door: a DLL for LoadLibrary, its exports called directly.
#include <string.h>

#include "common/export_types.h"
#include "common/fixed_text.h"
#include "door_library.h"

namespace {

// Filled once by LoadDoor32 and called through by the functions below without a check. All but
// main may be NULL, so callers go by hasGui and hasEnd first.
struct Door32 {
  DoorMainExport main;
  GuiStartExport guiStart;
  FrameExport frame;
  EndExport end;
} exports;

int Main(HWND node) { return exports.main(node); }

int GuiStart(HWND window, int32_t *firstType, int32_t *lastType, UINT hostArgument) {
  return exports.guiStart(window, firstType, lastType, hostArgument);
}

int Frame(HWND window, int32_t type, const char *payload, UINT hostArgument) {
  return exports.frame(window, type, payload, hostArgument);
}

int End(HWND window, UINT unused) { return exports.end(window, unused); }

// The one lParam fills both fields: it is a pointer for a text command and a number for
// EndDoorSession, where text must not be followed. The code tells which to read.
DoorCommand Command(WPARAM wParam, LPARAM lParam) {
  DoorCommand command;
  command.code = (unsigned)wParam;
  command.text = (char *)lParam;
  command.argument = (UINT)lParam;
  return command;
}

// Node 3 gets host argument 0x10003, which needs more than 16 bits. With no stack functions,
// StartVisitFiber leaves stack16 at 0 and nothing is freed later.
const DoorKind WIN32_DOOR = {
    "Win32", 0x10000, Main, GuiStart, Frame, End, Command, NULL, NULL,
};

// NULL when the module lacks the export. Nothing checks that the export really has the type asked
// for.
template <typename Export> Export Find(HMODULE module, const char *name) {
  return (Export)(void *)GetProcAddress(module, name);
}

}  // namespace

bool LoadDoor32(const char *path, DoorLibrary &door, char *error, size_t errorWidth) {
  HMODULE module = LoadLibraryA(path);
  if (module == NULL) {
    FormatText(error, errorWidth, "LoadLibrary failed (error %lu)", GetLastError());
    return false;
  }
  exports.main = Find<DoorMainExport>(module, EXPORT_MAIN);
  exports.guiStart = Find<GuiStartExport>(module, EXPORT_GUI_START);
  exports.frame = Find<FrameExport>(module, EXPORT_FRAME);
  exports.end = Find<EndExport>(module, EXPORT_END);
  InfoExport info = Find<InfoExport>(module, EXPORT_INFO);
  if (exports.main == NULL) {
    FormatText(error, errorWidth, "a Win32 DLL without the %s export", EXPORT_MAIN);
    FreeLibrary(module);
    return false;
  }
  // The module handle is not kept: the library stays loaded, as the pointers in exports need it
  // to.
  door.kind = &WIN32_DOOR;
  door.hasGui = exports.guiStart != NULL && exports.frame != NULL;
  door.hasEnd = exports.end != NULL;
  CopyText(door.name, "unnamed door");
  if (info) {
    // The door's buffers have no stated size: give it room to spare, and end both.
    char version[256] = "";
    char name[256] = "";
    // The version comes first in the call, though the name comes first in door.name.
    info(version, name);
    version[sizeof version - 1] = '\0';
    name[sizeof name - 1] = '\0';
    FormatText(door.name, sizeof door.name, "%s %s", name, version);
  }
  return true;
}
