// The client's server list file "ZENKO2.INI": its names and keys; and the path
// of the terminal's preferences file (common/terminal_preferences.h). Portable.
#pragma once
#include <stddef.h>

#include "common/host_command_codes.h"

// The copy the door sent, in the folder above the client's, is read once and
// deleted; the client's own copy in its current folder is rewritten at every
// close of the browser.
extern const char SERVER_LIST_FROM_DOOR[];  // "..\ZENKO2.INI"
extern const char SERVER_LIST_OWN[];        // ".\ZENKO2.INI"
extern const char SERVER_LIST_SECTION[];    // "ZENKO"

enum {
  SERVER_LIST_KEYS = 10,     // server0 to server9
  SERVER_KEY_WIDTH = 16,
  SERVER_VALUE_WIDTH = 200,  // up to 199 characters a server
};

// "server%d" with n.
void ServerKeyName(int n, char (&key)[SERVER_KEY_WIDTH]);

// The file to read the list from: the door's copy when it is there.
const char *ServerListToRead(bool fromDoorExists);

// The terminal folder followed by PREFERENCES_FILE, cut at the terminal folder's
// width, which the preferences path shares. False when it was cut: such a path
// names some other file, and the defaults hold.
bool PreferencesPath(const char *terminalFolder, char (&path)[TERMINAL_FOLDER_WIDTH]);

enum { LANGUAGE_DEFAULT = 1, LANGUAGE_GERMAN = 3 };  // [Preferences] Language
