// The browser dialog's window procedure (class "ZENKOPA"): the caller's actions
// become frames to the door, and a listing file from the door fills the lists.
#include <windows.h>

#include "client_files.h"
#include "client_ids.h"
#include "client_state.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "core/history_rules.h"
#include "core/listing_entries.h"
#include "core/server_list_rules.h"
#include "ctl3d_calls.h"
#include "platform_edge.h"

namespace {

const char LISTING_FAILED[] = "failed to retrieve directory listing";
// The caller's texts that go into frames.
enum { CALLER_TEXT_WIDTH = 200 };

HWND Control(HWND browser, int id) { return GetDlgItem(browser, id); }

void Connect(HWND browser) {
  CloseTransferBox();
  HWND folders = Control(browser, IDC_FOLDERS);
  SendMessageA(folders, LB_RESETCONTENT, 0, 0);
  SendMessageA(folders, LB_ADDSTRING, 0, TextParam(".."));
  SendMessageA(Control(browser, IDC_FILES), LB_RESETCONTENT, 0, 0);
  DisableBrowsing();

  char server[CALLER_TEXT_WIDTH];
  GetWindowTextA(Control(browser, IDC_SERVER), server, sizeof server);
  LowerCaseLetters(server);
  AddToHistory(Control(browser, IDC_SERVER), server);

  HWND directory = Control(browser, IDC_DIRECTORY);
  SendMessageA(directory, CB_RESETCONTENT, 0, 0);
  SetWindowTextA(directory, "");
  SendFrame(FRAME_CONNECT, server);
}

void ServerEdited(HWND browser) {
  EnableWindow(Control(browser, IDC_CONNECT),
               GetWindowTextLengthA(Control(browser, IDC_SERVER)) > 0);
}

void ChangePressed(HWND browser) {
  DisableBrowsing();
  char directory[CALLER_TEXT_WIDTH];
  GetWindowTextA(Control(browser, IDC_DIRECTORY), directory, sizeof directory);
  SendFrame(FRAME_CHANGE_DIRECTORY, directory);
}

// The name of the selected entry of a list; false when nothing is selected, so
// that no text goes to the door that the list did not hold.
bool SelectedName(HWND list, char (&name)[ENTRY_TEXT_WIDTH]) {
  int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  char entry[ENTRY_TEXT_WIDTH];
  if (selected < 0 || !ListItemText(list, LB_GETTEXTLEN, LB_GETTEXT, selected, entry, sizeof entry))
    return false;
  EntryName(entry, name);
  return true;
}

void FolderChosen(HWND browser) {
  char name[ENTRY_TEXT_WIDTH];
  if (!SelectedName(Control(browser, IDC_FOLDERS), name)) return;
  DisableBrowsing();
  if (FolderEntryRequest(name) == FOLDER_UP)
    SendFrame(FRAME_UP_DIRECTORY, NO_PAYLOAD);
  else
    SendFrame(FRAME_CHANGE_DIRECTORY, name);
}

// Nothing is disabled here: the door's first progress frame does that.
void FileChosen(HWND browser) {
  char name[ENTRY_TEXT_WIDTH];
  if (SelectedName(Control(browser, IDC_FILES), name)) SendFrame(FRAME_DOWNLOAD, name);
}

void Command(HWND browser, int id, int notification) {
  switch (id) {
    case IDC_CONNECT: return Connect(browser);
    case IDC_SERVER:
      if (notification == CBN_EDITCHANGE) ServerEdited(browser);
      return;
    case IDC_CHANGE: return ChangePressed(browser);
    case IDC_FOLDERS:
      if (notification == LBN_DBLCLK) FolderChosen(browser);
      return;
    case IDC_FILES:
      if (notification == LBN_DBLCLK) FileChosen(browser);
      return;
    default: return;  // Enter and Escape (ids 1 and 2) among them: nothing
  }
}

// Keys of missing indexes stay as the file has them.
void SaveServerList(HWND browser) {
  HWND box = Control(browser, IDC_SERVER);
  for (int n = 0; n < SERVER_LIST_KEYS; n++) {
    char server[SERVER_VALUE_WIDTH];
    if (!ListItemText(box, CB_GETLBTEXTLEN, CB_GETLBTEXT, n, server, sizeof server)) continue;
    char key[SERVER_KEY_WIDTH];
    ServerKeyName(n, key);
    WritePrivateProfileStringA(SERVER_LIST_SECTION, key, server, SERVER_LIST_OWN);
  }
}

LRESULT PanelColours(HDC context) {
  SetBkColor(context, PALETTERGB(192, 192, 192));
  SetTextColor(context, PALETTERGB(0, 0, 0));
  return (LRESULT)client.panelBrush;
}

// The listing file, read a buffer at a time; ReadListingLine takes its bytes one
// by one from here.
struct ListingFile {
  InputFile input;
  unsigned char buffer[4096];
  unsigned length;
  unsigned at;
};

int NextListingByte(void *context) {
  ListingFile *file = (ListingFile *)context;
  if (file->at == file->length) {
    file->at = 0;
    file->length = ReadInput(file->input, file->buffer, sizeof file->buffer);
    if (file->length == 0) return -1;
  }
  return file->buffer[file->at++];
}

void AddEntry(HWND list, const char *entry) {
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) < LISTING_LIST_MAX)
    SendMessageA(list, LB_ADDSTRING, 0, TextParam(entry));
}

}  // namespace

void ReadListingFile(const char *path) {
  HWND folders = Control(client.browserWindow, IDC_FOLDERS);
  HWND files = Control(client.browserWindow, IDC_FILES);
  static ListingFile file;  // one listing at a time, on the terminal's one thread
  file.input = OpenInput(path);
  if (file.input == NO_INPUT) {
    SendMessageA(folders, LB_ADDSTRING, 0, TextParam(LISTING_FAILED));
    RemoveFile(path);
    return;
  }
  file.length = file.at = 0;
  char line[LISTING_LINE_WIDTH];
  while (ReadListingLine(NextListingByte, &file, line)) {
    char entry[ENTRY_TEXT_WIDTH];
    switch (ListingLineEntry(line, entry)) {
      case LISTING_FOLDER:
        if (IsListedFolder(entry)) AddEntry(folders, entry);
        break;
      case LISTING_FILE: AddEntry(files, entry); break;
      case LISTING_SKIPPED: break;
    }
  }
  CloseInput(file.input);
  RemoveFile(path);
}

extern "C" LRESULT CALLBACK DIALOGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(window, CommandId(wParam), CommandNotification(wParam, lParam));
      return 1;
    case WM_CLOSE:
      SaveServerList(window);
      SendFrame(FRAME_CLOSE_BROWSER, NO_PAYLOAD);
      break;  // the default does not destroy it: the browser stays until the session ends
    case WM_DESTROY:
      client.browserWindow = 0;
      break;
    case WM_SYSCOLORCHANGE:
      Ctl3dColorChange();
      break;
  }
  if (IsControlColourMessage(message)) return PanelColours((HDC)wParam);
  return DefDlgProcA(window, message, wParam, lParam);
}
