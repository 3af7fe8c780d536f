/*
 * Sends synchronously, so the host's answer is in data on return.
 */
#include "common/host_commands.h"

void HostCommand(HWND node, int code, char *data) {
  SendMessageA(node, WM_COMMAND, (WPARAM)code, (LPARAM)data);
}
