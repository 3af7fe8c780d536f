// The text caller's menus and the loop that keeps the caller informed while the
// engine works: everything reaches the caller through host commands, and the
// engine's progress is read from the session's state on every pass.
#include "text/text_menus.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "core/setting_texts.h"
#include "ftp/control_state.h"
#include "ftp/ftp_engine.h"
#include "shell/door_config.h"
#include "text/banner.h"
#include "text/progress_draw.h"
#include "text/text_events.h"

namespace {

const char SERVER_MENU_FILE[] = "ZENKOM1.TXT";
const char BROWSE_MENU_FILE[] = "ZENKOM2.TXT";
const char SEND_OFFER_FILE[] = "ZENKOM3.TXT";
const char HELP_FILE[] = "ZENKOHLP.TXT";
const char SERVER_LIST_FILE[] = "ZENKOSVR.TXT";

enum { DIRECTORY_ANSWER_WIDTH = 101 };

void SendOffer(HWND node, const char *path) {
  ShowFile(node, SEND_OFFER_FILE);
  if (AskYesNo(node)) SendFile(node, path);
  PutLine(node, "");
}

// Blanks the PleaseWait text that the directory header left at the cursor.
void ErasePleaseWait(HWND node) {
  int length = (int)strlen(doorConfig.pleaseWait);
  char blanks[PLEASE_WAIT_WIDTH];
  memset(blanks, ' ', (size_t)length);
  blanks[length] = '\0';
  CursorBack(node, length);
  PutText(node, blanks);
  CursorBack(node, length);
}

void AskRemoteName(Session &session, bool download) {
  PutText(session.nodeWindow, "Name: ");
  GetLine(session.nodeWindow, 50, session.remoteName, sizeof session.remoteName);
  if (session.remoteName[0] != '\0')
    StartFileTransfer(session, download);
  else
    SendPwd(session);
}

// Shows the browse menu once, reads one key and starts at most one operation.
void BrowseMenu(Session &session) {
  HWND node = session.nodeWindow;
  ShowFile(node, BROWSE_MENU_FILE);
  char key = GetMenuKey(node, doorConfig.browseMenuKeys);
  static const int ORDER[] = {1, 2, 3, 4, 5};
  switch (MatchKey(key, doorConfig.browseMenuKeys, ORDER, 5)) {
    case 1: AskRemoteName(session, false); break;
    case 2: SendCdup(session); break;
    case 3:
      ShowFile(node, HELP_FILE);
      Pause(node);
      SendPwd(session);
      break;
    case 4: AskRemoteName(session, true); break;
    case 5: {
      char directory[DIRECTORY_ANSWER_WIDTH];
      PutText(node, "Directory: ");
      GetLine(node, 100, directory, sizeof directory);
      if (directory[0] != '\0')
        SendCwd(session, directory);
      else
        SendPwd(session);
      break;
    }
    default: SetControlState(session, CS_IDLE); break;  // Back, and any other key
  }
}

}  // namespace

bool ServerMenu(Session &session) {
  HWND node = session.nodeWindow;
  for (;;) {
    ShowFile(node, SERVER_MENU_FILE);
    char key = GetMenuKey(node, doorConfig.serverMenuKeys);
    static const int ORDER[] = {4, 1, 2, 3};
    switch (MatchKey(key, doorConfig.serverMenuKeys, ORDER, 4)) {
      case 4:
        ShowFile(node, HELP_FILE);
        SendOffer(node, HELP_FILE);
        break;
      case 1:
        ShowFile(node, SERVER_LIST_FILE);
        SendOffer(node, SERVER_LIST_FILE);
        break;
      case 2:
        PutText(node, "Server: ");
        GetLine(node, 50, session.serverName, sizeof session.serverName);
        if (session.serverName[0] != '\0') return true;
        break;
      case 3: return false;
      default: break;
    }
    HostYield(node);
    if (CallerGone(node)) return false;
  }
}

void BrowseWaitLoop(Session &session) {
  HWND node = session.nodeWindow;
  // Nothing drawn yet: the counter appears with the first bytes received.
  session.counterDrawn = 0;
  for (;;) {
    if (session.state == CS_IDLE) break;
    if (session.state < 0) {
      SetControlState(session, CS_IDLE);
      Pause(node);
      ShowBanner(node);
      break;
    }
    HostYield(node);
    if (CallerGone(node)) {
      // Abandoned as when the host ends a visit: the state is left for the
      // window's destruction below, which then finishes a transfer in progress
      // as cancelled and deletes its partial file, or keeps it for a resume (at
      // state 0 it would keep it as if complete).
      session.aborted = 1;
      break;
    }
    if (session.state == CS_LOGGED_IN) {
      Pause(node);
      SendPwd(session);
    }
    if (session.state == CS_LIST_DONE) {
      ErasePleaseWait(node);
      if (CurrentFileExists(session, session.listingPath)) {
        ShowFile(node, session.listingPath);
        DeleteCurrentFile(session, session.listingPath);
      }
      BrowseMenu(session);
    }
    if (IsReceivingFile(session.state)) {
      if (KeyWaiting(node) && GetKey(node) == 3) {
        session.aborted = 1;
        DrawProgressCancelled(session);
      }
      DrawCounter(session);
    }
    if (session.state == CS_SHOW_DONE) {
      PutLine(node, "");
      session.counterDrawn = 0;  // the counter's line has ended
      if (CurrentFileExists(session, session.localPath)) {
        ShowFile(node, session.localPath);
        DeleteCurrentFile(session, session.localPath);
      }
      BrowseMenu(session);
    }
    if (session.state == CS_DOWNLOAD_DONE) {
      PutLine(node, "");
      session.counterDrawn = 0;  // the counter's line has ended
      if (CurrentFileExists(session, session.localPath) && session.aborted == 0)
        SendOffer(node, session.localPath);
      BrowseMenu(session);
    }
  }
  if (session.socketWindow != 0) DestroyWindow(session.socketWindow);
  SetControlState(session, CS_IDLE);
  ShowBanner(node);
}
