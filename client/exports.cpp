// The client library's exports: the start of a GUI session, the frames from the
// door, its end, and the library's name.
#include <stdint.h>
#include <windows.h>

#include "client_files.h"
#include "client_ids.h"
#include "client_state.h"
#include "common/door_identity.h"
#include "common/export_types.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "common/terminal_preferences.h"
#include "core/server_list_rules.h"
#include "ctl3d_calls.h"
#include "platform_edge.h"

namespace {

const char BROWSER_CLASS[] = "ZENKOPA";
// The extra bytes that a dialog window needs (DLGWINDOWEXTRA of the platform).
const int DIALOG_EXTRA_BYTES = 30;
const int STATUS_LINES_MAX = 500;

void ReadPreferences() {
  // Emptied before the call and terminated after it: a terminal that writes nothing leaves an
  // empty folder, and an answer that fills the whole buffer still ends as a text.
  client.terminalFolder[0] = '\0';
  SendMessageA(client.terminalWindow, WM_COMMAND, HC_TERMINAL_FOLDER,
               TextParam(client.terminalFolder));
  client.terminalFolder[sizeof client.terminalFolder - 1] = '\0';
  // A path cut at its width would name some other file: the default holds then.
  client.language = PreferencesPath(client.terminalFolder, client.preferencesPath)
                        ? (int)GetPrivateProfileIntA(PREFERENCES_SECTION, LANGUAGE_KEY,
                                                     LANGUAGE_DEFAULT, client.preferencesPath)
                        : LANGUAGE_DEFAULT;
}

void MakeFontAndBrush() {
  client.panelBrush = CreateSolidBrush(PALETTERGB(192, 192, 192));
  // The negative height asks for characters 11 units high; a positive one would count the cell
  // with its internal leading.
  client.listFont = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0,
                                FIXED_PITCH | FF_DONTCARE, "Courier New");
}

void RegisterBrowserClass() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DIALOGPROC;
  windowClass.cbWndExtra = DIALOG_EXTRA_BYTES;
  windowClass.hInstance = client.module;
  windowClass.hCursor = LoadCursor(0, IDC_ARROW);
  windowClass.lpszClassName = BROWSER_CLASS;
  RegisterClassA(&windowClass);  // an earlier session's registration stays valid
}

// Before the browser exists this finds no control, and messages sent to the null window do
// nothing, so an early status line is dropped.
HWND Control(int id) { return GetDlgItem(client.browserWindow, id); }

void ShowStatusLine(const char *payload) {
  char line[FRAME_TEXT_WIDTH];
  // CutAtLineEnd writes into its text, so it works on a copy and the caller's payload stays as it
  // was.
  CopyText(line, payload);
  CutAtLineEnd(line);
  HWND status = Control(IDC_STATUS);
  // The oldest line goes before the new one is added: at 500 lines, one is deleted and the count
  // returns to 500.
  if (SendMessageA(status, LB_GETCOUNT, 0, 0) >= STATUS_LINES_MAX)
    SendMessageA(status, LB_DELETESTRING, 0, 0);
  LRESULT last = SendMessageA(status, LB_ADDSTRING, 0, TextParam(line));
  // LB_ADDSTRING answers with the new line's index, or a negative number on failure; scrolling to
  // that index keeps the newest line in view.
  if (last >= 0) SendMessageA(status, LB_SETTOPINDEX, (WPARAM)last, 0);
}

// Both lists are emptied here because the new folder's entries come in a separate FRAME_LISTING;
// until then only ".." is on offer.
void NewDirectory(const char *payload) {
  AddToHistory(Control(IDC_DIRECTORY), payload);
  SendMessageA(Control(IDC_FOLDERS), LB_RESETCONTENT, 0, 0);
  SendMessageA(Control(IDC_FOLDERS), LB_ADDSTRING, 0, TextParam(".."));
  SendMessageA(Control(IDC_FILES), LB_RESETCONTENT, 0, 0);
  EnableBrowsing();
}

void ConnectionGone() {
  CloseTransferBox();
  DisableBrowsing();
}

}  // namespace

// Serves the frames that come through POWERBBS_FRAME and also the server list frame that
// POWERBBS_DLLGUI raises itself when a list is already on disk.
void HandleDoorFrame(int32_t type, const char *payload) {
  switch (type) {
    case FRAME_STATUS: return ShowStatusLine(payload);
    case FRAME_CLOSED: return ConnectionGone();
    case FRAME_DIRECTORY: return NewDirectory(payload);
    case FRAME_LISTING: return ReadListingFile(payload);
    case FRAME_PROGRESS: return ShowProgress(payload);
    case FRAME_SERVER_LIST: return BuildBrowser();
    default: return;  // 1200201, 1200206 and types outside the range mean nothing here
  }
}

