// process-counts.exe PID: what a Windows process holds, for the soak benchmark,
// as one line
//   windows N handles N gdi N user N
// windows counts the process's windows, top-level and message-only, hidden ones
// too (the door's SocketWindows, the host's NodeWindows). handles, gdi and user
// are what GetProcessHandleCount and GetGuiResources say (Wine answers 0 for
// all three). PID is the Windows id, which zenko-host.exe logs at its start.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

namespace {

struct Count {
  DWORD pid;
  unsigned windows;
};

void CountWindow(HWND window, Count &count);

BOOL CALLBACK CountChild(HWND window, LPARAM context) {
  Count &count = *(Count *)context;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == count.pid) count.windows++;
  return TRUE;
}

void CountWindow(HWND window, Count &count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != count.pid) return;
  count.windows++;
  EnumChildWindows(window, CountChild, (LPARAM)&count);
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM context) {
  CountWindow(window, *(Count *)context);
  return TRUE;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: process-counts.exe PID\n", stderr);
    return 2;
  }
  Count count = {(DWORD)strtoul(argv[1], NULL, 10), 0};
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, count.pid);
  if (process == NULL) {
    fprintf(stderr, "process-counts: cannot open process %lu (error %lu)\n", count.pid,
            GetLastError());
    return 1;
  }
  EnumWindows(CountTopLevel, (LPARAM)&count);
  for (HWND window = FindWindowExA(HWND_MESSAGE, NULL, NULL, NULL); window;
       window = FindWindowExA(HWND_MESSAGE, window, NULL, NULL))
    CountWindow(window, count);
  DWORD handles = 0;
  GetProcessHandleCount(process, &handles);
  DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  printf("windows %u handles %lu gdi %lu user %lu\n", count.windows, handles, gdi, user);
  return 0;
}
