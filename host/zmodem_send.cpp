#include "zmodem_send.h"

#include <string.h>

#include "fibers.h"
#include "host_log.h"
#include "line_input.h"
#include "common/fixed_text.h"
#include "telnet_output.h"
#include "core/telnet_codec.h"
#include "core/zmodem_report.h"

namespace {

// sz's sockets report to the caller's NodeWindow with this message. Its window
// procedure has nothing to do with it: the message only wakes the visit, which
// reads and writes sz's sockets itself.
enum { WM_ZMODEM_EVENT = WM_APP + 20 };

enum ZmodemLimits {
  FROM_SZ_CHUNK = 4096,
  TO_SZ_SIZE = 16384,      // the caller's bytes that sz has not read yet; more fails the send
  BINARY_WAIT_MS = 10000,  // for the caller's answers to binary mode
  // No byte from sz and none from the caller for this long: the send has stalled.
  STALL_LIMIT_MS = 60000,
  // sz has begun and no ZMODEM header has come from the caller's side for this
  // long: nothing there receives (sz itself would wait about 30 s).
  RECEIVER_WAIT_MS = 10000,
};

}  // namespace

struct ZmodemRelay {
  SOCKET listener;  // where sz connects, until it has
  SOCKET sz;        // sz's connection: the ZMODEM stream
  SOCKET szSaid;    // what sz and its shell say: our end of their standard output
  bool szEnded, szSaidEnded;
  unsigned char toSz[TO_SZ_SIZE];
  size_t toSzLength;
  bool overflow;
  HeldOutput held;
  ZmodemCancelWatch cancel;
  ZmodemReport report;  // the end of what they said
  DWORD lastProgress;
  DWORD szConnected;  // GetTickCount() when sz connected
};

namespace {

typedef char *(CDECL *UnixFileNameFunction)(const WCHAR *);
typedef WCHAR *(CDECL *DosFileNameFunction)(const char *);

// Wine's own conversions between its drives and the Unix file system. They are
// in kernel32 only under Wine; elsewhere there is no sz to run either.
FARPROC WineFunction(const char *name) {
  return GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
}

bool UnixPathOf(const char *windowsPath, char *unixPath, size_t width) {
  UnixFileNameFunction convert = (UnixFileNameFunction)(void *)WineFunction("wine_get_unix_file_name");
  WCHAR wide[HOST_PATH_WIDTH];
  if (convert == NULL || MultiByteToWideChar(CP_ACP, 0, windowsPath, -1, wide, HOST_PATH_WIDTH) == 0)
    return false;
  char *converted = convert(wide);
  if (converted == NULL) return false;
  bool fits = CopyText(unixPath, width, converted);
  HeapFree(GetProcessHeap(), 0, converted);
  return fits;
}

bool UnixFileExists(const char *unixPath) {
  DosFileNameFunction convert = (DosFileNameFunction)(void *)WineFunction("wine_get_dos_file_name");
  if (convert == NULL) return false;
  WCHAR *dosPath = convert(unixPath);
  if (dosPath == NULL) return false;
  DWORD attributes = GetFileAttributesW(dosPath);
  HeapFree(GetProcessHeap(), 0, dosPath);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SOCKET Listen(sockaddr_in &address) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return INVALID_SOCKET;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener, (sockaddr *)&address, sizeof address) == 0 && listen(listener, 1) == 0 &&
      getsockname(listener, (sockaddr *)&address, &length) == 0)
    return listener;
  closesocket(listener);
  return INVALID_SOCKET;
}

