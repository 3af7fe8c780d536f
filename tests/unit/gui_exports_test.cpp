// The door's GUI-mode exports, driven through a recording host: the start of a
// GUI session and every row of the frame table that needs no server.
#include <gtest/gtest.h>
#include <winsock.h>

#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "ftp/socket_api.h"
#include "recording_host.h"
#include "shell/exports.h"
#include "shell/session.h"

namespace {

// Runs the GUI exports against a RecordingHost and compares, in order, the commands the door gives
// it. POWERBBS_DLLGUI opens a session and POWERBBS_FRAME acts on one frame. Both work on the
// global sessionTable and call WinSock through the global socketApi, so the fixture puts both back
// after a test. Transcript pumps the message queue before it reads the host's list, because the
// end of a session is posted, not sent. HOST_ARGUMENT is the value expected back, in decimal, as
// the text of HC_END_DOOR_SESSION.
const UINT HOST_ARGUMENT = 0xBEEF;

class GuiExportsTest : public ::testing::Test {
 protected:
  // The library's entry point is called by hand, with the test program's own module handle, so a
  // test starts from an attached door.
  void SetUp() override {
    LibMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    WriteDoorIni(nullptr);
  }
  // The order matters: the real socket functions come back first, so POWERBBS_END does not run on
  // a test's replacement. It needs the window handle, so the slot is zeroed after it. Slots from
  // FillTable have no started WinSock and are just zeroed.
  void TearDown() override {
    socketApi = realSocketApi;
    for (Session &s : sessionTable) {
      if (s.nodeWindow && s.winsockStarted) POWERBBS_END(s.nodeWindow, 0);
      s.nodeWindow = 0;
    }
    // Takes posted messages off the queue, so they do not reach the next test.
    RecordingHost::Pump();
    WriteDoorIni(nullptr);
  }
  // Claims the slots with made-up handles from 0x100 up. The index check needs an empty table:
  // handle 0x100 + i must land in slot i. A failed ASSERT leaves this helper, not the test that
  // called it.
  void FillTable() {
    for (int i = 0; i < SESSION_SLOTS; i++)
      ASSERT_EQ(FindOrClaimSession((HWND)(intptr_t)(0x100 + i)), i);
  }
};

// Keeps the code and the text but drops the posted flag; a test that cares about posting looks at
// host.commands itself.
std::vector<std::pair<int, std::string>> Transcript(const RecordingHost &host) {
  RecordingHost::Pump();  // the posted EndDoorSession arrives after the export returned
  std::vector<std::pair<int, std::string>> t;
  for (const auto &c : host.commands) t.emplace_back(c.code, c.text);
  return t;
}

// Returns a pointer into sessionTable itself, so a test sees the fields as the export left them,
// or null when the node holds no slot.
Session *SessionOf(HWND node) {
  for (Session &s : sessionTable)
    if (s.nodeWindow == node) return &s;
  return nullptr;
}

// Stands in for WSAStartup, so it keeps that function's signature and calling convention. A result
// other than zero means failure, and WSADATA stays unfilled.
int WINAPI FailingStartup(WORD, LPWSADATA) { return WSASYSNOTREADY; }

}  // namespace

TEST_F(GuiExportsTest, StartClaimsAGuiSessionAndReportsTheRange) {
  RecordingHost host;
  int32_t first = 0, last = 0;
  // The failed starts below return a value other than 0 as well, so the transcript is what tells
  // success from failure.
  EXPECT_EQ(POWERBBS_DLLGUI(host.node(), &first, &last, HOST_ARGUMENT), 1);
  EXPECT_EQ(first, 1200201);
  EXPECT_EQ(last, 1200208);
  std::vector<std::pair<int, std::string>> expected = {
      {HC_LOG_LINE, "* ZENKO - start"}, {HC_SET_ACTIVITY, "Internet: FTP"}};
  EXPECT_EQ(Transcript(host), expected) << "no frame on success, nothing posted";
  Session *session = SessionOf(host.node());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->textMode, 0);
  EXPECT_EQ(session->winsockStarted, 1);
}

// With no slot free the range of frame types is still reported, but HC_SET_ACTIVITY is missing:
// the start stops at the table and ends the session.
TEST_F(GuiExportsTest, AFullTableEndsTheSession) {
  FillTable();
  RecordingHost host;
  int32_t first = 0, last = 0;
  EXPECT_NE(POWERBBS_DLLGUI(host.node(), &first, &last, HOST_ARGUMENT), 0);
  EXPECT_EQ(first, 1200201);
  std::vector<std::pair<int, std::string>> expected = {
      {HC_LOG_LINE, "* ZENKO - start"},
      {HC_LOG_LINE, "Too many ZENKO users online"},
      {HC_END_DOOR_SESSION, std::to_string(HOST_ARGUMENT)}};
  EXPECT_EQ(Transcript(host), expected);
  EXPECT_TRUE(host.commands.back().posted);
}

