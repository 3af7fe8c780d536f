// ShowStatus: one status line for the caller of a session, as a line in text
// mode, as a status Frame in GUI mode. ShowAndLogMessage shows messageText and writes
// the same text to the host log, the door's one way of telling of a failure.
#pragma once
#include "session.h"

void ShowStatus(const Session &session, const char *line);
void ShowAndLogMessage(const Session &session);