// A connected pair of loopback sockets. Wine hands a socket to a Unix program
// as a real file descriptor, which it does not do for pipes.
bool MakeSocketPair(SOCKET &ours, SOCKET &theirs) {
  ours = theirs = INVALID_SOCKET;
  sockaddr_in address;
  SOCKET listener = Listen(address);
  if (listener == INVALID_SOCKET) return false;
  ours = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (ours != INVALID_SOCKET && connect(ours, (sockaddr *)&address, sizeof address) == 0)
    theirs = accept(listener, NULL, NULL);
  closesocket(listener);
  if (theirs != INVALID_SOCKET) {
    SetHandleInformation((HANDLE)ours, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation((HANDLE)theirs, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return true;
  }
  if (ours != INVALID_SOCKET) closesocket(ours);
  ours = INVALID_SOCKET;
  return false;
}

void CloseRelaySocket(Node &node, SOCKET &socket) {
  if (socket == INVALID_SOCKET) return;
  WSAAsyncSelect(socket, node.window, 0, 0);
  closesocket(socket);
  socket = INVALID_SOCKET;
}

// Starts sz, which connects to a listener of the host's on 127.0.0.1 for the
// ZMODEM stream (lrzsz's --tcp-client): Wine gives a Unix program its sockets
// non-blocking, which sz cannot read as its standard input, while the socket
// sz opens itself is its own. What sz and its shell say goes to the standard
// output (Wine passes a Unix program its standard input and output, not its
// standard error), a socket pair whose other end the host reads. Wine gives no
// process handle for a Unix program: sz's end shows as the close of its
// sockets, and closing ours ends it (sz exits on the broken connection).
bool StartSz(Node &node, const HostOptions &options, const char *unixPath, bool resume,
             ZmodemRelay &relay, DWORD *error) {
  SOCKET saidEnd;
  sockaddr_in address;
  *error = 0;
  relay.listener = Listen(address);
  if (relay.listener == INVALID_SOCKET || !MakeSocketPair(relay.szSaid, saidEnd)) {
    *error = (DWORD)WSAGetLastError();
    CloseRelaySocket(node, relay.listener);
    return false;
  }
  SetHandleInformation((HANDLE)relay.listener, HANDLE_FLAG_INHERIT, 0);
  char command[HOST_PATH_WIDTH * 3];  // CreateProcess may write into its command line
  bool started = FormatSzCommand(command, sizeof command, options.sz, unixPath,
                                 ntohs(address.sin_port), resume);
  if (!started) *error = ERROR_FILENAME_EXCED_RANGE;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = (HANDLE)saidEnd;
  PROCESS_INFORMATION process;
  if (started) {
    started = CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process) != 0;
    if (!started) *error = GetLastError();
  }
  closesocket(saidEnd);
  if (!started) {
    CloseRelaySocket(node, relay.listener);
    CloseRelaySocket(node, relay.szSaid);
    return false;
  }
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  WSAAsyncSelect(relay.listener, node.window, WM_ZMODEM_EVENT, FD_ACCEPT);
  WSAAsyncSelect(relay.szSaid, node.window, WM_ZMODEM_EVENT, FD_READ | FD_CLOSE);
  return true;
}

// The first connection to the listener is sz's; the listener closes then.
void AcceptSz(Node &node, ZmodemRelay &relay) {
  if (relay.listener == INVALID_SOCKET) return;
  SOCKET accepted = accept(relay.listener, NULL, NULL);
  if (accepted == INVALID_SOCKET) return;
  CloseRelaySocket(node, relay.listener);
  relay.sz = accepted;
  WSAAsyncSelect(relay.sz, node.window, WM_ZMODEM_EVENT, FD_READ | FD_WRITE | FD_CLOSE);
  relay.lastProgress = relay.szConnected = GetTickCount();
}

// Asks for binary mode both ways and waits for the caller's answers.
bool EnterBinaryMode(Node &node) {
  TelnetInput &telnet = node.telnetIn;
  telnet.binaryOut = telnet.binaryIn = BINARY_ASKED;
  SendRaw(node, TELNET_BINARY_START, TELNET_BINARY_LENGTH);
  DWORD start = GetTickCount();
  for (;;) {
    if (telnet.binaryOut == BINARY_ON && telnet.binaryIn == BINARY_ON) return true;
    if (node.gone || telnet.binaryOut == BINARY_REFUSED || telnet.binaryIn == BINARY_REFUSED)
      return false;
    DWORD spent = GetTickCount() - start;
    if (spent >= BINARY_WAIT_MS) return false;
    WaitForMessage(node, BINARY_WAIT_MS - spent);
  }
}

// Ends binary mode in each direction that the host asked for or has.
void LeaveBinaryMode(Node &node) {
  TelnetInput &telnet = node.telnetIn;
  const unsigned char wont[] = {TELNET_IAC, TELNET_WONT, TELOPT_BINARY};
  const unsigned char dont[] = {TELNET_IAC, TELNET_DONT, TELOPT_BINARY};
  if (telnet.binaryOut == BINARY_ASKED || telnet.binaryOut == BINARY_ON)
    SendRaw(node, wont, sizeof wont);
  if (telnet.binaryIn == BINARY_ASKED || telnet.binaryIn == BINARY_ON)
    SendRaw(node, dont, sizeof dont);
  telnet.binaryOut = telnet.binaryIn = BINARY_OFF;
}

// sz's output to the caller, IAC doubled, while the caller's queue has room:
// a caller who reads slowly makes sz wait in its own writes.
void PumpFromSz(Node &node, ZmodemRelay &relay) {
  unsigned char bytes[FROM_SZ_CHUNK];
  unsigned char encoded[2 * FROM_SZ_CHUNK];
  while (relay.sz != INVALID_SOCKET && !relay.szEnded && !node.gone &&
         OutputLength(node) < OUTPUT_LOW_WATER) {
    int got = recv(relay.sz, (char *)bytes, sizeof bytes, 0);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) relay.szEnded = true;
      return;
    }
    if (got == 0) {
      relay.szEnded = true;
      return;
    }
    size_t consumed;
    size_t used = EncodeTelnetBinary(bytes, (size_t)got, encoded, sizeof encoded, &consumed);
    SendRaw(node, encoded, used);
    relay.lastProgress = GetTickCount();
  }
}

