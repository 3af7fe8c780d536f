#include "door_library.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/win16_module.h"

DoorLibrary door;

bool LoadDoor(const char *path, char *error, size_t errorWidth) {
  memset(&door, 0, sizeof door);
  char reason[160];
  bool loaded = false;
  switch (ReadModuleKind(path, reason, sizeof reason)) {
    case MODULE_PE: loaded = LoadDoor32(path, door, reason, sizeof reason); break;
    case MODULE_NE: loaded = LoadDoor16(path, door, reason, sizeof reason); break;
    case MODULE_UNREADABLE:
    case MODULE_NOT_WINDOWS: break;
  }
  if (!loaded) FormatText(error, errorWidth, "cannot load the door %s: %s", path, reason);
  return loaded;
}
