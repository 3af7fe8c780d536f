/*
 * Picks the output path from the session's textMode and takes failure text from the shared
 * messageText buffer.
 */
#include "status.h"

#include "gui/frames.h"
#include "shell/host_commands.h"

void ShowStatus(const Session &session, const char *line) {
  if (session.textMode)
    PutLine(session.nodeWindow, line);
  else
    SendFrame(session.nodeWindow, "1200202", line);
}

void ShowAndLogMessage(const Session &session) {
  ShowStatus(session, messageText);
  LogLine(session.nodeWindow, messageText);
}
