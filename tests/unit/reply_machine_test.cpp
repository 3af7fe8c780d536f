// The reply machine's table, one state and a few reply lines at a time, over a
// network of fakes: which state follows, what goes out, and what the caller is
// shown and the host log keeps. Text and GUI mode both. Then where a caller may
// make the door connect, at StartConnection: connect and the name lookup are
// fakes too, so no test can reach a real address whatever the door does.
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
#include "shell/exports.h"
#include "shell/session.h"
#include "text/text_events.h"

namespace {

const SOCKET CONTROL_SOCKET = 7;

struct FakeNetwork {
  std::string sent;
  bool sendFails = false;
  SOCKET nextSocket = 100;
  std::vector<std::string> dialled;  // "a.b.c.d:port" per connect
  std::vector<std::string> looked;   // names looked up
  unsigned long lookupAnswer = 0;    // the address a lookup gives, network order
} network;

// The host entry the fake lookup leaves in the door's buffer.
struct FakeHostEntry {
  struct hostent entry;
  char *addresses[2];
  unsigned long address;
};

std::string Dotted(unsigned long networkOrder) {
  unsigned long a = ntohl(networkOrder);
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

int WINAPI FakeSend(SOCKET, const char *bytes, int count, int) {
  if (network.sendFails) return SOCKET_ERROR;
  network.sent.append(bytes, (size_t)count);
  return count;
}
SOCKET WINAPI FakeSocket(int, int, int) { return network.nextSocket++; }
int WINAPI FakeClose(SOCKET) { return 0; }
int WINAPI FakeSetOption(SOCKET, int, int, const char *, int) { return 0; }
int WINAPI FakeSelect(SOCKET, HWND, u_int, long) { return 0; }
int WINAPI FakeConnect(SOCKET, const struct sockaddr *address, int) {
  const struct sockaddr_in *in = (const struct sockaddr_in *)address;
  network.dialled.push_back(Dotted(in->sin_addr.s_addr) + ":" +
                            std::to_string(ntohs(in->sin_port)));
  return SOCKET_ERROR;
}
HANDLE WINAPI FakeLookup(HWND window, u_int message, const char *name, char *buffer, int) {
  network.looked.push_back(name);
  FakeHostEntry *host = (FakeHostEntry *)buffer;
  memset(host, 0, sizeof *host);
  host->address = network.lookupAnswer;
  host->addresses[0] = (char *)&host->address;
  host->entry.h_addr_list = host->addresses;
  host->entry.h_length = 4;
  host->entry.h_addrtype = AF_INET;
  HANDLE handle = (HANDLE)(uintptr_t)77;
  PostMessageA(window, message, (WPARAM)handle, 0);
  return handle;
}
int WINAPI FakeCancel(HANDLE) { return 0; }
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
    socketApi.WSAAsyncGetHostByName = FakeLookup;
    socketApi.WSACancelAsyncRequest = FakeCancel;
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

// StartConnection with a ZENKO.INI of its own, and the lookup's answer, if one was
// asked for, dispatched.
class ServerReachTest : public ReplyMachineTest {
 protected:
  void SetUp() override {
    ReplyMachineTest::SetUp();
    LibMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);  // the window class
  }
  void TearDown() override {
    ReplyMachineTest::TearDown();
    WriteDoorIni(nullptr);
  }

  // The case's connection and session end with it.
  static void End(Session &session) {
    if (session.socketWindow) DestroyWindow(session.socketWindow);
    session.nodeWindow = 0;
  }

  Session &Connect(RecordingHost &host, Mode mode, const std::string &ini, const char *server) {
    WriteDoorIni(("[ZENKO]\n" + ini).c_str());
    ReadDoorConfig();
    Session &session = Start(host, mode, CS_IDLE);
    session.controlSocket = NO_SOCKET;
    CopyText(session.serverName, server);
    StartConnection(session);
    RecordingHost::PumpUntil(
        [&]() { return !network.dialled.empty() || session.state == CS_FAILED; }, 2000);
    return session;
  }
};

const char LOOPBACK_LISTED[] = "ReachNetworks=127.0.0.0/8\n";

TEST_F(ServerReachTest, RefusedServersAreToldAndNothingIsDialled) {
  struct Case { const char *ini; const char *server; unsigned long looksUpTo; const char *told; };
  const unsigned long TEN = htonl(0x0A000005);
  const Case cases[] = {
      {"", "10.0.0.5", 0, "Error: 10.0.0.5 is not a server callers may reach"},
      {"", "127.0.0.1", 0, "Error: 127.0.0.1 is not a server callers may reach"},
      // inet_addr's other spellings of an address are the address they spell.
      {"", "0x7f.1", 0, "Error: 127.0.0.1 is not a server callers may reach"},
      {"", "2130706433", 0, "Error: 127.0.0.1 is not a server callers may reach"},
      {"", "0", 0, "Error: 0.0.0.0 is not a server callers may reach"},
      {"", "172.31.0.9:2121", 0, "Error: 172.31.0.9 is not a server callers may reach"},
      {"", "100.64.1.1", 0, "Error: 100.64.1.1 is not a server callers may reach"},
      {"", "169.254.169.254", 0, "Error: 169.254.169.254 is not a server callers may reach"},
      {"", "224.0.0.251", 0, "Error: 224.0.0.251 is not a server callers may reach"},
      {"", "192.168.1.1:8080", 0, "Error: 192.168.1.1 is not a server callers may reach"},
      // The port is refused before the address is looked at.
      {"", "192.168.1.1:80", 0, "Error: 192.168.1.1:80 is not a server callers may reach"},
      {LOOPBACK_LISTED, "127.0.0.1:25", 0, "Error: 127.0.0.1:25 is not a server callers may reach"},
      {LOOPBACK_LISTED, "127.0.0.1:0", 0, "Error: 127.0.0.1:0 is not a server callers may reach"},
      // Nothing after the colon is no port at all, not port 0.
      {LOOPBACK_LISTED, "127.0.0.1:", 0, "Error: port  is not a number"},
      {"ReachPorts=2121\n", "ftp.example:21", 0,
       "Error: ftp.example:21 is not a server callers may reach"},
      // A listed block opens only itself.
      {LOOPBACK_LISTED, "10.0.0.5", 0, "Error: 10.0.0.5 is not a server callers may reach"},
      // A name that leads to a refused address: the caller is told the name.
      {"", "intranet.example", TEN, "Error: intranet.example is not a server callers may reach"},
      {LOOPBACK_LISTED, "intranet.example:2121", TEN,
       "Error: intranet.example is not a server callers may reach"},
      // inet_addr cannot tell this one from a bad name: the lookup gives it.
      {"", "255.255.255.255", htonl(0xFFFFFFFF),
       "Error: 255.255.255.255 is not a server callers may reach"},
  };
  for (Mode mode : {TEXT, GUI}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.ini) + c.server + (mode == TEXT ? " text" : " GUI"));
      network = FakeNetwork();
      network.lookupAnswer = c.looksUpTo;
      RecordingHost host;
      Session &session = Connect(host, mode, c.ini, c.server);
      EXPECT_EQ(session.state, CS_FAILED);
      EXPECT_TRUE(network.dialled.empty()) << network.dialled[0];
      EXPECT_EQ(network.looked.size(), c.looksUpTo ? 1u : 0u);
      EXPECT_TRUE(Has(Shown(host, mode), c.told));
      std::string logged = c.told;
      if (c.looksUpTo) logged += " (" + Dotted(c.looksUpTo) + ")";
      EXPECT_TRUE(Has(host.LogLines(), logged));
      End(session);
    }
  }
}

