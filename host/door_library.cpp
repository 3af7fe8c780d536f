/*
 * Clears and refills the one global door, through which the host reaches the DLL's entry points.
 * After a failed load its module is null; after a good one the GUI, end and info pointers may
 * still be null, so they need a test before a call.
 */
#include "door_library.h"

#include <string.h>

#include "common/fixed_text.h"

DoorLibrary door;

bool LoadDoor(const char *path, char *error, size_t errorWidth) {
  memset(&door, 0, sizeof door);
  door.module = LoadLibraryA(path);
  if (door.module == NULL) {
    FormatText(error, errorWidth, "cannot load the door %s (error %lu)", path, GetLastError());
    return false;
  }
  door.main = (DoorMainExport)(void *)GetProcAddress(door.module, EXPORT_MAIN);
  door.guiStart = (GuiStartExport)(void *)GetProcAddress(door.module, EXPORT_GUI_START);
  door.frame = (FrameExport)(void *)GetProcAddress(door.module, EXPORT_FRAME);
  door.end = (EndExport)(void *)GetProcAddress(door.module, EXPORT_END);
  door.info = (InfoExport)(void *)GetProcAddress(door.module, EXPORT_INFO);
  // A door with only one of the two counts as having no GUI side, so a test of guiStart alone also
  // vouches for frame.
  if (door.guiStart == NULL || door.frame == NULL) door.guiStart = NULL, door.frame = NULL;
  if (door.main == NULL) {
    FormatText(error, errorWidth, "the door %s has no POWERBBS_MAIN export", path);
    FreeLibrary(door.module);
    door.module = NULL;
    return false;
  }
  CopyText(door.name, "unnamed door");
  if (door.info) {
    // The door's buffers have no stated size: give it room to spare, and end both.
    char version[256] = "";
    char name[256] = "";
    door.info(version, name);
    // FormatText reads both as strings, so each needs an end even if the door filled it to the
    // last byte.
    version[sizeof version - 1] = '\0';
    name[sizeof name - 1] = '\0';
    FormatText(door.name, sizeof door.name, "%s %s", name, version);
  }
  return true;
}
