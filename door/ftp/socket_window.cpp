// The SocketWindow: every network step of a session runs when WinSock posts an
// event to this hidden window, on the host's thread; nothing here blocks.
#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "common/socket_error_name.h"
#include "core/ftp_commands.h"
#include "core/reach_rules.h"
#include "core/server_port.h"
#include "ftp/set_control_state.h"
#include "ftp/engine_events.h"
#include "ftp/engine_internal.h"
#include "ftp/ftp_engine.h"
#include "ftp/socket_api.h"
#include "shell/door_config.h"

namespace {

// ReplyTimeout is looked at once a second, for every session with a connection;
// so is a cancel that came while a listing or transfer had only its final reply
// to wait for.
const UINT REPLY_WAIT_TIMER = 2;
const UINT REPLY_WAIT_TICK_MS = 1000;

void ShowInfo(Session &session, const char *text) {
  CopyText(messageText, text);
  ShowStatus(session, messageText);
}

// The receive errors that end nothing by themselves: a notification that came
// too early, or for a socket that is already gone.
bool IsIgnoredReceiveError(int code) {
  return code == WSAEWOULDBLOCK || code == WSAENOTSOCK || code == WSAECONNRESET ||
         code == WSAENOTCONN;
}

// On the control connection a reset is an end, as a close is: a server that
// closes right after a reply makes the next command draw one, and after it no
// event ever comes.
bool IsIgnoredControlError(int code) { return code == WSAEWOULDBLOCK || code == WSAENOTSOCK; }

const char UNREACHABLE[] = "Error: %s is not a server callers may reach";

uint32_t ServerAddress(const Session &session) {
  return ntohl(session.serverAddress.sin_addr.s_addr);
}

// The address a name led to is checked as a typed one is: a public name may
// resolve to the BBS's own network. The caller is told the name typed, and the
// log gets the address too; the BBS's resolver is not a way to learn addresses
// of its network.
void OnLookupDone(Session &session, LPARAM lParam) {
  int error = WSAGETASYNCERROR(lParam);
  if (error == 0) {
    CopyFirstHostAddress(session.lineBuffer, &session.serverAddress.sin_addr);
    if (MayReachAddress(doorConfig.reach, ServerAddress(session))) {
      SendMessageA(session.socketWindow, MSG_CONNECT, 0, 0);
      return;
    }
    FormatText(messageText, sizeof messageText, UNREACHABLE, session.serverName);
    ShowStatus(session, messageText);
    char address[DOTTED_ADDRESS_WIDTH];
    FormatDottedAddress(address, ServerAddress(session));
    AppendText(messageText, " (");
    AppendText(messageText, address);
    AppendText(messageText, ")");
    LogLine(session.nodeWindow, messageText);
    FailConnection(session);
  } else {
    ShowSocketError(session, "Error %s while resolving address", error);
    FailConnection(session);
  }
}

// The receive buffer asked of the data socket when ReadBlock is above the
// default: room for two blocks, so that the next one arrives while the last is
// written, and at most 4 MiB (the kernel may grant less: Linux keeps it within
// net.core.rmem_max). At the default the system's own stays.
const int RECEIVE_BUFFER_LARGEST = 4194304;

int DataReceiveBuffer() {
  if (doorConfig.readBlock <= READ_BLOCK_DEFAULT) return 0;
  int wanted = doorConfig.readBlock * 2;
  return wanted < RECEIVE_BUFFER_LARGEST ? wanted : RECEIVE_BUFFER_LARGEST;
}

// Both sockets of a session are made here: out-of-band data inline and, when
// receiveBuffer is not 0, SO_RCVBUF before the connect, which is when the
// window it offers the server is settled. False with the error shown and logged.
bool CreateSocket(Session &session, SocketField &socket, int receiveBuffer) {
  socket = socketApi.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == NO_SOCKET) {
    ShowSocketError(session, "Error %s occurred while creating socket",
                    socketApi.WSAGetLastError());
    return false;
  }
  BOOL on = TRUE;
  socketApi.setsockopt(socket, SOL_SOCKET, SO_OOBINLINE, (const char *)&on, sizeof on);
  if (receiveBuffer > 0)
    socketApi.setsockopt(socket, SOL_SOCKET, SO_RCVBUF, (const char *)&receiveBuffer,
                         sizeof receiveBuffer);
  return true;
}