void PumpReport(ZmodemRelay &relay) {
  char bytes[512];
  while (!relay.szSaidEnded) {
    int got = recv(relay.szSaid, bytes, sizeof bytes, 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
    if (got <= 0) {
      relay.szSaidEnded = true;
      return;
    }
    AddToReport(relay.report, bytes, (size_t)got);
  }
}

void PushToSz(ZmodemRelay &relay) {
  if (relay.szEnded) relay.toSzLength = 0;  // nobody reads them any more
  if (relay.sz == INVALID_SOCKET) return;      // kept until sz has connected
  while (relay.toSzLength > 0) {
    int sent = send(relay.sz, (const char *)relay.toSz, (int)relay.toSzLength, 0);
    if (sent == SOCKET_ERROR) return;  // WSAEWOULDBLOCK, or sz gone: its close ends the send
    relay.toSzLength -= (size_t)sent;
    memmove(relay.toSz, relay.toSz + sent, relay.toSzLength);
  }
}

enum RelayEnd { RELAY_SZ_ENDED, RELAY_CALLER_GONE, RELAY_STALLED, RELAY_NO_RECEIVER, RELAY_OVERFLOW };

// Relays until sz has ended (both its sockets closed) or the send cannot go on.
// Between rounds the visit waits for the next message: a socket notification of
// sz or of the caller, or any other node's.
RelayEnd RunRelay(Node &node, ZmodemRelay &relay) {
  for (;;) {
    AcceptSz(node, relay);
    PumpFromSz(node, relay);
    PumpReport(relay);
    PushToSz(relay);
    if (node.gone) return RELAY_CALLER_GONE;
    if (relay.overflow) return RELAY_OVERFLOW;
    // sz has ended once its shell's output closes; it may never have connected.
    bool connectionOver = relay.szEnded || relay.sz == INVALID_SOCKET;
    if (connectionOver && relay.szSaidEnded) return RELAY_SZ_ENDED;
    DWORD now = GetTickCount();
    DWORD idle = now - relay.lastProgress;
    if (idle >= STALL_LIMIT_MS) return RELAY_STALLED;
    DWORD wait = STALL_LIMIT_MS - idle;
    if (relay.sz != INVALID_SOCKET && !relay.cancel.answered) {
      DWORD unanswered = now - relay.szConnected;
      if (unanswered >= RECEIVER_WAIT_MS) return RELAY_NO_RECEIVER;
      if (RECEIVER_WAIT_MS - unanswered < wait) wait = RECEIVER_WAIT_MS - unanswered;
    }
    WaitForMessage(node, wait);
  }
}

void Tell(Node &node, const char *format, const char *name) {
  char text[HOST_PATH_WIDTH + 96];
  FormatText(text, sizeof text, format, name);
  SendText(node, text);
}

// What is coming, and how to skip it, before the caller's terminal is asked
// for binary mode.
void TellWhatComes(Node &node, const char *path, const char *name) {
  Tell(node, "\rSending %s to you by ZMODEM.\r", name);
  WIN32_FILE_ATTRIBUTE_DATA data;
  char text[96];
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0) {
    FormatText(text, sizeof text, "%lu bytes; ", (unsigned long)data.nFileSizeLow);
  } else {
    text[0] = '\0';
  }
  Tell(node, "%sCtrl-X five times skips it.\r", text);
}

