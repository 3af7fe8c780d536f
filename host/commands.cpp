#include "commands.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/host_command_codes.h"
#include "common/read_decimal.h"
#include "connection.h"
#include "core/file_pages.h"
#include "door_files.h"
#include "door_library.h"
#include "fibers.h"
#include "host_log.h"
#include "line_input.h"
#include "telnet_output.h"
#include "zmodem_send.h"

namespace {

const char PAUSE_PROMPT[] = "Press any key to continue";
const char MORE_PROMPT[] = "More? (Y)es, (N)o, (C)ontinuous: ";

// Only the address is kept, so the HostOptions object given to SetCommandOptions must outlive the
// handling of commands.
const HostOptions *options;

// The door's buffers are at least as wide as the host assumes for each kind of
// answer (host_command_codes.h).
void Answer(char *data, size_t width, const char *answer) {
  // With a null buffer the command still runs and its answer is dropped.
  if (data) CopyText(data, width, answer);
}

// A negative key, meaning the caller is gone, becomes an empty string; 'Q' becomes "Q".
void AnswerKey(char *data, int key) {
  char answer[2] = {(char)key, '\0'};
  Answer(data, HOST_ANSWER_WIDTH, key < 0 ? "" : answer);
}

void AnswerFlag(char *data, bool yes) { Answer(data, HOST_FLAG_WIDTH, yes ? "Y" : "N"); }

// A command that waits can only wait on its node's own visit. The door sending
// one from elsewhere (a dispatched message) gets whatever is already typed.
void NoteCannotWait(Node &node, const char *command) {
  // This only logs; the command carries on afterwards. A gone caller is not worth a line, since
  // reads then end at once.
  if (OnVisitOf(node) || node.gone) return;
  char line[96];
  FormatText(line, sizeof line, "%s outside the node's visit: answered without waiting", command);
  Log(node, line);
}

void Pause(Node &node) {
  NoteCannotWait(node, "Pause");
  SendRaw(node, PAUSE_PROMPT);
  ReadKey(node);
  SendRaw(node, "\r\x1b[K");  // the prompt is gone again
  ScreenRead(node.screen);
}

void GetLine(Node &node, char *data) {
  if (!data) return;
  NoteCannotWait(node, "GetLine");
  // The maximum comes in the buffer, as the width of the door's field for the
  // answer: its terminator included, as the door's 50-byte names are asked for
  // with "50". None, or one beyond it, is the buffer itself.
  data[HOST_ANSWER_WIDTH - 1] = '\0';
  size_t maxLength = HOST_ANSWER_WIDTH - 1;
  if (data[0] >= '0' && data[0] <= '9') {
    long asked = ReadDecimal(data);
    if (asked <= (long)maxLength) maxLength = asked > 0 ? (size_t)asked - 1 : 0;
  }
  char line[HOST_ANSWER_WIDTH];
  ReadAnswer(node, line, sizeof line, maxLength);
  ScreenRead(node.screen);
  Answer(data, HOST_ANSWER_WIDTH, line);
}

void AskYesNo(Node &node, char *data) {
  NoteCannotWait(node, "AskYesNo");
  int answer = ReadYesNo(node);
  if (answer < 0) {
    Answer(data, HOST_FLAG_WIDTH, "");
    return;
  }
  ScreenRead(node.screen);
  AnswerFlag(data, answer == 1);
}

// A key counts when it is listed, or when it is a lower-case letter whose
// upper-case key is listed; the answer is the listed character. An empty list
// takes any key.
void GetMenuKey(Node &node, char *data) {
  char keys[HOST_ANSWER_WIDTH] = "";
  if (data) CopyTextPart(keys, sizeof keys, data, HOST_ANSWER_WIDTH - 1);
  NoteCannotWait(node, "GetMenuKey");
  for (;;) {
    int key = ReadKey(node);
    if (key < 0) {
      AnswerKey(data, -1);
      return;
    }
    int chosen = -1;
    if (keys[0] == '\0' || (key != 0 && strchr(keys, key) != NULL))
      chosen = key;
    else if (key >= 'a' && key <= 'z' && strchr(keys, key - 'a' + 'A') != NULL)
      chosen = key - 'a' + 'A';
    if (chosen < 0) continue;
    if (chosen >= ' ' && chosen < 127) {
      char echo[4] = {(char)chosen, '\r', '\n', '\0'};
      SendRaw(node, echo);
    }
    ScreenRead(node.screen);
    AnswerKey(data, chosen);
    return;
  }
}

enum PageAnswer { PAGE_GO_ON, PAGE_STOP, PAGE_NON_STOP };

// The prompt at the foot of a full page: Y, Enter or Space shows the next
// page, N (or Ctrl-C) stops the file, C shows the rest without stopping.
PageAnswer AskMore(Node &node) {
  SendRaw(node, MORE_PROMPT);
  PageAnswer answer;
  for (;;) {
    int key = ReadKey(node);
    // A lost caller stops the file as well; ShowFile tells the two cases apart by node.gone. The
    // prompt is not erased, as nobody is there to see it.
    if (key < 0) return PAGE_STOP;
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    if (key == 'Y' || key == '\r' || key == ' ') answer = PAGE_GO_ON;
    else if (key == 'N' || key == 3) answer = PAGE_STOP;
    else if (key == 'C') answer = PAGE_NON_STOP;
    else continue;
    break;
  }
  SendRaw(node, "\r\x1b[K");  // the prompt is gone again
  return answer;
}

unsigned WindowRows(const Node &node) {
  return node.telnetIn.windowRows ? node.telnetIn.windowRows : (unsigned)PAGE_DEFAULT_ROWS;
}

// Sends a piece of the file a page at a time, each page as the caller's window
// is when it begins; false once the caller has stopped the file (or is gone).
bool ShowPages(Node &node, PageCount &pages, const char *text, size_t length) {
  while (!node.gone) {
    size_t fits = FitPage(pages, text, length);
    SendText(node, text, fits);
    text += fits;
    length -= fits;
    if (length == 0) return true;
    switch (AskMore(node)) {
      case PAGE_GO_ON: NextPage(pages, WindowRows(node), node.telnetIn.windowColumns); break;
      case PAGE_NON_STOP: pages.rows = 0; break;
      case PAGE_STOP: return false;
    }
  }
  return false;
}

// The file goes out as it is read, every line end as CR LF (CR CR LF as one).
// With paging on it stops after each screenful of the caller's window (its
// telnet's NAWS report, else PAGE_DEFAULT_ROWS); the first page is what is
// left below the rows written since the screen was cleared or the caller last
// answered, so that a listing's header stays above it. The handle is closed
// before the command returns, so the door may delete the file at once.
void ShowFile(Node &node, const char *name) {
  char path[HOST_PATH_WIDTH];
  if (!name || !name[0]) {
    Log(node, "ShowFile without a file name");
    return;
  }
  HANDLE file = OpenDoorFile(node, "ShowFile", name, path, sizeof path);
  if (file == INVALID_HANDLE_VALUE) return;
  KeepListingNames(node, path, file);
  PageCount pages;
  // Only the node's own visit can wait for the answer to a prompt.
  StartPages(pages, options->paging && OnVisitOf(node) ? WindowRows(node) : 0,
             node.telnetIn.windowColumns);
  PlaceFirstPage(pages, node.screen.row, node.screen.column);
  LineEndFold fold = LineEndFold();
  char buffer[4096];
  char folded[sizeof buffer + LINE_END_FOLD_EXTRA];
  DWORD got;
  bool going = true;
  while (going && !node.gone && ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
    going = ShowPages(node, pages, folded, FoldLineEnds(fold, buffer, got, folded, false));
  if (going) ShowPages(node, pages, folded, FoldLineEnds(fold, buffer, 0, folded, true));
  CloseHandle(file);
  if (!going && !node.gone) {
    char line[HOST_PATH_WIDTH + 48];
    FormatText(line, sizeof line, "ShowFile %s: stopped by the caller", path);
    Log(node, line);
  }
}

void GetKey(Node &node, char *data) {
  NoteCannotWait(node, "GetKey");
  AnswerKey(data, ReadKey(node));
  ScreenRead(node.screen);
}

void RunDialUp(Node &node, const char *commandText) {
  char line[HOST_LOG_LINE_WIDTH];
  if (!commandText || !commandText[0]) {
    Log(node, "RunDialUp without a command");
    return;
  }
  char command[HOST_ANSWER_WIDTH];  // CreateProcess may write into its command line
  CopyText(command, commandText);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    FormatText(line, sizeof line, "DialUp \"%s\" could not be started (error %lu)", commandText,
               GetLastError());
    Log(node, line);
    return;
  }
  // Only the process handle is needed for the wait and the exit status. Closing a handle does not
  // end the program.
  CloseHandle(process.hThread);
  // The option is in seconds and the wait in milliseconds: 30 becomes 30000.
  DWORD bound = (DWORD)options->dialUpWait * 1000;
  DWORD status = 0;
  // Only the first outcome has an exit status to read. In the others the program is left to run
  // on, and each puts its own text in line for the single Log call below.
  switch (WaitForDialUp(node, process.hProcess, bound)) {
    case DIAL_UP_ENDED:
      GetExitCodeProcess(process.hProcess, &status);
      FormatText(line, sizeof line, "DialUp \"%s\" ended with exit status %lu", commandText, status);
      break;
    case DIAL_UP_TIMED_OUT:
      FormatText(line, sizeof line, "DialUp \"%s\" still running after %d s: no longer waited for",
                 commandText, options->dialUpWait);
      break;
    case DIAL_UP_CALLER_GONE:
      FormatText(line, sizeof line, "DialUp \"%s\": caller gone while it ran", commandText);
      break;
    case DIAL_UP_NOT_WAITED:
      FormatText(line, sizeof line, "DialUp \"%s\" started outside the node's visit: not waited for",
                 commandText);
      break;
  }
  CloseHandle(process.hProcess);
  Log(node, line);
}

void CursorBack(Node &node, const char *data) {
  if (!data) return;
  long columns = ReadDecimal(data);
  // Zero must send nothing, because terminals treat a count of 0 in this sequence as 1.
  if (columns <= 0) return;
  // The cap keeps the sequence short: "5" gives ESC[5D, and the longest, ESC[999D, is six
  // characters plus the terminator.
  if (columns > 999) columns = 999;
  char sequence[16];
  FormatText(sequence, sizeof sequence, "\x1b[%ldD", columns);
  SendRaw(node, sequence);
}

void TellNotSent(Node &node, const char *what) {
  char text[HOST_PATH_WIDTH + 64];
  FormatText(text, sizeof text, "\r%s could not be sent.\r", what);
  SendText(node, text);
}

// "1~FILE": protocol 1, the only one offered, sends the file by ZMODEM, or with
// --send outbox copies it into the caller's folder under --outbox.
void SendFile(Node &node, const char *request) {
  char line[HOST_LOG_LINE_WIDTH];
  // The result points into request, so it is valid only as long as the door's buffer. SendFileName
  // has already logged a refusal, which leaves only the caller to be told.
  const char *name = SendFileName(node, request);
  if (name == NULL) {
    TellNotSent(node, "The file");
    return;
  }
  const char *base = BaseName(name);
  char source[HOST_PATH_WIDTH];
  ResolveTextPath(name, source, sizeof source);
  if (options->send == SEND_ZMODEM) {
    SendFileByZmodem(node, *options, source, base);
    return;
  }
  char folderName[CALLER_NAME_WIDTH + 8];
  MakeCallerFolderName(node.names.name, node.number, folderName, sizeof folderName);
  char folder[HOST_PATH_WIDTH];
  char target[HOST_PATH_WIDTH];
  // The second path is built only if the first fitted. When fits is false, target may be unset, so
  // the test below checks fits before it copies.
  bool fits = FormatText(folder, sizeof folder, "%s\\%s", options->outbox, folderName) &&
              FormatText(target, sizeof target, "%s\\%s", folder, base);
  // Both results are ignored, since the folders usually exist from an earlier file. If one really
  // cannot be created, the copy fails and is reported there.
  CreateDirectoryA(options->outbox, NULL);
  CreateDirectoryA(folder, NULL);
  // FALSE lets the copy replace a file of the same name from an earlier send.
  if (!fits || !CopyFileA(source, target, FALSE)) {
    // When a path was too long no copy was tried, so GetLastError would have nothing to say about
    // it and a fixed code is logged instead.
    FormatText(line, sizeof line, "SendFile %s failed (error %lu)", source,
               fits ? GetLastError() : (DWORD)ERROR_FILENAME_EXCED_RANGE);
    Log(node, line);
    TellNotSent(node, base);
    return;
  }
  FormatText(line, sizeof line, "SendFile %s -> %s", source, target);
  Log(node, line);
  char text[HOST_PATH_WIDTH + 64];
  FormatText(text, sizeof text, "\rFile sent to you: %s\r", base);
  SendText(node, text);
}

void SetActivity(Node &node, const char *activity) {
  // A null activity clears the stored one. The log line is built from the stored text, so it shows
  // what the node really holds.
  CopyText(node.activity, activity ? activity : "");
  char line[ACTIVITY_WIDTH + 16];
  FormatText(line, sizeof line, "activity: %s", node.activity);
  Log(node, line);
}

void CarryOut(Node &node, const DoorCommand &command) {
  const PeerKind &kind = PeerKindOf(node);
  if (kind.carryOut != NULL && kind.carryOut(node, command)) return;
  unsigned code = command.code;
  char *data = command.text;
  char line[96];
  switch (code) {
    case HC_PUT_TEXT:
      if (data) SendText(node, data);
      break;
    case HC_PAUSE: Pause(node); break;
    case HC_GET_LINE: GetLine(node, data); break;
    case HC_CLEAR_SCREEN: SendRaw(node, "\x1b[2J\x1b[H"); break;
    case HC_ASK_YES_NO: AskYesNo(node, data); break;
    case HC_GET_MENU_KEY: GetMenuKey(node, data); break;
    case HC_SHOW_FILE: ShowFile(node, data); break;
    case HC_GET_KEY: GetKey(node, data); break;
    case HC_CALLER_GONE: AnswerFlag(data, node.gone); break;
    case HC_RUN_DIAL_UP: RunDialUp(node, data); break;
    case HC_KEY_WAITING: AnswerFlag(data, !node.gone && node.inputCount > 0); break;
    case HC_YIELD: YieldVisit(node); break;
    case HC_LOG_LINE: Log(node, data ? data : ""); break;
    case HC_EXPAND_CODES:
      if (data) ExpandCallerCodes(data, HOST_ANSWER_WIDTH, node.number, node.names);
      break;
    case HC_CURSOR_BACK: CursorBack(node, data); break;
    case HC_SEND_FILE: SendFile(node, data); break;
    case HC_SET_ACTIVITY: SetActivity(node, data); break;
    case HC_SEND_FRAME:
    case HC_SEND_CLIENT_FILE:
    case HC_END_DOOR_SESSION:
      FormatText(line, sizeof line, "host command %u ignored: no graphical terminal on this node", code);
      Log(node, line);
      break;
    default:
      FormatText(line, sizeof line, "unknown host command %u ignored", code);
      Log(node, line);
      break;
  }
}

// The door's commands, and the notifications of the caller's socket.
LRESULT CALLBACK NodeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND && message != WM_CALLER_EVENT)
    return DefWindowProcA(window, message, wParam, lParam);
  Node *node = FindNodeByWindow(window);
  if (node == NULL) return 0;
  if (message == WM_COMMAND)
    CarryOut(*node, door.kind->command(wParam, lParam));
  else
    ConnectionEvent(*node, (SOCKET)wParam, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
  return 0;
}

}  // namespace

void SetCommandOptions(const HostOptions &hostOptions) { options = &hostOptions; }

// Must succeed before CreateNodeWindow is called, which creates windows of this class.
bool RegisterNodeWindowClass() {
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = NodeWindowProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = NODE_WINDOW_CLASS;
  return RegisterClassA(&windowClass) != 0;
}
