// The door the host loads once at start and calls on its one thread. A door comes
// in two builds, a Win32 DLL and a 16-bit NE library; the file's header says which.
// What differs between them (how the exports are called, how a host command's
// text arrives, the 16-bit stacks of the visits) is each build's DoorKind table,
// in door32.cpp and door16.cpp; the rest of the host calls the door through it.
#pragma once
#include <stdint.h>
#include <windows.h>

// A WM_COMMAND that the door sent to a node window, as the door meant it.
struct DoorCommand {
  unsigned code;
  char *text;     // the text the door passed, NULL when none
  UINT argument;  // EndDoorSession's host argument (its long parameter)
};

struct DoorKind {
  const char *name;  // "Win32" or "16-bit", for the log
  // The host argument of a GUI session is this plus the node number: it must
  // survive the door's round trip, whose last argument is 16-bit in the 16-bit build.
  UINT hostArgumentBase;
  int (*main)(HWND node);
  int (*guiStart)(HWND window, int32_t *firstType, int32_t *lastType, UINT hostArgument);
  int (*frame)(HWND window, int32_t type, const char *payload, UINT hostArgument);
  int (*end)(HWND window, UINT unused);
  DoorCommand (*command)(WPARAM wParam, LPARAM lParam);
  // A visit's fiber that calls into the door needs a 16-bit stack of its own
  // (fibers.h): 0 where the kind needs none.
  DWORD (*newVisitStack)();
  void (*freeVisitStack)(DWORD stack);
};

struct DoorLibrary {
  const DoorKind *kind;
  bool hasGui;  // false: graphical terminals are turned away
  bool hasEnd;
  char name[64];  // from POWERBBS_INFO (name and version), else the module's name
};

extern DoorLibrary door;

// Each kind's loader: fills door and its own state; false with the reason.
bool LoadDoor32(const char *path, DoorLibrary &door, char *error, size_t errorWidth);
bool LoadDoor16(const char *path, DoorLibrary &door, char *error, size_t errorWidth);

// Loads the door and finds its exports; POWERBBS_MAIN must be there. False with one
// line naming the file and the reason in error.
bool LoadDoor(const char *path, char *error, size_t errorWidth);