// A server refused by its port or typed address is refused before the dial-up.
TEST_F(ServerReachTest, NoDialUpForARefusedServer) {
  for (const char *server : {"10.0.0.5", "127.0.0.1:23", "198.51.100.7:22"}) {
    SCOPED_TRACE(server);
    RecordingHost host;
    Session &session = Connect(host, TEXT, "DialUp=dial.bat\n", server);
    EXPECT_EQ(session.state, CS_FAILED);
    EXPECT_TRUE(host.Commands(HC_RUN_DIAL_UP).empty());
    End(session);
  }
}

TEST_F(ServerReachTest, ServersCallersMayReachAreDialled) {
  struct Case {
    const char *ini;
    const char *server;
    unsigned long looksUpTo;
    const char *dialled;
  };
  const Case cases[] = {
      {"", "198.51.100.7", 0, "198.51.100.7:21"},
      {"", "198.51.100.7:1024", 0, "198.51.100.7:1024"},
      {"", "ftp.example", htonl(0xC6336407), "198.51.100.7:21"},
      {LOOPBACK_LISTED, "127.0.0.1:2121", 0, "127.0.0.1:2121"},
      {LOOPBACK_LISTED, "localhost:2121", htonl(0x7F000001), "127.0.0.1:2121"},
      {"ReachNetworks=10.0.0.0/8, 192.168.0.0/16\nReachPorts=21 990\n", "192.168.1.1:990", 0,
       "192.168.1.1:990"},
      // An entry not understood leaves the others standing.
      {"ReachNetworks=10.0.0/8,127.0.0.0/8\n", "127.0.0.1:2121", 0, "127.0.0.1:2121"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ini) + c.server);
    network = FakeNetwork();
    network.lookupAnswer = c.looksUpTo;
    RecordingHost host;
    Session &session = Connect(host, GUI, c.ini, c.server);
    ASSERT_EQ(network.dialled.size(), 1u);
    EXPECT_EQ(network.dialled[0], c.dialled);
    EXPECT_NE(session.state, CS_FAILED);
    End(session);
  }
}

TEST_F(ServerReachTest, EntriesNotUnderstoodAreLoggedAtTheVisitStart) {
  WriteDoorIni("[ZENKO]\nReachNetworks=127.0.0.0/8 10.0.0/8,lan\nReachPorts=21 0 80-20\n");
  ReadDoorConfig();
  RecordingHost host;
  LogRejectedSettings(host.node());
  std::vector<std::string> expected = {
      "ReachNetworks: left out 10.0.0/8 lan (not understood as a block such as 192.168.0.0/16, "
      "or too many)",
      "ReachPorts: left out 0 80-20 (not understood as a port or a range such as 1024-65535, or "
      "too many)"};
  EXPECT_EQ(host.LogLines(), expected);

  WriteDoorIni("[ZENKO]\nReachNetworks=127.0.0.0/8\nReachPorts=\n");
  ReadDoorConfig();
  RecordingHost quiet;
  LogRejectedSettings(quiet.node());
  EXPECT_TRUE(quiet.LogLines().empty());
  EXPECT_TRUE(MayReachPort(doorConfig.reach, 21));
  EXPECT_TRUE(MayReachPort(doorConfig.reach, 50000));
  EXPECT_FALSE(MayReachPort(doorConfig.reach, 80));
}
