#include "gui/gui_events.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_commands.h"
#include "core/shown_text.h"
#include "ftp/engine_events.h"
#include "ftp/ftp_engine.h"
#include "gui/frames.h"
#include "shell/door_config.h"

namespace {

// A frame's text is one line of printable text: what a server sent in it shows
// its controls, line ends and tabs as stand-ins (core/shown_text.h). A command's
// status line keeps the CR LF it ends in, as it went to the server.
void StatusLine(Session &session, const char *line) {
  size_t length = strlen(line);
  bool command = length >= 2 && strcmp(line + length - 2, "\r\n") == 0;
  char body[FRAME_TEXT_WIDTH];
  CopyTextPart(body, sizeof body, line, command ? length - 2 : length);
  char shown[FRAME_TEXT_WIDTH];
  MakeShownText(shown, body, NO_LINE_ENDS);
  if (command) AppendText(shown, "\r\n");
  SendFrame(session.nodeWindow, FRAME_STATUS, shown);
}

void ConnectionStarting(Session &) {}

// Nobody waits at a menu: the directory and its listing follow at once.
void LoggedIn(Session &session) { SendPwd(session); }

void DirectoryKnown(Session &session) {
  char shown[FRAME_TEXT_WIDTH];
  MakeShownText(shown, session.directory, NO_LINE_ENDS);
  SendFrame(session.nodeWindow, FRAME_DIRECTORY, shown);
}

void ListingReady(Session &session) { SendListing(session.nodeWindow, session.listingPath); }

// The listing goes to the client library as the server sent it, for it to read
// the entries; a Show is a text-mode operation.
void ShownFileMade(Session &, bool) {}

// The client opens its transfer box at "0", or at the length of the kept part
// that the download goes on from; a Show is a text-mode operation.
void TransferStarting(Session &session, bool download) {
  if (!download) return;
  char line[LOCAL_NAME_WIDTH + 16];
  FormatText(line, sizeof line, "Local Name: %s", session.localName);
  StatusLine(session, line);  // from the remote name: the listing's
  char count[16];
  FormatText(count, sizeof count, "%ld", (long)session.bytesReceived);
  SendFrame(session.nodeWindow, FRAME_PROGRESS, count);
}

// With SendDownloads on, the finished file goes on to the caller's terminal;
// the host reads it before SendFile returns.
void FileReceived(Session &session, bool download) {
  if (download && doorConfig.sendDownloads) SendFile(session.nodeWindow, session.localPath);
  // With Progress on, the status line ends the download as text mode does,
  // rather than keep "Local Name: ..." after it.
  if (download && doorConfig.progress) StatusLine(session, "done");
}

void DownloadEnded(Session &session) {
  SendFrame(session.nodeWindow, FRAME_PROGRESS, NO_PAYLOAD);
}

void ConnectionClosed(Session &session) {
  SendFrame(session.nodeWindow, FRAME_CLOSED, NO_PAYLOAD);
}

// Each line of what the server said to a change of folder is a status line.
const EngineEvents GUI_EVENTS = {
    StatusLine,      StatusLine,       ConnectionStarting, LoggedIn,
    DirectoryKnown,  ListingReady,     StatusLine,         ShownFileMade,
    StoreAsReceived, TransferStarting, FileReceived,       DownloadEnded,
    ConnectionClosed,
};

}  // namespace

void AttachGuiFrontEnd(Session &session) {
  session.textMode = 0;
  session.events = &GUI_EVENTS;
}
