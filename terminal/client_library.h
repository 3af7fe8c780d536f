// zenko2.dll as the terminal uses it: loaded by path, its exports called on the
// terminal's one thread. Either build: a 32-bit library (PE) through LoadLibrary,
// or a 16-bit one (NE) through Wine's 16-bit kernel; the file's header says which.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// What the terminal does with a client of one build (client32.cpp, client16.cpp).
struct ClientKind {
  const char *name;  // "32-bit", "16-bit"
  void (*start)(HWND terminalWindow, int32_t *firstType, int32_t *lastType);
  void (*frame)(int32_t type, const char *payload);
  void (*end)();
  // The text that a host command from the client points at, as the terminal's
  // window procedure got its WM_COMMAND: size bytes there may be read or written.
  char *(*commandText)(WPARAM wParam, LPARAM lParam, size_t size);
};

struct ClientLibrary {
  const ClientKind *kind;
  bool running;  // between POWERBBS_DLLGUI and POWERBBS_END
};

extern ClientLibrary clientLibrary;

// False, with one line naming the file and the reason in why, when the library
// cannot be loaded or lacks one of its exports.
bool LoadClientLibrary(const char *path, char *why, size_t width);
// POWERBBS_DLLGUI with the TerminalWindow.
void StartClient(HWND terminalWindow);
// A frame from the door, for the client's POWERBBS_FRAME.
void FrameToClient(const char *frameText);
// POWERBBS_END, once.
void EndClient();
// The text of a host command of the client (10080, 10083).
char *ClientCommandText(WPARAM wParam, LPARAM lParam, size_t size);

// Each build's loader: the kind, or NULL with the reason in why.
const ClientKind *LoadClient32(const char *path, char *why, size_t width);
const ClientKind *LoadClient16(const char *path, char *why, size_t width);
