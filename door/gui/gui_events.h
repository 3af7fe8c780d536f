// GUI mode's side of the engine: what the engine reports goes to the client
// library as frames, and the engine goes on by itself where text mode would wait
// for the caller (PWD after the login).
#pragma once
#include "shell/session.h"

// The session is served in GUI mode from now on.
void AttachGuiFrontEnd(Session &session);
