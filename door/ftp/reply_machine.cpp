// The control connection's reply machine: received bytes become reply lines, and
// each line is one step of the ControlState table. Commands go out from here.
#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "common/socket_error_name.h"
#include "core/ftp_commands.h"
#include "core/passive_reply.h"
#include "core/reply_lines.h"
#include "ftp/control_state.h"
#include "ftp/engine_events.h"
#include "ftp/engine_internal.h"
#include "ftp/ftp_engine.h"
#include "ftp/socket_api.h"
#include "shell/door_config.h"

namespace {

// What a command's reply line is: a continuation, a code, or neither.
struct Reply {
  const char *line;
  int code;  // 0 for a continuation line
  // A continuation line, or a code below 200: nothing to act on.
  bool skip;
  // 226 or 225 reports the end of a transfer that the data connection's close
  // already ended. Some servers (vsftpd among them) send it only after closing the
  // data connection, so it can arrive after the caller's next command has gone out;
  // in a state that waits for that command's reply it is passed over. So is the
  // refusal that ends a transfer cut short by the caller (425, 426 or 451: vsftpd
  // says "426 Failure writing network stream." when it notices the closed data
  // connection), while that transfer's final reply is still to come.
  bool lateCompletion;
};

bool IsTransferAbortReply(int code) { return code == 425 || code == 426 || code == 451; }

Reply Classify(const Session &session, const char *line) {
  Reply reply;
  reply.line = line;
  bool continuation = IsContinuationLine(line);
  reply.code = continuation ? 0 : ReplyCode(line);
  reply.skip = continuation || reply.code < 200;
  reply.lateCompletion = reply.code == 225 || reply.code == 226 ||
                         (session.completionPending && IsTransferAbortReply(reply.code));
  return reply;
}

// Sends a command of the table; a failed send fails the connection silently
// (the send error stays in messageText).
bool Send(Session &session, const char *command) {
  if (SendCommand(session.controlSocket, command)) return true;
  FailConnection(session);
  return false;
}

void ShowCommand(Session &session, const char *command) {
  EventsOf(session).commandShown(session, command);
}

void ChoosePassword(Session &session, char *password, size_t width) {
  if (doorConfig.passWord[0] != '\0') {
    CopyText(password, width, doorConfig.passWord);
  } else if (doorConfig.domain[0] != '\0') {
    char first[52], last[32];
    CopyText(first, "|FIRST|");
    ExpandCodes(session.nodeWindow, first, sizeof first);
    CopyText(last, "|LAST|");
    ExpandCodes(session.nodeWindow, last, sizeof last);
    ComposeAnonymousPassword(password, (int)width, first, last, doorConfig.domain);
  } else {
    CopyText(password, width, doorConfig.defaultPassWord);
  }
}

void LoggedIn(Session &session) {
  SetControlState(session, CS_LOGGED_IN);
  EventsOf(session).loggedIn(session);
}

void OnGreeting(Session &session, const Reply &reply) {
  ShowStatus(session, reply.line);
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 220) {
    ShowCommand(session, "USER anonymous\r\n");
    if (Send(session, "USER anonymous\r\n")) SetControlState(session, CS_USER_SENT);
  } else {
    FailConnection(session);
  }
}

void OnUserReply(Session &session, const Reply &reply) {
  ShowStatus(session, reply.line);
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 230) {
    LoggedIn(session);
  } else if (reply.code == 331) {
    char password[SETTING_WIDTH + 60];
    ChoosePassword(session, password, sizeof password);
    char command[COMMAND_WIDTH], shown[COMMAND_WIDTH];
    BuildCommand(command, "PASS", password);
    MaskedPassCommand(shown, password);
    ShowCommand(session, shown);
    if (Send(session, command)) SetControlState(session, CS_PASS_SENT);
    memset(command, 0, sizeof command);
    memset(password, 0, sizeof password);
  } else {
    FailConnection(session);
  }
}

void OnPassReply(Session &session, const Reply &reply) {
  ShowStatus(session, reply.line);
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 230 || reply.code == 202)
    LoggedIn(session);
  else
    FailConnection(session);
}

void OnPwdReply(Session &session, const Reply &reply) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 257) {
    ParseQuotedDirectory(session.lineBuffer, session.directory, DIRECTORY_WIDTH);
  } else if (reply.code == 502 || reply.code == 550) {
    CopyText(session.directory, "unknown");
  } else {
    FailConnection(session);
    return;
  }
  EventsOf(session).directoryKnown(session);
  if (!CreateDataSocket(session)) {
    SetControlState(session, CS_LIST_DONE);
    return;
  }
  session.plainTypeSent = 0;
  if (Send(session, "TYPE A N\r\n")) SetControlState(session, CS_LIST_TYPE_SENT);
}

