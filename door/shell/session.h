// The per-caller record, the table of seven of them, and the door-wide state.
#pragma once
#include "core/shown_text.h"
#include "shell/field_widths.h"

struct EngineEvents;

enum SessionWidth {
  SESSION_SLOTS = 7,
  SERVER_NAME_WIDTH = 50,
  DIRECTORY_WIDTH = 50,
  REMOTE_NAME_WIDTH = 50,
  LOCAL_PATH_WIDTH = 100,
  LINE_BUFFER_WIDTH = 4096,
  LOOKUP_BUFFER_LENGTH = 1024,  // part of lineBuffer offered to the host-name lookup
  MESSAGE_TEXT_WIDTH = 100,
  // The listing capture path: Folder (up to 100) and the expanded listing file
  // name. It does not fit remoteName, so it has a field of its own.
  LISTING_PATH_WIDTH = 128,
  // What a server says to a change of folder (a 250- message of several lines,
  // or a refusal), kept until the next directory header shows it.
  DIRECTORY_MESSAGE_WIDTH = 1024,
};

// The WinSock events of one socket that came while its session was inside its
// own handler: each is handled once that handler is done, never dropped.
struct DeferredEvents {
  SocketField socket;  // the socket they came for
  long events;         // FD_CONNECT, FD_READ, FD_CLOSE
  int connectError;    // the error that came with FD_CONNECT
};

struct Session {
  WindowField nodeWindow;  // 0 = slot free
  FlagField textMode;
  FlagField aborted;
  char serverName[SERVER_NAME_WIDTH];
  char directory[DIRECTORY_WIDTH];
  SocketField controlSocket;
  WindowField socketWindow;
  ByteCount bytesReceived;
  FileField localFile;
  SocketField dataSocket;
  char remoteName[REMOTE_NAME_WIDTH];
  char localName[LOCAL_NAME_WIDTH];
  char localPath[LOCAL_PATH_WIDTH];
  u_short port;  // network byte order
  LookupField lookupHandle;
  struct sockaddr_in serverAddress;
  StateField state;
  char lineBuffer[LINE_BUFFER_WIDTH];
  CountField lineLength;
  // Added after the described fields: where the listing capture path is held, and
  // whether the current operation has made its file yet, so that a failure before
  // a file is named never shows, offers or deletes an earlier operation's file.
  char listingPath[LISTING_PATH_WIDTH];
  FlagField fileMade;
  // Whether this visit started WinSock: only a visit that did may clean it up.
  FlagField winsockStarted;
  // Set once "TYPE A" has been sent in place of a refused "TYPE A N".
  FlagField plainTypeSent;
  // LIST or RETR went out and its final reply (226, or a refusal) has not come
  // yet. A listing or transfer ends only when both this reply and the data
  // connection's close are in; one abandoned before its reply came (a cancel)
  // leaves it owed, and when it comes after the next command it answers nothing
  // (a refusal is only shown).
  FlagField completionPending;
  // The size that the 150 of a download named ("(N bytes)"), or with Progress on
  // the SIZE reply before it; -1 when none: the bytes received must come to it.
  ByteCount announcedSize;
  // The code of the reply of several lines under way (its "NNN-" line), 0
  // between replies: its text lines belong to it.
  CountField openReplyCode;
  // When the server last sent anything, or the engine last changed state: the
  // start of the wait that ReplyTimeout bounds.
  TickField lastHeard;
  // The front end that hears what the engine does: text mode or GUI mode.
  const EngineEvents *events;
  // Text mode: the byte count last drawn for the caller, 0 once its line has
  // ended (or before anything was drawn), and what the server said
  // to the last change of folder, lines ended by LF, shown under the next header.
  ByteCount counterDrawn;
  char directoryMessage[DIRECTORY_MESSAGE_WIDTH];
  // Text mode: the filter of the listing or Show under way, across its blocks.
  ShownTextFilter shownText;
  // Notifications stay on for both sockets, so a host that dispatches messages
  // inside a host command could start a second socket event of this session
  // inside the first: it waits here until the first is done.
  FlagField inSocketEvent;
  DeferredEvents deferredControl;
  DeferredEvents deferredData;
  // A download that goes on from the node's kept part: the bytes the part
  // holds (0 for a download from the start), the remote size its note gave (-1
  // when none), and whether this download's file is the one the note names.
  ByteCount resumeFrom;
  ByteCount notedSize;
  FlagField partialNoted;
  // The folder of an "ftp://host/folder" name, held in directory until the
  // login: the first SendPwd changes to it.
  FlagField startFolderPending;
};

extern HINSTANCE doorModule;
extern Session sessionTable[SESSION_SLOTS];
extern char messageText[MESSAGE_TEXT_WIDTH];

// Slot index 0 to 6, or -1 when the table is full.
int FindOrClaimSession(HWND nodeWindow);
// Slot index 0 to 6, or -1.
int FindSessionBySocketWindow(HWND socketWindow);
