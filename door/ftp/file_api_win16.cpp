// The engine's file calls in the 16-bit door: OpenFile and the _l calls of
// KERNEL, and DOS services (int 21h) for what KERNEL has no call for.
#include <windows.h>

#include "ftp/file_api.h"

namespace {

enum DosFunction {
  DOS_GET_DATE = 0x2a00,        // CX year, DH month, DL day
  DOS_DELETE_FILE = 0x4100,     // DS:DX path
  DOS_GET_ATTRIBUTES = 0x4300,  // DS:DX path; carry set when there is no such name
};

const UINT SHARED_WRITE = OF_READWRITE | OF_SHARE_DENY_WRITE;

FileField FieldOf(HFILE file) { return file == HFILE_ERROR ? NO_FILE : file; }

FileField Create(const char *path) {
  OFSTRUCT record;
  return FieldOf(OpenFile(path, &record, OF_CREATE | SHARED_WRITE));
}

FileField OpenToAppend(const char *path) {
  OFSTRUCT record;
  HFILE file = OpenFile(path, &record, SHARED_WRITE);
  if (file == HFILE_ERROR) file = OpenFile(path, &record, OF_CREATE | SHARED_WRITE);
  if (file != HFILE_ERROR) _llseek(file, 0, FILE_END);
  return FieldOf(file);
}

bool Write(FileField file, const char *bytes, int count) {
  return _lwrite(file, bytes, (UINT)count) == (UINT)count;
}

void Close(FileField file) { _lclose(file); }

// A call on a path in DGROUP (DS:DX); true when DOS reports no error.
bool DosPathCall(DosFunction function, const char *path) {
  W16Regs registers = {};
  registers.ax = (uint16_t)function;
  registers.dx = (uint16_t)(uintptr_t)path;
  return w16_int21(&registers) == 0;
}

void Remove(const char *path) { DosPathCall(DOS_DELETE_FILE, path); }

bool Exists(const char *path) { return DosPathCall(DOS_GET_ATTRIBUTES, path); }

RecordDate Today() {
  W16Regs registers = {};
  registers.ax = DOS_GET_DATE;
  w16_int21(&registers);
  return RecordDate{registers.dx >> 8, registers.dx & 0xff, registers.cx};
}

FileField OpenToRead(const char *path) {
  OFSTRUCT record;
  return FieldOf(OpenFile(path, &record, OF_READ));
}

int Read(FileField file, char *bytes, int count) {
  UINT read = _lread(file, bytes, (UINT)count);
  return read == (UINT)HFILE_ERROR ? -1 : (int)read;
}

long SeekToEnd(FileField file) { return _llseek(file, 0, FILE_END); }

}  // namespace

const FileApi realFileApi = {Create, OpenToAppend, Write,      Close,   Remove,
                             Exists, Today,        OpenToRead, Read,    SeekToEnd};

FileApi fileApi = realFileApi;
