/*
 * Fills the one shared settings record from the INI file and keeps aside what it could not use.
 * Each value passes through a small reader that supplies a fallback and turns the text into a menu
 * key, a switch, a number or a set of reach rules. Reading has no node to log to, so rejected
 * texts wait in the record until the second entry point writes them to a node's host log; it must
 * therefore run after the read.
 */
#include "shell/door_config.h"

#include <string.h>

#include <windows.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"

// A new visit's read replaces these values under sessions still running, so a setting can change
// in the middle of a session.
DoorConfig doorConfig;

namespace {

// With no path given, Windows looks for the file in its own directory.
const char INI_FILE[] = "ZENKO.INI";
const char SECTION[] = "ZENKO";

// Reads one value; GetPrivateProfileString keeps at most width - 1 characters.
void ReadSetting(const char *key, const char *fallback, char *value, size_t width) {
  GetPrivateProfileStringA(SECTION, key, fallback, value, (DWORD)width, INI_FILE);
  value[width - 1] = '\0';
}

void ReadMenuKey(const char *key, const char *fallback, char (&value)[KEY_WIDTH]) {
  char text[SETTING_WIDTH];
  ReadSetting(key, fallback, text, sizeof text);
  MakeMenuKey(value, text);
}

// A key that is on only as "1", off by default.
bool ReadSwitch(const char *key) {
  // The buffer is wider than the answer so that a longer value is seen whole: "1" is on, "10" or
  // "yes" is off.
  char text[SETTING_WIDTH];
  ReadSetting(key, "0", text, sizeof text);
  return text[0] == '1' && text[1] == '\0';
}

// A missing or empty number setting is the default without a word; any other
// value that is not a number within the range is the default, and noted.
void ReadNumberSetting(const char *key, int fallback, int smallest, int largest, int &value,
                       char (&rejected)[SETTING_WIDTH]) {
  char text[SETTING_WIDTH];
  ReadSetting(key, "", text, sizeof text);
  // The fallback goes in before parsing, so an empty setting keeps it.
  value = fallback;
  // Emptied on each read, or a text rejected at an earlier visit would be logged again after the
  // setting was corrected.
  rejected[0] = '\0';
  if (text[0] != '\0' && !ParseSettingNumber(text, smallest, largest, value))
    CopyText(rejected, text);
}

void LogRejectedNumber(HWND node, const char *key, const char *rejected, int smallest,
                       int largest, int fallback) {
  if (rejected[0] == '\0') return;
  // The 80 covers key, wording and numbers: ReadBlock with 7-digit numbers needs 9 + 37 + 21 = 67
  // beside the value.
  char line[SETTING_WIDTH + 80];
  FormatText(line, sizeof line, "%s=%s is not a number from %d to %d: %d is used", key, rejected,
             smallest, largest, fallback);
  LogLine(node, line);
}

void ReadReachRules(DoorConfig &c) {
  // Both lists pass through this buffer, so the first must be parsed before the second is read.
  char text[REACH_LIST_WIDTH];
  ReadSetting("ReachNetworks", "", text, sizeof text);
  ParseReachNetworks(text, c.reach, c.reachNetworksRejected, sizeof c.reachNetworksRejected);
  ReadSetting("ReachPorts", "", text, sizeof text);
  ParseReachPorts(text, c.reach, c.reachPortsRejected, sizeof c.reachPortsRejected);
}

void LogRejectedEntries(HWND node, const char *key, const char *rejected, const char *example) {
  if (rejected[0] == '\0') return;
  // The wording, key and example take at most 91 characters (ReachPorts); a longer example needs
  // more room here.
  char line[REACH_LIST_WIDTH + 100];
  FormatText(line, sizeof line, "%s: left out %s (not understood as %s, or too many)", key,
             rejected, example);
  LogLine(node, line);
}

}  // namespace

