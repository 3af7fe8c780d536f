// The 16-bit KERNEL's file calls: OpenFile asks whether a file is there and
// deletes it, _lopen and _lread read it.
#include <windows.h>

#include "client_files.h"

bool FileExists(const char *path) {
  OFSTRUCT record;
  return OpenFile(path, &record, OF_EXIST) != HFILE_ERROR;
}

void RemoveFile(const char *path) {
  OFSTRUCT record;
  OpenFile(path, &record, OF_DELETE);
}

InputFile OpenInput(const char *path) {
  HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
  return file == HFILE_ERROR ? NO_INPUT : (InputFile)file;
}

unsigned ReadInput(InputFile file, unsigned char *buffer, unsigned size) {
  UINT length = _lread((HFILE)file, buffer, size);
  return length == (UINT)HFILE_ERROR ? 0 : length;
}

void CloseInput(InputFile file) { _lclose((HFILE)file); }
