// The reply machine's table, one state and a few reply lines at a time, over a
// network of fakes: which state follows, what goes out, and what the caller is
// shown and the host log keeps. Text and GUI mode both.
#include <gtest/gtest.h>
#include <string.h>
#include <winsock.h>

#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "core/control_states.h"
#include "ftp/engine_internal.h"
#include "ftp/ftp_engine.h"
#include "ftp/socket_api.h"
#include "gui/gui_events.h"
#include "recording_host.h"
#include "shell/door_config.h"
#include "shell/session.h"
#include "text/text_events.h"

namespace {

const SOCKET CONTROL_SOCKET = 7;

struct FakeNetwork {
  std::string sent;
  bool sendFails = false;
  SOCKET nextSocket = 100;
} network;

int WINAPI FakeSend(SOCKET, const char *bytes, int count, int) {
  if (network.sendFails) return SOCKET_ERROR;
  network.sent.append(bytes, (size_t)count);
  return count;
}
SOCKET WINAPI FakeSocket(int, int, int) { return network.nextSocket++; }
int WINAPI FakeClose(SOCKET) { return 0; }
int WINAPI FakeSetOption(SOCKET, int, int, const char *, int) { return 0; }
int WINAPI FakeSelect(SOCKET, HWND, u_int, long) { return 0; }
int WINAPI FakeConnect(SOCKET, const struct sockaddr *, int) { return SOCKET_ERROR; }
int WINAPI FakeLastError() { return WSAECONNRESET; }

enum Mode { TEXT, GUI };

class ReplyMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDoorIni(nullptr);
    ReadDoorConfig();
    network = FakeNetwork();
    socketApi = realSocketApi;
    socketApi.send = FakeSend;
    socketApi.socket = FakeSocket;
    socketApi.closesocket = FakeClose;
    socketApi.setsockopt = FakeSetOption;
    socketApi.WSAAsyncSelect = FakeSelect;
    socketApi.connect = FakeConnect;
    socketApi.WSAGetLastError = FakeLastError;
  }
  void TearDown() override {
    socketApi = realSocketApi;
    for (Session &s : sessionTable) s.nodeWindow = 0;
  }

  // A connected session of the mode at the state, on a fresh record.
  Session &Start(RecordingHost &host, Mode mode, ControlState state) {
    int slot = FindOrClaimSession(host.node());
    Session &session = sessionTable[slot];
    memset(&session, 0, sizeof session);
    session.nodeWindow = host.node();
    session.controlSocket = CONTROL_SOCKET;
    session.dataSocket = NO_SOCKET;
    session.state = state;
    if (mode == TEXT)
      AttachTextFrontEnd(session);
    else
      AttachGuiFrontEnd(session);
    return session;
  }

  static void Feed(Session &session, const std::string &bytes) {
    FeedReplyBytes(session, bytes.data(), (int)bytes.size());
  }
};

// What the caller was shown: text mode's lines (CR ends each) or GUI mode's
// status frames, one entry each.
std::vector<std::string> Shown(const RecordingHost &host, Mode mode) {
  std::vector<std::string> lines;
  if (mode == TEXT) {
    std::string screen = host.Screen();
    size_t at = 0;
    // A command is printed with its CR LF; a line ends at its CR.
    for (size_t end; (end = screen.find('\r', at)) != std::string::npos; at = end + 1) {
      if (screen[at] == '\n') at++;
      lines.push_back(screen.substr(at, end - at));
    }
    return lines;
  }
  const std::string status = std::to_string(FRAME_STATUS) + ";";
  for (const RecordedCommand &c : host.Commands(HC_SEND_FRAME))
    if (c.text.compare(0, status.size(), status) == 0) lines.push_back(c.text.substr(status.size()));
  return lines;
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

}  // namespace