void TellOutcome(Node &node, ZmodemOutcome outcome, const char *name) {
  switch (outcome) {
    case ZMODEM_SENT: Tell(node, "\rFile sent to you: %s\r", name); break;
    case ZMODEM_REFUSED: Tell(node, "\r%s was not sent: your terminal refused it.\r", name); break;
    case ZMODEM_CANCELLED: Tell(node, "\r%s was not sent: the transfer was cancelled.\r", name); break;
    case ZMODEM_NO_RECEIVER:
      Tell(node, "\r%s was not sent: no ZMODEM receiver answered (your terminal did not start "
                 "a ZMODEM download).\r", name);
      break;
    case ZMODEM_FAILED: Tell(node, "\r%s was not sent: the transfer broke off.\r", name); break;
  }
}

// Relays one run of sz; returns the outcome, with the log line's detail.
ZmodemOutcome Transfer(Node &node, ZmodemRelay &relay, char *detail, size_t width) {
  relay.lastProgress = GetTickCount();
  RelayEnd end = RunRelay(node, relay);
  int status;
  ZmodemOutcome outcome = JudgeZmodemSend(relay.report, relay.cancel, &status);
  switch (end) {
    case RELAY_SZ_ENDED:
      if (outcome != ZMODEM_SENT && outcome != ZMODEM_REFUSED)
        FormatText(detail, width, " (sz exit status %d)", status);
      break;
    case RELAY_CALLER_GONE:
      CopyText(detail, width, ": the caller hung up, sz stopped");
      outcome = ZMODEM_FAILED;
      break;
    case RELAY_STALLED:
      FormatText(detail, width, ": nothing moved for %d s, sz stopped", STALL_LIMIT_MS / 1000);
      outcome = ZMODEM_FAILED;
      break;
    case RELAY_NO_RECEIVER:
      FormatText(detail, width, ": no ZMODEM header from the caller in %d s, sz stopped",
                 RECEIVER_WAIT_MS / 1000);
      outcome = ZMODEM_NO_RECEIVER;
      break;
    case RELAY_OVERFLOW:
      CopyText(detail, width, ": the caller sent more than sz read, sz stopped");
      outcome = ZMODEM_FAILED;
      break;
  }
  return outcome;
}

