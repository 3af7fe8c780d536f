// The caller's text interface: the server menu and the browse loop.
#pragma once
#include "shell/session.h"

// True with serverName filled when the caller chose a server; false when the
// caller leaves the door (Back) or is gone.
bool ServerMenu(Session &session);
void BrowseWaitLoop(Session &session);