void ReadDoorConfig() {
  DoorConfig &c = doorConfig;
  ReadMenuKey("ServerList", "L", c.serverList);
  ReadMenuKey("ServerName", "E", c.serverName);
  ReadMenuKey("Back", "B", c.back);
  ReadMenuKey("Help", "H", c.help);
  JoinKeys(c.serverMenuKeys, {c.serverList, c.serverName, c.back, c.help});

  ReadSetting("DialUp", "", c.dialUp, sizeof c.dialUp);
  ReadSetting("Domain", "", c.domain, sizeof c.domain);
  ReadSetting("PassWord", "", c.passWord, sizeof c.passWord);

  ReadMenuKey("ChangeDir", "C", c.changeDir);
  ReadMenuKey("UpDir", "U", c.upDir);
  ReadMenuKey("Download", "D", c.download);
  ReadMenuKey("Show", "S", c.show);
  // Help and Back were read with the server menu's keys and serve both menus.
  JoinKeys(c.browseMenuKeys, {c.show, c.upDir, c.help, c.download, c.changeDir, c.back});

  // Reads one character less than the field holds: 99 characters, the added backslash and the
  // terminator fill its 101.
  ReadSetting("Folder", "", c.folder, SETTING_WIDTH);
  size_t length = strlen(c.folder);
  // "C:\DL" becomes "C:\DL\", while an empty folder stays empty and so means the current
  // directory, not the root.
  if (length > 0 && c.folder[length - 1] != '\\') AppendText(c.folder, "\\");

  ReadSetting("Listing", "", c.listing, sizeof c.listing);
  ReadSetting("PleaseWait", "please wait", c.pleaseWait, sizeof c.pleaseWait);
  ReadSetting("DefaultPassWord", "tavik", c.defaultPassWord, sizeof c.defaultPassWord);

  c.traceStates = ReadSwitch("Trace");
  c.sendDownloads = ReadSwitch("SendDownloads");
  c.askBeforeBinaryShow = ReadSwitch("AskBeforeBinaryShow");
  c.showColours = ReadSwitch("ShowColours");
  c.plainErrors = ROOMY_KEYS_BUILT && ReadSwitch("PlainErrors");
  c.longNames = ROOMY_KEYS_BUILT && ReadSwitch("LongNames");
  c.progress = ReadSwitch("Progress");
  c.resume = ReadSwitch("Resume");
  ReadNumberSetting("KeepPartialDays", KEEP_PARTIAL_DAYS_DEFAULT, KEEP_PARTIAL_DAYS_SMALLEST,
                    KEEP_PARTIAL_DAYS_LARGEST, c.keepPartialDays, c.keepPartialDaysRejected);
  ReadNumberSetting("ReadBlock", READ_BLOCK_DEFAULT, READ_BLOCK_SMALLEST, READ_BLOCK_LARGEST,
                    c.readBlock, c.readBlockRejected);
  ReadNumberSetting("ReplyTimeout", REPLY_TIMEOUT_DEFAULT, REPLY_TIMEOUT_SMALLEST,
                    REPLY_TIMEOUT_LARGEST, c.replyTimeout, c.replyTimeoutRejected);
  ReadReachRules(c);
}

// The limits and defaults given here must match those in ReadDoorConfig, or the log would name a
// range that was not applied.
void LogRejectedSettings(HWND node) {
  LogRejectedNumber(node, "ReadBlock", doorConfig.readBlockRejected, READ_BLOCK_SMALLEST,
                    READ_BLOCK_LARGEST, READ_BLOCK_DEFAULT);
  LogRejectedNumber(node, "ReplyTimeout", doorConfig.replyTimeoutRejected,
                    REPLY_TIMEOUT_SMALLEST, REPLY_TIMEOUT_LARGEST, REPLY_TIMEOUT_DEFAULT);
  LogRejectedNumber(node, "KeepPartialDays", doorConfig.keepPartialDaysRejected,
                    KEEP_PARTIAL_DAYS_SMALLEST, KEEP_PARTIAL_DAYS_LARGEST,
                    KEEP_PARTIAL_DAYS_DEFAULT);
  LogRejectedEntries(node, "ReachNetworks", doorConfig.reachNetworksRejected,
                     "a block such as 192.168.0.0/16");
  LogRejectedEntries(node, "ReachPorts", doorConfig.reachPortsRejected,
                     "a port or a range such as 1024-65535");
}
