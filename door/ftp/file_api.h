// Every file call of the engine (the listing and transfer files, the download
// log, the transfer-folder test) and the date of the download log go through this
// one table, as the WinSock calls go through socketApi: the platform's own calls
// sit behind it (CreateFile and its kin in the 32-bit door, OpenFile, the _l calls
// and DOS services in the 16-bit one), and a test can put its own function in a
// slot (make a create fail, a write come up short as on a full disk) and restore
// the real one afterwards.
#pragma once
#include "core/download_record.h"
#include "shell/field_widths.h"

struct FileApi {
  // Creates path, or truncates it, for writing; others may read it while it
  // grows. NO_FILE when it cannot.
  FileField (*create)(const char *path);
  // Opens path for writing at its end, created when missing; NO_FILE when it
  // cannot.
  FileField (*openToAppend)(const char *path);
  // True when all count bytes were written.
  bool (*write)(FileField file, const char *bytes, int count);
  void (*close)(FileField file);
  void (*remove)(const char *path);
  // Whether path names a file or a folder.
  bool (*exists)(const char *path);
  // Today's local date.
  RecordDate (*today)();
  // Opens an existing file for reading at its start; NO_FILE when it cannot.
  FileField (*openToRead)(const char *path);
  // Reads up to count bytes; the number read, 0 at the end, -1 on an error.
  int (*read)(FileField file, char *bytes, int count);
  // Moves to the file's end: its length in bytes, -1 on an error.
  long (*seekToEnd)(FileField file);
};

extern FileApi fileApi;
// The real functions, for a test to restore.
extern const FileApi realFileApi;
