// The 16-bit Windows interface of the project's 16-bit builds, written from what
// our code calls: handles, WORD, UINT, WPARAM and BOOL are 16 bits, LONG, DWORD and
// LPARAM 32, and a far pointer is a 32-bit value (segment in the high word). The
// code itself is built with near 32-bit pointers into DGROUP; the calls declared
// here take those and hand Windows far pointers (DS:offset). The names are the
// ones portable Win32 code uses, so the same source builds for both.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "w16.h"

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef int16_t BOOL;
typedef int16_t INT;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef uint16_t HANDLE;
typedef HANDLE HWND, HINSTANCE, HMENU, HICON, HCURSOR, HBRUSH;
typedef int16_t HFILE;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;

// Our entries and stubs translate the far pascal convention (w16gen.py), so the
// C functions behind them are ordinary ones.
#define WINAPI
#define CALLBACK
#define TRUE 1
#define FALSE 0

#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | ((WORD)(BYTE)(high) << 8)))
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | ((DWORD)(WORD)(high) << 16)))
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xffff))
#define HIWORD(l) ((WORD)((DWORD)(l) >> 16))

// The reason the library start-up gives LibMain (run_library.cpp).
#define DLL_PROCESS_ATTACH 1

// Messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_USER 0x0400

#define CW_USEDEFAULT ((int)(int16_t)0x8000)

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

// The window class as our code fills it, with near pointers; RegisterClassA
// hands USER the 16-bit form with far ones. The window procedure must be one of
// the library's exports (its far pascal entry is what USER calls).
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// Files: the 16-bit KERNEL's own calls.
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define FILE_BEGIN 0
#define FILE_END 2

struct __attribute__((packed)) OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[128];
};

extern "C" {
// USER
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);
DWORD GetTickCount(void);
// win16/runtime/window_class.cpp
WORD RegisterClassA(const WNDCLASSA *windowClass);

// KERNEL
int GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value,
                             int width, LPCSTR file);
HFILE _lcreat(LPCSTR path, int attributes);
UINT _lwrite(HFILE file, LPCVOID bytes, UINT count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
HFILE OpenFile(LPCSTR path, OFSTRUCT *record, UINT mode);
}

// Dialogs, controls and drawing (the client library).
#include "windows_gui.h"
