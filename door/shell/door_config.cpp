#include "door_config.h"

#include <string.h>
#include <windows.h>

#include "fixed_text.h"

DoorConfig doorConfig;

namespace {

const char INI_FILE[] = "ZENKO.INI";
const char SECTION[] = "ZENKO";

// Reads one value; GetPrivateProfileString keeps at most width - 1 characters.
void ReadSetting(const char *key, const char *fallback, char *value, size_t width) {
  GetPrivateProfileStringA(SECTION, key, fallback, value, (DWORD)width, INI_FILE);
  value[width - 1] = '\0';
}

void ReadKey(const char *key, const char *fallback, char (&value)[KEY_WIDTH]) {
  char text[SETTING_WIDTH];
  ReadSetting(key, fallback, text, sizeof text);
  CopyText(value, text);
}

void UpperCaseKey(char (&value)[KEY_WIDTH]) {
  if (value[0] >= 'a' && value[0] <= 'z') value[0] = (char)(value[0] - 'a' + 'A');
}

}  // namespace

void ReadDoorConfig() {
  DoorConfig &c = doorConfig;
  ReadKey("ServerList", "L", c.serverList);
  ReadKey("ServerName", "E", c.serverName);
  ReadKey("Back", "B", c.back);
  ReadKey("Help", "H", c.help);
  UpperCaseKey(c.serverList);
  UpperCaseKey(c.serverName);
  UpperCaseKey(c.back);
  UpperCaseKey(c.help);
  CopyText(c.serverMenuKeys, c.serverList);
  AppendText(c.serverMenuKeys, c.serverName);
  AppendText(c.serverMenuKeys, c.back);
  AppendText(c.serverMenuKeys, c.help);

  ReadSetting("DialUp", "", c.dialUp, sizeof c.dialUp);
  ReadSetting("Domain", "", c.domain, sizeof c.domain);
  ReadSetting("PassWord", "", c.passWord, sizeof c.passWord);

  ReadKey("ChangeDir", "C", c.changeDir);
  ReadKey("UpDir", "U", c.upDir);
  ReadKey("Download", "D", c.download);
  ReadKey("Show", "S", c.show);
  UpperCaseKey(c.changeDir);
  UpperCaseKey(c.upDir);
  UpperCaseKey(c.download);
  UpperCaseKey(c.show);
  CopyText(c.browseMenuKeys, c.show);
  AppendText(c.browseMenuKeys, c.upDir);
  AppendText(c.browseMenuKeys, c.help);
  AppendText(c.browseMenuKeys, c.download);
  AppendText(c.browseMenuKeys, c.changeDir);
  AppendText(c.browseMenuKeys, c.back);

  ReadSetting("Folder", "", c.folder, SETTING_WIDTH);
  size_t length = strlen(c.folder);
  if (length > 0 && c.folder[length - 1] != '\\') AppendText(c.folder, "\\");

  ReadSetting("Listing", "", c.listing, sizeof c.listing);
  ReadSetting("PleaseWait", "please wait", c.pleaseWait, sizeof c.pleaseWait);
  ReadSetting("DefaultPassWord", "tavik", c.defaultPassWord, sizeof c.defaultPassWord);
}
