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
  // The base ended at the first dot but the extension starts at the last: "archive.tar.gz" gives
  // "archive.gz".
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
  // Limited to the smaller of both buffers, so the final copy to localPath cannot be cut.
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
      // The digits overwrite the end of a base that has no room left: "README12.TXT" with counter
      // 0 becomes "README10.TXT".
      if (before + digitCount > 8) {
        if (digitCount > before) return false;  // no characters left to overwrite
        CopyText(next, name);
        memcpy(next + before - digitCount, digits, digitCount);
      } else if (dot[1] != '\0') {
        // The digits pile up, as next starts from the last candidate: "A.TXT" gives "A0.TXT", then
        // "A01.TXT".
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

namespace {

enum { LONG_NAME_LARGEST = 255 };

// The base of name and its last dot on (none when the dot would begin the name).
size_t BaseLength(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot && dot != name ? (size_t)(dot - name) : strlen(name);
}

// base (cut so that digits and extension fit in room) + digits + extension.
bool Candidate(const char *safe, const char *digits, size_t room, char *name) {
  size_t baseLength = BaseLength(safe);
  const char *extension = safe + baseLength;
  size_t fixed = strlen(digits) + strlen(extension);
  if (fixed >= room) return false;
  size_t keep = baseLength < room - fixed ? baseLength : room - fixed;
  CopyTextPart(name, room + 1, safe, keep);
  AppendText(name, room + 1, digits);
  AppendText(name, room + 1, extension);
  return true;
}

}  // namespace

void MakeLongName(const char *remoteName, char *name, size_t room) {
  const char *last = strrchr(remoteName, '/');
  last = last ? last + 1 : remoteName;
  while (*last == '.') last++;
  char safe[LONG_NAME_LARGEST + 2];
  size_t length = 0;
  const char *dot = strchr(last, '.');
  size_t baseLength = dot ? (size_t)(dot - last) : strlen(last);
  if (IsDeviceName(last, baseLength)) safe[length++] = '_';
  for (const char *c = last; *c != '\0' && length <= LONG_NAME_LARGEST; c++)
    safe[length++] = SafeCharacter(*c);
  // Windows drops dots at the end of a name: "name." would be stored as "name".
  while (length > 0 && safe[length - 1] == '.') length--;
  safe[length] = '\0';
  if (room > LONG_NAME_LARGEST) room = LONG_NAME_LARGEST;
  if (Candidate(safe, "", room, name)) return;
  CopyTextPart(name, room + 1, safe, room);
  for (size_t cut = strlen(name); cut > 0 && name[cut - 1] == '.'; cut--) name[cut - 1] = '\0';
}

bool MakeUniqueLongName(const char *remoteName, const char *folder, char *localName,
                        size_t nameWidth, char *localPath, int pathWidth, PathExists exists,
                        void *context) {
  size_t folderLength = strlen(folder);
  if (nameWidth < 2 || (size_t)pathWidth <= folderLength + 1) return false;
  size_t room = nameWidth - 1;
  if (room > (size_t)pathWidth - 1 - folderLength) room = (size_t)pathWidth - 1 - folderLength;
  if (room > LONG_NAME_LARGEST) room = LONG_NAME_LARGEST;
  char safe[LONG_NAME_LARGEST + 1];
  MakeLongName(remoteName, safe, room);
  if (safe[0] == '\0') return false;
  char name[LONG_NAME_LARGEST + 1];
  CopyText(name, safe);
  char path[LONG_NAME_LARGEST + 256];
  if (pathWidth > (int)sizeof path) pathWidth = (int)sizeof path;
  for (unsigned long counter = 0;; counter++) {
    if (counter > 0) {
      char digits[12];
      FormatText(digits, sizeof digits, "%lu", counter - 1);
      if (!Candidate(safe, digits, room, name)) return false;
    }
    if (!BuildPath(folder, name, path, pathWidth)) return false;
    if (!HasDeviceBase(name) && !exists(path, context)) break;
  }
  CopyText(localName, nameWidth, name);
  CopyText(localPath, (size_t)pathWidth, path);
  return true;
}
