// Where the terminal stores a file that the door sends: a bare name (the server
// list "ZENKO2.INI") in the folder above the client's current folder, where the
// client looks for it; a path (a listing) at that very path. Portable.
#pragma once
#include <stddef.h>

enum { FILE_PLACE_WIDTH = 300 };

// False, with nothing stored, for a name the link cannot carry (empty).
bool FilePlace(const char *name, char (&path)[FILE_PLACE_WIDTH]);