// Every way into the failed state tells the caller one line and logs it.
TEST_F(ReplyMachineTest, EveryFailureIsShownAndLogged) {
  struct Case {
    ControlState state;
    const char *reply;
    const char *told;
    bool sendFails;
  } cases[] = {
      {CS_GREETING, "421 Too many users\r\n", "421 Too many users", false},
      {CS_USER_SENT, "530 Not for you\r\n", "530 Not for you", false},
      {CS_PASS_SENT, "530 Login incorrect.\r\n", "530 Login incorrect.", false},
      {CS_PWD_SENT, "421 Timeout.\r\n", "421 Timeout.", false},
      {CS_LIST_TYPE_SENT, "421 Closing.\r\n", "421 Closing.", false},
      {CS_LIST_PASV_SENT, "425 No passive port.\r\n", "425 No passive port.", false},
      {CS_CWD_SENT, "421 Closing.\r\n", "421 Closing.", false},
      {CS_CDUP_SENT, "421 Closing.\r\n", "421 Closing.", false},
      {CS_SHOW_TYPE_SENT, "421 Closing.\r\n", "421 Closing.", false},
      {CS_DOWNLOAD_TYPE_SENT, "504 No binary here.\r\n", "504 No binary here.", false},
      {CS_DOWNLOAD_PASV_SENT, "500 PASV?\r\n", "500 PASV?", false},
      {CS_LOGGED_IN, "221 Goodbye.\r\n", "221 Goodbye.", false},
      // A refusal's text is its reason: shown as well, before its last line.
      {CS_PWD_SENT, "500-Command failed. : no such thing\r\n500 End.\r\n", "500 End.", false},
      {CS_GREETING, "220 Hello\r\n", "Error CONNRESET from the send() function", true},
      {CS_USER_SENT, "331 Password?\r\n", "Error CONNRESET from the send() function", true},
      {CS_LIST_TYPE_SENT, "200 ok\r\n", "Error CONNRESET from the send() function", true},
  };
  for (Mode mode : {TEXT, GUI}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(ControlStateName(c.state)) + " " + c.reply +
                   (mode == TEXT ? " text" : " GUI"));
      RecordingHost host;
      Session &session = Start(host, mode, c.state);
      network.sendFails = c.sendFails;
      Feed(session, c.reply);
      EXPECT_EQ(session.state, CS_FAILED);
      EXPECT_EQ(session.controlSocket, NO_SOCKET);
      EXPECT_TRUE(Has(Shown(host, mode), c.told));
      EXPECT_TRUE(Has(host.LogLines(), c.told));
      if (strchr(c.reply, '-')) {
        EXPECT_TRUE(Has(Shown(host, mode), "500-Command failed. : no such thing"));
      }
      session.nodeWindow = 0;
    }
  }
}

// A sequence asked for with no control connection says so; a connection that
// has already failed (and said why) stays failed without a second word.
TEST_F(ReplyMachineTest, ASequenceWithoutAConnectionSaysSo) {
  RecordingHost host;
  Session &session = Start(host, TEXT, CS_GREETING);
  session.controlSocket = NO_SOCKET;
  SendCwd(session, "pub");
  EXPECT_EQ(session.state, CS_FAILED);
  EXPECT_TRUE(Has(Shown(host, TEXT), "not connected"));
  EXPECT_TRUE(Has(host.LogLines(), "not connected"));
  host.Clear();
  SendPwd(session);
  EXPECT_EQ(session.state, CS_FAILED);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_TRUE(network.sent.empty());
}

