// The control connection's reply machine: received bytes become reply lines, and
// each line is one step of the ControlState table. Commands go out from here.
#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "common/read_decimal.h"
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

// The WinSock error of the last send that failed, for the error line.
int lastSendError;

// The host's expansions of the caller's names, as the password takes them.
enum { FIRST_NAME_WIDTH = 52, LAST_NAME_WIDTH = 32 };
// A password: the PassWord setting, or the caller's names with the Domain. It may
// be longer than a command holds; BuildCommand cuts what is sent.
enum { PASSWORD_WIDTH = SETTING_WIDTH + 60 };

// One line of a reply. A reply of several lines opens with "NNN-" and ends with
// its final line "NNN text"; the lines between are its text (ProFTPD starts them
// with a space). Only the final line's code answers anything.
struct Reply {
  const char *line;
  int code;    // the reply's code; for a text line, the code the reply opened with
  bool final;  // the line that ends the reply
  // Some text lines came before this final line.
  bool multiLine;
};

Reply Classify(Session &session, const char *line) {
  Reply reply;
  reply.line = line;
  int code = ReplyCode(line);
  reply.final = code != 0 && !IsContinuationLine(line);
  reply.multiLine = session.openReplyCode != 0;
  if (reply.final) {
    reply.code = code;
    session.openReplyCode = 0;
  } else {
    if (session.openReplyCode == 0) session.openReplyCode = code;
    reply.code = session.openReplyCode;
  }
  return reply;
}

// The states that show every line the server sends: the greeting and the login.
bool ShowsEveryLine(ControlState state) {
  return state == CS_GREETING || state == CS_USER_SENT || state == CS_PASS_SENT;
}

bool IsChangingDirectory(ControlState state) {
  return state == CS_CWD_SENT || state == CS_CDUP_SENT;
}

// A reply the table cannot go on from ends the connection: the server's line is
// what the caller is told, and the host log keeps it.
void FailOnReply(Session &session, const Reply &reply) {
  if (!ShowsEveryLine((ControlState)session.state)) ShowStatus(session, reply.line);
  LogLine(session.nodeWindow, reply.line);
  FailConnection(session);
}

// Sends a command of the table; a failed send fails the connection with the send
// error shown and logged.
bool Send(Session &session, const char *command) {
  if (SendCommand(session.controlSocket, command)) return true;
  ShowSendError(session);
  FailConnection(session);
  return false;
}

void ShowCommand(Session &session, const char *command) {
  EventsOf(session).commandShown(session, command);
}

void ChoosePassword(Session &session, char (&password)[PASSWORD_WIDTH]) {
  if (doorConfig.passWord[0] != '\0') {
    CopyText(password, doorConfig.passWord);
  } else if (doorConfig.domain[0] != '\0') {
    char first[FIRST_NAME_WIDTH], last[LAST_NAME_WIDTH];
    CopyText(first, "|FIRST|");
    ExpandCodes(session.nodeWindow, first, sizeof first);
    CopyText(last, "|LAST|");
    ExpandCodes(session.nodeWindow, last, sizeof last);
    ComposeAnonymousPassword(password, (int)sizeof password, first, last, doorConfig.domain);
  } else {
    CopyText(password, doorConfig.defaultPassWord);
  }
}

void LoggedIn(Session &session) {
  SetControlState(session, CS_LOGGED_IN);
  EventsOf(session).loggedIn(session);
}

void OnGreeting(Session &session, const Reply &reply) {
  if (reply.code == 220) {
    ShowCommand(session, "USER anonymous\r\n");
    if (Send(session, "USER anonymous\r\n")) SetControlState(session, CS_USER_SENT);
  } else {
    FailOnReply(session, reply);
  }
}

void OnUserReply(Session &session, const Reply &reply) {
  if (reply.code == 230) {
    LoggedIn(session);
  } else if (reply.code == 331) {
    char password[PASSWORD_WIDTH];
    ChoosePassword(session, password);
    char command[COMMAND_WIDTH], shown[COMMAND_WIDTH];
    BuildCommand(command, "PASS", password);
    MaskedPassCommand(shown, password);
    ShowCommand(session, shown);
    if (Send(session, command)) SetControlState(session, CS_PASS_SENT);
    memset(command, 0, sizeof command);
    memset(password, 0, sizeof password);
  } else {
    FailOnReply(session, reply);
  }
}

