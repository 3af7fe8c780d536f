// Short, long and unique local names from any remote name. Whatever the server
// calls a file, the local name must stay inside the transfer folder and open no
// device (an 8.3 name, or with LongNames one that fits its field and the path),
// and the unique name must be one the folder said it does not hold.
//
// Input: byte 0 is how many names the folder holds (the first ones asked about),
// byte 1 the length of the folder's path, the rest is the remote name.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <string>

#include "fuzz_check.h"
#include "core/local_names.h"

namespace {

enum { PATH_WIDTH = 100, PATH_ROOM = 128 };

// The names Windows opens as devices, written out again here so that a slip in
// the door's own list does not hide itself.
bool IsDevice(const std::string &base) {
  std::string upper;
  for (char c : base) upper += (char)toupper((unsigned char)c);
  static const std::set<std::string> NAMES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (NAMES.count(upper)) return true;
  if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
    return false;
  unsigned char digit = (unsigned char)upper[3];
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

void CheckLocalName(const char *name, size_t maxBase) {
  std::string text = name;
  FUZZ_CHECK(text.size() <= 13);
  for (char c : text) {
    FUZZ_CHECK((unsigned char)c >= 32 && ((unsigned char)c < 0x7F || (unsigned char)c >= 0xA0));
    FUZZ_CHECK(strchr("/\\:*?\"<>| ", c) == nullptr);
  }
  size_t dot = text.find('.');
  FUZZ_CHECK(dot == std::string::npos || text.find('.', dot + 1) == std::string::npos);
  std::string base = text.substr(0, dot);
  FUZZ_CHECK(base.size() <= maxBase);
  if (dot != std::string::npos) FUZZ_CHECK(text.size() - dot - 1 <= 3);
  FUZZ_CHECK(!IsDevice(base));
}

struct Folder {
  std::set<std::string> held;
  size_t capacity;
  std::string lastAsked;
  bool lastAnswer = false;
};

// The folder holds the first `capacity` different paths it is asked about.
bool Exists(const char *path, void *context) {
  Folder *folder = (Folder *)context;
  folder->lastAsked = path;
  if (folder->held.count(path)) return folder->lastAnswer = true;
  if (folder->held.size() < folder->capacity) {
    folder->held.insert(path);
    return folder->lastAnswer = true;
  }
  return folder->lastAnswer = false;
}

// The part before the first dot is what Windows takes for a device.
void CheckLongName(const std::string &remote, const std::string &folderPath, size_t capacity) {
  enum { NAME_WIDTH = 50 };
  Folder folder;
  folder.capacity = capacity;
  char localName[NAME_WIDTH + 8];
  memset(localName, CANARY, sizeof localName);
  memcpy(localName, "untouched", 10);
  char localPath[PATH_ROOM];
  memset(localPath, CANARY, sizeof localPath);
  memcpy(localPath, "untouched", 10);
  bool made = MakeUniqueLongName(remote.c_str(), folderPath.c_str(), localName, NAME_WIDTH,
                                 localPath, PATH_WIDTH, Exists, &folder);
  for (size_t i = NAME_WIDTH; i < sizeof localName; i++)
    FUZZ_CHECK((uint8_t)localName[i] == CANARY);
  for (size_t i = PATH_WIDTH; i < sizeof localPath; i++)
    FUZZ_CHECK((uint8_t)localPath[i] == CANARY);
  if (!made) {
    FUZZ_CHECK(strcmp(localName, "untouched") == 0 && strcmp(localPath, "untouched") == 0);
    return;
  }
  std::string text = localName;
  FUZZ_CHECK(!text.empty() && text.size() < NAME_WIDTH);
  for (char c : text) {
    FUZZ_CHECK((unsigned char)c >= 32 && ((unsigned char)c < 0x7F || (unsigned char)c >= 0xA0));
    FUZZ_CHECK(strchr("/\\:*?\"<>| ", c) == nullptr);
  }
  FUZZ_CHECK(text[0] != '.' && text.back() != '.');
  FUZZ_CHECK(!IsDevice(text.substr(0, text.find('.'))));
  FUZZ_CHECK(std::string(localPath) == folderPath + localName);
  FUZZ_CHECK(strlen(localPath) < PATH_WIDTH);
  FUZZ_CHECK(folder.lastAsked == localPath && !folder.lastAnswer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  std::string remote((const char *)data + 2, size - 2);
  std::string folderPath(data[1] % 110, 'f');
  if (!folderPath.empty()) folderPath.back() = '\\';

  char shortName[SHORT_NAME_WIDTH];
  MakeShortName(remote.c_str(), shortName);
  CheckLocalName(shortName, 8);
  // The name comes from the part after the last "/" only.
  FUZZ_CHECK(strchr(shortName, '/') == nullptr);

  Folder folder;
  folder.capacity = data[0];
  char localName[SHORT_NAME_WIDTH];
  memcpy(localName, "untouched", 10);
  char localPath[PATH_ROOM];
  memset(localPath, CANARY, sizeof localPath);
  memcpy(localPath, "untouched", 10);

  bool made = MakeUniqueLocalName(remote.c_str(), folderPath.c_str(), localName, localPath,
                                  PATH_WIDTH, Exists, &folder);
  for (size_t i = PATH_WIDTH; i < sizeof localPath; i++)
    FUZZ_CHECK((uint8_t)localPath[i] == CANARY);
  if (made) {
    // Digits may make the base longer than the short name's, never past 8 when
    // the name has an extension; without one the whole name grows to 13.
    CheckLocalName(localName, strchr(localName, '.') ? 8 : 13);
    FUZZ_CHECK(std::string(localPath) == folderPath + localName);
    FUZZ_CHECK(strlen(localPath) < PATH_WIDTH);
    FUZZ_CHECK(folder.lastAsked == localPath && !folder.lastAnswer);
  } else {
    FUZZ_CHECK(strcmp(localName, "untouched") == 0 && strcmp(localPath, "untouched") == 0);
    // A name with an extension never passes 12 characters, so only a folder too
    // long refuses it (fewer than the hundred million names that its digits allow
    // are ever held here).
    const char *dot = strchr(shortName, '.');
    if (dot && dot[1] != '\0') FUZZ_CHECK(folderPath.size() + 12 >= PATH_WIDTH);
  }
  CheckLongName(remote, folderPath, data[0]);
  return 0;
}
