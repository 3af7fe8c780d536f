// ZENKO.INI, read afresh at every visit.
#include <gtest/gtest.h>

#include <string>

#include "recording_host.h"
#include "shell/door_config.h"

// The tests work on a real settings file and on the global doorConfig, so what one test writes
// would be seen by the next. TearDown takes the file away after each test, also after a failed
// one.
class DoorConfigTest : public ::testing::Test {
 protected:
  void TearDown() override { WriteDoorIni(nullptr); }
};

// The key strings are ordered by menu position: list, name, back, help for the servers, and show,
// up, help, download, change, back for browsing.
TEST_F(DoorConfigTest, WithoutTheFileEveryDefaultApplies) {
  WriteDoorIni(nullptr);
  ReadDoorConfig();
  const DoorConfig &c = doorConfig;
  EXPECT_STREQ(c.serverMenuKeys, "LEBH");
  EXPECT_STREQ(c.browseMenuKeys, "SUHDCB");
  EXPECT_STREQ(c.folder, "");
  EXPECT_STREQ(c.listing, "");
  EXPECT_STREQ(c.dialUp, "");
  EXPECT_STREQ(c.domain, "");
  EXPECT_STREQ(c.passWord, "");
  EXPECT_STREQ(c.pleaseWait, "please wait");
  EXPECT_STREQ(c.defaultPassWord, "tavik");
}

TEST_F(DoorConfigTest, KeyRules) {
  struct Case { const char *ini; const char *serverKeys; const char *browseKeys; };
  // Back and Help are single settings that appear in both menus. In the first row Back=q therefore
  // puts Q third in one string and last in the other, while "enter" gives just its E.
  const Case cases[] = {
      // lower case is stored upper case; only the first character counts
      {"ServerList=x\nServerName=enter\nBack=q\nHelp=?\n", "XEQ?", "SU?DCQ"},
      // digits and punctuation stay as they are
      {"Show=1\nUpDir=.\nDownload=d\nChangeDir=c\n", "LEBH", "1.HDCB"},
      // an empty key adds nothing: the keys after it move up one position
      {"ServerName=\nUpDir=\n", "LBH", "SHDCB"},
      // a non-ASCII letter is not changed by the upper-casing
      {"Help=\xe9\n", "LEB\xe9", "SU\xe9" "DCB"},
  };
  for (const Case &c : cases) {
    WriteDoorIni((std::string("[ZENKO]\n") + c.ini).c_str());
    ReadDoorConfig();
    EXPECT_STREQ(doorConfig.serverMenuKeys, c.serverKeys) << c.ini;
    EXPECT_STREQ(doorConfig.browseMenuKeys, c.browseKeys) << c.ini;
  }
}

TEST_F(DoorConfigTest, FolderGetsOneTrailingBackslash) {
  struct Case { const char *value; const char *folder; };
  // The longest folder value that is kept whole. Its row holds a null folder because the expected
  // text, 99 characters plus a backslash, is put together in the loop.
  const std::string ninetyNine(99, 'f');
  const Case cases[] = {
      {"C:\\xfer", "C:\\xfer\\"},
      {"C:\\xfer\\", "C:\\xfer\\"},
      {"", ""},
      {ninetyNine.c_str(), nullptr},  // 99 characters, then the backslash: 100
  };
  for (const Case &c : cases) {
    WriteDoorIni((std::string("[ZENKO]\nFolder=") + c.value + "\n").c_str());
    ReadDoorConfig();
    std::string expected = c.folder ? c.folder : ninetyNine + "\\";
    EXPECT_EQ(std::string(doorConfig.folder), expected);
  }
}

// Each value is written with 150 characters. A length of 99 is a room of 100 less the terminator,
// and PleaseWait keeps 49. Folder ends at 100 because the backslash is added after the value has
// been cut to 99.
TEST_F(DoorConfigTest, LongValuesAreCutToTheirRoom) {
  std::string ini = "[ZENKO]\n";
  for (const char *key : {"DialUp", "Domain", "PassWord", "Folder", "Listing", "PleaseWait",
                          "DefaultPassWord"})
    ini += std::string(key) + "=" + std::string(150, 'v') + "\n";
  WriteDoorIni(ini.c_str());
  ReadDoorConfig();
  const DoorConfig &c = doorConfig;
  EXPECT_EQ(strlen(c.dialUp), 99u);
  EXPECT_EQ(strlen(c.domain), 99u);
  EXPECT_EQ(strlen(c.passWord), 99u);
  EXPECT_EQ(strlen(c.folder), 100u);
  EXPECT_EQ(strlen(c.listing), 99u);
  EXPECT_EQ(strlen(c.pleaseWait), 49u);
  EXPECT_EQ(strlen(c.defaultPassWord), 99u);
}