// The host log names the server and port that the node dialled.
void LogDialled(Session &session) {
  char line[SERVER_NAME_WIDTH + 24];
  FormatText(line, sizeof line, "dialling %s port %u", session.serverName, ntohs(session.port));
  LogLine(session.nodeWindow, line);
}

void OnConnect(Session &session) {
  session.lookupHandle = 0;
  if (!CreateSocket(session, session.controlSocket, 0)) {
    FailConnection(session);
    return;
  }
  session.deferredControl.events = 0;
  session.serverAddress.sin_family = AF_INET;
  session.serverAddress.sin_port = session.port;
  ShowInfo(session, "connecting");
  LogDialled(session);
  session.lineLength = 0;
  // Notifications stay on from here to the close: switching them off around an
  // event loses a close that is pending when the event starts (Wine posts no
  // FD_CLOSE for it afterwards). Completion, good or bad, arrives as FD_CONNECT.
  socketApi.WSAAsyncSelect(session.controlSocket, session.socketWindow, MSG_CONTROL_SOCKET,
                           FD_CONNECT | FD_READ | FD_CLOSE);
  socketApi.connect(session.controlSocket, (const struct sockaddr *)&session.serverAddress,
                    sizeof session.serverAddress);
}

// One receive on the control connection. Returns false when nothing more is to be
// read now (would block, closed, or failed).
bool ReceiveControl(Session &session) {
  char buffer[RECEIVE_BUFFER_WIDTH];
  int received = socketApi.recv(session.controlSocket, buffer, RECEIVE_BLOCK, 0);
  if (received == SOCKET_ERROR) {
    int code = socketApi.WSAGetLastError();
    if (!IsIgnoredControlError(code)) {
      ShowSocketError(session, "Error %s from the recv() function", code);
      FailConnection(session);
    }
    return false;
  }
  if (received == 0) {
    FailConnection(session);
    CopyText(messageText, "connection closed");
    ShowAndLogMessage(session);
    return false;
  }
  session.lastHeard = GetTickCount();
  FeedReplyBytes(session, buffer, received);
  return session.controlSocket != NO_SOCKET;
}

void OnControlSocket(Session &session, LPARAM lParam) {
  int event = WSAGETSELECTEVENT(lParam);
  int error = WSAGETSELECTERROR(lParam);
  if (event == FD_CONNECT) {
    if (error == 0) {
      FormatText(messageText, sizeof messageText, "connected to %s", session.serverName);
      ShowAndLogMessage(session);
    } else {
      ShowSocketError(session, "Error %s occurred while connecting socket", error);
      FailConnection(session);
    }
  } else if (event == FD_READ) {
    ReceiveControl(session);
  } else if (event == FD_CLOSE) {
    // Wine may report the close while data is still unread: read to the end.
    while (ReceiveControl(session)) {
    }
  }
}

// The data connection of a listing or transfer is over, not abandoned. Its end
// needs the server's final reply as well: a server that sends part of a file,
// closes and then refuses (ProFTPD resets the data connection of a file it cannot
// send, and Wine reports the reset as a plain close) has not sent the file. So
// while the reply is owed the operation waits for it, within ReplyTimeout.
void DataConnectionOver(Session &session) {
  if (IsReceivingData(session.state) && session.completionPending) return;
  // Closed before its RETR went out: nothing of the file came.
  if (IsResumeStep(session.state)) session.aborted = 1;
  CompleteTransfer(session);
}

// Only the final reply is awaited, so no data event will come to end the
// operation that the caller cancelled: it ends here.
bool CancelledWhileAwaitingReply(const Session &session) {
  return session.aborted && IsReceivingData(session.state) && session.dataSocket == NO_SOCKET;
}

// A server that owes an answer and has said nothing for ReplyTimeout seconds
// ends the connection, as a close would; a listing or transfer that waits for
// its final reply is failed with it.
void OnReplyWaitTimer(Session &session) {
  if (CancelledWhileAwaitingReply(session)) {
    FinishTransfer(session);
    return;
  }
  if (!IsWaitingForServer(session.state)) return;
  if (GetTickCount() - session.lastHeard < (DWORD)doorConfig.replyTimeout * 1000) return;
  ShowSilentServer(session);
  if (session.lookupHandle != 0) socketApi.WSACancelAsyncRequest(session.lookupHandle);
  FailConnection(session);
}

