// The client's server list file "ZENKO2.INI" and the terminal's preferences
// file: their names, keys and paths. Portable.
#pragma once
#include <stddef.h>

// The copy the door sent, in the folder above the client's, is read once and
// deleted; the client's own copy in its current folder is rewritten at every
// close of the browser.
extern const char SERVER_LIST_FROM_DOOR[];  // "..\ZENKO2.INI"
extern const char SERVER_LIST_OWN[];        // ".\ZENKO2.INI"
extern const char SERVER_LIST_SECTION[];    // "ZENKO"

enum {
  SERVER_LIST_KEYS = 10,      // server0 to server9
  SERVER_KEY_WIDTH = 16,
  SERVER_VALUE_WIDTH = 200,   // up to 199 characters a server
  TERMINAL_PATH_WIDTH = 100,  // the terminal folder and the preferences path
};

// "server%d" with n.
void ServerKeyName(int n, char (&key)[SERVER_KEY_WIDTH]);

// The file to read the list from: the door's copy when it is there.
const char *ServerListToRead(bool fromDoorExists);

// The terminal folder followed by "..\POWRACC.INI", cut at the width. False when
// it was cut: such a path names some other file, and the defaults hold.
bool PreferencesPath(const char *terminalFolder, char (&path)[TERMINAL_PATH_WIDTH]);

extern const char PREFERENCES_SECTION[];  // "Preferences"
extern const char LANGUAGE_KEY[];         // "Language"
enum { LANGUAGE_DEFAULT = 1, LANGUAGE_GERMAN = 3 };