void BuildBrowser() {
  int templateId = client.language == LANGUAGE_GERMAN ? IDD_BROWSER_GERMAN : IDD_BROWSER_ENGLISH;
  client.browserWindow = CreateDialogA(client.module, MAKEINTRESOURCEA(templateId), 0, 0);
  Ctl3dSubclassBrowser(client.browserWindow);

  const char *file = ServerListToRead(FileExists(SERVER_LIST_FROM_DOOR));
  HWND box = Control(IDC_SERVER);
  for (int n = 0; n < SERVER_LIST_KEYS; n++) {
    char key[SERVER_KEY_WIDTH], server[SERVER_VALUE_WIDTH];
    ServerKeyName(n, key);
    GetPrivateProfileStringA(SERVER_LIST_SECTION, key, "", server, sizeof server, file);
    // An empty key is skipped without ending the loop, so a gap in the numbering does not hide the
    // servers after it.
    if (server[0] == '\0') continue;
    SendMessageA(box, CB_ADDSTRING, 0, TextParam(server));
    // Only key 0 is preselected and enables Connect; when it is empty, the line above has already
    // skipped this step.
    if (n == 0) {
      SetWindowTextA(box, server);
      EnableWindow(Control(IDC_CONNECT), TRUE);
    }
  }
  // Removed only now, since the loop reads each key from the file. With it gone and no
  // SERVER_LIST_OWN, the next session asks the door for a list.
  RemoveFile(SERVER_LIST_FROM_DOOR);

  static const int LISTS[] = {IDC_STATUS, IDC_FOLDERS, IDC_FILES};
  for (int id : LISTS) SendMessageA(Control(id), WM_SETFONT, (WPARAM)client.listFont, FALSE);
  DisableBrowsing();
  ShowWindow(client.browserWindow, SW_SHOWNORMAL);
}

// The order matters: the terminal's window is needed to ask for its folder, and the language, font
// and window class must be ready before HandleDoorFrame may build the browser. Both out-parameters
// are written unchecked, so they must not be null.
extern "C" int WINAPI POWERBBS_DLLGUI(HWND terminal, int32_t *firstType, int32_t *lastType,
                                      UINT hostArgument) {
  *firstType = FRAME_FIRST;
  *lastType = FRAME_LAST;
  client.terminalWindow = terminal;
  ReadPreferences();
  MakeFontAndBrush();
  Ctl3dStart();
  RegisterBrowserClass();
  client.transferProcInstance = MakeDialogProcInstance(RETRPROC, client.module);
  // With a list on disk the browser opens at once; otherwise it waits until the door's
  // FRAME_SERVER_LIST arrives through POWERBBS_FRAME.
  if (FileExists(SERVER_LIST_FROM_DOOR) || FileExists(SERVER_LIST_OWN))
    HandleDoorFrame(FRAME_SERVER_LIST, "");
  else
    SendFrame(FRAME_ASK_SERVER_LIST, NO_PAYLOAD);
  return 0;
}

extern "C" int WINAPI POWERBBS_FRAME(HWND unused, int32_t type, const char *payload,
                                     UINT unused2) {
  HandleDoorFrame(type, payload);
  return 0;
}

extern "C" int WINAPI POWERBBS_END(HWND unused, UINT unused2) {
  // The window goes first: the transfer box it owns is destroyed with it, and RETRPROC must still
  // be callable for that WM_DESTROY. The lists also use the font until then.
  if (client.browserWindow) DestroyWindow(client.browserWindow);
  FreeDialogProcInstance(client.transferProcInstance);
  client.transferProcInstance = 0;
  Ctl3dStop();
  DeleteObject(client.listFont);
  DeleteObject(client.panelBrush);
  client.listFont = 0;
  client.panelBrush = 0;
  return 0;
}

// No sizes are passed in, so each buffer must hold EXPORT_INFO_WIDTH (32) bytes.
extern "C" int WINAPI POWERBBS_INFO(char *version, char *name) {
  CopyText(version, EXPORT_INFO_WIDTH, DOOR_VERSION);
  CopyText(name, EXPORT_INFO_WIDTH, DOOR_NAME);
  return 0;
}
