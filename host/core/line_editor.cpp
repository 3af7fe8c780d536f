#include "core/line_editor.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

enum { ESC = 27, BELL = 7, TAB = 9, BACKSPACE = 8, DEL = 127 };

// The bytes one key sends to the terminal, cut at the buffer's end (which the
// widths in the header make sure never comes).
struct Echo {
  char *bytes;
  size_t width, length;

  void Put(const char *text, size_t count) {
    for (size_t i = 0; i < count && length < width; i++) bytes[length++] = text[i];
  }
  void Put(const char *text) { Put(text, strlen(text)); }
  void Bell() { Put("\a"); }
  void Left(size_t columns) {
    if (columns == 1) Put("\b");
    if (columns <= 1) return;
    char sequence[16];
    FormatText(sequence, sizeof sequence, "\x1b[%uD", (unsigned)columns);
    Put(sequence);
  }
};

bool IsCharacter(unsigned char key) { return key >= ' ' && key != DEL && key != 255; }

// Writes what follows the cursor, then n blanks over what the line no longer
// holds, and goes back to the cursor.
void RedrawTail(LineEditor &e, Echo &echo, size_t blanks) {
  echo.Put(e.line + e.cursor, e.length - e.cursor);
  for (size_t i = 0; i < blanks; i++) echo.Put(" ");
  echo.Left(e.length - e.cursor + blanks);
}

// Puts as much of text in at the cursor as the limit leaves room for, and
// redraws the rest of the line once; false (and the bell) when not all fit.
bool Insert(LineEditor &e, Echo &echo, const char *text, size_t count) {
  size_t room = e.maxLength - e.length;
  size_t taken = count < room ? count : room;
  memmove(e.line + e.cursor + taken, e.line + e.cursor, e.length - e.cursor);
  memcpy(e.line + e.cursor, text, taken);
  e.length += taken;
  e.line[e.length] = '\0';
  echo.Put(e.line + e.cursor, taken);
  e.cursor += taken;
  if (taken > 0) RedrawTail(e, echo, 0);
  if (taken < count) echo.Bell();
  return taken == count;
}

// Takes out the character at the cursor; the cursor stays.
void Remove(LineEditor &e, Echo &echo) {
  memmove(e.line + e.cursor, e.line + e.cursor + 1, e.length - e.cursor);
  e.length--;
  RedrawTail(e, echo, 1);
}

void Backspace(LineEditor &e, Echo &echo) {
  if (e.cursor == 0) return;
  e.cursor--;
  echo.Left(1);
  Remove(e, echo);
}

void DeleteAtCursor(LineEditor &e, Echo &echo) {
  if (e.cursor < e.length) Remove(e, echo);
}

void MoveLeft(LineEditor &e, Echo &echo) {
  if (e.cursor == 0) return;
  e.cursor--;
  echo.Left(1);
}

// Writing the character under the cursor again moves right on any terminal.
void MoveRight(LineEditor &e, Echo &echo) {
  if (e.cursor == e.length) return;
  echo.Put(&e.line[e.cursor], 1);
  e.cursor++;
}

void Home(LineEditor &e, Echo &echo) {
  echo.Left(e.cursor);
  e.cursor = 0;
}

void End(LineEditor &e, Echo &echo) {
  echo.Put(e.line + e.cursor, e.length - e.cursor);
  e.cursor = e.length;
}

// The line becomes text (cut to the line's limit), with the cursor at its end.
void Replace(LineEditor &e, Echo &echo, const char *text) {
  Home(e, echo);
  CopyTextPart(e.line, sizeof e.line, text, e.maxLength);
  e.length = e.cursor = strlen(e.line);
  echo.Put(e.line, e.length);
  echo.Put("\x1b[K");  // whatever the longer line left beyond the end
}

void WalkHistory(LineEditor &e, Echo &echo, bool earlier) {
  int to = e.back + (earlier ? 1 : -1);
  const char *answer = NULL;
  if (to >= 0 && e.history != NULL) answer = EarlierAnswer(*e.history, (unsigned)to);
  if (to == -1) answer = e.typed;
  if (answer == NULL) {
    echo.Bell();
    return;
  }
  if (e.back == -1) CopyText(e.typed, e.line);
  e.back = to;
  Replace(e, echo, answer);
}

