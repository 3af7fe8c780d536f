// Where the terminal stores a file that the door sends, and which files it
// stores at all. A BBS may send only what the client reads: the server list, a
// bare "ZENKO2.INI", goes to the folder above the client's current folder,
// where the client looks for it; a listing, a path whose last part is
// "LIST" + node digits + ".CMD" (any case), goes to that very path. Any other
// name, or a path with a ".." part, is refused, so that a BBS cannot write
// other files on the caller's machine. A download for the caller goes to the
// terminal's downloads folder under its own name, which must be a bare 8.3
// name (no folder, no "..", no device) of a file no larger than
// DOWNLOAD_SIZE_MAX. Portable.
#pragma once
#include <stddef.h>

enum { FILE_PLACE_WIDTH = 300 };
enum : unsigned long { DOWNLOAD_SIZE_MAX = 16ul << 20 };

// False, with nothing to store, for a refused name or one too long for path.
bool FilePlace(const char *name, char (&path)[FILE_PLACE_WIDTH]);

// The path of a download in folder; false, with nothing to store, for a name
// or size the rule refuses, or a path too long.
bool DownloadPlace(const char *name, unsigned long size, const char *folder,
                   char (&path)[FILE_PLACE_WIDTH]);