// One run of sz, from the caller's notice to the outcome; true when the send
// broke off or was cancelled, so that it may be tried again.
bool SendOnce(Node &node, const HostOptions &options, const char *path, const char *unixPath,
              const char *name, bool resume) {
  char line[HOST_LOG_LINE_WIDTH];
  TellWhatComes(node, path, name);
  if (!EnterBinaryMode(node)) {
    LeaveBinaryMode(node);
    if (node.gone) return false;
    FormatText(line, sizeof line, "SendFile %s by ZMODEM failed: the caller's telnet did not "
               "agree to binary mode", path);
    Log(node, line);
    Tell(node, "\r%s could not be sent: your telnet does not take binary mode.\r", name);
    return false;
  }

  static ZmodemRelay relays[HOST_MAX_NODES];  // too big for the visit's stack
  ZmodemRelay &relay = relays[node.number - 1];
  memset(&relay, 0, sizeof relay);
  relay.listener = relay.sz = relay.szSaid = INVALID_SOCKET;
  DWORD error;
  char detail[96] = "";
  ZmodemOutcome outcome = ZMODEM_FAILED;
  bool started = StartSz(node, options, unixPath, resume, relay, &error);
  if (started) {
    node.relay = &relay;
    node.held = &relay.held;
    outcome = Transfer(node, relay, detail, sizeof detail);
    node.relay = NULL;
    node.held = NULL;
    CloseRelaySocket(node, relay.listener);
    CloseRelaySocket(node, relay.sz);
    CloseRelaySocket(node, relay.szSaid);
  } else {
    FormatText(detail, sizeof detail, ": sz could not be started (error %lu)", error);
  }
  FormatText(line, sizeof line, "SendFile %s by ZMODEM%s: %s%s", path, resume ? " again" : "",
             ZMODEM_OUTCOME_NAMES[outcome], detail);
  Log(node, line);
  if (node.gone) return false;
  LeaveBinaryMode(node);
  if (relay.held.length > 0) SendRaw(node, relay.held.bytes, relay.held.length);
  if (relay.held.lost) Log(node, "output for the caller during the ZMODEM send did not fit: cut");
  TellOutcome(node, outcome, name);
  return started && (outcome == ZMODEM_FAILED || outcome == ZMODEM_CANCELLED);
}

}  // namespace

void SendFileByZmodem(Node &node, const HostOptions &options, const char *path, const char *name) {
  char line[HOST_LOG_LINE_WIDTH];
  if (!OnVisitOf(node)) {  // the relay waits on the visit's fiber; elsewhere it cannot
    FormatText(line, sizeof line, "SendFile %s outside the node's visit: not sent", path);
    Log(node, line);
    Tell(node, "\r%s could not be sent.\r", name);
    return;
  }
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    FormatText(line, sizeof line, "SendFile %s failed (error %lu)", path, GetLastError());
    Log(node, line);
    Tell(node, "\r%s could not be sent.\r", name);
    return;
  }
  if (!UnixFileExists(options.sz)) {
    FormatText(line, sizeof line,
               "SendFile %s: no ZMODEM, sz not found at %s (install lrzsz, or use --send outbox)",
               path, options.sz);
    Log(node, line);
    Tell(node, "\r%s could not be sent: this BBS cannot send files by ZMODEM now.\r", name);
    return;
  }
  char unixPath[HOST_PATH_WIDTH * 2];
  // StartSz makes the command again with its listener's port; this tells, before
  // the caller is asked for binary mode, whether sz can be given the path at all.
  char probe[HOST_PATH_WIDTH * 3];
  if (!UnixPathOf(path, unixPath, sizeof unixPath) ||
      !FormatSzCommand(probe, sizeof probe, options.sz, unixPath, 65535, true)) {
    FormatText(line, sizeof line, "SendFile %s failed: no Unix path that sz can be given", path);
    Log(node, line);
    Tell(node, "\r%s could not be sent.\r", name);
    return;
  }

  // A send that broke off, or that the caller cancelled, may be tried again at
  // once: sz -r has the caller's receiver go on from the part it kept.
  bool resume = false;
  while (SendOnce(node, options, path, unixPath, name, resume) && options.sendAgain) {
    SendText(node, "Send it again (Y/N)? ");
    if (ReadYesNo(node) != 1) break;
    resume = true;
  }
}

void CheckZmodemSender(const HostOptions &options) {
  if (options.send != SEND_ZMODEM || UnixFileExists(options.sz)) return;
  char line[HOST_LOG_LINE_WIDTH];
  FormatText(line, sizeof line,
             "sz not found at %s: SendFile cannot send by ZMODEM (install lrzsz, or use --send outbox)",
             options.sz);
  HostLog(0, line);
}

void RelayCallerBytes(Node &node, const unsigned char *bytes, size_t length) {
  ZmodemRelay &relay = *node.relay;
  WatchForCancel(relay.cancel, bytes, length);
  if (length > sizeof relay.toSz - relay.toSzLength) {
    relay.overflow = true;
    return;
  }
  memcpy(relay.toSz + relay.toSzLength, bytes, length);
  relay.toSzLength += length;
  relay.lastProgress = GetTickCount();
  PushToSz(relay);
}
