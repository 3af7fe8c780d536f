#include "shell/visit.h"

#include "common/door_identity.h"
#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "ftp/file_api.h"
#include "shell/door_config.h"
#include "shell/winsock_start.h"

const char VISIT_START_LINE[] = "* " DOOR_NAME " - start";
const char VISIT_STOP_LINE[] = "* " DOOR_NAME " - stop";

bool TransferFolderExists() {
  char probe[FOLDER_WIDTH + 1];
  CopyText(probe, doorConfig.folder);
  AppendText(probe, ".");
  return fileApi.exists(probe);
}

bool StartSessionWinSock(Session &session) {
  if (!StartWinSock()) return false;
  session.winsockStarted = 1;
  return true;
}

// WSAStartup and WSACleanup count per process: a clean-up without its own start
// would take away another caller's and could cut that caller's connections.
void StopSessionWinSock(Session &session) {
  if (!session.winsockStarted) return;
  session.winsockStarted = 0;
  if (!StopWinSock()) LogLine(session.nodeWindow, messageText);
}