void OnDataConnected(Session &session) {
  // A download that goes on from its part counts from the part's length.
  session.bytesReceived = session.resumeFrom;
  session.nulInFirstBlock = 0;
  char command[COMMAND_WIDTH];
  switch (session.state) {
    case CS_LIST_CONNECTING:
      if (Send(session, "LIST\r\n")) {
        session.completionPending = 1;
        SetControlState(session, CS_LIST_RECEIVING);
      }
      break;
    case CS_SHOW_CONNECTING:
    case CS_DOWNLOAD_CONNECTING:
      if (session.resumeFrom == 0) {
        SendRetrieve(session);
        break;
      }
      // The size first: a remote file that changed since its part was kept
      // is fetched from the start.
      BuildCommand(command, "SIZE", session.remoteName);
      if (Send(session, command)) SetControlState(session, CS_DOWNLOAD_SIZE_SENT);
      break;
    default: break;
  }
}

// Where every data connection's reads land, one buffer for all sessions, made
// once with the door. Sharing it is safe: between a recv into it and the write
// of those bytes to the file nothing runs but those two calls, no host command
// and no message dispatch, so no other event can start in between.
char receivedBlock[READ_BLOCK_LARGEST];

// The first block is the file's first ReadBlock bytes, however many receives
// bring them.
void NoteNulInFirstBlock(Session &session, const char *bytes, int count) {
  if (session.bytesReceived >= (ByteCount)doorConfig.readBlock) return;
  size_t inFirst = (size_t)doorConfig.readBlock - (size_t)session.bytesReceived;
  if (inFirst > (size_t)count) inFirst = (size_t)count;
  if (memchr(bytes, '\0', inFirst) != NULL) session.nulInFirstBlock = 1;
}

// One receive of at most ReadBlock bytes on the data connection. Returns false
// when nothing more is to be read now.
bool ReceiveData(Session &session) {
  char *buffer = receivedBlock;
  int received = socketApi.recv(session.dataSocket, buffer, doorConfig.readBlock, 0);
  if (received == SOCKET_ERROR) {
    int code = socketApi.WSAGetLastError();
    // Not an end at all: the notification came before the data.
    if (code == WSAEWOULDBLOCK) return false;
    CloseSocketField(session.dataSocket);
    // A reset in the middle of a file is a failed transfer, not a complete one:
    // a server that resets the data connection of a missing file would otherwise
    // leave an empty file recorded as a download.
    bool resetMidFile = code == WSAECONNRESET && IsFileTransferState(session.state);
    if (!IsIgnoredReceiveError(code) || resetMidFile) {
      session.aborted = 1;
      ShowSocketError(session, "Error %s from the recv() function", code, true);
    }
    return false;
  }
  if (received == 0) {
    CloseSocketField(session.dataSocket);
    return false;
  }
  session.lastHeard = GetTickCount();
  // A listing or Show is stored as the front end may show it; a download as it came.
  bool shown = IsListingInProgress(session.state) || IsShowInProgress(session.state);
  bool stored = shown ? EventsOf(session).storeShownData(session, buffer, received)
                      : WriteLocalFile(session, buffer, received);
  if (stored) {
    if (IsReceivingFile(session.state)) {
      NoteNulInFirstBlock(session, buffer, received);
      session.bytesReceived += received;
    }
  } else {
    session.aborted = 1;
    CloseSocketField(session.dataSocket);
    ShowInfo(session, "Error writing file");
    LogLine(session.nodeWindow, messageText);
    return false;
  }
  return true;
}

void OnDataSocket(Session &session, LPARAM lParam) {
  int event = WSAGETSELECTEVENT(lParam);
  int error = WSAGETSELECTERROR(lParam);
  if (event == FD_CONNECT) {
    if (error != 0) {
      session.aborted = 1;
      CloseSocketField(session.dataSocket);
      ShowSocketError(session, "Error %s occurred while connecting socket", error, true);
    } else {
      OnDataConnected(session);
    }
  } else if (session.aborted) {
    // Cancelled since the last event: nothing more is read, so that what is
    // kept of the file is what the caller was last shown.
  } else if (event == FD_READ) {
    ReceiveData(session);
  } else if (event == FD_CLOSE) {
    // As on the control connection: read what is left until recv gives 0.
    while (session.dataSocket != NO_SOCKET && ReceiveData(session)) {
    }
  }
  if (session.aborted) {
    CloseSocketField(session.dataSocket);
    FinishTransfer(session);
  } else if (session.dataSocket == NO_SOCKET) {
    DataConnectionOver(session);
  }
}

