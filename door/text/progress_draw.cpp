#include "text/progress_draw.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "core/progress_line.h"
#include "shell/door_config.h"

namespace {

const DWORD REDRAW_MS = 250;

// Kept beside each session rather than in it: only this file needs them, and
// the 16-bit door's session record has no room to spare.
struct ProgressMarks {
  TickField started;
  TickField drawnAt;
  int drawnWidth;  // columns of the line as drawn, blanks included
  bool cancelled;
};

ProgressMarks marks[SESSION_SLOTS];

ProgressMarks &MarksOf(const Session &session) { return marks[&session - sessionTable]; }

// Writes text over the line drawn before: back to its start, the new text, and
// blanks over what is left of a longer one (the cursor stays after them).
void Redraw(Session &session, const char *text) {
  ProgressMarks &m = MarksOf(session);
  char line[PROGRESS_LINE_WIDTH];
  CopyText(line, text);
  for (size_t length = strlen(line); (int)length < m.drawnWidth && length + 1 < sizeof line;)
    line[length++] = ' ', line[length] = '\0';
  if (m.drawnWidth > 0) CursorBack(session.nodeWindow, m.drawnWidth);
  PutText(session.nodeWindow, line);
  m.drawnWidth = (int)strlen(line);
  m.drawnAt = GetTickCount();
  session.counterDrawn = session.bytesReceived;
}

}  // namespace

void StartProgress(Session &session) {
  ProgressMarks &m = MarksOf(session);
  m.started = GetTickCount();
  m.drawnAt = m.started;
  m.drawnWidth = 0;
  m.cancelled = false;
}

bool DrawProgress(Session &session) {
  if (!doorConfig.progress) return false;
  ProgressMarks &m = MarksOf(session);
  if (m.cancelled || session.bytesReceived == session.counterDrawn) return true;
  DWORD now = GetTickCount();
  if (m.drawnWidth > 0 && now - m.drawnAt < REDRAW_MS) return true;
  char text[PROGRESS_LINE_WIDTH];
  FormatProgressLine(text, session.bytesReceived, session.announcedSize, now - m.started);
  Redraw(session, text);
  return true;
}

bool DrawProgressTotal(Session &session) {
  if (!doorConfig.progress) return false;
  ProgressMarks &m = MarksOf(session);
  char text[PROGRESS_LINE_WIDTH];
  FormatProgressTotal(text, session.bytesReceived, GetTickCount() - m.started);
  Redraw(session, text);
  return true;
}

bool DrawProgressCancelled(Session &session) {
  if (!doorConfig.progress) return false;
  char text[PROGRESS_LINE_WIDTH];
  FormatProgressCancelled(text, session.bytesReceived);
  Redraw(session, text);
  MarksOf(session).cancelled = true;
  return true;
}
