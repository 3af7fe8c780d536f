// Starting a connection to the session's serverName; in text mode the call goes
// on into the browse loop and returns when the caller has left that server.
#pragma once
#include "shell/session.h"

void StartConnection(Session &session);
