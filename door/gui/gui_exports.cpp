// POWERBBS_DLLGUI and POWERBBS_FRAME: a GUI session has no loop of its own. The
// first export claims the session and returns; from then on every step is a
// frame from the client library or an event of the session's SocketWindow.
#include <string.h>

#include "common/door_identity.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_commands.h"
#include "ftp/ftp_engine.h"
#include "gui/frames.h"
#include "gui/gui_events.h"
#include "ftp/partial_downloads.h"
#include "shell/door_config.h"
#include "shell/exports.h"
#include "shell/session.h"
#include "shell/visit.h"

namespace {

// The master server list, sent to a client that has no list of its own; a bare
// name, which the host finds where it keeps the door's text files.
const char SERVER_LIST_FILE[] = "ZENKO2.INI";
// A remote name from the client keeps at most this many characters.
enum { FRAME_REMOTE_NAME_LENGTH = 48, COUNT_WIDTH = 16 };

// The node's session, claimed when it has none; a fresh one is a GUI session.
// NULL when all slots belong to other nodes.
Session *FrameSession(HWND node) {
  int slot = FindOrClaimSession(node);
  if (slot < 0) return NULL;
  Session &session = sessionTable[slot];
  if (session.events == NULL) AttachGuiFrontEnd(session);
  return &session;
}

void CloseConnection(Session &session) {
  if (session.socketWindow == 0) return;
  session.aborted = 1;
  DestroyWindow(session.socketWindow);
}

void Connect(Session &session, const char *server) {
  CloseConnection(session);
  CopyText(session.serverName, server);
  StartConnection(session);
}

void Download(Session &session, const char *name) {
  CopyText(session.remoteName, name);
  session.remoteName[FRAME_REMOTE_NAME_LENGTH] = '\0';
  StartFileTransfer(session, true);
}

// Answered only while a data connection is open and nothing was cancelled.
void AnswerPoll(Session &session) {
  if (session.dataSocket == NO_SOCKET || session.aborted) return;
  char count[COUNT_WIDTH];
  FormatText(count, sizeof count, "%ld", (long)session.bytesReceived);
  SendFrame(session.nodeWindow, FRAME_PROGRESS, count);
}

}  // namespace

extern "C" {

int WINAPI POWERBBS_DLLGUI(HWND node, int32_t *firstType, int32_t *lastType,
                           UINT hostArgument) {
  ReadDoorConfig();
  if (firstType) *firstType = FRAME_FIRST;
  if (lastType) *lastType = FRAME_LAST;
  LogLine(node, VISIT_START_LINE);
  LogRejectedSettings(node);
  RemoveStalePartial(node);
  int slot = FindOrClaimSession(node);
  if (slot < 0) {
    LogLine(node, "Too many " DOOR_NAME " users online");
    return EndDoorSession(node, hostArgument);
  }
  Session &session = sessionTable[slot];
  AttachGuiFrontEnd(session);
  SetActivity(node, "Internet: FTP");
  // A failed start posts the session's end and still goes on to the folder test,
  // which answers 1 when the folder is there: the described behaviour, though it
  // reads like a slip. The posted end, not this result, is what ends the session.
  if (!StartSessionWinSock(session)) {
    SendFrame(node, FRAME_STATUS, messageText);
    LogLine(node, messageText);
    EndDoorSession(node, hostArgument);
  }
  if (TransferFolderExists()) return 1;
  LogLine(node, "Transfer Folder does not exist");
  return EndDoorSession(node, hostArgument);
}

int WINAPI POWERBBS_FRAME(HWND node, int32_t type, const char *payload, UINT hostArgument) {
  Session *session = FrameSession(node);
  if (!IsFrameType(type)) return 0;
  if (payload == NULL) payload = "";
  switch (type) {
    case FRAME_CLOSE_BROWSER:
      if (session) CloseConnection(*session);
      EndDoorSession(node, hostArgument);
      return 0;
    case FRAME_ASK_SERVER_LIST:
      SendClientFile(node, SERVER_LIST_FILE);
      SendFrame(node, FRAME_SERVER_LIST, NO_PAYLOAD);
      return 0;
  }
  if (session == NULL) return 0;  // every other frame needs a session
  switch (type) {
    case FRAME_CONNECT: Connect(*session, payload); break;
    case FRAME_CANCEL: session->aborted = 1; break;
    case FRAME_CHANGE_DIRECTORY: SendCwd(*session, payload); break;
    case FRAME_UP_DIRECTORY: SendCdup(*session); break;
    case FRAME_DOWNLOAD: Download(*session, payload); break;
    case FRAME_POLL: AnswerPoll(*session); break;
  }
  return 0;
}

}  // extern "C"
