// POWERBBS_MAIN: a text caller's whole visit, held open in the host's call while
// the caller moves between the server menu and the servers chosen there.
#include "common/door_identity.h"
#include "common/host_commands.h"
#include "ftp/ftp_engine.h"
#include "ftp/partial_downloads.h"
#include "shell/door_config.h"
#include "shell/exports.h"
#include "shell/session.h"
#include "shell/visit.h"
#include "text/banner.h"
#include "text/text_events.h"
#include "text/text_menus.h"

extern "C" int WINAPI POWERBBS_MAIN(HWND node) {
  ReadDoorConfig();
  LogLine(node, VISIT_START_LINE);
  LogRejectedSettings(node);
  RemoveStalePartial(node);
  int slot = FindOrClaimSession(node);
  if (slot < 0) {
    const char busy[] = "Too many " DOOR_NAME " users currently online, try again later";
    PutLine(node, busy);
    LogLine(node, busy);
  } else {
    Session &session = sessionTable[slot];
    // The engine reports through session.events, so the front end is attached before a connection
    // can start.
    AttachTextFrontEnd(session);
    SetActivity(node, "Internet: FTP");
    ShowBanner(node);
    if (!StartSessionWinSock(session)) {
      PutLine(node, messageText);
      LogLine(node, messageText);
    } else {
      // Tested after WinSock has started, so StopSessionWinSock below runs whether or not the
      // folder exists.
      if (!TransferFolderExists()) {
        PutLine(node, "local configuration error");
        LogLine(node, "Transfer Folder does not exist");
      } else {
        // ServerMenu is true only with serverName filled. BrowseWaitLoop returns with the socket
        // window destroyed and the state idle, from which the next server can be tried.
        while (ServerMenu(session)) {
          StartConnection(session);
          BrowseWaitLoop(session);
          HostYield(node);
          if (CallerGone(node)) break;
        }
      }
      StopSessionWinSock(session);
    }
    // The table entry outlives the visit, so its window is cleared here even when WinSock did not
    // start.
    session.nodeWindow = 0;
  }
  LogLine(node, VISIT_STOP_LINE);
  return 0;
}