// An event of a socket that is no longer the session's is stale.
void HandleSocketEvent(Session &session, UINT message, SocketField socket, LPARAM lParam) {
  if (message == MSG_CONTROL_SOCKET) {
    if (socket == session.controlSocket) OnControlSocket(session, lParam);
  } else if (socket == session.dataSocket) {
    OnDataSocket(session, lParam);
  }
}

void Defer(DeferredEvents &deferred, SocketField socket, LPARAM lParam) {
  if (deferred.socket != socket) {
    deferred.socket = socket;
    deferred.events = 0;
  }
  int event = WSAGETSELECTEVENT(lParam);
  deferred.events |= event;
  if (event == FD_CONNECT) deferred.connectError = WSAGETSELECTERROR(lParam);
}

// The earliest deferred event in the order WinSock gives them: connect, read,
// close. A second FD_READ adds nothing to the first, as WinSock's own does not.
bool TakeDeferred(DeferredEvents &deferred, SocketField &socket, LPARAM &lParam) {
  static const long ORDER[] = {FD_CONNECT, FD_READ, FD_CLOSE};
  for (long event : ORDER) {
    if ((deferred.events & event) == 0) continue;
    deferred.events &= ~event;
    socket = deferred.socket;
    lParam = WSAMAKESELECTREPLY(event, event == FD_CONNECT ? deferred.connectError : 0);
    return true;
  }
  return false;
}

// Socket events of a session run one at a time: one that comes while another
// of the same session is being handled waits until that one is done.
void OnSocketMessage(Session &session, UINT message, SocketField socket, LPARAM lParam) {
  if (session.inSocketEvent) {
    if (message == MSG_CONTROL_SOCKET && socket == session.controlSocket)
      Defer(session.deferredControl, socket, lParam);
    else if (message == MSG_DATA_SOCKET && socket == session.dataSocket)
      Defer(session.deferredData, socket, lParam);
    return;
  }
  session.inSocketEvent = 1;
  HandleSocketEvent(session, message, socket, lParam);
  for (;;) {
    if (TakeDeferred(session.deferredControl, socket, lParam))
      HandleSocketEvent(session, MSG_CONTROL_SOCKET, socket, lParam);
    else if (TakeDeferred(session.deferredData, socket, lParam))
      HandleSocketEvent(session, MSG_DATA_SOCKET, socket, lParam);
    else
      break;
  }
  session.inSocketEvent = 0;
}

// Replies that came and were not read yet (the 150 of a transfer that is being
// cancelled) are taken off the control connection before it is closed: a close
// with unread bytes is a reset, and a reset can destroy the QUIT on its way to
// the server. Bounded, for a server that keeps sending.
void DiscardUnreadReplies(Session &session) {
  char buffer[RECEIVE_BUFFER_WIDTH];
  for (int i = 0; i < 16; i++) {
    if (socketApi.recv(session.controlSocket, buffer, RECEIVE_BLOCK, 0) <= 0) return;
  }
}

void OnDestroy(Session &session) {
  KillTimer(session.socketWindow, REPLY_WAIT_TIMER);
  CloseSocketField(session.dataSocket);
  CloseLocalFile(session);
  session.aborted = 1;
  FinishTransfer(session);
  session.socketWindow = 0;
  if (session.controlSocket != NO_SOCKET) {
    SendQuit(session);
    DiscardUnreadReplies(session);
    CloseSocketField(session.controlSocket);
  }
  if (session.lookupHandle != 0) {
    socketApi.WSACancelAsyncRequest(session.lookupHandle);
    session.lookupHandle = 0;
  }
  SetControlState(session, CS_IDLE);
  EventsOf(session).connectionClosed(session);
}

}  // namespace

void FailConnection(Session &session) {
  // A Show or download cut off here ends as a cancelled one: its partial file is
  // deleted and nothing is recorded; a listing's file goes as well.
  int state = session.state;
  bool transferring = IsShowInProgress(state) || IsDownloadInProgress(state);
  CloseSocketField(session.dataSocket);
  CloseSocketField(session.controlSocket);
  session.lookupHandle = 0;
  if (transferring) {
    session.aborted = 1;
    FinishTransfer(session);
  } else if (IsListingInProgress(state)) {
    DiscardLocalFile(session, session.listingPath);
  }
  SetControlState(session, CS_FAILED);
}

bool CreateDataSocket(Session &session) {
  // Events deferred for an earlier data socket never reach this one, even if
  // WinSock gives it the same handle.
  session.deferredData.events = 0;
  return CreateSocket(session, session.dataSocket, DataReceiveBuffer());
}

