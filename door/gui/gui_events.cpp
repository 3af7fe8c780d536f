#include "gui/gui_events.h"

#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_commands.h"
#include "ftp/engine_events.h"
#include "ftp/ftp_engine.h"
#include "gui/frames.h"
#include "shell/door_config.h"

namespace {

void StatusLine(Session &session, const char *line) {
  SendFrame(session.nodeWindow, FRAME_STATUS, line);
}

void ConnectionStarting(Session &) {}

// Nobody waits at a menu: the directory and its listing follow at once.
void LoggedIn(Session &session) { SendPwd(session); }

void DirectoryKnown(Session &session) {
  SendFrame(session.nodeWindow, FRAME_DIRECTORY, session.directory);
}

void ListingReady(Session &session) { SendListing(session.nodeWindow, session.listingPath); }

// The client opens its transfer box at "0"; a Show is a text-mode operation.
void TransferStarting(Session &session, bool download) {
  if (!download) return;
  char line[LOCAL_NAME_WIDTH + 16];
  FormatText(line, sizeof line, "Local Name: %s", session.localName);
  SendFrame(session.nodeWindow, FRAME_STATUS, line);
  SendFrame(session.nodeWindow, FRAME_PROGRESS, "0");
}

// With SendDownloads on, the finished file goes on to the caller's terminal;
// the host reads it before SendFile returns.
void FileReceived(Session &session, bool download) {
  if (download && doorConfig.sendDownloads) SendFile(session.nodeWindow, session.localPath);
}

void DownloadEnded(Session &session) {
  SendFrame(session.nodeWindow, FRAME_PROGRESS, NO_PAYLOAD);
}

void ConnectionClosed(Session &session) {
  SendFrame(session.nodeWindow, FRAME_CLOSED, NO_PAYLOAD);
}

// Each line of what the server said to a change of folder is a status line.
const EngineEvents GUI_EVENTS = {
    StatusLine,     StatusLine,   ConnectionStarting, LoggedIn,
    DirectoryKnown, ListingReady, StatusLine,         TransferStarting,
    FileReceived,   DownloadEnded, ConnectionClosed,
};

}  // namespace

void AttachGuiFrontEnd(Session &session) {
  session.textMode = 0;
  session.events = &GUI_EVENTS;
}
