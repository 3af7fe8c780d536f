// The door's settings from "ZENKO.INI", section [ZENKO], read afresh at the start
// of every visit into one record shared by all callers.
#pragma once

enum DoorConfigWidth {
  KEY_WIDTH = 2,             // one character
  SETTING_WIDTH = 100,       // 99 characters
  FOLDER_WIDTH = 101,        // 99 characters, 100 with the backslash added
  PLEASE_WAIT_WIDTH = 50,    // 49 characters
  SERVER_MENU_KEYS_WIDTH = 5,
  BROWSE_MENU_KEYS_WIDTH = 7,
};

struct DoorConfig {
  char serverList[KEY_WIDTH];
  char serverName[KEY_WIDTH];
  char back[KEY_WIDTH];
  char help[KEY_WIDTH];
  char dialUp[SETTING_WIDTH];
  char domain[SETTING_WIDTH];
  char passWord[SETTING_WIDTH];
  char changeDir[KEY_WIDTH];
  char upDir[KEY_WIDTH];
  char download[KEY_WIDTH];
  char show[KEY_WIDTH];
  char folder[FOLDER_WIDTH];
  char listing[SETTING_WIDTH];
  char pleaseWait[PLEASE_WAIT_WIDTH];
  // The anonymous password used when neither PassWord nor Domain is set; a
  // setting of its own rather than a password built into the door.
  char defaultPassWord[SETTING_WIDTH];
  // Trace=1: every change of a session's ControlState goes to the host log by
  // name, for a sysop who wants to see where a server's conversation went.
  bool traceStates;
  // ServerList, ServerName, Back, Help
  char serverMenuKeys[SERVER_MENU_KEYS_WIDTH];
  // Show, UpDir, Help, Download, ChangeDir, Back
  char browseMenuKeys[BROWSE_MENU_KEYS_WIDTH];
};

extern DoorConfig doorConfig;

void ReadDoorConfig();
