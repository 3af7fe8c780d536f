// Where a caller may make the door connect, at StartConnection: an address or
// port refused is one line shown and logged, and nothing is dialled. WinSock's
// connect and name lookup are fakes here, so no test can reach a real address
// whatever the door does; the fake connect records every address it was given.
#include <gtest/gtest.h>
#include <string.h>
#include <winsock.h>

#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "core/control_states.h"
#include "ftp/ftp_engine.h"
#include "ftp/socket_api.h"
#include "gui/gui_events.h"
#include "recording_host.h"
#include "shell/door_config.h"
#include "shell/exports.h"
#include "shell/session.h"
#include "text/text_events.h"

namespace {

// Shared by the fakes and the tests: the fakes append to it, and a test reads it once Connect has
// returned. It must be reset between cases, or an earlier case's dial would end the next one's
// wait at once.
struct FakeNet {
  std::vector<std::string> dialled;  // "a.b.c.d:port" per connect
  std::vector<std::string> looked;   // names looked up
  unsigned long lookupAnswer = 0;    // network order
} net;

// The host entry the fake lookup leaves in the door's buffer.
struct FakeHostEntry {
  // h_addr_list is a list of pointers ended by a null one, so addresses has two places and the
  // second stays null. Everything pointed to lies in the same buffer, so the entry lasts as long
  // as the door keeps that buffer.
  struct hostent entry;
  char *addresses[2];
  unsigned long address;
};

std::string Dotted(unsigned long networkOrder) {
  unsigned long a = ntohl(networkOrder);
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

int WINAPI FakeConnect(SOCKET, const struct sockaddr *address, int) {
  const struct sockaddr_in *in = (const struct sockaddr_in *)address;
  net.dialled.push_back(Dotted(in->sin_addr.s_addr) + ":" + std::to_string(ntohs(in->sin_port)));
  // This pair is how WinSock reports a non-blocking connect still under way, so a dialled session
  // is left waiting, not failed.
  WSASetLastError(WSAEWOULDBLOCK);
  return SOCKET_ERROR;
}

// Answers as the real lookup does: the buffer is filled before the message is posted, and the
// message carries the handle in wParam and no error in lParam. Being posted, it is handled only
// when messages are next pumped, after the caller has the handle.
HANDLE WINAPI FakeLookup(HWND window, u_int message, const char *name, char *buffer, int) {
  net.looked.push_back(name);
  FakeHostEntry *host = (FakeHostEntry *)buffer;
  memset(host, 0, sizeof *host);
  host->address = net.lookupAnswer;
  host->addresses[0] = (char *)&host->address;
  host->entry.h_addr_list = host->addresses;
  host->entry.h_length = 4;
  host->entry.h_addrtype = AF_INET;
  HANDLE handle = (HANDLE)(uintptr_t)77;
  PostMessageA(window, message, (WPARAM)handle, 0);
  return handle;
}

// These numbers belong to no real socket, so the calls that would be given one are faked as well.
SOCKET nextSocket = 500;
SOCKET WINAPI FakeSocket(int, int, int) { return nextSocket++; }
int WINAPI FakeClose(SOCKET) { return 0; }
int WINAPI FakeSetOption(SOCKET, int, int, const char *, int) { return 0; }
// No socket event is ever posted, so a connection begun by FakeConnect never completes.
int WINAPI FakeSelect(SOCKET, HWND, u_int, long) { return 0; }
int WINAPI FakeSend(SOCKET, const char *, int count, int) { return count; }
int WINAPI FakeCancel(HANDLE) { return 0; }

enum Mode { TEXT, GUI };

class ServerReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    net = FakeNet();
    // Starts from the real table and then replaces single entries; those not named below keep the
    // real function.
    socketApi = realSocketApi;
    socketApi.connect = FakeConnect;
    socketApi.WSAAsyncGetHostByName = FakeLookup;
    socketApi.socket = FakeSocket;
    socketApi.closesocket = FakeClose;
    socketApi.setsockopt = FakeSetOption;
    socketApi.WSAAsyncSelect = FakeSelect;
    socketApi.send = FakeSend;
    socketApi.WSACancelAsyncRequest = FakeCancel;
  }
  void TearDown() override {
    // An ASSERT that ends a test early skips the test's own clearing of nodeWindow, so every slot
    // is cleared here.
    for (Session &s : sessionTable) {
      if (s.nodeWindow && s.socketWindow) DestroyWindow(s.socketWindow);
      s.nodeWindow = 0;
    }
    socketApi = realSocketApi;
    WriteDoorIni(nullptr);
  }

  // StartConnection to server with ZENKO.INI's [ZENKO] lines ini, then the
  // lookup's answer, if one was asked for, dispatched.
  Session &Connect(RecordingHost &host, Mode mode, const std::string &ini, const char *server) {
    WriteDoorIni(("[ZENKO]\n" + ini).c_str());
    // Has to follow the write and precede StartConnection, so that the connection is judged by
    // this case's settings.
    ReadDoorConfig();
    Session &session = sessionTable[FindOrClaimSession(host.node())];
    // Wipes what an earlier case left in the slot, nodeWindow included, which is why the window
    // and the two sockets are set afterwards.
    memset(&session, 0, sizeof session);
    session.nodeWindow = host.node();
    session.controlSocket = NO_SOCKET;
    session.dataSocket = NO_SOCKET;
    if (mode == TEXT)
      AttachTextFrontEnd(session);
    else
      AttachGuiFrontEnd(session);
    strcpy(session.serverName, server);
    StartConnection(session);
    // A typed address may be settled by now, but a name is settled only when the posted lookup
    // answer is dispatched here. Either outcome ends the wait; the limit keeps a session that
    // reaches neither from hanging the test.
    RecordingHost::PumpUntil([&]() { return !net.dialled.empty() || session.state == CS_FAILED; },
                             2000);
    return session;
  }
};

