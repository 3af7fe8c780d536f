// The door's entry points and session table, driven through a recording host.
#include <gtest/gtest.h>
#include <winsock.h>

#include <string>
#include <vector>

#include "recording_host.h"
#include "shell/exports.h"
#include "common/host_command_codes.h"
#include "common/fixed_text.h"
#include "shell/session.h"

namespace {

const char BUSY[] = "Too many ZENKO users currently online, try again later";

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    WriteDoorIni(nullptr);
  }
  void TearDown() override {
    // The session table is global and outlives each test. A zero nodeWindow marks a slot free, so
    // clearing it lets the next test count on claims starting at slot 0. The other fields may stay
    // as they are, because a claim wipes the record.
    for (Session &s : sessionTable) s.nodeWindow = 0;
    WriteDoorIni(nullptr);
  }
  // Takes every slot for nodes other than the test's.
  void FillTable() {
    // Slot i goes to the made-up handle 0x100 + i, so 0x103 owns slot 3. This holds only if the
    // table was empty before. A failed ASSERT leaves just this helper, and the calling test runs
    // on.
    for (int i = 0; i < SESSION_SLOTS; i++)
      ASSERT_EQ(FindOrClaimSession((HWND)(intptr_t)(0x100 + i)), i);
  }
};

// Reduces the recorded commands to code and text pairs in call order, so one comparison catches a
// missing, extra or reordered command.
std::vector<std::pair<int, std::string>> Transcript(const RecordingHost &host) {
  std::vector<std::pair<int, std::string>> t;
  for (const auto &c : host.commands) t.emplace_back(c.code, c.text);
  return t;
}

}  // namespace

TEST_F(ShellTest, ClaimFindsOwnerFirstThenFirstFreeSlot) {
  HWND a = (HWND)0x10, b = (HWND)0x20;
  EXPECT_EQ(FindOrClaimSession(a), 0);
  EXPECT_EQ(FindOrClaimSession(b), 1);
  Session &s = sessionTable[0];
  EXPECT_EQ(s.controlSocket, NO_SOCKET);
  EXPECT_EQ(s.dataSocket, NO_SOCKET);
  // Marks the record with values a fresh claim would wipe, so the repeat claim below shows that an
  // owner's running session is left untouched.
  s.state = 10;
  CopyText(s.serverName, "kept.example");
  EXPECT_EQ(FindOrClaimSession(a), 0) << "an owner gets its own slot back";
  EXPECT_EQ(s.state, 10);
  EXPECT_STREQ(s.serverName, "kept.example");

  s.nodeWindow = 0;  // freed: the next claim clears the whole record
  // Slot 1 still belongs to b, so the new window must land in the gap at 0 and not in slot 2.
  EXPECT_EQ(FindOrClaimSession((HWND)0x30), 0);
  EXPECT_EQ(s.state, 0);
  EXPECT_STREQ(s.serverName, "");
}

TEST_F(ShellTest, TableHoldsSevenAndFindsSocketWindows) {
  FillTable();
  EXPECT_EQ(FindOrClaimSession((HWND)0x999), -1);
  // A full table turns away only strangers: a window that already owns a slot must still find it.
  EXPECT_EQ(FindOrClaimSession((HWND)0x103), 3);
  sessionTable[5].socketWindow = (HWND)0x555;
  EXPECT_EQ(FindSessionBySocketWindow((HWND)0x555), 5);
  EXPECT_EQ(FindSessionBySocketWindow((HWND)0x556), -1);
}

TEST_F(ShellTest, EighthCallerIsTurnedAwayAndLogged) {
  FillTable();
  RecordingHost host;
  POWERBBS_MAIN(host.node());
  std::vector<std::pair<int, std::string>> expected = {
      {HC_LOG_LINE, "* ZENKO - start"},
      {HC_PUT_TEXT, BUSY},
      {HC_PUT_TEXT, "\r"},
      {HC_LOG_LINE, BUSY},
      {HC_LOG_LINE, "* ZENKO - stop"},
  };
  EXPECT_EQ(Transcript(host), expected);
}

