// door16-probe: a GUI-mode host of the tests' own for the 16-bit door. It loads
// zenko.dll through Wine's 16-bit kernel, lists which exports it has, and plays
// one GUI session through the far pascal exports: start, connect to SERVER, wait
// for the listing, change to FOLDER and wait for its listing, download FILE, wait
// for its end, close the browser, end. Every
// host command the door sends is printed as "command CODE TEXT", and each step
// as it happens, for tests/system/test_door16.py to read. The exit code is 0
// when every step came; the door's settings are the prefix's ZENKO.INI.
//
//   door16-probe.exe DOOR SERVER FOLDER FILE
//
// A 16-bit SendMessage(node, WM_COMMAND, code, far text) reaches this Win32
// window as wParam = MAKELONG(code, segment), lParam = offset; the text is
// reached through WOWGetVDMPointer.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "common/export_types.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"

namespace {

typedef WORD(WINAPI *LoadLibrary16Call)(LPCSTR);
typedef DWORD(WINAPI *GetProcAddress16Call)(WORD, LPCSTR);
typedef BOOL(WINAPI *Callback16Call)(DWORD, DWORD, DWORD, PVOID, PDWORD);
typedef DWORD(WINAPI *GlobalAllocLock16Call)(WORD, DWORD, WORD *);
typedef PVOID(WINAPI *GetVdmPointerCall)(DWORD, DWORD, BOOL);

LoadLibrary16Call loadLibrary16;
GetProcAddress16Call getProcAddress16;
Callback16Call callback16;
GlobalAllocLock16Call globalAllocLock16;
GetVdmPointerCall getVdmPointer;

const WORD HOST_ARGUMENT = 0x4242;
const DWORD STEP_TIMEOUT_MS = 60000;

// What the session has said so far, for the waits.
std::string lastFrame;
bool listingSeen, downloadEnded, endPosted;

bool LoadWow() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  HMODULE wow = LoadLibraryA("wow32.dll");
  if (kernel == NULL || wow == NULL) return false;
  // Wine's kernel32 has the 16-bit loader only by ordinal.
  loadLibrary16 = (LoadLibrary16Call)(void *)GetProcAddress(kernel, (LPCSTR)35);
  getProcAddress16 = (GetProcAddress16Call)(void *)GetProcAddress(kernel, (LPCSTR)37);
  callback16 = (Callback16Call)(void *)GetProcAddress(wow, "WOWCallback16Ex");
  globalAllocLock16 = (GlobalAllocLock16Call)(void *)GetProcAddress(wow, "WOWGlobalAllocLock16");
  getVdmPointer = (GetVdmPointerCall)(void *)GetProcAddress(wow, "WOWGetVDMPointer");
  return loadLibrary16 && getProcAddress16 && callback16 && globalAllocLock16 && getVdmPointer;
}

// A far pascal call: words is the 16-bit stack image, the last argument first.
DWORD Call16(DWORD procedure, const WORD *words, DWORD count) {
  DWORD result = 0;
  callback16(procedure, 0 /* WCB16_PASCAL */, count * sizeof(WORD), (PVOID)words, &result);
  return result;
}

void Replace(std::string &text, const char *code, const char *value) {
  for (size_t at = text.find(code); at != std::string::npos; at = text.find(code))
    text.replace(at, strlen(code), value);
}

void OnHostCommand(WORD code, char *text) {
  std::string shown = text ? text : "";
  for (char &c : shown)
    if (c == '\r' || c == '\n') c = ' ';
  printf("command %u %s\n", code, shown.c_str());
  fflush(stdout);
  if (code == HC_EXPAND_CODES && text) {
    std::string expanded = text;
    Replace(expanded, "|NODE#|", "1");
    Replace(expanded, "|NAME|", "Probe Caller");
    strcpy(text, expanded.c_str());  // the door's buffer holds what it gave and more
  } else if (code == HC_SEND_FRAME && text) {
    lastFrame = text;
    if (lastFrame.rfind("1200205;", 0) == 0) listingSeen = true;
    if (lastFrame == "1200207; ") downloadEnded = true;
  } else if (code == HC_END_DOOR_SESSION) {
    endPosted = true;
  }
}