// The lines the caller saw, in a form both modes share, so one expected text serves for both.
std::vector<std::string> Shown(const RecordingHost &host, Mode mode) {
  std::vector<std::string> lines;
  if (mode == TEXT) {
    for (const RecordedCommand &c : host.Commands(HC_PUT_TEXT)) lines.push_back(c.text);
    return lines;
  }
  // The semicolon belongs to the prefix: without it a type of 1 would also match a frame beginning
  // "12;". Frames of other types are left out, and the prefix is cut off.
  const std::string status = std::to_string(FRAME_STATUS) + ";";
  for (const RecordedCommand &c : host.Commands(HC_SEND_FRAME))
    if (c.text.compare(0, status.size(), status) == 0) lines.push_back(c.text.substr(status.size()));
  return lines;
}

// Compares whole lines, so a line with anything added, such as a looked-up address, does not
// count.
bool Has(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

const char LOOPBACK_LISTED[] = "ReachNetworks=127.0.0.0/8\n";

}  // namespace

TEST_F(ServerReachTest, RefusedServersAreToldAndNothingIsDialled) {
  // looksUpTo is both the fake's answer and the expectation: 0 means that no lookup may happen at
  // all.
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
      {LOOPBACK_LISTED, "127.0.0.1:", 0, "Error: 127.0.0.1:0 is not a server callers may reach"},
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
      // SetUp runs once for the whole test, not for each case, so the record is emptied here.
      net = FakeNet();
      net.lookupAnswer = c.looksUpTo;
      RecordingHost host;
      Session &session = Connect(host, mode, c.ini, c.server);
      EXPECT_EQ(session.state, CS_FAILED);
      // The streamed value is evaluated only on failure, when there is a first element to show.
      EXPECT_TRUE(net.dialled.empty()) << net.dialled[0];
      EXPECT_EQ(net.looked.size(), c.looksUpTo ? 1u : 0u);
      EXPECT_TRUE(Has(Shown(host, mode), c.told));
      std::string logged = c.told;
      if (c.looksUpTo) logged += " (" + Dotted(c.looksUpTo) + ")";
      EXPECT_TRUE(Has(host.LogLines(), logged));
      // The session table outlives host, so the slot must not keep the window of a host about to
      // go.
      session.nodeWindow = 0;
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
    session.nodeWindow = 0;
  }
}

TEST_F(ServerReachTest, ServersCallersMayReachAreDialled) {
  struct Case { const char *ini; const char *server; unsigned long looksUpTo; const char *dialled; };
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
    net = FakeNet();
    net.lookupAnswer = c.looksUpTo;
    RecordingHost host;
    Session &session = Connect(host, GUI, c.ini, c.server);
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(net.dialled.size(), 1u);
    EXPECT_EQ(net.dialled[0], c.dialled);
    EXPECT_NE(session.state, CS_FAILED);
    session.nodeWindow = 0;
  }
}

TEST_F(ServerReachTest, EntriesNotUnderstoodAreLoggedAtTheVisitStart) {
  // Mixes blanks and commas as separators. 10.0.0/8 has only three numbers, and 80-20 runs
  // backwards.
  WriteDoorIni("[ZENKO]\nReachNetworks=127.0.0.0/8 10.0.0/8,lan\nReachPorts=21 0 80-20\n");
  ReadDoorConfig();
  RecordingHost host;
  LogRejectedSettings(host.node());
  std::vector<std::string> expected = {
      "ReachNetworks: left out 10.0.0/8 lan (not understood as a block such as 192.168.0.0/16, "
      "or too many)",
      "ReachPorts: left out 0 80-20 (not understood as a port or a range such as 1024-65535, or "
      "too many)"};
  // Compares the complete log, so the order counts, networks before ports, and so would an extra
  // line for an accepted entry.
  EXPECT_EQ(host.LogLines(), expected);

  WriteDoorIni("[ZENKO]\nReachNetworks=127.0.0.0/8\nReachPorts=\n");
  ReadDoorConfig();
  // A new host starts with an empty log, so the lines above cannot be taken for this visit's.
  RecordingHost quiet;
  LogRejectedSettings(quiet.node());
  EXPECT_TRUE(quiet.LogLines().empty());
  // An empty ReachPorts is neither an error nor a ban on every port: 21 and high ports stay open
  // and 80 stays shut, as when the setting is absent.
  EXPECT_TRUE(MayReachPort(doorConfig.reach, 21));
  EXPECT_TRUE(MayReachPort(doorConfig.reach, 50000));
  EXPECT_FALSE(MayReachPort(doorConfig.reach, 80));
}
