// The client's edge to its platform: what 16-bit and 32-bit Windows do
// differently with the messages and calls of the dialog code, which is one source
// for both builds. The message numbers that differ (the list and combo box
// messages are WM_USER+n in 16-bit Windows) come from each build's own
// <windows.h>; what differs in shape is here and in the *_win16/*_win32 files.
#pragma once
#include <windows.h>

// WM_COMMAND: the control's id is in wParam in both; its notification code is in
// wParam's high word in 32-bit Windows, and in lParam's high word (the control's
// window in its low word) in 16-bit Windows.
inline int CommandId(WPARAM wParam) { return LOWORD(wParam); }

inline int CommandNotification(WPARAM wParam, LPARAM lParam) {
#ifdef ZENKO_WIN16
  (void)wParam;
  return HIWORD(lParam);
#else
  (void)lParam;
  return HIWORD(wParam);
#endif
}

// The colour message that every kind of control sends its dialog: one
// WM_CTLCOLOR in 16-bit Windows (the kind in HIWORD(lParam)), one message per
// kind in 32-bit Windows. The device context is in wParam in both.
inline bool IsControlColourMessage(UINT message) {
#ifdef ZENKO_WIN16
  return message == WM_CTLCOLOR;
#else
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
#endif
}

// A procedure instance of one of the library's exported dialog procedures, and
// its release: 32-bit Windows calls the procedure itself, 16-bit Windows an
// instance made from the export's far entry.
typedef INT_PTR(CALLBACK *DialogProcedure)(HWND, UINT, WPARAM, LPARAM);

inline DLGPROC MakeDialogProcInstance(DialogProcedure procedure, HINSTANCE module) {
#ifdef ZENKO_WIN16
  return MakeProcInstance(w16_export_entry((const void *)procedure), module);
#else
  (void)module;
  return procedure;
#endif
}

inline void FreeDialogProcInstance(DLGPROC instance) {
#ifdef ZENKO_WIN16
  if (instance) FreeProcInstance(instance);
#else
  (void)instance;
#endif
}

// A text handed to a window in lParam: its far address (DS:offset) in 16-bit
// Windows, whose code holds near pointers into its data segment.
inline LPARAM TextParam(const char *text) {
#ifdef ZENKO_WIN16
  return (LPARAM)w16_near_to_far(text);
#else
  return (LPARAM)text;
#endif
}
