// The dialogs, controls and drawing of the 16-bit Windows interface (included by
// <windows.h>), written from what the client library and its tests' Ctl3d
// stand-in call. The list and combo
// box messages are WM_USER+n here, where 32-bit Windows has its own numbers; the
// notification codes and the style bits are the same in both.
#pragma once

typedef HANDLE HDC, HFONT, HGDIOBJ;
typedef HINSTANCE HMODULE;
typedef DWORD COLORREF;
typedef LONG INT_PTR;
typedef UINT UINT_PTR;
// A far address of code: an export's entry, a procedure instance, an entry point
// that GetProcAddress found.
typedef farptr FARPROC;
typedef farptr DLGPROC;

#define WM_SETTEXT 0x000C
#define WM_SYSCOLORCHANGE 0x0015
#define WM_CTLCOLOR 0x0019
#define WM_SETFONT 0x0030
#define WM_INITDIALOG 0x0110

#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LBN_DBLCLK 2

#define CB_ADDSTRING (WM_USER + 3)
#define CB_DELETESTRING (WM_USER + 4)
#define CB_GETCOUNT (WM_USER + 6)
#define CB_GETLBTEXT (WM_USER + 8)
#define CB_GETLBTEXTLEN (WM_USER + 9)
#define CB_INSERTSTRING (WM_USER + 10)
#define CB_RESETCONTENT (WM_USER + 11)
#define CBN_EDITCHANGE 5

#define SW_SHOWNORMAL 1
// A resource named by number: its far "address" is 0:number.
#define MAKEINTRESOURCEA(number) ((DWORD)(WORD)(number))
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define LoadCursor LoadCursorA

#define FW_BOLD 700
#define FIXED_PITCH 1
#define FF_DONTCARE 0
#define RGB(r, g, b) ((COLORREF)((BYTE)(r) | ((WORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

#define OF_DELETE 0x0200

extern "C" {
// USER: dialogs and controls
HWND CreateDialogA(HINSTANCE instance, DWORD templateName, HWND owner, DLGPROC procedure);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int width);
int GetWindowTextLengthA(HWND window);
void SetWindowTextA(HWND window, LPCSTR text);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int how);
HCURSOR LoadCursorA(HINSTANCE instance, DWORD name);

// GDI
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetBkColor(HDC context, COLORREF colour);
COLORREF SetTextColor(HDC context, COLORREF colour);

// KERNEL: profiles, modules, procedure instances, files
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int fallback, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
HINSTANCE LoadLibraryA(LPCSTR name);
void FreeLibrary(HINSTANCE library);
FARPROC GetProcAddress(HINSTANCE library, LPCSTR name);
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE instance);
void FreeProcInstance(FARPROC instance);
HFILE _lopen(LPCSTR path, int mode);
int GetModuleFileNameA(HINSTANCE module, LPSTR path, int width);
// USER (the tests' Ctl3d stand-in)
int GetClassNameA(HWND window, LPSTR name, int width);
UINT _lread(HFILE file, LPVOID bytes, UINT count);
}
