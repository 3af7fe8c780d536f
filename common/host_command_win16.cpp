#include "common/host_commands.h"

// A 16-bit module's text lives in its DGROUP: the host gets it as DS:offset.
void HostCommand(HWND node, int code, char *data) {
  SendMessageA(node, WM_COMMAND, (WPARAM)code, (LPARAM)w16_near_to_far(data));
}
