/*
 * Sends the client's frames to the terminal window and updates the browser's controls and
 * histories. The shared client state supplies the terminal and browser handles. A history update
 * reads the box's entries through a callback, deletes at most one, then inserts the new text at
 * the top.
 */
#include "client_state.h"

#include "client_ids.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "core/history_rules.h"
#include "platform_edge.h"

ClientState client;

void SendFrame(int32_t type, const char *payload) {
  char frame[FRAME_TEXT_WIDTH];
  ComposeFrame(frame, type, payload);  // the client's payloads stay far below the cut
  // The call returns only once the terminal has handled the message, so the pointer to this stack
  // buffer stays valid throughout.
  SendMessageA(client.terminalWindow, WM_COMMAND, HC_SEND_FRAME, TextParam(frame));
}

namespace {

void SetBrowsing(BOOL enabled) {
  static const int CONTROLS[] = {IDC_CHANGE, IDC_FOLDERS, IDC_FILES};
  for (int id : CONTROLS) EnableWindow(GetDlgItem(client.browserWindow, id), enabled);
}

}  // namespace

void DisableBrowsing() { SetBrowsing(FALSE); }
void EnableBrowsing() { SetBrowsing(TRUE); }

bool ListItemText(HWND list, UINT lengthMessage, UINT textMessage, int index, char *text,
                  size_t width) {
  text[0] = '\0';
  LRESULT length = SendMessageA(list, lengthMessage, (WPARAM)index, 0);
  if (length < 0) return false;  // LB_ERR and CB_ERR: no such item
  // The list's own texts come from frames and files, never longer than a frame.
  char whole[FRAME_TEXT_WIDTH];
  // The text message carries no buffer size, so an oversized item is not fetched: the result is
  // true with empty text.
  if ((size_t)length >= sizeof whole) return true;
  if (SendMessageA(list, textMessage, (WPARAM)index, TextParam(whole)) < 0) return false;
  CopyText(text, width, whole);
  return true;
}

namespace {

void ReadComboEntry(int index, char (&text)[HISTORY_TEXT_WIDTH], void *context) {
  ListItemText(*(HWND *)context, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text, sizeof text);
}

}  // namespace

void AddToHistory(HWND box, const char *text) {
  // With ten entries and no match, index 9 goes first, so the insert brings the count back to ten.
  int doomed = HistoryEntryToDelete(text, (int)SendMessageA(box, CB_GETCOUNT, 0, 0),
                                    ReadComboEntry, &box);
  if (doomed >= 0) SendMessageA(box, CB_DELETESTRING, (WPARAM)doomed, 0);
  SendMessageA(box, CB_INSERTSTRING, 0, TextParam(text));
  SetWindowTextA(box, text);
}
