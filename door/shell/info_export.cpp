// POWERBBS_INFO, which only the 32-bit door exports.
#include <string.h>

#include "common/door_identity.h"
#include "shell/exports.h"

extern "C" int WINAPI POWERBBS_INFO(char *version, char *name) {
  // The host's buffers have no stated size; both texts are short constants,
  // copied with their terminator.
  memcpy(version, DOOR_VERSION, sizeof DOOR_VERSION);
  memcpy(name, DOOR_NAME, sizeof DOOR_NAME);
  return 0;
}
