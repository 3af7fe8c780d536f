// The door DLL the host loads once at start and calls on its one thread.
#pragma once
#include <stdint.h>
#include <windows.h>

struct DoorLibrary {
  HMODULE module;
  int(WINAPI *main)(HWND node);
  int(WINAPI *end)(HWND node, UINT unused);
  int(WINAPI *info)(char *version, char *name);
  char name[64];  // from POWERBBS_INFO: name and version
};

extern DoorLibrary door;

// Loads the DLL and finds its exports; POWERBBS_MAIN must be there. False with a
// message in error.
bool LoadDoor(const char *path, char *error, size_t errorWidth);