TEST_F(DoorConfigTest, EveryReadSeesTheFileAsItIsNow) {
  WriteDoorIni("[ZENKO]\nPleaseWait=hold on\nDefaultPassWord=guest@\n");
  ReadDoorConfig();
  EXPECT_STREQ(doorConfig.pleaseWait, "hold on");
  EXPECT_STREQ(doorConfig.defaultPassWord, "guest@");
  // This second file names neither PleaseWait nor DefaultPassWord, so a value surviving from the
  // first read would show up as "hold on" instead of the default.
  WriteDoorIni("[ZENKO]\nBack=x\n");
  ReadDoorConfig();
  EXPECT_STREQ(doorConfig.pleaseWait, "please wait");
  EXPECT_STREQ(doorConfig.serverMenuKeys, "LEXH");
  EXPECT_STREQ(doorConfig.browseMenuKeys, "SUHDCX");
}

TEST_F(DoorConfigTest, ReadBlockWithinItsRangeOrTheDefaultWithALogLine) {
  struct Case { const char *value; int block; const char *logged; };
  // Both limits, 246 and 4194304, are accepted, and 245 and 4194305 are refused. A value must
  // consist of digits alone: a sign or trailing text makes it invalid, leading zeros do not. The
  // twenty-digit row would overflow an int, so it must be refused and not wrapped into range. The
  // log line quotes the value as it was written.
  const Case cases[] = {
      {nullptr, 246, nullptr},  // no key: the default, nothing to say
      {"", 246, nullptr},
      {"246", 246, nullptr},
      {"4096", 4096, nullptr},
      {"65536", 65536, nullptr},
      {"1048576", 1048576, nullptr},
      {"4194304", 4194304, nullptr},
      {"0004096", 4096, nullptr},
      {"0", 246, "ReadBlock=0 is not a number from 246 to 4194304: 246 is used"},
      {"245", 246, "ReadBlock=245 is not a number from 246 to 4194304: 246 is used"},
      {"4194305", 246, "ReadBlock=4194305 is not a number from 246 to 4194304: 246 is used"},
      {"999999999", 246,
       "ReadBlock=999999999 is not a number from 246 to 4194304: 246 is used"},
      {"99999999999999999999", 246,
       "ReadBlock=99999999999999999999 is not a number from 246 to 4194304: 246 is used"},
      {"-5", 246, "ReadBlock=-5 is not a number from 246 to 4194304: 246 is used"},
      {"+4096", 246, "ReadBlock=+4096 is not a number from 246 to 4194304: 246 is used"},
      {"fast", 246, "ReadBlock=fast is not a number from 246 to 4194304: 246 is used"},
      {"4096 bytes", 246, "ReadBlock=4096 bytes is not a number from 246 to 4194304: 246 is used"},
  };
  for (const Case &c : cases) {
    std::string ini = "[ZENKO]\n";
    // A null value leaves the key out altogether, whereas "" writes the key with nothing after it;
    // both mean the default without a log line.
    if (c.value) ini += std::string("ReadBlock=") + c.value + "\n";
    WriteDoorIni(ini.c_str());
    ReadDoorConfig();
    EXPECT_EQ(doorConfig.readBlock, c.block) << ini;
    RecordingHost host;
    // The rejection is remembered by ReadDoorConfig and logged in a separate call that is given a
    // node, so the read itself needs no host.
    LogRejectedSettings(host.node());
    std::vector<std::string> expected;
    if (c.logged) expected.push_back(c.logged);
    // Comparing the full list requires exactly one line for a rejected value and none for an
    // accepted one.
    EXPECT_EQ(host.LogLines(), expected) << ini;
  }
}

// The remembered rejection must be cleared by the next read; otherwise the log would complain
// about "fast" although 8192 is in use.
TEST_F(DoorConfigTest, AGoodReadBlockAfterABadOneLogsNothing) {
  WriteDoorIni("[ZENKO]\nReadBlock=fast\n");
  ReadDoorConfig();
  WriteDoorIni("[ZENKO]\nReadBlock=8192\n");
  ReadDoorConfig();
  EXPECT_EQ(doorConfig.readBlock, 8192);
  RecordingHost host;
  LogRejectedSettings(host.node());
  EXPECT_TRUE(host.LogLines().empty());
}