// The reply a LIST or RETR still owes when its transfer was abandoned (a cancel)
// is that command's reply, whatever went out after it: the next command then gets
// its own answer. A late refusal is shown.
TEST_F(ReplyMachineTest, ALateReplyOfAListingOrTransferAnswersNoLaterCommand) {
  struct Next {
    ControlState state;
    const char *answer;
    ControlState then;
    const char *sends;
  } nexts[] = {
      {CS_PWD_SENT, "257 \"/pub\"\r\n", CS_LIST_TYPE_SENT, "TYPE A N\r\n"},
      {CS_LIST_TYPE_SENT, "200 Type set.\r\n", CS_LIST_PASV_SENT, "PASV\r\n"},
      {CS_CWD_SENT, "250 Okay.\r\n", CS_PWD_SENT, "PWD\r\n"},
      {CS_CDUP_SENT, "250 Okay.\r\n", CS_PWD_SENT, "PWD\r\n"},
      {CS_SHOW_TYPE_SENT, "200 Type set.\r\n", CS_SHOW_PASV_SENT, "PASV\r\n"},
      {CS_DOWNLOAD_TYPE_SENT, "200 Type set.\r\n", CS_DOWNLOAD_PASV_SENT, "PASV\r\n"},
  };
  const char *lates[] = {"226 Transfer complete.",    "250 Done.",
                         "425 No data connection.",   "426 Connection closed.",
                         "450 Not available.",        "451 Aborted.",
                         "550 Listing failed.",       "552 Exceeded.",
                         "550-Listing failed:\r\n550 End."};
  for (Mode mode : {TEXT, GUI}) {
    for (const Next &n : nexts) {
      for (const char *late : lates) {
        SCOPED_TRACE(std::string(ControlStateName(n.state)) + " after " + late +
                     (mode == TEXT ? " text" : " GUI"));
        RecordingHost host;
        Session &session = Start(host, mode, n.state);
        session.completionPending = 1;
        network.sent.clear();
        Feed(session, std::string(late) + "\r\n" + n.answer);
        EXPECT_EQ(session.state, n.then);
        EXPECT_EQ(network.sent, n.sends);
        EXPECT_EQ(session.completionPending, 0);
        std::string last = strrchr(late, '\n') ? strrchr(late, '\n') + 1 : late;
        EXPECT_EQ(Has(Shown(host, mode), last), late[0] >= '4') << "the late line shown";
        EXPECT_TRUE(host.LogLines().empty());
        session.nodeWindow = 0;
      }
    }
  }
}

// With nothing owed, a refusal answers the command in hand.
TEST_F(ReplyMachineTest, WithNothingOwedARefusalAnswersTheCommand) {
  RecordingHost host;
  Session &session = Start(host, TEXT, CS_DOWNLOAD_TYPE_SENT);
  Feed(session, "550 No.\r\n");
  EXPECT_EQ(session.state, CS_FAILED);
  // A transfer's end that nothing owes is no answer, though.
  RecordingHost second;
  Session &other = Start(second, TEXT, CS_SHOW_TYPE_SENT);
  Feed(other, "226 Done.\r\n200 Type set.\r\n");
  EXPECT_EQ(other.state, CS_SHOW_PASV_SENT);
}

// A refusal while a transfer runs ends it and keeps the connection; its text is
// shown in full. One that comes after the transfer ended is only shown.
TEST_F(ReplyMachineTest, ARefusalEndsTheTransferStillUnderWay) {
  const char *refusal = "500-Command failed. : /pub/nothing: No such file or directory\r\n500 End.\r\n";
  struct Case {
    Mode mode;
    ControlState state;
    const char *reply;
    int aborted;
  } cases[] = {
      {TEXT, CS_DOWNLOAD_RECEIVING, refusal, 1},
      {GUI, CS_DOWNLOAD_RECEIVING, refusal, 1},
      {GUI, CS_DOWNLOAD_DONE, "426 Failure writing network stream.\r\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(ControlStateName(c.state)) + " " + c.reply +
                 (c.mode == TEXT ? " text" : " GUI"));
    RecordingHost host;
    Session &session = Start(host, c.mode, c.state);
    session.completionPending = 1;
    Feed(session, c.reply);
    EXPECT_EQ(session.state, CS_DOWNLOAD_DONE);
    EXPECT_EQ(session.aborted, c.aborted);
    EXPECT_EQ(session.controlSocket, CONTROL_SOCKET);
    std::vector<std::string> shown = Shown(host, c.mode);
    std::string reply = c.reply;
    for (size_t at = 0, end; (end = reply.find("\r\n", at)) != std::string::npos; at = end + 2)
      EXPECT_TRUE(Has(shown, reply.substr(at, end - at))) << reply.substr(at, end - at);
    if (c.mode == GUI) {
      std::vector<RecordedCommand> frames = host.Commands(HC_SEND_FRAME);
      if (c.aborted) {
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().text, std::to_string(FRAME_PROGRESS) + "; ");
      } else {
        EXPECT_EQ(frames.size(), 1u);  // the line, no second end
      }
    }
    session.nodeWindow = 0;
  }
}

