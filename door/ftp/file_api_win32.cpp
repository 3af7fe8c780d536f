// The engine's file calls in the 32-bit door: CreateFile and its kin.
#include <windows.h>

#include "ftp/file_api.h"

namespace {

// Going through intptr_t makes the change between integer and pointer width explicit.
HANDLE HandleOf(FileField file) { return (HANDLE)(intptr_t)file; }

// CreateFile's handle, or NO_FILE.
FileField FieldOf(HANDLE handle) {
  // The API's failure value becomes NO_FILE here, so callers test for one value on either
  // platform.
  return handle == INVALID_HANDLE_VALUE ? NO_FILE : (FileField)(intptr_t)handle;
}

FileField Create(const char *path) {
  return FieldOf(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
}

FileField OpenToAppend(const char *path) {
  // OPEN_ALWAYS keeps what an existing file holds, where CREATE_ALWAYS in Create empties it.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, 0);
  // A fresh handle stands at offset 0; without this move, writes would replace the file's
  // beginning.
  if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, 0, FILE_END);
  return FieldOf(file);
}

bool Write(FileField file, const char *bytes, int count) {
  DWORD written = 0;
  // Success alone is not enough: the written count must match too, so a short write is reported as
  // false.
  return WriteFile(HandleOf(file), bytes, (DWORD)count, &written, 0) && written == (DWORD)count;
}

void Close(FileField file) { CloseHandle(HandleOf(file)); }

void Remove(const char *path) { DeleteFileA(path); }

bool Exists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

RecordDate Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return RecordDate{now.wMonth, now.wDay, now.wYear};
}

FileField OpenToRead(const char *path) {
  // Sharing for writing lets this open succeed while another handle still has the file open for
  // writing.
  return FieldOf(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
}

int Read(FileField file, char *bytes, int count) {
  DWORD read = 0;
  // At the end of a file ReadFile succeeds with zero bytes, which keeps 0 distinct from the -1 of
  // an error.
  return ReadFile(HandleOf(file), bytes, (DWORD)count, &read, 0) ? (int)read : -1;
}

long SeekToEnd(FileField file) {
  DWORD end = SetFilePointer(HandleOf(file), 0, 0, FILE_END);
  return end == INVALID_SET_FILE_POINTER ? -1 : (long)end;
}

}  // namespace

// Filled by position, in the order of FileApi's members.
const FileApi realFileApi = {Create, OpenToAppend, Write,      Close,   Remove,
                             Exists, Today,        OpenToRead, Read,    SeekToEnd};

// A modifiable copy: replacing a slot here leaves realFileApi intact to restore from.
FileApi fileApi = realFileApi;
