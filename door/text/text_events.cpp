#include "text/text_events.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "core/shown_text.h"
#include "ftp/engine_events.h"
#include "ftp/ftp_engine.h"
#include "shell/door_config.h"
#include "text/banner.h"
#include "text/progress_draw.h"

namespace {

enum { COUNTER_WIDTH = 16, SHOWN_PIECE_WIDTH = 2 * SHOWN_EMIT_MOST };

// A text that holds what a server sent, printed as the caller's terminal may
// show it (core/shown_text.h), piece by piece, so that a long one is not cut.
void PutShownText(HWND node, const char *text) {
  ShownTextFilter filter;
  StartShownText(filter, false);
  size_t left = strlen(text);
  while (left > 0) {
    char shown[SHOWN_PIECE_WIDTH + 1];
    size_t used;
    size_t length = FilterShownText(filter, text, left, used, shown, SHOWN_PIECE_WIDTH);
    shown[length] = '\0';
    PutText(node, shown);
    text += used;
    left -= used;
  }
}

void PutShownLine(HWND node, const char *text) {
  PutShownText(node, text);
  PutText(node, "\r");
}

// While a transfer runs the counter stands at the end of its line: a status line
// then (a refusal, an error) starts on a line of its own, not after the digits.
void StatusLine(Session &session, const char *line) {
  if (session.counterDrawn != 0) {
    PutLine(session.nodeWindow, "");
    session.counterDrawn = 0;
  }
  PutShownLine(session.nodeWindow, line);
}

// The command's argument may be a name from the server's listing.
void CommandShown(Session &session, const char *command) {
  PutShownText(session.nodeWindow, command);
}

void ConnectionStarting(Session &session) {
  session.directoryMessage[0] = '\0';
  ShowBanner(session.nodeWindow);
}

// The browse loop pauses and asks for the directory itself.
void LoggedIn(Session &) {}

// The header clears the screen, so what the server said to a change of folder
// waits for it; a line that no longer fits is left out whole.
void DirectoryMessage(Session &session, const char *line) {
  size_t used = strlen(session.directoryMessage);
  if (used + strlen(line) + 1 >= sizeof session.directoryMessage) return;
  AppendText(session.directoryMessage, line);
  AppendText(session.directoryMessage, "\n");
}

void PutDirectoryMessage(Session &session) {
  const char *at = session.directoryMessage;
  while (*at != '\0') {
    size_t length = strcspn(at, "\n");
    char line[LINE_BUFFER_WIDTH];
    CopyTextPart(line, sizeof line, at, length);
    PutShownLine(session.nodeWindow, line);
    at += length + (at[length] == '\n' ? 1 : 0);
  }
  session.directoryMessage[0] = '\0';
}

// The header above the listing, then what the server said to the change of
// folder; PleaseWait stays at the cursor until the listing is shown.
void DirectoryKnown(Session &session) {
  HWND node = session.nodeWindow;
  ShowBanner(node);
  PutText(node, "Server:    ");
  PutShownLine(node, session.serverName);
  PutText(node, "Directory: ");
  PutShownLine(node, session.directory);
  PutDirectoryMessage(session);
  PutText(node, doorConfig.pleaseWait);
}

// The browse loop shows the listing when it sees it done.
void ListingReady(Session &) {}

void TransferStarting(Session &session, bool download) {
  session.counterDrawn = 0;
  StartProgress(session);
  if (download) {
    char line[LOCAL_NAME_WIDTH + 16];
    FormatText(line, sizeof line, "Local Name: %s", session.localName);
    PutShownText(session.nodeWindow, line);  // from the remote name, maybe the server's
  }
  ShowStatus(session, " - <ctrl-c> = cancel");
}

// The counter is drawn while the loop waits, and the last blocks may come in
// after its last pass: the count is brought up to the file's size before the
// transfer is reported done, so the caller never sees fewer bytes than arrived.
void FileReceived(Session &session, bool download) {
  if (!DrawProgressTotal(session)) DrawCounter(session);
  PutLine(session.nodeWindow, "");
  session.counterDrawn = 0;
  if (download) PutLine(session.nodeWindow, "done");
}

// The listing and the Show are shown from their files by the host, which passes
// every byte: so what goes into them is only what the terminal may be shown. Only
// a Show passes colours, when the sysop allows them.
void ShownFileMade(Session &session, bool show) {
  StartShownText(session.shownText, show && doorConfig.showColours);
}

// Filtered output is written as it fills this block; one for all sessions, as
// nothing runs between a filter and its write.
char shownBlock[16 * SHOWN_EMIT_MOST];

bool StoreShownData(Session &session, const char *bytes, int count) {
  if (count == 0) {
    size_t length = FinishShownText(session.shownText, shownBlock, sizeof shownBlock);
    return length == 0 || WriteLocalFile(session, shownBlock, (int)length);
  }
  size_t left = (size_t)count;
  while (left > 0) {
    size_t used;
    size_t length = FilterShownText(session.shownText, bytes, left, used, shownBlock,
                                    sizeof shownBlock);
    if (!WriteLocalFile(session, shownBlock, (int)length)) return false;
    bytes += used;
    left -= used;
  }
  return true;
}

void DownloadEnded(Session &) {}
void ConnectionClosed(Session &) {}

const EngineEvents TEXT_EVENTS = {
    StatusLine,       CommandShown,     ConnectionStarting, LoggedIn,
    DirectoryKnown,   ListingReady,     DirectoryMessage,   ShownFileMade,
    StoreShownData,   TransferStarting, FileReceived,       DownloadEnded,
    ConnectionClosed,
};

}  // namespace

void AttachTextFrontEnd(Session &session) {
  session.textMode = 1;
  session.events = &TEXT_EVENTS;
}

void DrawCounter(Session &session) {
  if (DrawProgress(session)) return;
  if (session.bytesReceived == session.counterDrawn) return;
  session.counterDrawn = session.bytesReceived;
  char text[COUNTER_WIDTH];
  FormatText(text, sizeof text, "%ld", (long)session.counterDrawn);
  CursorBack(session.nodeWindow, (int)strlen(text));
  PutText(session.nodeWindow, text);
}
