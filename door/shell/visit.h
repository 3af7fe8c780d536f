// What a text visit and a GUI session share: the lines that bracket every visit
// in the host log, the transfer-folder test and WinSock for one session.
#pragma once
#include "shell/session.h"

extern const char VISIT_START_LINE[];  // "* ZENKO - start"
extern const char VISIT_STOP_LINE[];   // "* ZENKO - stop"

// The transfer folder exists when Folder followed by "." names a file or a
// directory; an empty Folder tests the current directory.
bool TransferFolderExists();

// Starts WinSock for the session; false with the message in messageText.
bool StartSessionWinSock(Session &session);
// Cleans WinSock up only for a session that started it.
void StopSessionWinSock(Session &session);
