#include "file_places.h"

#include <ctype.h>
#include <string.h>

#include "common/device_names.h"
#include "common/fixed_text.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool SameLetters(const char *text, const char *upper, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (toupper((unsigned char)text[i]) != upper[i]) return false;
  return true;
}

// "LIST" + one or more digits + ".CMD", any case, and nothing else.
bool IsListingName(const char *part, size_t length) {
  if (length < 9 || !SameLetters(part, "LIST", 4) || !SameLetters(part + length - 4, ".CMD", 4))
    return false;
  for (size_t i = 4; i < length - 4; i++)
    if (!isdigit((unsigned char)part[i])) return false;
  return true;
}

// A part that Windows reads as the folder above: "..", and the same with the
// dots and spaces it drops at the end of a name ("...", ".. ").
bool GoesUp(const char *part, size_t length) {
  size_t dots = 0;
  for (size_t i = 0; i < length; i++) {
    if (part[i] == '.') dots++;
    else if (part[i] != ' ') return false;
  }
  return dots >= 2;
}

// A character that a Windows file name may hold and that has no meaning in a
// path; no space, which 8.3 names do not have.
bool IsNameCharacter(char c) {
  return (unsigned char)c > ' ' && (unsigned char)c < 127 && strchr("\\/:*?\"<>|.", c) == NULL;
}

// One to eight name characters, and optionally a dot and one to three more.
bool IsShortName(const char *name) {
  const char *dot = strchr(name, '.');
  size_t base = dot ? (size_t)(dot - name) : strlen(name);
  size_t extension = dot ? strlen(dot + 1) : 0;
  if (base < 1 || base > 8 || (dot && (extension < 1 || extension > 3))) return false;
  for (const char *at = name; *at; at++)
    if (at != dot && !IsNameCharacter(*at)) return false;
  return !IsDeviceName(name, base);
}

}  // namespace

bool FilePlace(const char *name, char (&path)[FILE_PLACE_WIDTH]) {
  path[0] = '\0';
  if (strlen(name) == 10 && SameLetters(name, "ZENKO2.INI", 10))
    return FormatText(path, sizeof path, "..\\%s", name);
  const char *part = name;
  for (const char *at = name;; at++) {
    if (*at != '\0' && !IsSeparator(*at)) continue;
    size_t length = (size_t)(at - part);
    if (GoesUp(part, length)) return false;
    if (*at == '\0') {
      if (!IsListingName(part, length)) return false;
      break;
    }
    part = at + 1;
  }
  return FormatText(path, sizeof path, "%s", name);
}

bool DownloadPlace(const char *name, unsigned long size, const char *folder,
                   char (&path)[FILE_PLACE_WIDTH]) {
  path[0] = '\0';
  if (size > DOWNLOAD_SIZE_MAX || !IsShortName(name)) return false;
  if (FormatText(path, sizeof path, "%s\\%s", folder, name)) return true;
  path[0] = '\0';
  return false;
}
