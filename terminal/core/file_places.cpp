#include "file_places.h"

#include <string.h>

#include "common/fixed_text.h"

bool FilePlace(const char *name, char (&path)[FILE_PLACE_WIDTH]) {
  if (name[0] == '\0') return false;
  bool bare = strpbrk(name, "\\/:") == NULL;
  return FormatText(path, sizeof path, "%s%s", bare ? "..\\" : "", name);
}
