// What the engine tells the front end that serves a session's caller. The engine
// never knows which one listens: text mode prints and waits for the caller, GUI
// mode sends frames to the client library and goes on by itself. Each front end
// fills one table and hangs it on the sessions it serves.
#pragma once
#include "shell/session.h"

struct EngineEvents {
  // One status line: progress, errors and the server's reply lines.
  void (*statusLine)(Session &session, const char *line);
  // A command as it goes to the server (a password masked), CR LF included.
  void (*commandShown)(Session &session, const char *command);
  // A new connection begins, before its first status line.
  void (*connectionStarting)(Session &session);
  // Logged in: the front end asks for the directory now or when the caller says.
  void (*loggedIn)(Session &session);
  // PWD has been answered: directory holds it, and its listing is asked next.
  void (*directoryKnown)(Session &session);
  // A listing ended; the file this listing made is at listingPath.
  void (*listingReady)(Session &session);
  // One line of what the server said to a change of folder: its refusal, or the
  // folder message some servers send; shown before the new listing.
  void (*directoryMessage)(Session &session, const char *line);
  // A listing (show false) or a Show has made its file, which its data fills.
  void (*shownFileMade)(Session &session, bool show);
  // Stores bytes of that listing or Show in its file as they arrive, and with
  // count 0 its end, before the file closes; false when the file took fewer. Text
  // mode stores what a terminal may be shown; GUI mode the bytes as they came.
  bool (*storeShownData)(Session &session, const char *bytes, int count);
  // A Show or download has created its local file (localName, localPath) and
  // is opening its data connection.
  void (*transferStarting)(Session &session, bool download);
  // A Show or download has its data complete in its file (not after a cancel).
  void (*fileReceived)(Session &session, bool download);
  // A download ended: completed, cancelled or refused.
  void (*downloadEnded)(Session &session);
  // The SocketWindow is gone, and with it everything of the connection.
  void (*connectionClosed)(Session &session);
};

// The session's front end; a session that has none hears nothing.
const EngineEvents &EventsOf(const Session &session);

// ShowStatus: one status line for the caller of a session.
void ShowStatus(Session &session, const char *line);
// Shows messageText and writes the same text to the host log: the door's one way
// of telling of a failure.
void ShowAndLogMessage(Session &session);
// Shows and logs an error line made of format and the WinSock name of code
// (messageText holds it), and with PlainErrors on, shows the plain words after it;
// they name the server's port, or its data port for the data connection.
void ShowSocketError(Session &session, const char *format, int code,
                     bool dataConnection = false);
// The same for a server that owed an answer and sent nothing for ReplyTimeout.
void ShowSilentServer(Session &session);
