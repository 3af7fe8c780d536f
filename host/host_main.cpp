// zenko-host.exe: a small bulletin-board host for text callers over telnet and
// graphical terminals over a link of its own. It loads the door, gives every
// caller a node, and runs every visit on its one thread.
#include <stdio.h>
#include <string.h>
#include <winsock2.h>
#include <windows.h>

#include "core/arguments.h"
#include "commands.h"
#include "connection.h"
#include "door_files.h"
#include "door_library.h"
#include "fibers.h"
#include "gui_link.h"
#include "host_log.h"
#include "line_input.h"
#include "node_table.h"
#include "common/fixed_text.h"
#include "telnet.h"
#include "zmodem_send.h"

namespace {

HostOptions options;
DWORD mainThread;

// Where the program lies: the default door sits beside it, and the menu files of
// the source tree three folders up (build/win32/bin/../../../text).
void FillDefaultPaths(HostOptions &options) {
  char program[HOST_PATH_WIDTH];
  DWORD length = GetModuleFileNameA(NULL, program, sizeof program);
  if (length == 0 || length >= sizeof program) CopyText(program, ".\\zenko-host.exe");
  char *slash = strrchr(program, '\\');
  if (slash) *slash = '\0';
  char path[HOST_PATH_WIDTH];
  if (options.door[0] == '\0') FormatText(options.door, sizeof options.door, "%s\\zenko32.dll", program);
  if (options.textFolder[0] == '\0') {
    FormatText(path, sizeof path, "%s\\..\\..\\..\\text", program);
    if (GetFullPathNameA(path, sizeof options.textFolder, options.textFolder, NULL) == 0)
      CopyText(options.textFolder, path);
  }
}

// Ctrl-C or Ctrl-Break on the host's console: the loop ends at its next turn.
BOOL WINAPI StopOnConsoleKey(DWORD event) {
  PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
  return TRUE;
}

int Fail(const char *text) {
  HostLog(0, text);
  fprintf(stderr, "zenko-host: %s\n", text);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  char error[HOST_LOG_LINE_WIDTH];
  switch (ParseHostArguments(argc, argv, options, error, sizeof error)) {
    case ARGUMENTS_HELP:
      fputs(HOST_USAGE, stdout);
      return 0;
    case ARGUMENTS_BAD:
      fprintf(stderr, "zenko-host: %s\n", error);
      return 2;
    case ARGUMENTS_OK:
      break;
  }
  FillDefaultPaths(options);
  if (!OpenHostLog(options.log)) {
    fprintf(stderr, "zenko-host: cannot open the log %s (error %lu)\n", options.log, GetLastError());
    return 1;
  }
  nodeLimit = options.nodes;
  SetCommandOptions(options);
  SetTextFolder(options.textFolder);
  SetIdleLimit(options.idleLimit);
  SetLinkWait(options.linkWait);
  mainThread = GetCurrentThreadId();
  MSG message;
  PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);  // the thread's queue, for PostThreadMessage

  if (!StartFibers()) {
    FormatText(error, sizeof error, "cannot start fibers (error %lu)", GetLastError());
    return Fail(error);
  }
  if (!RegisterNodeWindowClass()) {
    FormatText(error, sizeof error, "cannot register the NodeWindow class (error %lu)", GetLastError());
    return Fail(error);
  }
  if (!LoadDoor(options.door, error, sizeof error)) return Fail(error);
  if (!StartConnections(error, sizeof error) ||
      !ListenFor(TELNET_CALLERS, options.address, options.port, error, sizeof error) ||
      !ListenFor(GRAPHICAL_TERMINALS, options.guiAddress, options.guiPort, error, sizeof error))
    return Fail(error);
  SetConsoleCtrlHandler(StopOnConsoleKey, TRUE);

  const unsigned char *a = options.address;
  FormatText(error, sizeof error, "host started: %s from %s, %d nodes, text files in %s, process %lu",
             door.name, options.door, options.nodes, options.textFolder, GetCurrentProcessId());
  HostLog(0, error);
  FormatText(error, sizeof error, "listening on %u.%u.%u.%u:%u", a[0], a[1], a[2], a[3], options.port);
  HostLog(0, error);
  const unsigned char *g = options.guiAddress;
  FormatText(error, sizeof error, "graphical terminals on %u.%u.%u.%u:%u", g[0], g[1], g[2], g[3],
             options.guiPort);
  HostLog(0, error);
  CheckZmodemSender(options);

  int status = RunHostLoop();
  HostLog(0, "host stopped");
  return status;
}
