// The transfer box: the byte count of a download, polled every 5 seconds, and
// a Cancel button. The door opens it with "0", updates it with each answer and
// closes it with " ".
#include <windows.h>

#include "client_ids.h"
#include "client_state.h"
#include "common/frame_text.h"
#include "core/server_list_rules.h"
#include "platform_edge.h"

namespace {

const UINT_PTR POLL_TIMER = 1;
const UINT POLL_MS = 5000;
// The template's -1 is kept in 16 bits: at run time the label's id is 0xFFFF.
const int COUNT_LABEL = 0xFFFF;

}  // namespace

void CloseTransferBox() {
  if (client.transferWindow) DestroyWindow(client.transferWindow);
}

void ShowProgress(const char *payload) {
  if (payload[0] == ' ') {
    CloseTransferBox();
    EnableBrowsing();
    return;
  }
  DisableBrowsing();
  // Without a browser there is nothing to own the box, and nothing changes.
  if (!client.browserWindow) return;
  if (!client.transferWindow) {
    int templateId = client.language == LANGUAGE_GERMAN ? IDD_TRANSFER_GERMAN : IDD_TRANSFER_ENGLISH;
    client.transferWindow = CreateDialogA(client.module, MAKEINTRESOURCEA(templateId),
                                          client.browserWindow, client.transferProcInstance);
  }
  SetDlgItemTextA(client.transferWindow, COUNT_LABEL, payload);
}

extern "C" INT_PTR CALLBACK RETRPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetTimer(window, POLL_TIMER, POLL_MS, 0);
      return 1;  // the platform puts the focus on Cancel
    case WM_TIMER:
      if (wParam == POLL_TIMER) SendFrame(FRAME_POLL, NO_PAYLOAD);
      return 0;
    case WM_COMMAND:
      if (CommandId(wParam) == IDC_TRANSFER_CANCEL) SendFrame(FRAME_CANCEL, NO_PAYLOAD);
      return 1;  // the box stays open until the door ends the transfer
    case WM_DESTROY:
      KillTimer(window, POLL_TIMER);
      client.transferWindow = 0;
      return 0;
  }
  return 0;
}
