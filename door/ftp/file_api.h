// Every file call of the engine (the listing and transfer files, the download
// log) goes through this one table, as the WinSock calls go through socketApi, so
// that a test can put its own function in a slot (make a create fail, a write
// come up short as on a full disk) and restore the real one afterwards.
#pragma once
#include <windows.h>

struct FileApi {
  HANDLE(WINAPI *CreateFileA)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI *WriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  DWORD(WINAPI *SetFilePointer)(HANDLE, LONG, PLONG, DWORD);
  BOOL(WINAPI *CloseHandle)(HANDLE);
  BOOL(WINAPI *DeleteFileA)(LPCSTR);
  DWORD(WINAPI *GetFileAttributesA)(LPCSTR);
};

extern FileApi fileApi;
// The real functions, for a test to restore.
extern const FileApi realFileApi;
