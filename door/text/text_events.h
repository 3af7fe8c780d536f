// Text mode's side of the engine: what the engine reports is printed for the
// caller through the host; the browse loop decides what comes next.
#pragma once
#include "shell/session.h"

// The session is served in text mode from now on.
void AttachTextFrontEnd(Session &session);

// Redraws the byte counter in place when it differs from the one last drawn.
void DrawCounter(Session &session);
