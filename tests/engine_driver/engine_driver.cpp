// Drives the door's FTP engine for the system tests: one or more sessions on
// recording NodeWindows, a list of steps from the command line, and every host
// command, frame and state change printed as a JSON line as it happens.
//
//   engine-driver.exe [--first NAME] [--last NAME] [--outbox DIR]
//                     [--expect-folder PATH --expect-listing PATH] STEP...
//
// --expect-folder and --expect-listing: the Folder and Listing settings that
// ZENKO.INI must give. When it gives others (another program wrote its own
// ZENKO.INI meanwhile) the driver ends with status 3 before its first step.
//
// --outbox DIR: each file the door sends to the terminal (10081) is copied into
// DIR as it is sent, as 1.dat, 2.dat, ..., and its line names the copy ("copy"),
// so a test sees every listing even though each one overwrites the last.
//
// Steps (NAME=VALUE or NAME):
//   node=N           make node N the current one (a session of its own, GUI mode)
//   text             the current session is in text mode (no browse loop runs)
//   connect=SERVER   serverName = SERVER, StartConnection
//   pwd cdup cwd=DIR show=NAME get=NAME
//   cancel           aborted = 1, as a caller's cancel
//   destroy          destroy the session's SocketWindow
//   end=N            POWERBBS_END for node N
//   wait=S[,S...]    dispatch messages until the session is in one of these
//                    states (by name: CS_LIST_DONE,CS_FAILED) or has passed
//                    through one since the wait began (one dispatch can run
//                    several steps of the engine)
//   wait-bytes=N     dispatch messages until the session has received N bytes
//                    of the file under way
//   wait-command=N   dispatch messages until the host has had HostCommand N in
//                    this run (10082 is posted: it comes only through dispatch)
//   wait-file=PATH   dispatch messages until the file PATH exists: the test's
//                    sign that something outside happened (the server played
//                    its script, the resolver was asked)
//   wait-read        dispatch messages until the session's sockets hold no byte
//                    that the door has not read (after a wait-file, all that
//                    the server sent has been handled)
//   limit=MS         how long a wait may take from now on (15000 at first)
//   poll             the client's progress poll: POWERBBS_FRAME with 1200207
//   frame=TYPE;TEXT  POWERBBS_FRAME with that type and payload
//   seam=recv-one-byte    every recv from now on gets at most one byte
//   seam=reset-data       the next data connection's second recv reports
//                         WSAECONNRESET (once)
//   seam=data-would-block every other recv on a data socket reports WSAEWOULDBLOCK
//                         first (a notification that came before its data) and
//                         posts the FD_READ of the data's arrival
//   seam=fail-send:N      the Nth send from now on fails with WSAECONNRESET
//   seam=fail-data-socket the next socket() call fails with WSAEMFILE
//   seam=reset-control    the next recv on a control socket reports WSAECONNRESET
//   seam=short-write:N    the Nth write to a file from now on writes half its
//                         bytes and says so, as on a full disk (once)
//   seam=fail-create      the next file the engine creates fails, as on a full
//                         disk
//   seam=dispatch-in-commands  every host command from now on dispatches the
//                         messages waiting, as a host may that gives way inside
//                         a command; a socket event can then start inside
//                         another of its session ("nestedDispatches" at the end
//                         counts the commands that dispatched inside one)
//
// The first line names the Folder, Listing and ReadBlock settings read
// ("config"). States are printed by their names, as the wait step takes them.
// Every WSACancelAsyncRequest is printed as a line of its own ("call"). At the
// end, after the session dumps, the driver prints the sockets the door made and
// has not closed ("openSockets"), and the most bytes any recv on a control or a
// data socket was asked for and got ("receives").
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <winsock.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "ftp/set_control_state.h"
#include "ftp/engine_internal.h"
#include "ftp/file_api.h"
#include "ftp/ftp_engine.h"
#include "ftp/socket_api.h"
#include "gui/gui_events.h"
#include "shell/door_config.h"
#include "shell/exports.h"
#include "shell/session.h"
#include "shell/winsock_start.h"
#include "text/text_events.h"
#include "../unit/recording_host.h"