void CloseSocketField(SocketField &socket) {
  if (socket != NO_SOCKET) socketApi.closesocket(socket);
  socket = NO_SOCKET;
}

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  int slot = FindSessionBySocketWindow(window);
  if (slot >= 0) {
    Session &session = sessionTable[slot];
    switch (message) {
      case MSG_CONTROL_SOCKET:
      case MSG_DATA_SOCKET:
        OnSocketMessage(session, message, (SocketField)wParam, lParam);
        break;
      case MSG_LOOKUP_DONE:
        if ((HANDLE)wParam == session.lookupHandle) OnLookupDone(session, lParam);
        break;
      case MSG_CONNECT: OnConnect(session); break;
      case WM_TIMER:
        if (wParam == REPLY_WAIT_TIMER) OnReplyWaitTimer(session);
        break;
      case WM_DESTROY: OnDestroy(session); break;
      default: break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace {

// A server refused before anything is dialled: messageText says why. The
// connection before it ends, as a new one would end it.
void RefuseServer(Session &session) {
  if (session.socketWindow != 0) DestroyWindow(session.socketWindow);
  ShowAndLogMessage(session);
  SetControlState(session, CS_FAILED);
}

}  // namespace

void StartConnection(Session &session) {
  EventsOf(session).connectionStarting(session);
  // A port that does not exist, or one that callers may not reach, and an
  // address that callers may not reach, are refused before anything is dialled
  // (and before the dial-up).
  // An ftp:// name keeps its folder in directory, which only the PWD reply
  // fills: SendPwd changes to it first.
  SplitServerUrl(session.serverName, session.directory, DIRECTORY_WIDTH);
  session.startFolderPending = session.directory[0] != '\0';
  const char *portText = strchr(session.serverName, ':');
  long port = DEFAULT_FTP_PORT;
  ServerPortResult given = SplitServerPort(session.serverName, &port);
  if (given != PORT_GIVEN) {
    if (given == PORT_ABOVE_HIGHEST)
      FormatText(messageText, sizeof messageText, "Error: port %s is above %d", portText + 1,
                 (int)HIGHEST_PORT);
    else
      FormatText(messageText, sizeof messageText, "Error: port %s is not a number", portText + 1);
    RefuseServer(session);
    return;
  }
  if (!MayReachPort(doorConfig.reach, port)) {
    char server[SERVER_NAME_WIDTH + 8];
    FormatText(server, sizeof server, "%s:%ld", session.serverName, port);
    FormatText(messageText, sizeof messageText, UNREACHABLE, server);
    RefuseServer(session);
    return;
  }
  unsigned long dotted = socketApi.inet_addr(session.serverName);
  if (dotted != INADDR_NONE && !MayReachAddress(doorConfig.reach, ntohl(dotted))) {
    char address[DOTTED_ADDRESS_WIDTH];
    FormatDottedAddress(address, ntohl(dotted));
    FormatText(messageText, sizeof messageText, UNREACHABLE, address);
    RefuseServer(session);
    return;
  }
  if (doorConfig.dialUp[0] != '\0') {
    ShowStatus(session, doorConfig.pleaseWait);
    RunDialUp(session.nodeWindow, doorConfig.dialUp);
  }
  if (session.socketWindow != 0) DestroyWindow(session.socketWindow);

  session.port = htons((u_short)port);
  session.completionPending = 0;
  session.openReplyCode = 0;
  SetControlState(session, CS_GREETING);
  session.socketWindow = CreateWindowA("ZENKOControl", "0", 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, doorModule, 0);
  SetTimer(session.socketWindow, REPLY_WAIT_TIMER, REPLY_WAIT_TICK_MS, 0);
  session.serverAddress.sin_addr.s_addr = dotted;
  if (dotted == INADDR_NONE) {
    ShowInfo(session, "looking up host name");
    session.lookupHandle = socketApi.WSAAsyncGetHostByName(
        session.socketWindow, MSG_LOOKUP_DONE, session.serverName, session.lineBuffer,
        LOOKUP_BUFFER_LENGTH);
    if (session.lookupHandle == 0) {
      int code = socketApi.WSAGetLastError();
      session.serverName[0] = '\0';
      ShowSocketError(session, "Error %s while resolving address", code);
      FailConnection(session);
    }
  } else {
    SendMessageA(session.socketWindow, MSG_CONNECT, 0, 0);
  }
}
