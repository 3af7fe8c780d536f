#include "server_list_rules.h"

#include "common/fixed_text.h"

const char SERVER_LIST_FROM_DOOR[] = "..\\ZENKO2.INI";
const char SERVER_LIST_OWN[] = ".\\ZENKO2.INI";
const char SERVER_LIST_SECTION[] = "ZENKO";
const char PREFERENCES_SECTION[] = "Preferences";
const char LANGUAGE_KEY[] = "Language";

void ServerKeyName(int n, char (&key)[SERVER_KEY_WIDTH]) {
  FormatText(key, sizeof key, "server%d", n);
}

const char *ServerListToRead(bool fromDoorExists) {
  return fromDoorExists ? SERVER_LIST_FROM_DOOR : SERVER_LIST_OWN;
}

bool PreferencesPath(const char *terminalFolder, char (&path)[TERMINAL_PATH_WIDTH]) {
  bool fits = CopyText(path, terminalFolder);
  return AppendText(path, "..\\POWRACC.INI") && fits;
}
