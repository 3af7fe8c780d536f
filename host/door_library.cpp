#include "door_library.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/win16_module.h"

DoorLibrary door;

bool LoadDoor(const char *path, char *error, size_t errorWidth) {
  memset(&door, 0, sizeof door);
  // A bare name is looked for where LoadLibrary would look, so that the header
  // read is that of the library loaded.
  char found[MAX_PATH];
  DWORD length = SearchPathA(NULL, path, NULL, sizeof found, found, NULL);
  const char *file = length > 0 && length < sizeof found ? found : path;
  char reason[160];
  bool loaded = false;
  switch (ReadModuleKind(file, reason, sizeof reason)) {
    case MODULE_PE: loaded = LoadDoor32(file, door, reason, sizeof reason); break;
    case MODULE_NE: loaded = LoadDoor16(file, door, reason, sizeof reason); break;
    case MODULE_UNREADABLE:
    case MODULE_NOT_WINDOWS: break;
  }
  if (!loaded) FormatText(error, errorWidth, "cannot load the door %s: %s", path, reason);
  return loaded;
}
