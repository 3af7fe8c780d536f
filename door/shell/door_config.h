// The door's settings from "ZENKO.INI", section [ZENKO], read afresh at the start
// of every visit into one record shared by all callers.
#pragma once
#include <windows.h>

#include "core/reach_rules.h"
#include "core/setting_texts.h"
#include "shell/field_widths.h"

enum DoorConfigWidth {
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
  // SendDownloads=1: a completed GUI-mode download goes on to the caller's
  // graphical terminal (SendFile), as text mode offers it; 0 keeps it in the
  // transfer folder only.
  bool sendDownloads;
  // ShowColours=1: the SGR colour sequences of a shown file reach a text
  // caller's terminal, for ANSI art; every other control of the server's is
  // shown as a stand-in all the same (core/shown_text.h).
  bool showColours;
  // PlainErrors=1 (32-bit door only): an error line that names a WinSock error (or a silent
  // server) is followed by one line in plain words (core/plain_errors.h).
  bool plainErrors;
  // LongNames=1 (32-bit door only): the local name of a transfer keeps the
  // remote name's shape, made safe as the 8.3 name is (core/local_names.h).
  bool longNames;
  // Progress=1 (32-bit door only): the text-mode counter line shows the size,
  // the percent, the rate and the time left (text/progress_draw.h), a download
  // asks SIZE before RETR when its size is not known yet, and the GUI status
  // line says "done" when a download ends.
  bool progress;
  // Resume=1: a download that breaks keeps its part and a note of it, and the
  // node's next download of the same file goes on from there (REST).
  bool resume;
  // KeepPartialDays: a kept part older than this many days is removed.
  int keepPartialDays;
  char keepPartialDaysRejected[SETTING_WIDTH];
  // READ_BLOCK_SMALLEST to READ_BLOCK_LARGEST; the default when the value given
  // is not a number or lies outside the range, and then readBlockRejected holds
  // the value as given, for the log line at the visit's start.
  int readBlock;
  char readBlockRejected[SETTING_WIDTH];
  // Seconds, REPLY_TIMEOUT_SMALLEST to REPLY_TIMEOUT_LARGEST; as with ReadBlock,
  // replyTimeoutRejected holds a value that could not be used.
  int replyTimeout;
  char replyTimeoutRejected[SETTING_WIDTH];
  // ReachNetworks and ReachPorts: where a caller may make the door connect. The
  // entries left out of each, as given, for the log line at the visit's start.
  ReachRules reach;
  char reachNetworksRejected[REACH_LIST_WIDTH];
  char reachPortsRejected[REACH_LIST_WIDTH];
  // ServerList, ServerName, Back, Help
  char serverMenuKeys[SERVER_MENU_KEYS_WIDTH];
  // Show, UpDir, Help, Download, ChangeDir, Back
  char browseMenuKeys[BROWSE_MENU_KEYS_WIDTH];
};

extern DoorConfig doorConfig;

void ReadDoorConfig();
// Logs, for the visit on this node, each setting that ReadDoorConfig could not
// use as given; called once at a visit's start.
void LogRejectedSettings(HWND node);