// The reply to "TYPE A N". Some servers refuse the format parameter (one answers
// 504, another 501): "TYPE A" is then asked once, and its 200 goes on the same way.
void OnAsciiTypeReply(Session &session, const Reply &reply, int nextState) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 200) {
    if (Send(session, "PASV\r\n")) SetControlState(session, nextState);
  } else if ((reply.code == 500 || reply.code == 501 || reply.code == 504) &&
             !session.plainTypeSent) {
    session.plainTypeSent = 1;
    Send(session, "TYPE A\r\n");
  } else {
    FailConnection(session);
  }
}

void OnImageTypeReply(Session &session, const Reply &reply) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 200) {
    if (Send(session, "PASV\r\n")) SetControlState(session, CS_DOWNLOAD_PASV_SENT);
  } else {
    FailConnection(session);
  }
}

// Connects the data socket to the port of the passive reply, at the address of
// the control connection: the address in the reply is not followed, so that a
// server cannot aim the BBS machine at another host of its network.
void ConnectData(Session &session, const PassiveAddress &passive) {
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr = session.serverAddress.sin_addr;
  address.sin_port = htons(passive.port);
  socketApi.WSAAsyncSelect(session.dataSocket, session.socketWindow, MSG_DATA_SOCKET,
                           FD_READ | FD_CONNECT | FD_CLOSE);
  socketApi.connect(session.dataSocket, (const struct sockaddr *)&address, sizeof address);
}

// A listing or transfer that ends at its passive reply (no file, or a reply that
// cannot be parsed): its data socket, made for it and never connected, is closed
// with it, or it would be lost when the next sequence makes a new one. A listing
// file stays, empty; a transfer's file is deleted.
void EndAtPassiveReply(Session &session, int doneState) {
  CloseSocketField(session.dataSocket);
  if (doneState == CS_LIST_DONE) {
    CloseLocalFile(session);
  } else {
    session.aborted = 1;
    DiscardLocalFile(session, session.localPath);
  }
  SetControlState(session, doneState);
}

// A full disk or a folder the door may not write: the caller is told, not left
// with a listing or transfer that ends without a word.
void ReportFileNotCreated(Session &session) {
  CopyText(messageText, "Error creating file");
  ShowAndLogMessage(session);
}

void OnListPassiveReply(Session &session, const Reply &reply) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code != 227) {
    FailConnection(session);
    return;
  }
  PassiveAddress passive;
  bool opened = OpenListingFile(session);
  if (!opened || !ParsePassiveReply(reply.line, &passive)) {
    if (!opened) ReportFileNotCreated(session);
    EndAtPassiveReply(session, CS_LIST_DONE);
    return;
  }
  session.aborted = 0;
  SetControlState(session, CS_LIST_CONNECTING);
  ConnectData(session, passive);
}

void OnFilePassiveReply(Session &session, const Reply &reply, bool download) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code != 227) {
    FailConnection(session);
    return;
  }
  PassiveAddress passive;
  bool opened = OpenTransferFile(session);
  if (!opened || !ParsePassiveReply(reply.line, &passive)) {
    if (!opened) ReportFileNotCreated(session);
    EndAtPassiveReply(session, download ? CS_DOWNLOAD_DONE : CS_SHOW_DONE);
    return;
  }
  session.aborted = 0;
  EventsOf(session).transferStarting(session, download);
  session.bytesReceived = 0;
  SetControlState(session, download ? CS_DOWNLOAD_CONNECTING : CS_SHOW_CONNECTING);
  ConnectData(session, passive);
}

// A refusal (400 or above) while a listing or file transfer runs keeps the
// control connection: the data connection and a partial file are dropped.
void OnTransferRefusal(Session &session, const Reply &reply, int kind) {
  if (IsContinuationLine(reply.line)) return;
  bool receivingFile = IsReceivingFile(session.state);
  if (reply.code < 400) {
    // 150, 125 or 226: the server is sending the file, or has sent it.
    if (receivingFile && reply.code >= 100) RetrAnswered(session, true);
    return;
  }
  if (receivingFile) RetrAnswered(session, false);
  if (kind != CS_LIST_DONE) session.aborted = 1;
  ShowStatus(session, reply.line);
  CloseSocketField(session.dataSocket);
  const char *path = kind == CS_LIST_DONE ? session.listingPath : session.localPath;
  if (session.localFile > 0) DiscardLocalFile(session, path);
  session.localFile = 0;
  SetControlState(session, kind);
  if (kind == CS_DOWNLOAD_DONE) EventsOf(session).downloadEnded(session);
}

void OnCwdReply(Session &session, const Reply &reply) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 250 || reply.code == 550)
    SendPwd(session);
  else
    FailConnection(session);
}

void OnCdupReply(Session &session, const Reply &reply) {
  if (reply.skip || reply.lateCompletion) return;
  if (reply.code == 200 || reply.code == 250 || reply.code == 501 || reply.code == 550)
    SendPwd(session);
  else
    FailConnection(session);
}

