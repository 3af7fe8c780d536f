#include "shell/door_config.h"

#include <string.h>

#include <windows.h>

#include "common/fixed_text.h"
#include "shell/host_commands.h"

DoorConfig doorConfig;

namespace {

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

// A missing or empty ReadBlock is the default without a word; any other value
// that is not a block size within the range is the default, and noted.
void ReadReadBlock(DoorConfig &c) {
  char text[SETTING_WIDTH];
  ReadSetting("ReadBlock", "", text, sizeof text);
  c.readBlock = READ_BLOCK_DEFAULT;
  c.readBlockRejected[0] = '\0';
  if (text[0] != '\0' && !ParseReadBlock(text, c.readBlock)) CopyText(c.readBlockRejected, text);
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
  JoinKeys(c.browseMenuKeys, {c.show, c.upDir, c.help, c.download, c.changeDir, c.back});

  ReadSetting("Folder", "", c.folder, SETTING_WIDTH);
  size_t length = strlen(c.folder);
  if (length > 0 && c.folder[length - 1] != '\\') AppendText(c.folder, "\\");

  ReadSetting("Listing", "", c.listing, sizeof c.listing);
  ReadSetting("PleaseWait", "please wait", c.pleaseWait, sizeof c.pleaseWait);
  ReadSetting("DefaultPassWord", "tavik", c.defaultPassWord, sizeof c.defaultPassWord);

  char trace[SETTING_WIDTH];
  ReadSetting("Trace", "0", trace, sizeof trace);
  c.traceStates = trace[0] == '1' && trace[1] == '\0';
  ReadReadBlock(c);
}

void LogRejectedSettings(HWND node) {
  if (doorConfig.readBlockRejected[0] == '\0') return;
  char line[SETTING_WIDTH + 80];
  FormatText(line, sizeof line, "ReadBlock=%s is not a number from %d to %d: %d is used",
             doorConfig.readBlockRejected, READ_BLOCK_SMALLEST, READ_BLOCK_LARGEST,
             READ_BLOCK_DEFAULT);
  LogLine(node, line);
}