namespace {

std::string Json(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

std::map<int, std::unique_ptr<RecordingHost>> hosts;
std::set<int> commandsHad;  // the HostCommand codes any host has had
int currentNode = 1;
std::string firstName = "Ada", lastName = "Lovelace";
std::string outbox;
std::string expectFolder, expectListing;
bool expectConfig = false;
int outboxCount = 0;

// Keeps a copy of a file the door sends to the terminal; the copy's name, or
// "" without an outbox or when the copy failed.
std::string CopyToOutbox(const std::string &path) {
  if (outbox.empty()) return "";
  std::string name = std::to_string(++outboxCount) + ".dat";
  std::string target = outbox + "\\" + name;
  return CopyFileA(path.c_str(), target.c_str(), FALSE) ? name : "";
}

void Emit(const std::string &line) {
  fputs(line.c_str(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

int NodeOf(HWND window) {
  for (auto &entry : hosts)
    if (entry.second->node() == window) return entry.first;
  return 0;
}

// seam=dispatch-in-commands
bool dispatchInCommands = false;
int nestedDispatches = 0;

void DispatchInCommand() {
  for (const Session &s : sessionTable)
    if (s.inSocketEvent) nestedDispatches++;
  RecordingHost::Pump();
}

RecordingHost &Host(int node) {
  auto &slot = hosts[node];
  if (!slot) {
    slot.reset(new RecordingHost(node));
    slot->firstName = firstName;
    slot->lastName = lastName;
    slot->onCommand = [node](const RecordedCommand &c) {
      commandsHad.insert(c.code);
      std::string copy;
      if (c.code == 10081) copy = ",\"copy\":" + Json(CopyToOutbox(c.text));
      Emit("{\"node\":" + std::to_string(node) + ",\"cmd\":" + std::to_string(c.code) +
           ",\"text\":" + Json(c.text) + copy + "}");
      if (dispatchInCommands) DispatchInCommand();
    };
  }
  return *slot;
}

Session *SessionOf(int node, bool claim) {
  HWND window = Host(node).node();
  for (Session &s : sessionTable)
    if (s.nodeWindow == window) return &s;
  if (!claim) return nullptr;
  int slot = FindOrClaimSession(window);
  if (slot < 0) return nullptr;
  Session &s = sessionTable[slot];
  AttachGuiFrontEnd(s);
  if (StartWinSock()) s.winsockStarted = 1;
  return &s;
}

// The states each session has entered, for the wait step.
std::map<const Session *, std::vector<int>> entered;

void TraceState(const Session &session, int from, int to) {
  entered[&session].push_back(to);
  Emit("{\"node\":" + std::to_string(NodeOf(session.nodeWindow)) + ",\"state\":[" +
       Json(ControlStateName(from)) + "," + Json(ControlStateName(to)) + "]}");
}

// The seams: a test's own functions in the WinSock table.
int failSendAt = 0;
int WINAPI FailingSend(SOCKET s, const char *bytes, int length, int flags) {
  if (--failSendAt == 0) {
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return realSocketApi.send(s, bytes, length, flags);
}

// Every recv goes through TrackedRecv, which notes its sizes and then calls the
// recv seam of the run (the real recv unless a seam step chose another).
int(WINAPI *recvSeam)(SOCKET, char *, int, int);
struct ReceiveSizes {
  int largestAsked = 0, largestGot = 0;
};
ReceiveSizes controlReceives, dataReceives;

int WINAPI TrackedRecv(SOCKET s, char *buffer, int length, int flags) {
  ReceiveSizes *sizes = nullptr;
  for (const Session &session : sessionTable) {
    if (session.nodeWindow == 0) continue;
    if (session.controlSocket == s) sizes = &controlReceives;
    if (session.dataSocket == s) sizes = &dataReceives;
  }
  int received = recvSeam(s, buffer, length, flags);
  if (sizes) {
    if (length > sizes->largestAsked) sizes->largestAsked = length;
    if (received > sizes->largestGot) sizes->largestGot = received;
  }
  return received;
}

std::string ReceiveSizesJson(const ReceiveSizes &sizes) {
  return "{\"largestAsked\":" + std::to_string(sizes.largestAsked) + ",\"largestGot\":" +
         std::to_string(sizes.largestGot) + "}";
}

int WINAPI OneByteRecv(SOCKET s, char *buffer, int length, int flags) {
  return realSocketApi.recv(s, buffer, length > 0 ? 1 : length, flags);
}

// Resets the next data connection after its first block, once: the socket is
// the first data socket a recv is asked for after the seam was set.
SOCKET resetSocket = INVALID_SOCKET;
int resetBlocks = 0;
bool resetArmed = false;
int WINAPI ResettingRecv(SOCKET s, char *buffer, int length, int flags) {
  bool data = false;
  for (const Session &session : sessionTable) data = data || session.dataSocket == s;
  if (resetArmed && data && resetSocket == INVALID_SOCKET) resetSocket = s;
  if (resetArmed && s == resetSocket && resetBlocks++ >= 1) {
    resetArmed = false;
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return realSocketApi.recv(s, buffer, length, flags);
}

// Every other recv on a data socket finds nothing to read yet. The bytes that
// are there then "arrive" a moment later, and WinSock tells of an arrival with
// FD_READ: the seam posts that FD_READ itself.
int WINAPI WouldBlockRecv(SOCKET s, char *buffer, int length, int flags) {
  static bool blockNext = true;
  const Session *owner = nullptr;
  for (const Session &session : sessionTable)
    if (session.dataSocket == s) owner = &session;
  if (owner) {
    blockNext = !blockNext;
    if (!blockNext) {
      PostMessageA(owner->socketWindow, MSG_DATA_SOCKET, (WPARAM)s, WSAMAKESELECTREPLY(FD_READ, 0));
      WSASetLastError(WSAEWOULDBLOCK);
      return SOCKET_ERROR;
    }
  }
  return realSocketApi.recv(s, buffer, length, flags);
}

// The next recv on a control socket reports a reset, once.
bool resetControlArmed = false;
int WINAPI ResettingControlRecv(SOCKET s, char *buffer, int length, int flags) {
  bool control = false;
  for (const Session &session : sessionTable) control = control || session.controlSocket == s;
  if (resetControlArmed && control) {
    resetControlArmed = false;
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return realSocketApi.recv(s, buffer, length, flags);
}

// The file seams: a write that comes up short, a create that fails.
int shortWriteAt = 0;
bool ShortWrite(FileField file, const char *bytes, int length) {
  if (shortWriteAt > 0 && --shortWriteAt == 0) {
    realFileApi.write(file, bytes, length / 2);
    return false;
  }
  return realFileApi.write(file, bytes, length);
}

bool failCreate = false;
FileField FailingCreate(const char *path) {
  if (failCreate) {
    failCreate = false;
    return NO_FILE;
  }
  return realFileApi.create(path);
}

// Every socket the door makes, until it closes it: a socket left open when its
// field is overwritten or cleared is lost for the life of the host.
std::set<SOCKET> openSockets;
int failDataSocket = 0;
SOCKET WINAPI TrackedSocket(int family, int type, int protocol) {
  if (failDataSocket) {
    failDataSocket = 0;
    WSASetLastError(WSAEMFILE);
    return INVALID_SOCKET;
  }
  SOCKET s = realSocketApi.socket(family, type, protocol);
  if (s != INVALID_SOCKET) openSockets.insert(s);
  return s;
}

int WINAPI TrackedClose(SOCKET s) {
  openSockets.erase(s);
  return realSocketApi.closesocket(s);
}

int WINAPI TracingCancel(HANDLE request) {
  int result = realSocketApi.WSACancelAsyncRequest(request);
  Emit("{\"call\":\"WSACancelAsyncRequest\",\"handle\":" +
       std::to_string((unsigned long)(uintptr_t)request) + ",\"result\":" +
       std::to_string(result) + "}");
  return result;
}

int waitLimitMs = 15000;

// The state named NAME ("CS_LIST_DONE"); false when no state has that name.
bool StateNamed(const std::string &name, int &state) {
#define ZENKO_STATE_BY_NAME(n, v) \
  if (name == #n) {               \
    state = v;                    \
    return true;                  \
  }
  ZENKO_CONTROL_STATES(ZENKO_STATE_BY_NAME)
#undef ZENKO_STATE_BY_NAME
  return false;
}

// The states of a wait step's list; false (with the name in `bad`) when an
// item names no state.
bool StateList(const std::string &list, std::vector<int> &states, std::string &bad) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start);
    int state;
    if (!StateNamed(item, state)) {
      bad = item;
      return false;
    }
    states.push_back(state);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool WaitForState(Session &session, const std::vector<int> &wanted, int timeoutMs) {
  auto isWanted = [&](int state) {
    for (int w : wanted)
      if (w == state) return true;
    return false;
  };
  std::vector<int> &seen = entered[&session];
  seen.clear();
  auto reached = [&]() {
    if (isWanted(session.state)) return true;
    for (int state : seen)
      if (isWanted(state)) return true;
    return false;
  };
  return RecordingHost::PumpUntil(reached, timeoutMs);
}

// Bytes that have arrived on a socket and that the door has not read yet.
u_long Unread(SOCKET s) {
  u_long count = 0;
  if (s == INVALID_SOCKET || ioctlsocket(s, FIONREAD, &count) != 0) return 0;
  return count;
}

void WaitFailed(const std::string &what, const Session &session) {
  Emit("{\"error\":" + Json("timed out waiting for " + what + " in state " +
                            ControlStateName(session.state) + " after " +
                            std::to_string(session.bytesReceived) + " bytes") + "}");
}

void DumpSession(int node) {
  Session *s = SessionOf(node, false);
  if (!s) return;
  Emit("{\"node\":" + std::to_string(node) + ",\"session\":{\"state\":" +
       Json(ControlStateName(s->state)) + ",\"aborted\":" + std::to_string(s->aborted) +
       ",\"bytesReceived\":" + std::to_string(s->bytesReceived) +
       ",\"serverName\":" + Json(s->serverName) + ",\"directory\":" + Json(s->directory) +
       ",\"remoteName\":" + Json(s->remoteName) + ",\"localName\":" + Json(s->localName) +
       ",\"localPath\":" + Json(s->localPath) + ",\"listingPath\":" + Json(s->listingPath) +
       ",\"fileMade\":" + std::to_string(s->fileMade) +
       ",\"lookupHandle\":" + std::to_string((unsigned long)(uintptr_t)s->lookupHandle) +
       ",\"controlSocket\":" + std::to_string((int)s->controlSocket) +
       ",\"dataSocket\":" + std::to_string((int)s->dataSocket) +
       ",\"socketWindow\":" + std::to_string(s->socketWindow != 0) + "}}");
}

bool RunStep(const std::string &step) {
  size_t equals = step.find('=');
  std::string name = step.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
  Emit("{\"step\":" + Json(step) + "}");
  if (name == "node") {
    currentNode = atoi(value.c_str());
    return SessionOf(currentNode, true) != nullptr;
  }
  if (name == "end") {
    POWERBBS_END(Host(atoi(value.c_str())).node(), 0);
    return true;
  }
  if (name == "limit") {
    waitLimitMs = atoi(value.c_str());
    return waitLimitMs > 0;
  }
  if (name == "wait-command") {
    int code = atoi(value.c_str());
    if (RecordingHost::PumpUntil([&]() { return commandsHad.count(code) > 0; }, waitLimitMs))
      return true;
    Emit("{\"error\":" + Json("timed out waiting for HostCommand " + value) + "}");
    return false;
  }
  if (name == "wait-file") {
    if (RecordingHost::PumpUntil(
            [&]() { return GetFileAttributesA(value.c_str()) != INVALID_FILE_ATTRIBUTES; },
            waitLimitMs))
      return true;
    Emit("{\"error\":" + Json("timed out waiting for the file " + value) + "}");
    return false;
  }
  if (name == "seam") {
    if (value == "recv-one-byte") recvSeam = OneByteRecv;
    else if (value == "reset-data") {
      resetArmed = true;
      resetSocket = INVALID_SOCKET;
      resetBlocks = 0;
      recvSeam = ResettingRecv;
    }
    else if (value == "data-would-block") recvSeam = WouldBlockRecv;
    else if (value.rfind("fail-send:", 0) == 0) {
      failSendAt = atoi(value.c_str() + 10);
      socketApi.send = FailingSend;
    } else if (value == "fail-data-socket") {
      failDataSocket = 1;
    } else if (value == "reset-control") {
      resetControlArmed = true;
      recvSeam = ResettingControlRecv;
    } else if (value.rfind("short-write:", 0) == 0) {
      shortWriteAt = atoi(value.c_str() + 12);
      fileApi.write = ShortWrite;
    } else if (value == "fail-create") {
      failCreate = true;
      fileApi.create = FailingCreate;
    } else if (value == "dispatch-in-commands") {
      dispatchInCommands = true;
    } else return false;
    return true;
  }
  Session *session = SessionOf(currentNode, true);
  if (!session) return false;
  if (name == "text") AttachTextFrontEnd(*session);
  else if (name == "connect") {
    CopyText(session->serverName, value.c_str());
    StartConnection(*session);
  } else if (name == "pwd") SendPwd(*session);
  else if (name == "cdup") SendCdup(*session);
  else if (name == "cwd") SendCwd(*session, value.c_str());
  else if (name == "show" || name == "get") {
    CopyText(session->remoteName, value.c_str());
    StartFileTransfer(*session, name == "get");
  } else if (name == "cancel") session->aborted = 1;
  else if (name == "poll") POWERBBS_FRAME(session->nodeWindow, FRAME_POLL, NO_PAYLOAD, 0);
  else if (name == "frame") {
    int32_t type;
    const char *payload;
    if (!ParseFrame(value.c_str(), &type, &payload)) return false;
    POWERBBS_FRAME(session->nodeWindow, type, payload, 0);
  }
  else if (name == "destroy") {
    if (session->socketWindow) DestroyWindow(session->socketWindow);
  } else if (name == "wait") {
    std::vector<int> states;
    std::string bad;
    if (!StateList(value, states, bad)) {
      Emit("{\"error\":" + Json("no state is named " + bad) + "}");
      return false;
    }
    if (!WaitForState(*session, states, waitLimitMs)) {
      WaitFailed("state " + value, *session);
      return false;
    }
  } else if (name == "wait-read") {
    if (!RecordingHost::PumpUntil(
            [&]() { return Unread(session->controlSocket) + Unread(session->dataSocket) == 0; },
            waitLimitMs)) {
      WaitFailed("the door to read what arrived", *session);
      return false;
    }
  } else if (name == "wait-bytes") {
    ByteCount wanted = (ByteCount)atoi(value.c_str());
    if (!RecordingHost::PumpUntil([&]() { return session->bytesReceived >= wanted; },
                                  waitLimitMs)) {
      WaitFailed(value + " bytes", *session);
      return false;
    }
  } else return false;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  LibMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  ReadDoorConfig();  // as a visit's start does
  Emit("{\"config\":{\"folder\":" + Json(doorConfig.folder) + ",\"listing\":" +
       Json(doorConfig.listing) + ",\"readBlock\":" + std::to_string(doorConfig.readBlock) +
       "}}");
  controlStateTrace = TraceState;
  socketApi.WSACancelAsyncRequest = TracingCancel;
  socketApi.socket = TrackedSocket;
  socketApi.closesocket = TrackedClose;
  recvSeam = realSocketApi.recv;
  socketApi.recv = TrackedRecv;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    if (!strcmp(argv[i], "--first")) firstName = argv[i + 1];
    else if (!strcmp(argv[i], "--last")) lastName = argv[i + 1];
    else if (!strcmp(argv[i], "--outbox")) outbox = argv[i + 1];
    else if (!strcmp(argv[i], "--expect-folder")) {
      expectFolder = argv[i + 1];
      expectConfig = true;
    } else if (!strcmp(argv[i], "--expect-listing")) {
      expectListing = argv[i + 1];
      expectConfig = true;
    }
  }
  if (expectConfig && (expectFolder != doorConfig.folder || expectListing != doorConfig.listing)) {
    Emit("{\"error\":\"ZENKO.INI gave other settings\"}");
    return 3;
  }
  int status = 0;
  for (; i < argc; i++) {
    if (!RunStep(argv[i])) {
      Emit("{\"error\":" + Json(std::string("step failed: ") + argv[i]) + "}");
      status = 1;
      break;
    }
  }
  for (auto &entry : hosts) DumpSession(entry.first);
  std::string open;
  for (SOCKET s : openSockets) open += (open.empty() ? "" : ",") + std::to_string((int)s);
  Emit("{\"openSockets\":[" + open + "]}");
  Emit("{\"receives\":{\"control\":" + ReceiveSizesJson(controlReceives) +
       ",\"data\":" + ReceiveSizesJson(dataReceives) + "}}");
  if (dispatchInCommands) Emit("{\"nestedDispatches\":" + std::to_string(nestedDispatches) + "}");
  return status;
}
