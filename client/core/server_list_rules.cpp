/*
 * Names the server list's files and keys and builds the path of the preferences file.
 */
#include "server_list_rules.h"

#include "common/fixed_text.h"
#include "common/terminal_preferences.h"

const char SERVER_LIST_FROM_DOOR[] = "..\\ZENKO2.INI";
// The leading ".\" is needed: the profile functions look for a bare file name in the Windows
// directory.
const char SERVER_LIST_OWN[] = ".\\ZENKO2.INI";
const char SERVER_LIST_SECTION[] = "ZENKO";

void ServerKeyName(int n, char (&key)[SERVER_KEY_WIDTH]) {
  FormatText(key, sizeof key, "server%d", n);
}

const char *ServerListToRead(bool fromDoorExists) {
  return fromDoorExists ? SERVER_LIST_FROM_DOOR : SERVER_LIST_OWN;
}

bool PreferencesPath(const char *terminalFolder, char (&path)[TERMINAL_FOLDER_WIDTH]) {
  bool fits = CopyText(path, terminalFolder);
  // The append stands before && so that it runs even after a cut copy.
  return AppendText(path, PREFERENCES_FILE) && fits;
}