// Servers that refuse the format parameter get "TYPE A" once; a second refusal fails.
TEST_F(ReplyMachineTest, ARefusedFormatParameterFallsBackToTypeA) {
  for (const char *refusal : {"500 What?", "501 No.", "502 type 'A N' not implemented",
                              "504 Unsupported type \"A N\"."}) {
    SCOPED_TRACE(refusal);
    RecordingHost host;
    Session &session = Start(host, TEXT, CS_LIST_TYPE_SENT);
    network.sent.clear();
    Feed(session, std::string(refusal) + "\r\n");
    EXPECT_EQ(session.state, CS_LIST_TYPE_SENT);
    EXPECT_EQ(network.sent, "TYPE A\r\n");
    Feed(session, "200 Type set to A.\r\n");
    EXPECT_EQ(session.state, CS_LIST_PASV_SENT);
    RecordingHost again;
    Session &twice = Start(again, TEXT, CS_SHOW_TYPE_SENT);
    Feed(twice, std::string(refusal) + "\r\n" + refusal + "\r\n");
    EXPECT_EQ(twice.state, CS_FAILED);
    session.nodeWindow = twice.nodeWindow = 0;
  }
}

// What the server says to a change of folder: a refusal, or a folder message of
// several lines, comes before the new listing; a plain 250 says nothing.
TEST_F(ReplyMachineTest, WhatTheServerSaysToAChangeOfFolderIsShown) {
  struct Case {
    ControlState state;
    const char *reply;
    std::vector<std::string> said;
  } cases[] = {
      {CS_CWD_SENT, "550 nosuch: No such file or directory.\r\n",
       {"550 nosuch: No such file or directory."}},
      {CS_CDUP_SENT, "550 Already at the top.\r\n", {"550 Already at the top."}},
      {CS_CWD_SENT, "250-Welcome to pub.\r\n250-Two lines.\r\n250 CWD command successful.\r\n",
       {"250-Welcome to pub.", "250-Two lines.", "250 CWD command successful."}},
      {CS_CWD_SENT, "250-Folder notes\r\n more notes\r\n250 Done.\r\n",
       {"250-Folder notes", " more notes", "250 Done."}},
      {CS_CWD_SENT, "250 CWD command successful.\r\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    {
      RecordingHost host;
      Session &session = Start(host, GUI, c.state);
      network.sent.clear();
      Feed(session, c.reply);
      EXPECT_EQ(session.state, CS_PWD_SENT);
      EXPECT_EQ(network.sent, "PWD\r\n");
      EXPECT_EQ(Shown(host, GUI), c.said);
      session.nodeWindow = 0;
    }
    // Text mode: the header of the new listing clears the screen, so the lines
    // come under it.
    RecordingHost host;
    Session &session = Start(host, TEXT, c.state);
    Feed(session, c.reply);
    Feed(session, "257 \"/pub\"\r\n");
    std::string expected = "Directory: /pub\r";
    for (const std::string &line : c.said) expected += line + "\r";
    expected += doorConfig.pleaseWait;
    std::string screen = host.Screen();
    EXPECT_NE(screen.find(expected), std::string::npos) << screen;
    session.nodeWindow = 0;
  }
}