LRESULT CALLBACK NodeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    WORD code = LOWORD(wParam);
    if (code == HC_END_DOOR_SESSION) {
      // Posted with the host's argument, no text.
      printf("posted %u %u\n", code, (unsigned)LOWORD(lParam));
      OnHostCommand(code, NULL);
      return 0;
    }
    DWORD farText = MAKELONG(LOWORD(lParam), HIWORD(wParam));
    char *text = farText ? (char *)getVdmPointer(farText, 1, TRUE) : NULL;
    OnHostCommand(code, text);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches messages until done() or the step's time is up.
bool PumpUntil(bool (*done)()) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > STEP_TIMEOUT_MS) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return true;
}

// A text in 16-bit memory: its far pointer.
DWORD FarText(const char *text) {
  WORD handle;
  DWORD farText = globalAllocLock16(GMEM_FIXED | GMEM_ZEROINIT, (DWORD)strlen(text) + 1, &handle);
  strcpy((char *)getVdmPointer(farText, (DWORD)strlen(text) + 1, TRUE), text);
  return farText;
}

DWORD Frame(DWORD procedure, WORD node, int32_t type, const char *payload) {
  DWORD farText = FarText(payload);
  printf("frame %ld %s\n", (long)type, payload);
  WORD words[] = {HOST_ARGUMENT, LOWORD(farText), HIWORD(farText), LOWORD(type), HIWORD(type), node};
  return Call16(procedure, words, 6);
}

int Fail(const char *step) {
  printf("failed: %s\n", step);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc != 5) {
    fprintf(stderr, "usage: door16-probe DOOR SERVER FOLDER FILE\n");
    return 2;
  }
  if (!LoadWow()) return Fail("the 16-bit kernel's entry points");
  // A Win32 process has no 16-bit USER until it loads one; the door refers to it.
  loadLibrary16("user.exe");
  WORD module = loadLibrary16(argv[1]);
  printf("loaded %u\n", module);
  if (module < 32) return Fail("LoadLibrary16");

  const char *names[] = {EXPORT_MAIN, EXPORT_GUI_START, EXPORT_FRAME, EXPORT_END,
                         "CONTROLPROC", EXPORT_INFO, "LIBMAIN"};
  for (const char *name : names)
    printf("%s %s\n", getProcAddress16(module, name) ? "export" : "missing", name);
  DWORD guiStart = getProcAddress16(module, EXPORT_GUI_START);
  DWORD frame = getProcAddress16(module, EXPORT_FRAME);
  DWORD end = getProcAddress16(module, EXPORT_END);
  if (!guiStart || !frame || !end) return Fail("the GUI exports");

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = NodeProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = "ZenkoProbeNode";
  RegisterClassA(&windowClass);
  HWND nodeWindow = CreateWindowA("ZenkoProbeNode", "node", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  windowClass.hInstance, NULL);
  WORD node = LOWORD((DWORD_PTR)nodeWindow);

  // The two FrameType out-parameters, in 16-bit memory.
  WORD handle;
  DWORD types = globalAllocLock16(GMEM_FIXED | GMEM_ZEROINIT, 8, &handle);
  int32_t *typeRange = (int32_t *)getVdmPointer(types, 8, TRUE);
  WORD startWords[] = {HOST_ARGUMENT, LOWORD(types + 4), HIWORD(types), LOWORD(types),
                       HIWORD(types), node};
  DWORD started = Call16(guiStart, startWords, 6);
  printf("start %lu %ld %ld\n", (unsigned long)LOWORD(started), (long)typeRange[0],
         (long)typeRange[1]);

  Frame(frame, node, FRAME_CONNECT, argv[2]);
  if (!PumpUntil([] { return listingSeen; })) return Fail("the listing");
  printf("listing ready\n");
  listingSeen = false;
  Frame(frame, node, FRAME_CHANGE_DIRECTORY, argv[3]);
  if (!PumpUntil([] { return listingSeen; })) return Fail("the folder's listing");
  printf("listing ready\n");
  Frame(frame, node, FRAME_DOWNLOAD, argv[4]);
  if (!PumpUntil([] { return downloadEnded; })) return Fail("the download's end");
  printf("download ended\n");
  Frame(frame, node, FRAME_CLOSE_BROWSER, " ");
  if (!PumpUntil([] { return endPosted; })) return Fail("the posted end");
  WORD endWords[] = {0, node};
  Call16(end, endWords, 2);
  printf("ended\n");
  DestroyWindow(nodeWindow);
  return 0;
}
