// The client library's state: one set for the library, which serves one GUI
// session at a time, and the small services every part of it uses.
#pragma once
#include <stdint.h>
#include <windows.h>

#include "core/server_list_rules.h"

struct ClientState {
  HINSTANCE module;
  HWND terminalWindow;       // target of every host command of the client
  HWND browserWindow;        // 0 when there is none
  HWND transferWindow;       // 0 when there is none
  int language;              // [Preferences] Language: 3 is German
  HFONT listFont;            // for the status list and the two listing lists
  HBRUSH panelBrush;         // the light grey of every panel
  HINSTANCE ctl3dModule;     // 0 when ctl3d.dll was not loaded
  DLGPROC transferProcInstance;
  char terminalFolder[TERMINAL_FOLDER_WIDTH];
  char preferencesPath[TERMINAL_FOLDER_WIDTH];
};

extern ClientState client;

// The frame to the door, through the terminal (host command 10080).
void SendFrame(int32_t type, const char *payload);

// The change button, the folder list and the file list, in this order.
void DisableBrowsing();
void EnableBrowsing();

// The text of item `index` of a list box or a combo box's list (the two
// message numbers say which), cut at the width; empty when there is no such
// item. False when there is none.
bool ListItemText(HWND list, UINT lengthMessage, UINT textMessage, int index, char *text,
                  size_t width);

// Puts text at the top of a combo box's history (the server box, the directory
// box) and makes it the box's text.
void AddToHistory(HWND box, const char *text);

// The frames from the door that act on the browser (exports.cpp, browser_dialog.cpp,
// transfer_box.cpp).
void HandleDoorFrame(int32_t type, const char *payload);
void BuildBrowser();
void ReadListingFile(const char *path);
void ShowProgress(const char *payload);
// Destroys the transfer box if there is one.
void CloseTransferBox();

// The exports (exports.cpp); the 16-bit build reaches them through entries that
// copy their far pointer arguments (entries_win16.cpp).
extern "C" int WINAPI POWERBBS_DLLGUI(HWND terminal, int32_t *firstType, int32_t *lastType,
                                      UINT hostArgument);
extern "C" int WINAPI POWERBBS_FRAME(HWND unused, int32_t type, const char *payload,
                                     UINT unused2);
extern "C" int WINAPI POWERBBS_END(HWND unused, UINT unused2);
extern "C" int WINAPI POWERBBS_INFO(char *version, char *name);

// Window and dialog procedures, exported.
extern "C" LRESULT CALLBACK DIALOGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR CALLBACK RETRPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
