// The door DLL the host loads once at start and calls on its one thread.
#pragma once
#include <windows.h>

#include "common/export_types.h"

struct DoorLibrary {
  HMODULE module;
  DoorMainExport main;
  // GUI mode; both 0 when the door has no GUI side (graphical terminals are
  // then turned away).
  GuiStartExport guiStart;
  FrameExport frame;
  EndExport end;
  InfoExport info;
  char name[64];  // from POWERBBS_INFO: name and version
};

extern DoorLibrary door;

// Loads the DLL and finds its exports; POWERBBS_MAIN must be there. False with a
// message in error.
bool LoadDoor(const char *path, char *error, size_t errorWidth);