void Complete(LineEditor &e, Echo &echo) {
  if (e.names == NULL) {
    echo.Bell();
    return;
  }
  char prefix[LINE_WIDTH];
  CopyTextPart(prefix, sizeof prefix, e.line, e.cursor);
  char completion[LINE_WIDTH];
  unsigned matches;
  CompleteName(*e.names, prefix, completion, sizeof completion, &matches);
  const char *added = completion + e.cursor;
  bool fits = Insert(e, echo, added, strlen(added));
  if (fits && matches != 1) echo.Bell();  // Insert rang already when it did not fit
}

// The key an escape sequence stands for, by its final byte (and for "ESC [ n ~"
// its number); anything else is taken and does nothing.
void ActOnSequence(LineEditor &e, Echo &echo, unsigned char final) {
  if (final == '~') {
    int number = e.parameterLength > 0 ? e.parameters[0] - '0' : 0;
    if (e.parameterLength > 1 && e.parameters[1] >= '0' && e.parameters[1] <= '9') number = -1;
    if (number == 1 || number == 7) Home(e, echo);
    else if (number == 4 || number == 8) End(e, echo);
    else if (number == 3) DeleteAtCursor(e, echo);
    return;
  }
  switch (final) {
    case 'A': WalkHistory(e, echo, true); break;
    case 'B': WalkHistory(e, echo, false); break;
    case 'C': MoveRight(e, echo); break;
    case 'D': MoveLeft(e, echo); break;
    case 'H': Home(e, echo); break;
    case 'F': End(e, echo); break;
    default: break;
  }
}

// Takes a byte of an escape sequence; false when the byte is no part of one
// and acts as itself.
bool TakeEscapeByte(LineEditor &e, Echo &echo, unsigned char key) {
  if (key == ESC) {  // a new sequence; one left unfinished is dropped
    e.escape = LINE_AFTER_ESC;
    e.parameterLength = 0;
    return true;
  }
  if (e.escape == LINE_NO_ESCAPE) return false;
  if (key < ' ' || key == DEL) {  // a control key cuts the sequence short and counts as itself
    e.escape = LINE_NO_ESCAPE;
    return false;
  }
  LineEscape was = e.escape;
  e.escape = LINE_NO_ESCAPE;
  switch (was) {
    case LINE_AFTER_ESC:
      if (key == '[') e.escape = LINE_IN_CSI;
      if (key == 'O') e.escape = LINE_IN_SS3;
      break;  // ESC and any other byte: an Alt key, taken whole
    case LINE_IN_CSI:
      if (key >= 0x20 && key <= 0x3f) {  // parameters and intermediates
        if (e.parameterLength < sizeof e.parameters) e.parameters[e.parameterLength++] = (char)key;
        e.escape = LINE_IN_CSI;
      } else if (key >= 0x40 && key <= 0x7e) {
        ActOnSequence(e, echo, key);
      }
      break;
    case LINE_IN_SS3: ActOnSequence(e, echo, key); break;
    case LINE_NO_ESCAPE: break;
  }
  return true;
}

}  // namespace

void KeepAnswer(LineHistory &history, const char *answer) {
  if (answer[0] == '\0') return;
  if (history.count > 0 && strcmp(history.answers[history.newest], answer) == 0) return;
  history.newest = history.count == 0 ? 0 : (history.newest + 1) % LINE_HISTORY_LENGTH;
  CopyText(history.answers[history.newest], answer);
  if (history.count < LINE_HISTORY_LENGTH) history.count++;
}

const char *EarlierAnswer(const LineHistory &history, unsigned back) {
  if (back >= history.count) return NULL;
  return history.answers[(history.newest + LINE_HISTORY_LENGTH - back) % LINE_HISTORY_LENGTH];
}

void StartLine(LineEditor &editor, size_t maxLength, const LineHistory *history,
               const ListingNames *names) {
  memset(&editor, 0, sizeof editor);
  editor.maxLength = maxLength < LINE_WIDTH - 1 ? maxLength : LINE_WIDTH - 1;
  editor.history = history;
  editor.back = -1;
  editor.names = names;
}

bool TakeLineKey(LineEditor &editor, unsigned char key, char *echoBytes, size_t echoWidth,
                 size_t *echoLength) {
  Echo echo = {echoBytes, echoWidth, 0};
  bool done = false;
  if (!TakeEscapeByte(editor, echo, key)) {
    if (key == '\r') {
      echo.Put("\r\n");
      done = true;
    } else if (key == BACKSPACE || key == DEL) {
      Backspace(editor, echo);
    } else if (key == TAB) {
      Complete(editor, echo);
    } else if (IsCharacter(key)) {
      char typed = (char)key;
      Insert(editor, echo, &typed, 1);
    }
  }
  *echoLength = echo.length;
  return done;
}
