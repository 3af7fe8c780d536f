/*
 * Does the client's file work with Win32 calls. An InputFile is the Win32 handle under a cast,
 * with NO_INPUT standing for a failed open.
 */
#include <windows.h>

#include "client_files.h"

bool FileExists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void RemoveFile(const char *path) { DeleteFileA(path); }

InputFile OpenInput(const char *path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  return file == INVALID_HANDLE_VALUE ? NO_INPUT : (InputFile)file;
}

unsigned ReadInput(InputFile file, unsigned char *buffer, unsigned size) {
  DWORD length = 0;
  // A failed read gives 0, just as the end of the file does.
  if (!ReadFile((HANDLE)file, buffer, size, &length, NULL)) return 0;
  return length;
}

void CloseInput(InputFile file) { CloseHandle((HANDLE)file); }
