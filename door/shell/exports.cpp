#include "exports.h"

#include <string.h>

#include "ftp/ftp_engine.h"
#include "shell/banner.h"
#include "shell/door_config.h"
#include "shell/fixed_text.h"
#include "shell/host_commands.h"
#include "shell/session.h"
#include "shell/winsock_start.h"
#include "text/text_menus.h"

namespace {

const char START_LINE[] = "* " DOOR_NAME " - start";
const char STOP_LINE[] = "* " DOOR_NAME " - stop";

// The transfer folder exists when Folder followed by "." names a file or a
// directory; an empty Folder tests the current directory.
bool TransferFolderExists() {
  char probe[FOLDER_WIDTH + 1];
  CopyText(probe, doorConfig.folder);
  AppendText(probe, ".");
  return GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES;
}

void RegisterSocketWindowClass(HINSTANCE module) {
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = ControlProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = "ZENKOControl";
  RegisterClassA(&windowClass);
}

// Cleans WinSock up only for a visit that started it: WSAStartup and WSACleanup
// count per process, and a clean-up without its own start would take away
// another caller's and could cut that caller's connections.
void StopSessionWinSock(Session &session) {
  if (!session.winsockStarted) return;
  session.winsockStarted = 0;
  if (!StopWinSock()) LogLine(session.nodeWindow, messageText);
}

}  // namespace

extern "C" {

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    doorModule = module;
    for (int i = 0; i < SESSION_SLOTS; i++) sessionTable[i].nodeWindow = 0;
    RegisterSocketWindowClass(module);
  }
  return TRUE;
}

int WINAPI POWERBBS_MAIN(HWND node) {
  ReadDoorConfig();
  LogLine(node, START_LINE);
  int slot = FindOrClaimSession(node);
  if (slot < 0) {
    const char busy[] = "Too many " DOOR_NAME " users currently online, try again later";
    PutLine(node, busy);
    LogLine(node, busy);
  } else {
    Session &session = sessionTable[slot];
    session.textMode = 1;
    SetActivity(node, "Internet: FTP");
    ShowBanner(node);
    if (!StartWinSock()) {
      PutLine(node, messageText);
      LogLine(node, messageText);
    } else {
      session.winsockStarted = 1;
      if (!TransferFolderExists()) {
        PutLine(node, "local configuration error");
        LogLine(node, "Transfer Folder does not exist");
      } else {
        while (ServerMenu(session)) {
          StartConnection(session);
          HostYield(node);
          if (CallerGone(node)) break;
        }
      }
      StopSessionWinSock(session);
    }
    session.nodeWindow = 0;
  }
  LogLine(node, STOP_LINE);
  return 0;
}

int WINAPI POWERBBS_END(HWND node, UINT unused) {
  int slot = FindOrClaimSession(node);
  if (slot >= 0) {
    Session &session = sessionTable[slot];
    if (session.socketWindow != 0) {
      session.aborted = 1;
      DestroyWindow(session.socketWindow);
    }
    StopSessionWinSock(session);
    session.nodeWindow = 0;
  }
  LogLine(node, STOP_LINE);
  return 0;
}

int WINAPI POWERBBS_INFO(char *version, char *name) {
  // The host's buffers have no stated size; both texts are short constants,
  // copied with their terminator.
  memcpy(version, DOOR_VERSION, sizeof DOOR_VERSION);
  memcpy(name, DOOR_NAME, sizeof DOOR_NAME);
  return 0;
}

int WINAPI POWERBBS_DLLGUI(HWND node, int32_t *firstType, int32_t *lastType,
                           UINT hostArgument) {
  return 0;
}

int WINAPI POWERBBS_FRAME(HWND node, int32_t type, const char *payload, UINT hostArgument) {
  return 0;
}

}  // extern "C"