TEST_F(ShellTest, MissingTransferFolderEndsTheVisitAfterTheBanner) {
  WriteDoorIni("[ZENKO]\nFolder=C:\\no\\such\\folder\n");
  RecordingHost host;
  host.displayCode = "<display>";
  POWERBBS_MAIN(host.node());
  auto t = Transcript(host);
  // Guards the begin() + 9 iterators and t[5] below, which would run past the end of a shorter
  // transcript.
  ASSERT_GE(t.size(), 9u);
  std::vector<std::pair<int, std::string>> start(t.begin(), t.begin() + 9);
  // Entry 5, the banner, is compared with itself here, since its full text isn't pinned down. The
  // check after this one tests how it begins.
  std::vector<std::pair<int, std::string>> expectedStart = {
      {HC_LOG_LINE, "* ZENKO - start"},
      {HC_SET_ACTIVITY, "Internet: FTP"},
      {HC_CLEAR_SCREEN, ""},
      {HC_EXPAND_CODES, "@7@"},
      {HC_PUT_TEXT, "<display>"},
      {HC_PUT_TEXT, t[5].second},
      {HC_PUT_TEXT, "\r"},
      {HC_PUT_TEXT, ""},
      {HC_PUT_TEXT, "\r"},
  };
  EXPECT_EQ(start, expectedStart);
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(t[5].second.rfind("ZENKO 1.5", 0), 0u) << "banner line: " << t[5].second;
  // The caller sees a general message, while the actual reason goes to the log alone.
  std::vector<std::pair<int, std::string>> rest(t.begin() + 9, t.end());
  std::vector<std::pair<int, std::string>> expectedRest = {
      {HC_PUT_TEXT, "local configuration error"},
      {HC_PUT_TEXT, "\r"},
      {HC_LOG_LINE, "Transfer Folder does not exist"},
      {HC_LOG_LINE, "* ZENKO - stop"},
  };
  EXPECT_EQ(rest, expectedRest);
  EXPECT_EQ(FindOrClaimSession((HWND)0x777), 0) << "the slot was freed";
}

TEST_F(ShellTest, ExistingOrEmptyFolderPassesTheTest) {
  char temp[MAX_PATH];
  // GetTempPathA returns a path ending in a backslash, so this case also covers a folder written
  // with a trailing separator.
  GetTempPathA(sizeof temp, temp);
  const std::string folders[] = {"", temp};
  for (const std::string &folder : folders) {
    WriteDoorIni(("[ZENKO]\nFolder=" + folder + "\n").c_str());
    RecordingHost host;
    host.Answer(HC_GET_MENU_KEY, "B");  // leave the server menu at once
    POWERBBS_MAIN(host.node());
    auto log = host.LogLines();
    // front() and back() are undefined on an empty vector, so stop here if nothing was logged.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "* ZENKO - start") << folder;
    EXPECT_EQ(log.back(), "* ZENKO - stop") << folder;
    for (const auto &line : log) EXPECT_EQ(line.find("Transfer Folder"), std::string::npos);
    EXPECT_EQ(host.Screen().find("local configuration error"), std::string::npos);
    for (const Session &s : sessionTable) EXPECT_NE(s.nodeWindow, host.node());
  }
}

TEST_F(ShellTest, EndForANodeWithoutASlotLeavesOthersWinSockAlone) {
  // Another caller's WinSock start: the door must not take it away.
  WSADATA data;
  // WinSock counts starts and cleanups per process. This start must still be outstanding after
  // POWERBBS_END, whose node never began a session.
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  RecordingHost host;
  POWERBBS_END(host.node(), 0);
  std::vector<std::pair<int, std::string>> expected = {{HC_LOG_LINE, "* ZENKO - stop"}};
  EXPECT_EQ(Transcript(host), expected);
  EXPECT_EQ(FindOrClaimSession((HWND)0x777), 0) << "the claimed slot was freed again";

  // Creating a socket fails once the count has dropped to zero, so success shows that the start
  // above survived.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_NE(probe, INVALID_SOCKET) << "WinSock was cleaned up under another caller";
  if (probe != INVALID_SOCKET) closesocket(probe);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(ShellTest, EndWithTheTableFullOnlyLogs) {
  FillTable();
  RecordingHost host;
  POWERBBS_END(host.node(), 0);
  std::vector<std::pair<int, std::string>> expected = {{HC_LOG_LINE, "* ZENKO - stop"}};
  EXPECT_EQ(Transcript(host), expected);
  // Each slot must keep its owner: ending a node that has no slot may not free someone else's.
  for (int i = 0; i < SESSION_SLOTS; i++)
    EXPECT_EQ(sessionTable[i].nodeWindow, (HWND)(intptr_t)(0x100 + i));
}

TEST_F(ShellTest, InfoGivesVersionAndName) {
  // The filler leaves no early terminator, so the comparisons pass only if the call ends each
  // string itself. Without that, "1.5" would read back as "1.5xxxxxxxxxxxx".
  char version[16] = "xxxxxxxxxxxxxxx", name[16] = "xxxxxxxxxxxxxxx";
  POWERBBS_INFO(version, name);
  EXPECT_STREQ(version, "1.5");
  EXPECT_STREQ(name, "ZENKO");
}
