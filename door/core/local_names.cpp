#include "core/local_names.h"

#include <string.h>

#include "common/device_names.h"
#include "common/fixed_text.h"

namespace {

// DEL and the C1 controls (0x7F to 0x9F) are no more printable than the bytes
// below 32: the name is shown to the caller (the send offer, "Local Name:") and
// written to the download log, and 0x9B alone starts a control sequence on an
// 8-bit terminal.
char SafeCharacter(char c) {
  unsigned char byte = (unsigned char)c;
  if (byte < 32 || (byte >= 0x7F && byte < 0xA0) || c == ' ' || strchr("\\:*?\"<>|", c))
    return '_';
  return c;
}

// The same test for a whole local name: its base is the part before the dot.
bool HasDeviceBase(const char *name) {
  const char *dot = strchr(name, '.');
  return IsDeviceName(name, dot ? (size_t)(dot - name) : strlen(name));
}

bool BuildPath(const char *folder, const char *name, char *path, int width) {
  return CopyText(path, (size_t)width, folder) && AppendText(path, (size_t)width, name);
}

}  // namespace

void MakeShortName(const char *remoteName, char (&shortName)[SHORT_NAME_WIDTH]) {
  const char *name = strrchr(remoteName, '/');
  name = name ? name + 1 : remoteName;
  while (*name == '.') name++;

  char base[9];
  size_t baseLength = 0;
  while (name[baseLength] != '\0' && name[baseLength] != '.' && baseLength < 8) {
    base[baseLength] = SafeCharacter(name[baseLength]);
    baseLength++;
  }
  base[baseLength] = '\0';

  shortName[0] = '\0';
  if (IsDeviceName(base, baseLength)) AppendText(shortName, "_");
  AppendText(shortName, base);
  const char *lastDot = strrchr(name, '.');
  if (lastDot) {
    AppendText(shortName, ".");
    char extension[4];
    size_t i = 0;
    for (; i < 3 && lastDot[1 + i] != '\0'; i++) extension[i] = SafeCharacter(lastDot[1 + i]);
    extension[i] = '\0';
    AppendText(shortName, extension);
  }
}

bool MakeUniqueLocalName(const char *remoteName, const char *folder,
                         char (&localName)[SHORT_NAME_WIDTH], char *localPath, int pathWidth,
                         PathExists exists, void *context) {
  char name[SHORT_NAME_WIDTH];
  MakeShortName(remoteName, name);
  char path[256];
  if (!BuildPath(folder, name, path, pathWidth < (int)sizeof path ? pathWidth : (int)sizeof path))
    return false;
  // A candidate that names a device is taken, as it is on Windows, where every
  // folder holds the devices: "LPT." gives "LPT" and then "LPT1" otherwise.
  for (unsigned long counter = 0; HasDeviceBase(name) || exists(path, context); counter++) {
    char digits[12];
    FormatText(digits, sizeof digits, "%lu", counter);
    size_t digitCount = strlen(digits);
    char next[32];
    char *dot = strchr(name, '.');
    if (dot) {
      size_t before = (size_t)(dot - name);
      if (before + digitCount > 8) {
        if (digitCount > before) return false;  // no characters left to overwrite
        CopyText(next, name);
        memcpy(next + before - digitCount, digits, digitCount);
      } else if (dot[1] != '\0') {
        CopyTextPart(next, sizeof next, name, before);
        AppendText(next, digits);
        AppendText(next, dot);
      } else {
        CopyTextPart(next, sizeof next, name, before);  // the bare dot goes
      }
    } else {
      CopyText(next, name);
      AppendText(next, digits);
    }
    if (!CopyText(name, next)) return false;  // would pass 13 characters
    if (!BuildPath(folder, name, path, pathWidth < (int)sizeof path ? pathWidth : (int)sizeof path))
      return false;
  }
  CopyText(localName, name);
  CopyText(localPath, (size_t)pathWidth, path);
  return true;
}