TEST_F(GuiExportsTest, FailedWinSockIsShownLoggedAndStillTestsTheFolder) {
  // Replaced after SetUp and before the export runs; TearDown restores it.
  socketApi.WSAStartup = FailingStartup;
  WriteDoorIni("[ZENKO]\r\nFolder=Z:\\no\\such\\folder\r\n");
  RecordingHost host;
  int32_t first, last;
  EXPECT_NE(POWERBBS_DLLGUI(host.node(), &first, &last, HOST_ARGUMENT), 0);
  const std::string arg = std::to_string(HOST_ARGUMENT);
  // The two failures are independent. The WinSock error goes to the caller as a frame and to the
  // log, the missing folder to the log, and each asks for the end of the session, hence two end
  // commands. Being posted, they arrive after the commands that were sent.
  std::vector<std::pair<int, std::string>> expected = {
      {HC_LOG_LINE, "* ZENKO - start"},
      {HC_SET_ACTIVITY, "Internet: FTP"},
      {HC_SEND_FRAME, "1200202;Could not initialise Windows Socket DLL"},
      {HC_LOG_LINE, "Could not initialise Windows Socket DLL"},
      {HC_LOG_LINE, "Transfer Folder does not exist"},
      {HC_END_DOOR_SESSION, arg},
      {HC_END_DOOR_SESSION, arg}};
  EXPECT_EQ(Transcript(host), expected);
  // The slot stays claimed without WinSock, so TearDown skips POWERBBS_END for it.
  EXPECT_EQ(SessionOf(host.node())->winsockStarted, 0);
}

TEST_F(GuiExportsTest, FramesWithoutAServer) {
  const struct {
    int32_t type;
    const char *payload;
    std::vector<std::pair<int, std::string>> expected;
  } cases[] = {
      // No SocketWindow: the close only ends the session.
      {FRAME_CLOSE_BROWSER, " ", {{HC_END_DOOR_SESSION, std::to_string(HOST_ARGUMENT)}}},
      {FRAME_ASK_SERVER_LIST, " ", {{HC_SEND_CLIENT_FILE, "ZENKO2.INI"}, {HC_SEND_FRAME, "1200208; "}}},
      // No data connection: a poll is not answered.
      {FRAME_POLL, " ", {}},
      {FRAME_CANCEL, " ", {}},
      {FRAME_FIRST - 1, "127.0.0.1:21", {}},
      {FRAME_LAST + 1, " ", {}},
  };
  // A new host for each row means a new node without a session. Even a type just outside
  // FRAME_FIRST to FRAME_LAST claims a slot, though it sends nothing.
  for (const auto &c : cases) {
    RecordingHost host;
    POWERBBS_FRAME(host.node(), c.type, c.payload, HOST_ARGUMENT);
    EXPECT_EQ(Transcript(host), c.expected) << c.type;
    Session *session = SessionOf(host.node());
    ASSERT_NE(session, nullptr) << "a node without a session gets a fresh GUI slot";
    EXPECT_EQ(session->textMode, 0);
    // A cancel sends the host nothing; the aborted flag is its visible effect here.
    EXPECT_EQ(session->aborted, c.type == FRAME_CANCEL ? 1 : 0) << c.type;
    // Frees the slot by hand, so the next row's node starts without a session again.
    session->nodeWindow = 0;
  }
}

TEST_F(GuiExportsTest, FramesThatNeedASessionAreIgnoredWithoutOne) {
  // The full table is what keeps these nodes without a session; with a slot free, the frame would
  // claim one, as in the test above.
  FillTable();
  const int32_t needing[] = {FRAME_CONNECT, FRAME_CANCEL, FRAME_CHANGE_DIRECTORY,
                             FRAME_UP_DIRECTORY, FRAME_DOWNLOAD, FRAME_POLL};
  for (int32_t type : needing) {
    RecordingHost host;
    POWERBBS_FRAME(host.node(), type, "127.0.0.1:21", HOST_ARGUMENT);
    EXPECT_EQ(Transcript(host), (std::vector<std::pair<int, std::string>>{})) << type;
  }
  // The two that do not need one are carried out all the same.
  RecordingHost host;
  POWERBBS_FRAME(host.node(), FRAME_ASK_SERVER_LIST, " ", HOST_ARGUMENT);
  POWERBBS_FRAME(host.node(), FRAME_CLOSE_BROWSER, " ", HOST_ARGUMENT);
  std::vector<std::pair<int, std::string>> expected = {
      {HC_SEND_CLIENT_FILE, "ZENKO2.INI"},
      {HC_SEND_FRAME, "1200208; "},
      {HC_END_DOOR_SESSION, std::to_string(HOST_ARGUMENT)}};
  EXPECT_EQ(Transcript(host), expected);
}