void HandleReplyLine(Session &session) {
  Reply reply = Classify(session, session.lineBuffer);
  // The reply that ends the last listing or transfer, whenever it comes.
  if (reply.lateCompletion || (!reply.skip && IsDataPhase(session.state)))
    session.completionPending = 0;
  switch (session.state) {
    // A reply with nothing to wait for it: the connection was given up.
    case CS_IDLE:
      CloseSocketField(session.dataSocket);
      CloseSocketField(session.controlSocket);
      session.lookupHandle = 0;
      break;
    case CS_GREETING: OnGreeting(session, reply); break;
    case CS_USER_SENT: OnUserReply(session, reply); break;
    case CS_PASS_SENT: OnPassReply(session, reply); break;
    case CS_PWD_SENT: OnPwdReply(session, reply); break;
    case CS_LIST_TYPE_SENT: OnAsciiTypeReply(session, reply, CS_LIST_PASV_SENT); break;
    case CS_LIST_PASV_SENT: OnListPassiveReply(session, reply); break;
    case CS_LIST_CONNECTING:
    case CS_LIST_RECEIVING:
    case CS_LIST_DONE: OnTransferRefusal(session, reply, CS_LIST_DONE); break;
    case CS_CWD_SENT: OnCwdReply(session, reply); break;
    case CS_CDUP_SENT: OnCdupReply(session, reply); break;
    case CS_SHOW_TYPE_SENT: OnAsciiTypeReply(session, reply, CS_SHOW_PASV_SENT); break;
    case CS_SHOW_PASV_SENT: OnFilePassiveReply(session, reply, false); break;
    case CS_SHOW_CONNECTING:
    case CS_SHOW_RECEIVING:
    case CS_SHOW_DONE: OnTransferRefusal(session, reply, CS_SHOW_DONE); break;
    case CS_DOWNLOAD_TYPE_SENT: OnImageTypeReply(session, reply); break;
    case CS_DOWNLOAD_PASV_SENT: OnFilePassiveReply(session, reply, true); break;
    case CS_DOWNLOAD_CONNECTING:
    case CS_DOWNLOAD_RECEIVING:
    case CS_DOWNLOAD_DONE: OnTransferRefusal(session, reply, CS_DOWNLOAD_DONE); break;
    default: FailConnection(session); break;  // logged in, failed, or no state at all
  }
}

void OnReplyLine(void *context) { HandleReplyLine(*(Session *)context); }

// A sequence can only start on a live control connection. Once the connection is
// lost (the server closed it while the caller sat in a menu), the state must stay
// failed, or the browse loop would wait for a reply that cannot come.
bool ControlConnectionLost(Session &session) {
  if (session.controlSocket != NO_SOCKET) return false;
  if (session.state > CS_IDLE) SetControlState(session, CS_FAILED);
  return true;
}

// A failed first command of a sequence is shown and logged.
void StartSequence(Session &session, const char *command, int state) {
  if (ControlConnectionLost(session)) return;
  if (SendCommand(session.controlSocket, command)) {
    SetControlState(session, state);
  } else {
    ShowAndLogMessage(session);
    FailConnection(session);
  }
}

}  // namespace

bool SendCommand(SocketField socket, const char *text) {
  if (socket == NO_SOCKET) return true;
  if (socketApi.send(socket, text, (int)strlen(text), 0) == SOCKET_ERROR) {
    FormatText(messageText, sizeof messageText, "Error %s from the send() function",
               SocketErrorName(socketApi.WSAGetLastError()));
    return false;
  }
  return true;
}

void FeedReplyBytes(Session &session, const char *bytes, int count) {
  if (count <= 0) return;
  AssembleReplyLines(session.lineBuffer, LINE_BUFFER_WIDTH, &session.lineLength, bytes, count,
                     OnReplyLine, &session);
}

void SendQuit(Session &session) {
  ShowStatus(session, "QUIT\r\n");
  SendCommand(session.controlSocket, "QUIT\r\n");
}

void SendPwd(Session &session) {
  session.fileMade = 0;  // a new listing: no listing file of its own yet
  StartSequence(session, "PWD\r\n", CS_PWD_SENT);
}

void SendCdup(Session &session) { StartSequence(session, "CDUP\r\n", CS_CDUP_SENT); }

void SendCwd(Session &session, const char *directory) {
  char command[COMMAND_WIDTH];
  BuildCommand(command, "CWD", directory);
  StartSequence(session, command, CS_CWD_SENT);
}

void StartFileTransfer(Session &session, bool download) {
  session.fileMade = 0;  // this transfer has not made its file yet
  if (ControlConnectionLost(session)) return;
  if (!CreateDataSocket(session)) {
    SetControlState(session, download ? CS_DOWNLOAD_DONE : CS_SHOW_DONE);
    return;
  }
  const char *command = download ? "TYPE I\r\n" : "TYPE A N\r\n";
  session.plainTypeSent = 0;
  if (SendCommand(session.controlSocket, command)) {
    SetControlState(session, download ? CS_DOWNLOAD_TYPE_SENT : CS_SHOW_TYPE_SENT);
  } else {
    ShowAndLogMessage(session);
    FailConnection(session);
  }
}