void OnPassReply(Session &session, const Reply &reply) {
  if (reply.code == 230 || reply.code == 202)
    LoggedIn(session);
  else
    FailOnReply(session, reply);
}

void OnPwdReply(Session &session, const Reply &reply) {
  if (reply.code == 257) {
    ParseQuotedDirectory(session.lineBuffer, session.directory, DIRECTORY_WIDTH);
  } else if (reply.code == 502 || reply.code == 550) {
    CopyText(session.directory, "unknown");
  } else {
    FailOnReply(session, reply);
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

// The reply to "TYPE A N". Some servers refuse the format parameter (500, 501,
// 502 or 504): "TYPE A" is then asked once, and its 200 goes on the same way.
bool IsRefusedParameter(int code) {
  return code == 500 || code == 501 || code == 502 || code == 504;
}

void OnAsciiTypeReply(Session &session, const Reply &reply, ControlState passiveState) {
  if (reply.code == 200) {
    if (Send(session, "PASV\r\n")) SetControlState(session, passiveState);
  } else if (IsRefusedParameter(reply.code) && !session.plainTypeSent) {
    session.plainTypeSent = 1;
    Send(session, "TYPE A\r\n");
  } else {
    FailOnReply(session, reply);
  }
}

// Progress=1: a download's size is asked after its TYPE, so that the counter
// line can show the percent and the time left; the size its 150 names, when it
// names one, counts instead. announcedSize is SIZE_ASKED while the reply is
// awaited, and a refusal leaves the size unknown. The state stays
// CS_DOWNLOAD_TYPE_SENT: the download goes on from the SIZE reply as it does
// from the TYPE reply without it.
const ByteCount SIZE_ASKED = -2;

void AskSize(Session &session) {
  char command[COMMAND_WIDTH];
  BuildCommand(command, "SIZE", session.remoteName);
  session.announcedSize = SIZE_ASKED;
  Send(session, command);
}

void AskPassive(Session &session) {
  if (Send(session, "PASV\r\n")) SetControlState(session, CS_DOWNLOAD_PASV_SENT);
}

void OnImageTypeReply(Session &session, const Reply &reply) {
  if (session.announcedSize == SIZE_ASKED) {
    session.announcedSize = reply.code == 213 ? (ByteCount)SizeReplyValue(reply.line) : -1;
    AskPassive(session);
  } else if (reply.code != 200) {
    FailOnReply(session, reply);
  } else if (doorConfig.progress) {
    AskSize(session);
  } else {
    AskPassive(session);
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
void EndAtPassiveReply(Session &session, ControlState doneState) {
  CloseSocketField(session.dataSocket);
  if (doneState == CS_LIST_DONE) {
    CloseLocalFile(session);
  } else if (doneState == CS_DOWNLOAD_DONE) {
    session.aborted = 1;
    EndUnfinishedDownload(session);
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

// The passive reply of a listing, a Show or a download: its file is made and its
// data connection opened.
void OnPassiveReply(Session &session, const Reply &reply) {
  if (reply.code != 227) {
    FailOnReply(session, reply);
    return;
  }
  bool listing = session.state == CS_LIST_PASV_SENT;
  bool download = session.state == CS_DOWNLOAD_PASV_SENT;
  ControlState done = OperationDoneState(session.state);
  PassiveAddress passive;
  bool opened = listing ? OpenListingFile(session) : OpenTransferFile(session, download);
  if (!opened || !ParsePassiveReply(reply.line, &passive)) {
    if (!opened) ReportFileNotCreated(session);
    EndAtPassiveReply(session, done);
    return;
  }
  session.aborted = 0;
  if (!download) EventsOf(session).shownFileMade(session, !listing);
  if (!listing) {
    session.bytesReceived = session.resumeFrom;
    EventsOf(session).transferStarting(session, download);
  }
  SetControlState(session, listing    ? CS_LIST_CONNECTING
                           : download ? CS_DOWNLOAD_CONNECTING
                                      : CS_SHOW_CONNECTING);
  ConnectData(session, passive);
}

// What follows a reply's code and its space; "" for a bare code.
const char *ReplyText(const char *line) { return strlen(line) > 4 ? line + 4 : ""; }

// The download goes on from the first byte after all; the caller is told why.
void StartOver(Session &session, const char *why) {
  FormatText(messageText, sizeof messageText, "%s: downloading from the start", why);
  ShowAndLogMessage(session);
  if (!RestartLocalFile(session)) {
    ReportFileNotCreated(session);
    FailTransfer(session);
    return;
  }
  SendRetrieve(session);
}

void SendRest(Session &session) {
  char command[COMMAND_WIDTH];
  FormatText(command, sizeof command, "REST %ld\r\n", (long)session.resumeFrom);
  if (Send(session, command)) SetControlState(session, CS_DOWNLOAD_REST_SENT);
}

// The SIZE of a download that goes on from its part: a size other than its
// note's, or one below the part, is another file now. A refused SIZE tells
// nothing, and REST is asked all the same.
void OnSizeReply(Session &session, const Reply &reply) {
  if (reply.code == 213) {
    long size = ReadDecimal(ReplyText(reply.line));
    bool differs = session.notedSize >= 0 && size != session.notedSize;
    // The size the file has now is what a later break notes.
    session.notedSize = (ByteCount)size;
    if (differs || size < session.resumeFrom) {
      StartOver(session, "the remote file has changed");
      return;
    }
  }
  SendRest(session);
}

// The first number of a reply's text, -1 when it has none.
long FirstNumberOf(const char *line) {
  for (const char *digit = ReplyText(line); *digit != '\0'; digit++)
    if (*digit >= '0' && *digit <= '9') return ReadDecimal(digit);
  return -1;
}

// The answer to REST: 350 at the part's length goes on with RETR; one at
// another offset is taken back with REST 0 and the file fetched whole; a
// refusal of the command fetches it whole at once.
void OnRestReply(Session &session, const Reply &reply) {
  if (reply.code == 350) {
    long offset = FirstNumberOf(reply.line);
    if (offset < 0 || offset == session.resumeFrom) {
      SendRetrieve(session);
    } else if (session.resumeFrom == 0) {
      FailOnReply(session, reply);
    } else if (!RestartLocalFile(session)) {
      ReportFileNotCreated(session);
      FailTransfer(session);
    } else {
      FormatText(messageText, sizeof messageText,
                 "the server restarts at %ld: downloading from the start", offset);
      ShowAndLogMessage(session);
      SendRest(session);
    }
  } else if (IsRefusedParameter(reply.code)) {
    StartOver(session, "the server cannot resume");
  } else {
    FailOnReply(session, reply);
  }
}

// A final reply that says a LIST or RETR was carried out (226, or 250 from some
// servers); any other, a refusal above all, says it was not.
bool IsCompletionReply(int code) { return code >= 200 && code < 300; }

// The final reply that a LIST or RETR owed. The listing or transfer ends when
// both this reply and its data connection's close are in, in either order: a
// reply of success that comes first waits for the close, and one that comes
// after it ends the operation now. Any other reply fails the operation as a
// cancelled one, the data connection still open or not. An operation that was
// abandoned before its reply came only shows a refusal.
void OnFinalReply(Session &session, const Reply &reply) {
  bool success = IsCompletionReply(reply.code);
  if (!IsReceivingData(session.state)) {
    if (!success) ShowStatus(session, reply.line);
    return;
  }
  if (success) {
    if (session.dataSocket == NO_SOCKET) CompleteTransfer(session);
    return;
  }
  ShowStatus(session, reply.line);
  FailTransfer(session);
}

// A reply of 200 or more that nothing owed, while a listing or transfer opens or
// uses its data connection or has just ended: a refusal (400 or above) ends an
// operation still under way, and after its end is only shown.
void OnDataPhaseReply(Session &session, const Reply &reply) {
  if (reply.code < 400) return;
  ShowStatus(session, reply.line);
  if (!IsOperationDone(session.state)) FailTransfer(session);
}

// CWD and CDUP end in a new listing either way; a refusal, and the folder message
// some servers send with 250, are shown before it.
void OnDirectoryChangeReply(Session &session, const Reply &reply) {
  bool cwd = session.state == CS_CWD_SENT;
  bool moved = reply.code == 250 || (!cwd && reply.code == 200);
  bool refused = reply.code == 550 || (!cwd && reply.code == 501);
  if (!moved && !refused) {
    FailOnReply(session, reply);
    return;
  }
  if (refused || reply.multiLine) EventsOf(session).directoryMessage(session, reply.line);
  SendPwd(session);
}

// Every line of a reply passes here first, in this order: the lines shown as they
// come (every line of the login; the text of a refusal, which holds its reason; a
// folder message), then what answers nothing (text lines, codes below 200; a 150
// may name the size of the file), then the final reply that a LIST or RETR still
// owes, whatever went out after it, and only then the reply of the state's own
// command.
void HandleReplyLine(Session &session) {
  Reply reply = Classify(session, session.lineBuffer);
  ControlState state = (ControlState)session.state;
  if (state == CS_IDLE) {
    // A reply with nothing to wait for it: the connection was given up.
    CloseSocketField(session.dataSocket);
    CloseSocketField(session.controlSocket);
    session.lookupHandle = 0;
    return;
  }
  if (ShowsEveryLine(state)) {
    ShowStatus(session, reply.line);
  } else if (!reply.final) {
    if (IsChangingDirectory(state))
      EventsOf(session).directoryMessage(session, reply.line);
    else if (reply.code >= 400)
      ShowStatus(session, reply.line);
  }
  if (!reply.final || reply.code < 200) {
    if (reply.final && reply.code >= 100 && state == CS_DOWNLOAD_RECEIVING) {
      long size = AnnouncedSize(reply.line);
      // On a resumed download some servers name what is left, others the
      // whole file: either way the whole is what the bytes must come to.
      if (size >= 0 && session.resumeFrom > 0 && size + session.resumeFrom == session.notedSize)
        size = session.notedSize;
      if (size >= 0) session.announcedSize = (ByteCount)size;
    }
    return;
  }
  if (session.completionPending) {
    session.completionPending = 0;
    OnFinalReply(session, reply);
    return;
  }
  // A transfer's end that nothing owes (a server that sends it twice) answers no
  // command.
  if ((reply.code == 225 || reply.code == 226) && !IsDataPhase(state)) return;
  switch (state) {
    case CS_GREETING: OnGreeting(session, reply); break;
    case CS_USER_SENT: OnUserReply(session, reply); break;
    case CS_PASS_SENT: OnPassReply(session, reply); break;
    case CS_PWD_SENT: OnPwdReply(session, reply); break;
    case CS_LIST_TYPE_SENT: OnAsciiTypeReply(session, reply, CS_LIST_PASV_SENT); break;
    case CS_SHOW_TYPE_SENT: OnAsciiTypeReply(session, reply, CS_SHOW_PASV_SENT); break;
    case CS_DOWNLOAD_TYPE_SENT: OnImageTypeReply(session, reply); break;
    case CS_LIST_PASV_SENT:
    case CS_SHOW_PASV_SENT:
    case CS_DOWNLOAD_PASV_SENT: OnPassiveReply(session, reply); break;
    case CS_LIST_CONNECTING:
    case CS_LIST_RECEIVING:
    case CS_LIST_DONE:
    case CS_SHOW_CONNECTING:
    case CS_SHOW_RECEIVING:
    case CS_SHOW_DONE:
    case CS_DOWNLOAD_CONNECTING:
    case CS_DOWNLOAD_RECEIVING:
    case CS_DOWNLOAD_DONE: OnDataPhaseReply(session, reply); break;
    case CS_CWD_SENT:
    case CS_CDUP_SENT: OnDirectoryChangeReply(session, reply); break;
    case CS_DOWNLOAD_SIZE_SENT: OnSizeReply(session, reply); break;
    case CS_DOWNLOAD_REST_SENT: OnRestReply(session, reply); break;
    // Logged in with nothing asked, or failed: a reply here answers nothing.
    case CS_LOGGED_IN:
    case CS_FAILED:
    case CS_IDLE:
    default: FailOnReply(session, reply); break;
  }
}

void OnReplyLine(void *context) { HandleReplyLine(*(Session *)context); }

// A sequence can only start on a live control connection. Once the connection is
// lost (the server closed it while the caller sat in a menu, and the caller was
// told), the state must stay failed, or the browse loop would wait for a reply
// that cannot come. A session that is not yet connected says so.
bool ControlConnectionLost(Session &session) {
  if (session.controlSocket != NO_SOCKET) return false;
  if (session.state > CS_IDLE) {
    CopyText(messageText, "not connected");
    ShowAndLogMessage(session);
    FailConnection(session);
  }
  return true;
}

void StartSequence(Session &session, const char *command, ControlState state) {
  if (ControlConnectionLost(session)) return;
  if (Send(session, command)) SetControlState(session, state);
}

}  // namespace

bool SendCommand(SocketField socket, const char *text) {
  if (socket == NO_SOCKET) return true;
  if (socketApi.send(socket, text, (int)strlen(text), 0) == SOCKET_ERROR) {
    lastSendError = socketApi.WSAGetLastError();
    return false;
  }
  return true;
}

void ShowSendError(Session &session) {
  ShowSocketError(session, "Error %s from the send() function", lastSendError);
}

void FeedReplyBytes(Session &session, const char *bytes, int count) {
  if (count <= 0) return;
  // The core counts in int; the field is as wide as the platform's UINT.
  int length = session.lineLength;
  AssembleReplyLines(session.lineBuffer, LINE_BUFFER_WIDTH, &length, bytes, count, OnReplyLine,
                     &session);
  session.lineLength = (CountField)length;
}

void SendQuit(Session &session) {
  ShowStatus(session, "QUIT\r\n");
  SendCommand(session.controlSocket, "QUIT\r\n");
}

void SendPwd(Session &session) {
  session.fileMade = 0;  // a new listing: no listing file of its own yet
  // The folder of an ftp:// name comes first; its CWD reply asks for PWD again.
  if (session.startFolderPending) {
    session.startFolderPending = 0;
    char folder[DIRECTORY_WIDTH];
    CopyText(folder, session.directory);
    SendCwd(session, folder);
    return;
  }
  StartSequence(session, "PWD\r\n", CS_PWD_SENT);
}

void SendCdup(Session &session) { StartSequence(session, "CDUP\r\n", CS_CDUP_SENT); }

void SendCwd(Session &session, const char *directory) {
  char command[COMMAND_WIDTH];
  BuildCommand(command, "CWD", directory);
  StartSequence(session, command, CS_CWD_SENT);
}

void SendRetrieve(Session &session) {
  char command[COMMAND_WIDTH];
  BuildCommand(command, "RETR", session.remoteName);
  if (SendCommand(session.controlSocket, command)) {
    session.completionPending = 1;
    SetControlState(session, IsShowInProgress(session.state) ? CS_SHOW_RECEIVING
                                                             : CS_DOWNLOAD_RECEIVING);
  } else {
    FailConnection(session);
    ShowSendError(session);
  }
}

void StartFileTransfer(Session &session, bool download) {
  session.fileMade = 0;  // this transfer has not made its file yet
  session.resumeFrom = 0;  // from the first byte, unless a kept part is found
  if (ControlConnectionLost(session)) return;
  if (!CreateDataSocket(session)) {
    SetControlState(session, download ? CS_DOWNLOAD_DONE : CS_SHOW_DONE);
    return;
  }
  const char *command = download ? "TYPE I\r\n" : "TYPE A N\r\n";
  session.plainTypeSent = 0;
  session.announcedSize = -1;
  if (Send(session, command))
    SetControlState(session, download ? CS_DOWNLOAD_TYPE_SENT : CS_SHOW_TYPE_SENT);
}
