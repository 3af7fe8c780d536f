// The door's FTP client: what the menus and the frame handling call. Each call
// starts its first step and returns; the outcome shows in the session's state.
#pragma once
#include <windows.h>

#include "shell/session.h"

// The window procedure of the socket windows, whose messages drive the engine.
// The door registers the window class with it and exports it (CONTROLPROC in
// the 16-bit door), under its C name.
extern "C" LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Begins a connection to serverName (host or dotted address, optionally ":port"),
// closing the session's connection first if it has one.
void StartConnection(Session &session);
// Lists the current directory (PWD, then TYPE, PASV and LIST).
void SendPwd(Session &session);
void SendCwd(Session &session, const char *directory);
void SendCdup(Session &session);
// The caller has put the remote name into remoteName; download or Show transfer.
void StartFileTransfer(Session &session, bool download);

// Whether the current listing or transfer made the file at path and it is still
// there: a sequence that failed before naming its file leaves the previous
// operation's name in the session, and that file must not be shown, sent or lost.
bool CurrentFileExists(const Session &session, const char *path);
// Writes bytes to the current operation's open file; false when fewer were stored.
bool WriteLocalFile(Session &session, const char *bytes, int count);
// EngineEvents::storeShownData for a front end that shows no file itself: the
// bytes go in as they came.
bool StoreAsReceived(Session &session, const char *bytes, int count);
// Deletes the current operation's file, if it made one.
void DeleteCurrentFile(Session &session, const char *path);
